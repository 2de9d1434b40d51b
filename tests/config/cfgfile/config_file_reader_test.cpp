// The configuration file container: images laid out by the writer and read back by the reader,
// in memory and from a file, and damaged images that must not be trusted.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config/cfgfile/config_file_reader.h"
#include "tools/cfgfilec/config_file_writer.h"
#include "config/devmode/devmode_bytes.h"
#include "plat/path_translation.h"

namespace {

// Round trips through the container: Build has the writer lay out items as one block of bytes,
// Image opens a reader on that block, and the tests fetch items by id and compare them with what
// went in. Other tests patch header fields, tokens or lengths between those two steps to see what
// the reader refuses. Image owns both the bytes and the reader, and its destructor closes the
// reader before the bytes are freed. Changes to the bytes therefore belong before Open.
struct Image {
  std::vector<BYTE> bytes;
  ConfigFileReader* reader = nullptr;
  ~Image() { CFR_Close(reader); }
  ConfigFileReader* Open(WORD alignment = 1) {
    // Closing first lets one Image be opened again without losing the earlier reader. A failed
    // open leaves null in the field, so the old pointer is not closed a second time by the
    // destructor.
    CFR_Close(reader);
    reader = CFR_Open(nullptr, bytes.data(), static_cast<DWORD>(bytes.size()), alignment);
    return reader;
  }
};

// Uses EXPECT because gtest's ASSERT macros need a function that returns void. A failed build is
// therefore reported here, but the test goes on with whatever the writer left in the image.
std::vector<BYTE> Build(const std::vector<ConfigFileItemValue>& items, WORD alignment = 1, PCSTR name = nullptr) {
  std::vector<BYTE> image;
  EXPECT_TRUE(CFW_Build(name, items.data(), static_cast<DWORD>(items.size()), alignment, &image));
  return image;
}

// Read from the header each time rather than computed, because the start of the data moves with
// the number of tokens.
DWORD DataOffset(const std::vector<BYTE>& image) { return DM_LoadU32(image.data() + CFF_HDR_DATA_OFFSET); }

TEST(ConfigFileReader, EveryItemTypeReadsBackAsWritten) {
  const BYTE blob[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const char ansi[] = "KYQ2048";
  const char16_t wide[] = u"Office";
  // Least significant byte first, so the four bytes read back as 0x12345678.
  const BYTE stamp[] = {0x78, 0x56, 0x34, 0x12};
  for (WORD alignment : {1, 2, 4, 8}) {
    Image im;
    // The last two fields of an item are lengths. Only 0x811 uses the second, and its 10 and 20
    // differ so that the size query shows which one it reports.
    im.bytes = Build({{0x812, CFF_TYPE_BYTES, blob, sizeof blob, 0},
                      {0x813, CFF_TYPE_WIDE, wide, sizeof wide, 0},
                      {0x81F, CFF_TYPE_ANSI, ansi, sizeof ansi, 0},
                      {0x810, CFF_TYPE_DWORD, stamp, 4, 0},
                      {0x811, CFF_TYPE_BYTES2, blob, 10, 20}},
                     alignment, "KYQ2048");
    ASSERT_NE(im.Open(alignment), nullptr) << alignment;
    DWORD size = 0;
    WORD type = 0;
    BYTE out[32] = {};
    ASSERT_TRUE(CFR_GetItemSize(im.reader, 0x812, &size));
    EXPECT_EQ(size, sizeof blob);
    ASSERT_TRUE(CFR_GetItem(im.reader, 0x812, out, sizeof out));
    EXPECT_EQ(0, std::memcmp(out, blob, sizeof blob));
    ASSERT_TRUE(CFR_GetItemSize(im.reader, 0x813, &size));
    // String sizes are in bytes and include the terminator: "Office" is seven 16-bit units, so 14.
    EXPECT_EQ(size, sizeof wide);
    ASSERT_TRUE(CFR_GetItem(im.reader, 0x813, out, sizeof out));
    EXPECT_EQ(0, std::memcmp(out, wide, sizeof wide));
    ASSERT_TRUE(CFR_GetItem(im.reader, 0x81F, out, sizeof out));
    EXPECT_STREQ(reinterpret_cast<const char*>(out), ansi);
    ASSERT_TRUE(CFR_GetItem(im.reader, 0x810, out, sizeof out));
    EXPECT_EQ(DM_LoadU32(out), 0x12345678u);
    ASSERT_TRUE(CFR_GetItemSize(im.reader, 0x811, &size));
    EXPECT_EQ(size, 10u);  // the first of the two lengths
    ASSERT_TRUE(CFR_GetItemType(im.reader, 0x811, &type));
    EXPECT_EQ(type, CFF_TYPE_BYTES2);
    EXPECT_FALSE(CFR_GetItemSize(im.reader, 0x814, &size));  // absent
    EXPECT_FALSE(CFR_GetItemSize(im.reader, 0x825, &size));  // outside the items
    EXPECT_FALSE(CFR_GetItemSize(im.reader, 0x807, &size));
    EXPECT_STREQ(CFR_GetHeaderName(im.reader), "KYQ2048");
  }
}

TEST(ConfigFileReader, StringsAdvanceByTheAlignment) {
  // The stamp right behind the string shows where the reader's cursor went.
  const BYTE stamp[] = {1, 0, 0, 0};
  // Lengths count the terminator and round up to 4: "abc" takes 4 bytes and stays at 4, while
  // "abcd" takes 5 and moves on by 8.
  const struct {
    const char* text;
    DWORD advance;
  } cases[] = {{"abc", 4}, {"abcd", 8}};
  for (const auto& c : cases) {
    std::vector<BYTE> image = Build({{0x81F, CFF_TYPE_ANSI, c.text, static_cast<DWORD>(std::strlen(c.text) + 1), 0},
                                     {0x810, CFF_TYPE_DWORD, stamp, 4, 0}},
                                    4);
    // An 80-byte header, two 4-byte tokens, the padded string and the 4-byte stamp: 96 bytes for
    // "abc", 100 for "abcd".
    EXPECT_EQ(image.size(), 80 + 8 + c.advance + 4);
    Image im;
    im.bytes = image;
    ASSERT_NE(im.Open(4), nullptr);
    BYTE out[4] = {};
    ASSERT_TRUE(CFR_GetItem(im.reader, 0x810, out, 4));
    EXPECT_EQ(DM_LoadU32(out), 1u) << c.text;
    // The reader's items are indexed by id less CFF_FIRST_ITEM, and position counts from the start
    // of the image. The stamp sits directly after the padded string, which leaves no room for a
    // stored string length.
    EXPECT_EQ(im.reader->items[0x810 - CFF_FIRST_ITEM].position, DataOffset(image) + c.advance);
  }
}

TEST(ConfigFileReader, ABufferOneByteShortCopiesNothing) {
  const BYTE blob[] = {9, 9, 9, 9, 9};
  Image im;
  im.bytes = Build({{0x812, CFF_TYPE_BYTES, blob, sizeof blob, 0}});
  ASSERT_NE(im.Open(), nullptr);
  BYTE out[5] = {};
  EXPECT_FALSE(CFR_GetItem(im.reader, 0x812, out, 4));
  // The buffer started as zeros and the blob is all nines, so a zero here means that not even a
  // partial copy was made.
  EXPECT_EQ(out[0], 0);
  EXPECT_FALSE(CFR_GetItem(im.reader, 0x812, nullptr, 5));
  EXPECT_TRUE(CFR_GetItem(im.reader, 0x812, out, 5));
}

TEST(ConfigFileReader, TheTokenSectionSizeIsTakenModulo65536) {
  const BYTE stamp[] = {7, 0, 0, 0};
  Image im;
  im.bytes = Build({{0x810, CFF_TYPE_DWORD, stamp, 4, 0}});
  // The data offset claims 65536 more token bytes than there are: only the two real tokens count.
  const DWORD tokens = DataOffset(im.bytes) - 80;
  // One item makes one 4-byte token; the offsets below are built on that size.
  ASSERT_EQ(tokens, 4u);
  DM_StoreU32(im.bytes.data() + CFF_HDR_TOKEN_OFFSET, 80);
  std::vector<BYTE> spread(im.bytes.begin(), im.bytes.begin() + 84);  // header + tokens
  // Zeros push the stamp 65536 bytes further on. The data offset becomes 65620, and its distance
  // from the tokens at 80 is 65540, which leaves 4 modulo 65536.
  spread.resize(80 + 4 + 65536, 0);
  spread.insert(spread.end(), stamp, stamp + 4);
  DM_StoreU32(spread.data() + CFF_HDR_DATA_OFFSET, 80 + 4 + 65536);
  // The image has grown, so its recorded end must follow, or the header would disagree with the
  // real size.
  DM_StoreU32(spread.data() + CFF_HDR_END_OFFSET, static_cast<DWORD>(spread.size()));
  im.bytes = spread;
  ASSERT_NE(im.Open(), nullptr);
  EXPECT_EQ(im.reader->tokenBytes, 4u);
  BYTE out[4] = {};
  ASSERT_TRUE(CFR_GetItem(im.reader, 0x810, out, 4));
  EXPECT_EQ(out[0], 7);
}

TEST(ConfigFileReader, DamagedImagesAreRefused) {
  const BYTE blob[] = {1, 2, 3, 4};
  const std::vector<BYTE> good = Build({{0x812, CFF_TYPE_BYTES, blob, 4, 0}, {0x813, CFF_TYPE_BYTES, blob, 4, 0}});
  {
    // The undamaged image has to open first; otherwise the refusals below could come from
    // something other than the damage.
    Image im;
    im.bytes = good;
    EXPECT_NE(im.Open(), nullptr);
  }
  struct Case {
    const char* what;
    void (*damage)(std::vector<BYTE>&);
  };
  // Each case starts from a fresh copy of the good image. With two items the tokens lie at 80 and
  // 84 and the data at 88, so writing 0x812 at 84 renames the second item to the first. The length
  // 0xFFFFFFF0 is chosen near the 32-bit limit: added to 88 it wraps to 72, which a plain
  // comparison of the sum with the end would accept.
  const Case cases[] = {
      {"no end mark", [](std::vector<BYTE>& b) { b[CFF_HDR_END_MARK] = 0; }},
      {"end offset 0", [](std::vector<BYTE>& b) { DM_StoreU32(b.data(), 0); }},
      {"shorter than the header", [](std::vector<BYTE>& b) { b.resize(79); }},
      {"an item twice", [](std::vector<BYTE>& b) { DM_StoreU16(b.data() + 84, 0x812); }},
      {"a length past the end", [](std::vector<BYTE>& b) { DM_StoreU32(b.data() + DataOffset(b), 0xFFFFFFF0); }},
      {"data inside the header", [](std::vector<BYTE>& b) { DM_StoreU32(b.data() + CFF_HDR_DATA_OFFSET, 8); }},
      {"tokens past the end", [](std::vector<BYTE>& b) { DM_StoreU32(b.data() + CFF_HDR_TOKEN_OFFSET, 0x10000); }},
      {"a cut value", [](std::vector<BYTE>& b) { b.resize(b.size() - 1); }},
  };
  for (const Case& c : cases) {
    Image im;
    im.bytes = good;
    c.damage(im.bytes);
    EXPECT_EQ(im.Open(), nullptr) << c.what;
  }
  EXPECT_EQ(CFR_Open(nullptr, nullptr, 0, 1), nullptr);
}

TEST(ConfigFileReader, AFileIsReadLikeItsImage) {
  const BYTE blob[] = {5, 4, 3, 2, 1};
  const char16_t wide[] = u"Profile";
  // Here 0x81F holds a wide string, where other tests store an ANSI one: the type belongs to the
  // stored item and is not fixed by the id.
  const std::vector<BYTE> image =
      Build({{0x812, CFF_TYPE_BYTES, blob, sizeof blob, 0}, {0x81F, CFF_TYPE_WIDE, wide, sizeof wide, 0}}, 1, "NAME");
  // The process id in the name keeps test runs going on at the same time from sharing a file.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("xlcfr-" + std::to_string(::getpid()) + ".cfg");
  const std::u16string windowsPath = XlWindowsPathFromUnix(path.string());
  ASSERT_TRUE(CFW_WriteFile(windowsPath.c_str(), image));
  ConfigFileReader* r = CFR_Open(windowsPath.c_str(), nullptr, 0, 1);
  ASSERT_NE(r, nullptr);
  BYTE out[16] = {};
  EXPECT_TRUE(CFR_GetItem(r, 0x812, out, sizeof out));
  EXPECT_EQ(0, std::memcmp(out, blob, sizeof blob));
  EXPECT_TRUE(CFR_GetItem(r, 0x81F, out, sizeof out));
  EXPECT_EQ(0, std::memcmp(out, wide, sizeof wide));
  EXPECT_STREQ(CFR_GetHeaderName(r), "NAME");
  // This reader is not held by an Image, so it is closed by hand. The checks above are EXPECTs,
  // which do not return early, so the close and the removal are still reached when one fails.
  CFR_Close(r);
  std::filesystem::remove(path);
  // With the file gone, the same path must give null rather than an empty reader.
  EXPECT_EQ(CFR_Open(windowsPath.c_str(), nullptr, 0, 1), nullptr);
}

TEST(ConfigFileWriter, RefusesWhatTheReaderCouldNotTellApart) {
  const BYTE blob[] = {1};
  // Two characters with no terminator. Since no length is stored with a string, the reader could
  // not tell where this one ends.
  const char unterminated[] = {'a', 'b'};
  std::vector<BYTE> image;
  const ConfigFileItemValue twice[] = {{0x812, CFF_TYPE_BYTES, blob, 1, 0}, {0x812, CFF_TYPE_BYTES, blob, 1, 0}};
  EXPECT_FALSE(CFW_Build(nullptr, twice, 2, 1, &image));
  const ConfigFileItemValue outside[] = {{0x825, CFF_TYPE_BYTES, blob, 1, 0}};
  EXPECT_FALSE(CFW_Build(nullptr, outside, 1, 1, &image));
  const ConfigFileItemValue cut[] = {{0x81F, CFF_TYPE_ANSI, unterminated, 2, 0}};
  EXPECT_FALSE(CFW_Build(nullptr, cut, 1, 1, &image));
}

}  // namespace
