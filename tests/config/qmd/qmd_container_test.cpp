// The container: header checks, offsets against the file size, the skipping rule and the cursors.
#include <gtest/gtest.h>

#include "contracts/formats/qmd_keyword_ids.h"
#include "config/qmd/qmd_parser.h"
#include "support/qmd/qmd_image_builder.h"

namespace {

// Owns the parsed description for the length of a test. It must not be copied, as both copies
// would free the same description. After a rejected image the pointer is null and is still handed
// to QMD_FreeDescription.
struct Parsed {
  PrinterDescription* d = nullptr;
  QmdError error = QMD_OK;
  explicit Parsed(const std::vector<std::uint8_t>& image) {
    d = QMD_ParseDescriptionImage(image.data(), image.size(), &error);
  }
  ~Parsed() { QMD_FreeDescription(d); }
};

std::vector<std::uint8_t> ModelIdImage(const char* id) {
  return QmdImageBuilder().Open(QMD_KW_General).Block(QMD_KW_ModelId, 1, id).End().Image();
}

}  // namespace

TEST(QmdContainer, RejectsBadHeaders) {
  const std::vector<std::uint8_t> good = ModelIdImage("2048");
  struct Case {
    const char* what;
    std::size_t at;
    std::uint32_t value;
    QmdError error;
  };
  const std::uint32_t size = static_cast<std::uint32_t>(good.size());
  // Each case overwrites one 32-bit header field: the end offset at 0, the token offset at 4, the
  // data offset at 8 or the end mark at 76. The last value is so high that adding 16 to it in 32
  // bits wraps to 0.
  const Case cases[] = {
      {"end mark 0xFFFFFFFE", 76, 0xFFFFFFFEu, QMD_E_HEADER},
      {"end offset 0", 0, 0, QMD_E_HEADER},
      {"end offset past the file", 0, size + 1, QMD_E_OFFSETS},
      {"token offset above data offset", 4, size, QMD_E_OFFSETS},
      {"data offset past the end offset", 8, size + 4, QMD_E_OFFSETS},
      {"token offset far outside", 4, 0xFFFFFFF0u, QMD_E_OFFSETS},
  };
  for (const Case& c : cases) {
    // A fresh copy each time, so only the field under test is wrong.
    std::vector<std::uint8_t> image = good;
    QmdImageBuilder::Put32(image, c.at, c.value);
    Parsed p(image);
    EXPECT_EQ(p.d, nullptr) << c.what;
    EXPECT_EQ(p.error, c.error) << c.what;
  }
  // One byte short of the 80 that the header takes, the end mark being its last four.
  std::vector<std::uint8_t> shortImage(good.begin(), good.begin() + 79);
  EXPECT_EQ(Parsed(shortImage).error, QMD_E_HEADER);
  EXPECT_EQ(QMD_ParseDescriptionImage(nullptr, 0), nullptr);
}

// Having no tokens is not an error: the fields stay zero, and the stamp comes from the header
// alone.
TEST(QmdContainer, EmptyTokenSectionGivesZeroDescriptionWithHeaderStamp) {
  Parsed p(QmdImageBuilder().Stamp(0x12345678).Image());
  ASSERT_NE(p.d, nullptr);
  EXPECT_EQ(p.d->general.headerStamp, 0x12345678u);
  EXPECT_EQ(p.d->general.printerModelId, 0);
  EXPECT_EQ(p.d->size, sizeof(PrinterDescription));
}

TEST(QmdContainer, StandaloneMarksAtTopLevelConsumeNothing) {
  // 0x101 then a value token at the top level: the value token consumes the first value.
  Parsed p(QmdImageBuilder()
               .Token(QMD_KW_Mark1)
               .Value(1, "skipped")
               .Token(QMD_KW_Mark2)
               .Open(QMD_KW_General)
               .Block(QMD_KW_ModelId, 1, "77")
               .End()
               .Image());
  ASSERT_NE(p.d, nullptr);
  // If a mark opened a block, General would lie inside it and 77 would not be read. If the stray
  // value were not consumed, ModelId would read "skipped" instead.
  EXPECT_EQ(p.d->general.printerModelId, 77);
}

// The enclosing General block does not count towards the 50. The id after the nest also shows that
// "deep" was consumed, since otherwise it would be read in place of "5".
TEST(QmdContainer, SkippedItemsNestAtMostFiftyDeep) {
  auto nested = [](int depth) {
    QmdImageBuilder b;
    b.Open(QMD_KW_General);
    for (int i = 0; i < depth; ++i) b.Open(0x1F0);
    b.Value(1, "deep");
    for (int i = 0; i < depth; ++i) b.End();
    b.Block(QMD_KW_ModelId, 1, "5").End();
    return b.Image();
  };
  Parsed fifty(nested(50));
  ASSERT_NE(fifty.d, nullptr);
  EXPECT_EQ(fifty.d->general.printerModelId, 5);
  Parsed fiftyOne(nested(51));
  EXPECT_EQ(fiftyOne.d, nullptr);
  EXPECT_EQ(fiftyOne.error, QMD_E_NESTING);
}

// The id's value is complete, yet the missing ends make the whole description fail rather than
// return in part.
TEST(QmdContainer, StreamEndingInsideABlockFails) {
  Parsed p(QmdImageBuilder().Open(QMD_KW_General).Open(QMD_KW_ModelId).Value(1, "1").Image());
  EXPECT_EQ(p.d, nullptr);
  EXPECT_EQ(p.error, QMD_E_TRUNCATED);
}

TEST(QmdContainer, ValueReadPastTheDataSectionIsEmpty) {
  // Two value tokens but one value: the second reads an empty string and gives 0.
  QmdImageBuilder b;
  // Token(1) adds a value token with no data behind it. The later value replaces the earlier one,
  // so the 9 is lost.
  b.Open(QMD_KW_General).Open(QMD_KW_ModelId).Value(1, "9").Token(1).End().End();
  Parsed p(b.Image());
  ASSERT_NE(p.d, nullptr);
  EXPECT_EQ(p.d->general.printerModelId, 0);
}

// Values 7 and 9 do not set the id but still move the data cursor; otherwise the last token would
// read "first" instead of "2045".
TEST(QmdContainer, IgnoredValuesStillConsumeTheirData) {
  Parsed p(QmdImageBuilder()
               .Open(QMD_KW_General)
               .Open(QMD_KW_ModelId)
               .Value(7, "first")
               .Value(9, "second")
               .Value(1, "2045")
               .End()
               .End()
               .Image());
  ASSERT_NE(p.d, nullptr);
  EXPECT_EQ(p.d->general.printerModelId, 2045);
}

TEST(QmdContainer, LastValueWithoutTerminatorIsBounded) {
  std::vector<std::uint8_t> image = ModelIdImage("2048");
  image.back() = '9';  // the terminator of the last value is gone: the reader must stop at the end
  Parsed p(image);
  ASSERT_NE(p.d, nullptr);
  // The 9 stands where the terminator was, so the digits run together up to the end of the data.
  EXPECT_EQ(p.d->general.printerModelId, 20489);
}
