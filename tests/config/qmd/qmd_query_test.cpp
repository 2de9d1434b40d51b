// Queries: properties by id, info kinds, feature flags, list kinds and the size-query protocol.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "contracts/formats/qmd_keyword_ids.h"
#include "config/qmd/qmd_parser.h"
#include "config/qmd/qmd_query.h"
#include "plat/kernel_control.h"
#include "support/qmd/qmd_image_builder.h"

namespace {

// Builds the number from single bytes, lowest first, so a record can be read at any offset without
// regard to alignment. The top byte is widened before the shift because shifting an int by 24
// would run into its sign bit for values from 0x80 up.
DWORD U32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }
WORD U16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

// Writes one paper with its size and four margins. The margins are 1, 2, 3 and 4, so a record that
// mixes them up shows it. The sizes are in tenths of a millimetre: A4 is 2100 by 2970.
void Paper(QmdImageBuilder& b, const char* id, const char* name, int width, int length) {
  b.Open(QMD_KW_Paper).Value(2, id).Value(1, name).Open(QMD_KW_Geometry);
  b.Open(QMD_KW_PaperSize).Value(0x40, std::to_string(width)).Value(0x41, std::to_string(length)).End();
  b.Open(QMD_KW_PrintableMargins).Value(0x42, "1").Value(0x43, "2").Value(0x44, "3").Value(0x45, "4").End();
  b.End().End();
}

// The two words are fixed and only name and id vary, so a font is recognised in a record by its
// id.
void Font(QmdImageBuilder& b, const char* name, const char* id) {
  b.Open(QMD_KW_Font).Value(1, name).Value(2, "ISOLatin1").Value(4, "JIS90").Value(0x21, id).End();
}

// Parses one description that nearly all the queries below share. Its defaults are the second
// entries of their lists, Letter, the rear bin and font 2, so a query that simply returned the
// first entry would fail.
class QmdQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    XlKernelResetForTest();
    QmdImageBuilder b;
    b.Open(QMD_KW_General).Block(QMD_KW_ModelId, 1, "2045").Block(QMD_KW_ModelName, 1, "Kyrel Test");
    b.Open(QMD_KW_Languages).Open(QMD_KW_Language1).Value(2, "PCL6XL").Value(3, "3").End();
    b.Open(QMD_KW_Language3).Value(2, "PJL").Value(3, "1").End().End().End();
    b.Open(QMD_KW_Device);
    b.Block(QMD_KW_ColorCapability, 2, "ON");
    b.Open(QMD_KW_Papers).Value(2, "2").Block(QMD_KW_DefaultPaper, 2, "DMPAPER_LETTER");
    Paper(b, "DMPAPER_A4", "A4 with a name that is longer than thirty-two characters", 2100, 2970);
    Paper(b, "DMPAPER_LETTER", "Letter", 2159, 2794);
    b.End();
    b.Open(QMD_KW_CustomSizes).Value(2, "TRUE").Value(3, "1").Open(QMD_KW_CustomSize);
    // The numbers differ from field to field, which lets the size queries prove the order of the
    // ten values.
    b.Open(QMD_KW_CustomBase).Value(0x40, "11").Value(0x41, "12").End();
    b.Open(QMD_KW_CustomMargins).Value(0x42, "42").Value(0x43, "43").Value(0x44, "44").Value(0x45, "45").End();
    b.Open(QMD_KW_CustomMinSize).Value(0x40, "700").Value(0x41, "1480").End();
    b.Open(QMD_KW_CustomMaxSize).Value(0x40, "2159").Value(0x41, "3556").End();
    b.End().End();
    b.Open(QMD_KW_OutputBins).Value(2, "2").Block(QMD_KW_DefaultBin, 2, "DEST_LOWER");
    b.Open(QMD_KW_OutputBin).Value(1, "Top").Value(2, "DEST_UPPER").End();
    b.Open(QMD_KW_OutputBin).Value(1, "Rear").Value(2, "DEST_LOWER").End().End();
    b.Open(QMD_KW_Resolutions).Value(2, "3").Block(QMD_KW_BaseResolution, 2, "600");
    // Deliberately unsorted, so answers in file order can be told from sorted ones.
    for (const char* dpi : {"600", "1200", "300"}) b.Open(QMD_KW_Resolution).Value(2, dpi).End();
    b.End();
    b.Open(QMD_KW_DeviceFonts).Value(2, "TRUE").Open(QMD_KW_DefaultFont).Value(0x21, "2").End();
    b.Open(QMD_KW_Fonts).Value(2, "2");
    Font(b, "Courier", "1");
    Font(b, "Univers", "2");
    b.End().End();
    b.Open(QMD_KW_Finishing).Value(2, "ON").Block(QMD_KW_Duplex, 2, "ON").Block(QMD_KW_Staple, 2, "OFF");
    b.Open(QMD_KW_Fold).Value(2, "ON").Value(3, "2").Open(QMD_KW_FoldKinds);
    b.Block(QMD_KW_FoldKind, 2, "ZFold").Block(QMD_KW_FoldKind, 2, "LetterFold").End().End().End();
    b.Block(QMD_KW_Copies, 0x31, "999");
    b.Open(QMD_KW_OptionUnits).Open(QMD_KW_FontUnits).Value(2, "TRUE").Value(3, "2");
    // The first unit lists three fonts and the second none, which covers a unit without any font
    // records.
    b.Open(QMD_KW_FontUnit).Value(1, "Card").Value(2, "7").Open(QMD_KW_UnitFonts).Value(2, "3");
    Font(b, "A", "101");
    Font(b, "B", "102");
    Font(b, "C", "103");
    b.End().End();
    b.Open(QMD_KW_FontUnit).Value(1, "Empty").Value(2, "8").End();
    b.End().End();
    b.End();
    b.Open(QMD_KW_Supplement).Block(QMD_KW_TrueTypeCount, 2, "5").End();
    const std::vector<std::uint8_t> image = b.Image();
    d_ = QMD_ParseDescriptionImage(image.data(), image.size());
    // A failure here keeps the test body from running, but TearDown still follows and then passes
    // null to the free call.
    ASSERT_NE(d_, nullptr);
  }
  void TearDown() override { QMD_FreeDescription(d_); }
  PrinterDescription* d_ = nullptr;
};

}  // namespace

TEST_F(QmdQueryTest, PropertiesByIdAndForm) {
  EXPECT_EQ(QMD_GetProperty(d_, 0x1000001), 2045u);
  EXPECT_EQ(QMD_GetProperty(d_, 0x1010006), reinterpret_cast<ULONG_PTR>(d_->general.modelName));
  EXPECT_EQ(QMD_GetProperty(d_, 0x2000112), 2u);
  // The 0x10000 in an id asks for an address: 0x2010113 gives the paper array, and the same id
  // without it cannot deliver an array and gives 0.
  EXPECT_EQ(QMD_GetProperty(d_, 0x2010113), reinterpret_cast<ULONG_PTR>(d_->device.papers.items));
  EXPECT_EQ(QMD_GetProperty(d_, 0x2000113), 0u);  // an array asked as a value
  EXPECT_EQ(QMD_GetProperty(d_, 0x2000111), 1u);  // default paper
  EXPECT_EQ(QMD_GetProperty(d_, 0x2000001), 2u);
  EXPECT_EQ(QMD_GetProperty(d_, 0x2000002), 999u);
  EXPECT_EQ(QMD_GetProperty(d_, 0x2010183), reinterpret_cast<ULONG_PTR>(d_->device.switchesC.items));
  EXPECT_EQ(QMD_GetProperty(d_, 0x3000007), 5u);
  EXPECT_EQ(QMD_GetProperty(d_, 0x4000022), 2u);
  EXPECT_EQ(QMD_GetProperty(d_, 0x4010023), reinterpret_cast<ULONG_PTR>(d_->device.units.fontUnits.items));
  // An unknown section, an unknown id and a null description all answer 0, so a caller cannot tell
  // them from a property whose value is 0.
  EXPECT_EQ(QMD_GetProperty(d_, 0x5000001), 0u);
  EXPECT_EQ(QMD_GetProperty(d_, 0x2009999), 0u);
  EXPECT_EQ(QMD_GetProperty(nullptr, 0x1000001), 0u);
}

TEST_F(QmdQueryTest, InfoKindsAnswerSizeQueriesWithTrue) {
  DWORD needed = 0;
  // No buffer counts as a successful size query here. A buffer that is too small fails, but the
  // needed size is still written.
  EXPECT_TRUE(QMD_GetInfo(d_, 1, nullptr, 0, &needed));
  EXPECT_EQ(needed, 2u);
  BYTE buffer[40] = {};
  ASSERT_TRUE(QMD_GetInfo(d_, 1, buffer, 2, &needed));
  EXPECT_EQ(U16(buffer), 1);
  EXPECT_FALSE(QMD_GetInfo(d_, 2, buffer, 4, &needed));
  // Ten values of four bytes: base size, four margins, smallest and largest size. The margins
  // therefore start at offset 8 and the largest length is at 36.
  EXPECT_EQ(needed, 40u);
  ASSERT_TRUE(QMD_GetInfo(d_, 2, buffer, 40, &needed));
  EXPECT_EQ(U32(buffer), 11u);
  EXPECT_EQ(U32(buffer + 8), 42u);
  EXPECT_EQ(U32(buffer + 36), 3556u);
  EXPECT_TRUE(QMD_GetBasicInfo(d_, 1, nullptr, 0, &needed));
  EXPECT_FALSE(QMD_GetBasicInfo(d_, 1, buffer, 1, &needed));
  EXPECT_EQ(needed, 2u);
  EXPECT_FALSE(QMD_GetBasicInfo(d_, 3, buffer, 40, &needed));

  // Kinds 16, 17 and 18 return parts of what kind 2 returns whole: the margins, the smallest size
  // and the largest size. The value column holds the first number of each answer.
  const struct {
    DWORD kind;
    DWORD size;
    DWORD value;
  } kinds[] = {{5, 2, 2}, {10, 4, 266}, {11, 4, 1}, {12, 4, 512}, {13, 4, 3}, {15, 2, 1}, {16, 16, 42},
               {17, 8, 700}, {18, 8, 2159}};
  for (const auto& k : kinds) {
    // Cleared each round, so a number left by the previous kind cannot pass for an answer.
    std::memset(buffer, 0, sizeof(buffer));
    ASSERT_TRUE(QMD_GetInfo(d_, k.kind, buffer, sizeof(buffer), &needed)) << k.kind;
    EXPECT_EQ(needed, k.size) << k.kind;
    EXPECT_EQ(k.size == 2 ? U16(buffer) : U32(buffer), k.value) << k.kind;
  }
  EXPECT_FALSE(QMD_GetInfo(d_, 3, buffer, 40, &needed));
  EXPECT_FALSE(QMD_GetInfo(d_, 19, buffer, 40, &needed));
  EXPECT_FALSE(QMD_GetInfo(nullptr, 1, buffer, 40, &needed));
}

TEST_F(QmdQueryTest, InfoOnDescriptionWithoutCustomSizesFails) {
  // The temporary image lives until the end of this statement, long enough for the parse but not
  // for any later use.
  PrinterDescription* empty = QMD_ParseDescriptionImage(QmdImageBuilder().Image().data(), 80);
  ASSERT_NE(empty, nullptr);
  BYTE buffer[40];
  DWORD needed = 0;
  // A successful size query does not promise data: the same kind fails once a buffer is given,
  // because there is no custom size to copy.
  EXPECT_TRUE(QMD_GetInfo(empty, 2, nullptr, 0, &needed));
  for (DWORD kind : {2u, 16u, 17u, 18u}) EXPECT_FALSE(QMD_GetInfo(empty, kind, buffer, 40, &needed)) << kind;
  QMD_FreeDescription(empty);
}

TEST_F(QmdQueryTest, ListKindsAnswerSizeQueriesWithFalse) {
  DWORD needed = 0, count = 0;
  // Unlike the info queries, a list size query returns false, so callers have to go by the size
  // and count it fills in.
  EXPECT_FALSE(QMD_GetList(d_, 1, 0, nullptr, 0, &needed, &count));
  EXPECT_EQ(needed, 2 * QMD_PAPER_RECORD_SIZE);
  EXPECT_EQ(count, 2u);
  // The filler makes bytes that the query leaves alone visible in the checks below.
  std::vector<BYTE> buffer(needed, 0xEE);
  EXPECT_FALSE(QMD_GetList(d_, 1, 0, buffer.data(), needed - 1, &needed, &count));
  ASSERT_TRUE(QMD_GetList(d_, 1, 0, buffer.data(), needed, &needed, &count));
  EXPECT_EQ(U16(buffer.data()), 9);
  // Offset 64 is the last of the 32 characters that follow the two-byte id; the two bytes at 66
  // fill up to the first four-byte number at 68.
  EXPECT_EQ(U16(buffer.data() + 2 + 2 * 31), 0);  // name cut to 31 characters and terminated
  EXPECT_EQ(U16(buffer.data() + 66), 0xEEEE);     // not written
  EXPECT_EQ(U32(buffer.data() + 68), 2100u);
  // The margins are the thirteenth to sixteenth numbers after offset 68, which puts them at 116 to
  // 131 and leaves 132 untouched.
  EXPECT_EQ(U32(buffer.data() + 68 + 4 * 12), 1u);  // first printable margin
  EXPECT_EQ(U32(buffer.data() + 132), 0xEEEEEEEEu);

  // Selector 1: the default paper (Letter), count 1.
  ASSERT_TRUE(QMD_GetList(d_, 1, 1, buffer.data(), QMD_PAPER_RECORD_SIZE, &needed, &count));
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(U16(buffer.data()), 1);
  EXPECT_FALSE(QMD_GetList(d_, 1, 2, buffer.data(), 1000, &needed, &count));
  // A selector this kind does not know clears both outputs, even though they held valid numbers
  // from the call before.
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(count, 0u);

  // Output bins: the default is the rear bin.
  ASSERT_TRUE(QMD_GetList(d_, 2, 1, buffer.data(), QMD_BIN_RECORD_SIZE, &needed, &count));
  // A bin record starts with its name, 32 characters or 64 bytes, and the id follows.
  EXPECT_EQ(U16(buffer.data() + 64), 2);
  EXPECT_EQ(buffer[0], 'R');

  EXPECT_FALSE(QMD_GetList(d_, 6, 0, buffer.data(), 1000, &needed, &count));
  EXPECT_EQ(needed, 0u);
  EXPECT_FALSE(QMD_GetList(d_, 12, 0, buffer.data(), 1000, &needed, &count));
}

TEST_F(QmdQueryTest, ResolutionFontAndPaperKinds) {
  DWORD needed = 0, count = 0;
  BYTE buffer[400];
  ASSERT_TRUE(QMD_GetList(d_, 3, 0, buffer, sizeof(buffer), &needed, &count));
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(U32(buffer + 4), 1200u);
  const DWORD expected[] = {600, 1200, 300};
  for (DWORD selector = 1; selector <= 3; ++selector) {
    // Selectors 1 to 3 each pick a single resolution, in the order of the description.
    ASSERT_TRUE(QMD_GetList(d_, 3, selector, buffer, 4, &needed, &count));
    EXPECT_EQ(U32(buffer), expected[selector - 1]);
  }
  ASSERT_TRUE(QMD_GetList(d_, 4, 1, buffer, 4, &needed, &count));
  EXPECT_EQ(U32(buffer), 2u);
  ASSERT_TRUE(QMD_GetList(d_, 5, 1, buffer, QMD_FONT_RECORD_SIZE, &needed, &count));
  EXPECT_EQ(buffer[0], 'U');
  EXPECT_EQ(U16(buffer + 128), 2);  // ISOLatin1
  EXPECT_EQ(U16(buffer + 130), 12);  // JIS90
  EXPECT_EQ(U16(buffer + 132), 2);
  // For kind 10 the selector is a paper id, not a position: 9 finds A4 and returns its length.
  ASSERT_TRUE(QMD_GetList(d_, 10, 9, buffer, QMD_PAPER_RECORD_SIZE, &needed, &count));
  EXPECT_EQ(U32(buffer + 72), 2970u);
  EXPECT_FALSE(QMD_GetList(d_, 10, 5, buffer, QMD_PAPER_RECORD_SIZE, &needed, &count));
  // A paper that is not in the description fails but still reports the size and count of one
  // record, so nonzero outputs do not mean that the paper exists.
  EXPECT_EQ(needed, QMD_PAPER_RECORD_SIZE);
  EXPECT_EQ(count, 1u);
  ASSERT_TRUE(QMD_GetList(d_, 9, 0, buffer, 8, &needed, &count));
  EXPECT_EQ(U32(buffer), 1u);
  EXPECT_EQ(U32(buffer + 4), 6u);
  ASSERT_TRUE(QMD_GetList(d_, 11, 0, buffer, 40, &needed, &count));
  // The same ten values as info kind 2; the smallest width comes after two base values and four
  // margins, at 6 times 4.
  EXPECT_EQ(U32(buffer + 24), 700u);
}

TEST_F(QmdQueryTest, FontUnitsWithTheirFonts) {
  DWORD needed = 0, count = 0;
  EXPECT_FALSE(QMD_GetList(d_, 8, 0, nullptr, 0, &needed, &count));
  // All headers come first, then the font records of all units in one run, which is why the size
  // adds up from two headers and three fonts.
  EXPECT_EQ(needed, 2 * sizeof(QmdFontUnitHeader) + 3 * QMD_FONT_RECORD_SIZE);
  EXPECT_EQ(count, 2u);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(QMD_GetList(d_, 8, 0, buffer.data(), needed, &needed, &count));
  QmdFontUnitHeader headers[2];
  std::memcpy(headers, buffer.data(), sizeof(headers));
  EXPECT_EQ(headers[0].unitId, 7);
  EXPECT_EQ(headers[0].fontCount, 3);
  // firstFont points into the caller's own buffer, so the headers are usable only while that
  // buffer stays where it is.
  EXPECT_EQ(headers[0].firstFont, buffer.data() + 2 * sizeof(QmdFontUnitHeader));
  // The unit without fonts still gets an address, here the end of the buffer; fontCount has to be
  // checked before reading through it.
  EXPECT_EQ(headers[1].firstFont, headers[0].firstFont + 3 * QMD_FONT_RECORD_SIZE);
  EXPECT_EQ(U16(headers[0].firstFont + 2 * QMD_FONT_RECORD_SIZE + 132), 103);

  BYTE records[2 * QMD_FONT_UNIT_RECORD_SIZE];
  ASSERT_TRUE(QMD_GetList(d_, 7, 0, records, sizeof(records), &needed, &count));
  // Kind 7 gives the units without their fonts: the id follows the 64-byte name, then the number
  // of fonts.
  EXPECT_EQ(U16(records + 64), 7);
  EXPECT_EQ(U16(records + 66), 3);
  EXPECT_EQ(U16(records + QMD_FONT_UNIT_RECORD_SIZE + 66), 0);
}

TEST_F(QmdQueryTest, FeatureFlags) {
  // Starts as neither 0 nor 1, so the first check cannot pass on an unwritten value.
  DWORD value = 7;
  ASSERT_TRUE(QMD_GetFeature(d_, 2, &value));
  EXPECT_EQ(value, 1u);
  ASSERT_TRUE(QMD_GetFeature(d_, 6, &value));  // duplex ON
  EXPECT_EQ(value, 1u);
  ASSERT_TRUE(QMD_GetFeature(d_, 14, &value));  // staple OFF still counts
  EXPECT_EQ(value, 1u);
  // The return value says whether the question was valid and the output holds the answer, so an
  // absent feature succeeds with 0 while numbers 0 and 33 fail.
  ASSERT_TRUE(QMD_GetFeature(d_, 16, &value));  // absent
  EXPECT_EQ(value, 0u);
  EXPECT_FALSE(QMD_GetFeature(d_, 0, &value));
  EXPECT_FALSE(QMD_GetFeature(d_, 33, &value));
  EXPECT_FALSE(QMD_GetFeature(d_, 1, nullptr));
  EXPECT_FALSE(QMD_GetFeature(nullptr, 1, &value));
}
