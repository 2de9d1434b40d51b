// The description compiler: exact round trips of the sample sources, the binary it writes, and its
// errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "config/qmd/qmd_parser.h"
#include "config/qmd/qmd_query.h"
#include "tools/qmdc/qmd_text.h"

namespace {

// Compiles description text to an image in memory, then checks that image three ways: dumped back
// to text, parsed into a PrinterDescription, and read at fixed header offsets. Faulty text and
// damaged images must be refused, mostly with a given message. Files are read in binary mode
// because the samples are compared with their dumps byte for byte. Each description that is parsed
// here is released with QMD_FreeDescription.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::filesystem::path ModelsDir() {
  const char* source = std::getenv("XL_SOURCE_DIR");
  return std::filesystem::path(source != nullptr ? source : ".") / "resources" / "models";
}

// A failed dump is recorded without ending the test, and the caller still gets whatever text there
// is.
std::string Dump(const std::vector<std::uint8_t>& image) {
  std::string text, error;
  EXPECT_TRUE(QmdDumpImage(image, &text, &error)) << error;
  return text;
}

}  // namespace

TEST(Qmdc, SampleSourcesRoundTripExactly) {
  int models = 0;
  for (const auto& entry : std::filesystem::directory_iterator(ModelsDir())) {
    if (entry.path().extension() != ".qmdsrc") continue;
    ++models;
    const std::string source = ReadText(entry.path());
    std::vector<std::uint8_t> image;
    std::string error;
    ASSERT_TRUE(QmdCompileText(source, &image, &error)) << entry.path() << ": " << error;
    // Exact equality means a sample must already be in the dump's own layout; a comment in it
    // would be lost and fail here.
    EXPECT_EQ(Dump(image), source) << entry.path();
    PrinterDescription* d = QMD_ParseDescriptionImage(image.data(), image.size());
    ASSERT_NE(d, nullptr) << entry.path();
    EXPECT_NE(QMD_GetProperty(d, QMD_PROP_MODEL_ID), 0u);
    QMD_FreeDescription(d);
  }
  // Without a minimum count, a folder with no .qmdsrc files would pass with nothing checked.
  EXPECT_GE(models, 3);
}

TEST(Qmdc, WritesTheContainerTheParserReads) {
  const std::string source =
      "stamp 0x12345678\n"
      "Mark1\n"
      "General {\n"
      "  ModelId { [1] \"2048\" }\n"
      "  ModelName { [1] \"Caf\\xE9 \\\"Q\\\" \\\\ x\" }\n"
      "  0x1F3 { [0x40] \"skipped\" }\n"
      "}\n"
      "end\n";
  std::vector<std::uint8_t> image;
  std::string error;
  ASSERT_TRUE(QmdCompileText(source, &image, &error)) << error;
  // Header: end offset = size, tokens at 80, data after 13 tokens, stamp, end mark.
  auto u32 = [&](size_t at) {
    // The top byte is widened before the shift because 0xFF << 24 does not fit a signed int, and
    // the end mark has that byte.
    return image[at] | (image[at + 1] << 8) | (image[at + 2] << 16) | (static_cast<std::uint32_t>(image[at + 3]) << 24);
  };
  EXPECT_EQ(u32(0), image.size());
  EXPECT_EQ(u32(4), 80u);
  // Tokens take two bytes each, and every closing brace is a 0 token while an opening one has
  // none: Mark1, General, three for each of the three inner blocks, General's closing 0 and end
  // make 13, so data starts at 106.
  EXPECT_EQ(u32(8), 80u + 2 * 13);
  EXPECT_EQ(u32(44), 0x12345678u);
  EXPECT_EQ(u32(76), 0xFFFFFFFFu);
  EXPECT_EQ(Dump(image), source);
  PrinterDescription* d = QMD_ParseDescriptionImage(image.data(), image.size());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->general.printerModelId, 2048);
  EXPECT_EQ(std::u16string(d->general.modelName), u"Caf\u00E9 \"Q\" \\ x");
  EXPECT_EQ(d->general.headerStamp, 0x12345678u);
  QMD_FreeDescription(d);
}

TEST(Qmdc, CommentsAndLayoutAreNormalised) {
  std::vector<std::uint8_t> image;
  std::string error;
  ASSERT_TRUE(QmdCompileText("# a model\nGeneral{ModelId{[1]\"7\"}}  # trailing\n", &image, &error)) << error;
  EXPECT_EQ(Dump(image), "stamp 0x00000000\nGeneral {\n  ModelId { [1] \"7\" }\n}\n");
}

TEST(Qmdc, ErrorsNameTheLine) {
  // Messages are matched as substrings, so a case may give only part of one. The raw NUL case
  // passes its length, 36, because a string built from the bare literal would stop at the NUL.
  const struct {
    std::string source;
    const char* message;
  } cases[] = {
      {"General {\n  Bogus { }\n}\n", "line 2: unknown keyword Bogus"},
      {"General {\n  ModelId { [1] \"7\" }\n", "missing '}'"},
      {"General {\n  [0] \"x\"\n}\n", "line 2: value token must be 1 .. 0x100"},
      {"General {\n  ModelId { [1] \"unterminated }\n}\n", "line 2: unterminated value"},
      {"General\n", "expected '{' after General"},
      {"}\n", "unexpected '}'"},
      {"General { ModelId { [1] \"a\\x00\" } }\n", "NUL"},
      // A raw NUL would end the value early for the reader, just as an escaped one.
      {std::string("General {\n  ModelId { [1] \"a\0b\" }\n}\n", 36), "line 2: a value cannot hold a NUL byte"},
      {"[1] \"x\"\nGeneral { }\n", "line 1: a value belongs inside a keyword block"},
      {"General { }\n\n[0x20] \"late\"\n", "line 3: a value belongs inside a keyword block"},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> image;
    std::string error;
    EXPECT_FALSE(QmdCompileText(c.source, &image, &error)) << c.source;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(Qmdc, DumpRefusesDamagedImages) {
  std::vector<std::uint8_t> image;
  std::string error, text;
  ASSERT_TRUE(QmdCompileText("General { ModelId { [1] \"7\" } }\n", &image, &error));
  // Forty bytes end inside the header, before the tokens at 80.
  std::vector<std::uint8_t> truncated(image.begin(), image.begin() + 40);
  EXPECT_FALSE(QmdDumpImage(truncated, &text, &error));
  std::vector<std::uint8_t> open = image;
  // This source has five tokens, so the low byte of the data offset goes from 90 to 88 with no
  // borrow from the next byte.
  open[8] = static_cast<std::uint8_t>(open[8] - 2);  // drop the last 0 token: a block stays open
  EXPECT_FALSE(QmdDumpImage(open, &text, &error));
  EXPECT_NE(error.find("ends inside a block"), std::string::npos) << error;
  std::vector<std::uint8_t> past = image;
  // The end offset now lies one byte beyond the image.
  past[0] = static_cast<std::uint8_t>(past[0] + 1);
  EXPECT_FALSE(QmdDumpImage(past, &text, &error));
}
