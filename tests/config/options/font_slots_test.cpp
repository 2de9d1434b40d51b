/*
 * Tests the module's resident fonts and its answers to capability queries. Font ids are looked up
 * by face name in a static table whose rows belong to one of four groups, and the font list is
 * built from the groups that the description's font set letter selects. FontList calls the builder
 * twice, first for the size and then for the data, and decodes the packed records so that tests
 * can compare names and ids with the table. The capability tests combine words of the printer
 * description with fields of the private block to see when duplex and staple are reported.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/qmd/qmd_description.h"
#include "config/options/font_name_table.h"
#include "config/options/module_functions.h"
#include "config/options/private_block_layout.h"
#include "support/options/fake_host.h"
#include "support/options/module_blocks.h"
#include "plat/kernel_control.h"
using namespace private_field;

namespace {

using options_test::FakeHost;

// The match is case-sensitive and covers the whole name: "Post" does not find "PostNet". Unknown,
// empty and null names give 0.
TEST(GetFontId, FindsTheExactFaceName) {
  struct Case {
    const char16_t* face;
    DWORD id;
  } cases[] = {{u"Gramond Kursiv", 30}, {u"gramond kursiv", 0}, {u"Arial", 37},  {u"Arial Bold", 38},
               {u"PostNet", 113},       {u"Post", 0},            {u"", 0},       {u"Time Bold Italic", 106}};
  for (const Case& c : cases) EXPECT_EQ(MDL_GetFontId(nullptr, c.face) & 0xFFFF, c.id) << static_cast<int>(c.face[0]);
  EXPECT_EQ(MDL_GetFontId(nullptr, nullptr), 0u);
}

// The resident-font sets: 45 rows of the base set, 27 bar-code rows, 35 of the second outline
// set and 5 further bar codes; every face name has one id wherever it repeats.
TEST(FontNameTable, HoldsEachSetAndEndsWithAnEmptyRow) {
  DWORD rows[4] = {};
  DWORD n = 0;
  for (const FontNameRow* r = kModuleFontNameTable; r->baseName != nullptr; ++r, ++n) {
    // Each set has one bit, 0x1, 0x10, 0x100 or 0x1000. The comparison is for equality, so a row
    // with two bits or none is missed by the counts below.
    for (int g = 0; g < 4; ++g)
      if (r->group == (1u << (4 * g))) ++rows[g];
    // Looking up every row by its face also proves that repeated names agree: if two rows had
    // different ids, one lookup would fail.
    EXPECT_EQ(MDL_GetFontId(nullptr, r->faceName), r->fontId) << n;
    EXPECT_EQ(r->restricted, 0u);
  }
  EXPECT_EQ(n, kModuleFontRows);
  EXPECT_EQ(rows[0], 45u);
  EXPECT_EQ(rows[1], 27u);
  EXPECT_EQ(rows[2], 35u);
  EXPECT_EQ(rows[3], 5u);
}

// Capability 7 is DC_DUPLEX and 30 is DC_STAPLE. Duplex word 2 is enough by itself, while word 1
// also needs bit 0x1 in OptionWordB. Staple needs a nonzero word and a fitting finisher code: 0x16
// and 0x36 qualify, 0x14 and 0x15 do not.
struct CapabilityCase {
  DWORD capability;
  DWORD duplexWord, stapleWord;
  DWORD optionWordB, finisher;
  DWORD want;
};

// The private block comes from the module's own initial device options of the model.
TEST(DeviceCapabilities, DuplexAndStapleFollowTheInstalledOptions) {
  const options_test::ModuleBlocks blocks = options_test::BuildModuleBlocks(2047);
  ASSERT_FALSE(blocks.privateBlock.empty());
  const CapabilityCase cases[] = {
      {7, 0, 0, 1, 0, 0},    {7, 1, 0, 0, 0, 0},    {7, 1, 0, 1, 0, 1},    {7, 2, 0, 0, 0, 1},
      {30, 1, 1, 0, 0x14, 0}, {30, 1, 1, 0, 0x15, 0}, {30, 1, 1, 0, 0x16, 1}, {30, 1, 0, 0, 0x16, 0},
      {30, 0, 5, 0, 0x36, 1},
  };
  for (const CapabilityCase& c : cases) {
    FakeHost fake;
    fake.description.finishing[QMD_FIN_DUPLEX] = c.duplexWord;
    fake.description.finishing[QMD_FIN_STAPLE] = c.stapleWord;
    // The initial block goes in first and the two fields of the case overwrite it, so the other
    // fields keep the values the module gives them.
    std::copy(blocks.privateBlock.begin(), blocks.privateBlock.end(), fake.options.begin() + 36);
    SetPrivateField(fake.options.data() + 36, OptionWordB, c.optionWordB);
    SetPrivateField(fake.options.data() + 36, FinisherCode, c.finisher);
    EXPECT_EQ(MDL_DeviceCapabilities(fake.host(), nullptr, u"P", u"P", c.capability, nullptr, nullptr), c.want)
        << c.capability << " " << c.duplexWord << " " << c.stapleWord << " " << c.optionWordB << " " << c.finisher;
  }
}

TEST(DeviceCapabilities, WithoutDeviceOptionsDuplexAndStapleAreNo) {
  FakeHost fake;
  // With options present, word 2 reports duplex whatever OptionWordB holds, so the 0 expected
  // below comes from the missing options.
  fake.description.finishing[QMD_FIN_DUPLEX] = 2;
  fake.description.finishing[QMD_FIN_STAPLE] = 1;
  fake.hasOptions = false;
  EXPECT_EQ(MDL_DeviceCapabilities(fake.host(), nullptr, u"P", u"P", 7, nullptr, nullptr), 0u);
  EXPECT_EQ(MDL_DeviceCapabilities(fake.host(), nullptr, u"P", u"P", 30, nullptr, nullptr), 0u);
  // Every other capability is the library's own answer, which the fake gives as all ones.
  EXPECT_EQ(MDL_DeviceCapabilities(fake.host(), nullptr, u"P", u"P", 1, nullptr, nullptr), 0xFFFFFFFFu);
}

}  // namespace

namespace {

struct FontRecord {
  std::u16string listed;
  std::u16string face;
  WORD id;
};

// Reads little-endian 16-bit units and leaves `at` just behind the terminator, ready for the next
// item. The checked `at()` access throws if a string runs out of the buffer.
std::u16string WideAt(const std::vector<BYTE>& b, std::size_t& at) {
  std::u16string s;
  for (;;) {
    const char16_t c = static_cast<char16_t>(b.at(at) | (b.at(at + 1) << 8));
    at += 2;
    if (c == 0) return s;
    s.push_back(c);
  }
}

// The list as the configuration library takes it: sized, then filled, then read record by record
// up to the end word.
std::vector<FontRecord> FontList(FakeHost& fake, DWORD allRows = 0) {
  DWORD size = 0, count = 0;
  EXPECT_TRUE(MDL_BuildFontFaceName(fake.host(), nullptr, &size, &count, allRows));
  // The filler makes unwritten bytes visible: a forgotten end word would read as 0xCCCC and not as
  // zero.
  std::vector<BYTE> buffer(size, 0xCC);
  // The size goes in as the capacity and comes back as the bytes used, which must equal the result
  // of the sizing call.
  DWORD filled = size, filledCount = 0;
  EXPECT_TRUE(MDL_BuildFontFaceName(fake.host(), buffer.data(), &filled, &filledCount, allRows));
  EXPECT_EQ(filled, size);
  EXPECT_EQ(filledCount, count);
  std::vector<FontRecord> out;
  std::size_t at = 0;
  // A record is two zero-terminated strings, the id and a zero word. With "Arial" as both names it
  // takes 12 + 12 + 4 = 28 bytes.
  while (at + 2 <= buffer.size() && (buffer[at] | buffer[at + 1]) != 0) {
    FontRecord r;
    r.listed = WideAt(buffer, at);
    r.face = WideAt(buffer, at);
    r.id = static_cast<WORD>(buffer.at(at) | (buffer.at(at + 1) << 8));
    EXPECT_EQ(buffer.at(at + 2) | buffer.at(at + 3), 0);
    at += 4;
    out.push_back(r);
  }
  EXPECT_EQ(at + 2, buffer.size()) << "one end word closes the list";
  EXPECT_EQ(out.size(), count);
  return out;
}

// The result points into the list that was passed in, so that list must outlive it. A face that is
// not listed gives null.
const FontRecord* Find(const std::vector<FontRecord>& list, const std::u16string& face) {
  for (const FontRecord& r : list)
    if (r.face == face) return &r;
  return nullptr;
}

class FontFaceListTest : public ::testing::Test {
 protected:
  // The locale is set outside the fixture object, so it must go back to US English or the
  // following tests would compose names in another language.
  void TearDown() override { XlSetSystemLocale(0x409); }
  FakeHost fake;
};

}  // namespace

TEST_F(FontFaceListTest, TheFontSetLetterChoosesTheGroups) {
  // The counts are sums of the table's groups of 45, 27, 35 and 5 rows. 'Q' gives 45 + 35 = 80,
  // 'N' 45 + 27 + 5 = 77, 'I' 45 + 27 = 72 and 'q' all 112. The letter is case-sensitive, and an
  // unknown one or 0 leaves the base set.
  struct Case {
    WORD letter;
    std::size_t rows;
  } cases[] = {{'Q', 80}, {'N', 77}, {'q', 112}, {'I', 72}, {'x', 45}, {0, 45}};
  for (const Case& c : cases) {
    fake.description.fontSetLetter = c.letter;
    SCOPED_TRACE(c.letter);
    const std::vector<FontRecord> list = FontList(fake);
    EXPECT_EQ(list.size(), c.rows);
    // Every listed face is the table's, with the table's id.
    for (const FontRecord& r : list) EXPECT_EQ(MDL_GetFontId(fake.host(), r.face.c_str()), r.id) << std::string(r.face.begin(), r.face.end());
  }
}

TEST_F(FontFaceListTest, NamesAreComposedInTheSystemsLanguage) {
  struct Case {
    LCID lcid;
    std::u16string boldItalic, italic;
  } cases[] = {
      {0x40C, u"Arial Gras Italique", u"Times New Roman Italique"},
      {0x809, u"Arial Bold Italic", u"Times New Roman Italic"},
      {0x419, u"Arial Bold Italic", u"Times New Roman Italic"},  // not in the table
      {0x407, u"Arial Fett Kursiv", u"Times New Roman Kursiv"},
      {0x416, u"Arial Negrito It\u00E1lico", u"Times New Roman It\u00E1lico"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lcid);
    XlSetSystemLocale(c.lcid);
    const std::vector<FontRecord> list = FontList(fake);
    // The face stays English in every locale and serves as the lookup key; only the listed name is
    // translated.
    ASSERT_NE(Find(list, u"Arial Bold Italic"), nullptr);
    EXPECT_EQ(Find(list, u"Arial Bold Italic")->listed, c.boldItalic);
    EXPECT_EQ(Find(list, u"Times New Roman Italic")->listed, c.italic);
    // Base-name rows keep their base name whatever the language.
    EXPECT_EQ(Find(list, u"Universal Medium")->listed, u"Univers Medium");
    EXPECT_EQ(Find(list, u"Arial")->listed, u"Arial");
  }
}

TEST_F(FontFaceListTest, ABufferShorterThanTheListFailsWithoutWritingPastIt) {
  DWORD size = 0, count = 0;
  ASSERT_TRUE(MDL_BuildFontFaceName(fake.host(), nullptr, &size, &count, 0));
  std::vector<BYTE> buffer(size + 16, 0xCC);
  // One byte too few cuts the end word in half. Bytes before this limit may be written, but the
  // last needed byte and the 16 guard bytes must keep their filler.
  DWORD capacity = size - 1;
  EXPECT_FALSE(MDL_BuildFontFaceName(fake.host(), buffer.data(), &capacity, &count, 0));
  for (std::size_t i = size - 1; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xCC) << i;
}
