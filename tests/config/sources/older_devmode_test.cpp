// Devmodes of the earlier driver generations, laid out here by hand from the older encoding:
// the public part, the header, the tag area from byte 324 (its length in the word at 322) and
// the value area behind it.
#include <cstring>
#include <string>
#include <vector>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_classify.h"
#include "config/devmode/devmode_layout.h"
#include "config/util/config_heap.h"
#include "config/object/config_tables.h"
#include "contracts/config/paper_records.h"
#include "config/sources/devmode_import.h"
#include "plat/spooler_control.h"
#include "support/devmode_io/installed_printer.h"

namespace devmode_io_test {
namespace {

// Type codes of the older encoding (the same as the exported stream's).
constexpr BYTE kI16 = 1, kU8 = 2, kU32 = 3, kAnsi = 4, kWide = 8, kNested = 100;

// Builds an older devmode by appending to two streams, the tags that describe the items and the
// values they refer to. Values carry no ids, so their order has to follow the tags. Calls chain,
// and nothing checks that lists are closed, which lets tests make broken streams too. Devmode puts
// header, tags and values together and can be called again, as it changes neither stream.
class OlderStream {
 public:
  OlderStream& Scalar(BYTE id, BYTE type, DWORD value) {
    tags_.push_back(id);
    tags_.push_back(type);
    const DWORD bytes = type == kU8 || type == kAnsi ? 1 : type == kI16 || type == kWide ? 2 : 4;
    // Values are stored low byte first: 150 as a 16-bit item gives 0x96 0x00.
    for (DWORD i = 0; i < bytes; ++i) values_.push_back(static_cast<BYTE>(value >> (8 * i)));
    return *this;
  }
  OlderStream& Raw(BYTE id, const std::vector<BYTE>& bytes) {
    tags_.push_back(id);
    // A raw item has no count in its tags, so a reader must already know how many value bytes
    // belong to it.
    tags_.push_back(14);
    values_.insert(values_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // An array: the count as a run of 0xFF bytes and a last byte below 0xFF.
  OlderStream& Text(BYTE id, const std::u16string& text, bool wide) {
    tags_.push_back(id);
    tags_.push_back(wide ? kWide : kAnsi);
    // 288 characters give 0xFF and 0x21, since 255 + 33 = 288. Exactly 255 gives 0xFF and 0, so
    // the closing byte is always present.
    DWORD n = static_cast<DWORD>(text.size());
    while (n >= 0xFF) tags_.push_back(0xFF), n -= 0xFF;
    tags_.push_back(static_cast<BYTE>(n));
    for (char16_t c : text) {
      values_.push_back(static_cast<BYTE>(c));
      if (wide) values_.push_back(static_cast<BYTE>(c >> 8));
    }
    return *this;
  }
  OlderStream& Open(BYTE id) {
    tags_.push_back(id);
    tags_.push_back(kNested);
    return *this;
  }
  OlderStream& Close() {
    // A list ends with a single 0 in the place where the next item's id would stand.
    tags_.push_back(0);
    return *this;
  }
  // Writes one tag byte unchecked, for the outer frame (1 and the nested type, later a last 0) and
  // for tags that the other methods would not produce.
  OlderStream& Byte(BYTE b) {
    tags_.push_back(b);
    return *this;
  }
  std::vector<BYTE> Devmode(DWORD version, WORD pdlId, DWORD fields = 0, SHORT paperSize = 0) const {
    std::vector<BYTE> dm(324, 0);
    const char16_t name[] = u"Old Printer";
    std::memcpy(dm.data(), name, sizeof name);
    DM_StoreU16(dm.data() + dmpub::kSpecVersion, 0x401);
    DM_StoreU16(dm.data() + dmpub::kSize, 220);
    DM_StoreU32(dm.data() + dmpub::kFields, fields);
    DM_StoreU16(dm.data() + dmpub::kPaperSize, static_cast<WORD>(paperSize));
    std::memcpy(dm.data() + 220, "Kyrel", 6);
    DM_StoreU16(dm.data() + 240, 1);  // form flags: exported
    DM_StoreU32(dm.data() + 244, version);
    // The lengths of both streams are recorded apart, since the place where the values begin
    // follows only from the length of the tags.
    DM_StoreU16(dm.data() + 248, static_cast<WORD>(values_.size()));
    DM_StoreU16(dm.data() + 252, pdlId);
    DM_StoreU16(dm.data() + 322, static_cast<WORD>(tags_.size()));
    dm.insert(dm.end(), tags_.begin(), tags_.end());
    dm.insert(dm.end(), values_.begin(), values_.end());
    dm.resize(dm.size() + 16, 0);  // slack the old drivers left behind the stream
    // Taken after the slack is added, so the slack counts as private data. Six tag bytes and four
    // value bytes give 324 + 6 + 4 + 16 = 350 bytes and a private length of 130.
    DM_StoreU16(dm.data() + dmpub::kDriverExtra, static_cast<WORD>(dm.size() - 220));
    return dm;
  }

 private:
  std::vector<BYTE> tags_, values_;
};

class OlderDevmodeTest : public InstalledPrinterTest {
 protected:
  void SetUp() override {
    InstalledPrinterTest::SetUp();
    ASSERT_NE(Create(), nullptr);
    // The hand-made headers carry the id from this object's own description, so they match the
    // installed driver.
    pdlId = CFG_DescriptionPdlId(CFG_GetDescriptionCached(object()));
  }
  void TearDown() override {
    InstalledPrinterTest::TearDown();
    // User forms belong to the spooler and not to the object, so they are removed here to keep
    // them out of the paper lists of later tests.
    XlSpoolerClearUserForms();
  }
  bool Import(const std::vector<BYTE>& source) {
    // Cleared for each import, so a value found afterwards cannot be left over from an earlier
    // one.
    internal.assign(object()->internalDevmodeSize, 0);
    return CFG_ImportDevmodeInto(object(), reinterpret_cast<DEVMODEW*>(internal.data()),
                                 reinterpret_cast<const DEVMODEW*>(source.data()), 0, source.size()) != FALSE;
  }
  BYTE* Block(DWORD id) { return DM_BlockInDevmode(reinterpret_cast<DEVMODEW*>(internal.data()), id); }
  WORD pdlId = 0;
  std::vector<BYTE> internal;
};

// The older sections do not map one to one onto blocks. Items of section 3 end up in both
// PageSetup and PageLayout, and item 12, which stands outside any section, lands in PageSetup too.
TEST_F(OlderDevmodeTest, Generation500FillsTheBlocksAndTakesTheRestFromDefaults) {
  OlderStream s;
  s.Byte(1).Byte(kNested);
  s.Scalar(1, kU32, 0x00000021);
  s.Open(3).Scalar(1, kU32, 0x1234).Scalar(4, kU8, 7).Scalar(9, kI16, 150).Scalar(15, kU8, 3).Close();
  s.Open(9).Scalar(1, kI16, 2).Close();
  s.Open(10).Scalar(2, kU8, 1).Text(3, u"ACCOUNT", false).Close();
  s.Scalar(12, kI16, 0x55);
  s.Close().Byte(0);
  const std::vector<BYTE> source = s.Devmode(0x500, pdlId);
  WORD charset = 0;
  // Checked before the import, so that a wrong classification shows up as such and not as wrong
  // values.
  ASSERT_EQ(CFG_ClassifyDevmode(object(), reinterpret_cast<const DEVMODEW*>(source.data()), &charset, nullptr),
            DMKIND_Older500);
  ASSERT_TRUE(Import(source));
  EXPECT_EQ(DM_LoadU32(Block(DM_Id(DevmodeBlock::PageSetup))), 0x21u);
  EXPECT_EQ(DM_LoadU32(Block(DM_Id(DevmodeBlock::PageSetup)) + dmb2::kOptionFlags), 0x1234u);
  EXPECT_EQ(DM_LoadU16(Block(DM_Id(DevmodeBlock::PageSetup)) + dmb2::kOutputMode), 0x55);
  EXPECT_EQ(Block(DM_Id(DevmodeBlock::PageLayout))[2], 7);
  EXPECT_EQ(DM_LoadI16(Block(DM_Id(DevmodeBlock::PageLayout))), 150);
  EXPECT_EQ(Block(DM_Id(DevmodeBlock::PageLayout))[8], 3);
  EXPECT_EQ(DM_LoadI16(Block(DM_Id(DevmodeBlock::Tray))), 2);
  EXPECT_EQ(Block(DM_Id(DevmodeBlock::StoredJob))[0], 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(Block(DM_Id(DevmodeBlock::StoredJob)) + 1), "ACCOUNT");
  // Without item 3.13 the bytes it fills stay 0; the font record the generation lacked is the default's.
  const std::vector<BYTE> zeros(8, 0);
  EXPECT_EQ(0, std::memcmp(Block(DM_Id(DevmodeBlock::PageLayout)) + 12, zeros.data(), 8));
  const BYTE* d3 = DM_BlockInDevmode(DM_GetDefaultDevmode(object(), 0), DM_Id(DevmodeBlock::PageLayout));
  // These are bytes 28 to 111 of the block, compared with the default because no item of the
  // stream supplies them.
  EXPECT_EQ(0, std::memcmp(Block(DM_Id(DevmodeBlock::PageLayout)) + 28, d3 + 28, 84));
  // No value in the stream has this bit, so it has to come from the import itself or from the
  // default.
  EXPECT_NE(DM_LoadU32(Block(DM_Id(DevmodeBlock::PageSetup)) + dmb2::kRenderingFlags) & 0x800000u, 0u);
  EXPECT_EQ(DM_LoadU32(Block(DM_Id(DevmodeBlock::PageSetup)) + dmb2::kSavedIcmMethod), 1u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(internal.data())), u"Old Printer");
}

TEST_F(OlderDevmodeTest, LongArraysAreCutToTheFieldAndConsumed) {
  // 0xFF 0x21: 288 characters into a 128-byte field; the item after it must still be read.
  const std::u16string long288(288, u'x');
  OlderStream s;
  // Item 5 follows the long text. If only the part that fits were consumed, it would be read from
  // the remaining x bytes and not give 77.
  s.Byte(1).Byte(kNested).Open(4).Text(6, long288, false).Scalar(5, kI16, 77).Close().Close().Byte(0);
  ASSERT_TRUE(Import(s.Devmode(0x500, pdlId)));
  const BYTE* b7 = Block(DM_Id(DevmodeBlock::JobFile));
  // The field starts at byte 10 and holds 127 characters and a terminator; the other 161
  // characters are dropped.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b7 + 10)), std::string(127, 'x'));
  EXPECT_EQ(b7[10 + 127], 0);
  EXPECT_EQ(DM_LoadI16(b7 + 8), 77);
}

TEST_F(OlderDevmodeTest, EarlyGenerationsMoveTheirFlagBits) {
  OlderStream s;
  // Item 1 arrives as 0x3805, with bits 11 to 13 all set, and item 2 as 5.
  s.Byte(1).Byte(kNested).Scalar(1, kU32, 0x3800 | 0x5).Scalar(2, kU32, 5);
  s.Open(10).Scalar(1, kU32, 3).Scalar(2, kI16, 0x0102).Close();
  s.Scalar(13, kI16, 9).Close().Byte(0);
  ASSERT_TRUE(Import(s.Devmode(0x300, pdlId)));
  const DWORD flags = DM_LoadU32(Block(DM_Id(DevmodeBlock::PageSetup)));
  // Bit 12 must be gone: the expected 0x2800 is 5 shifted left by 11, the value of item 2 and not
  // the bits that item 1 had there.
  EXPECT_EQ(flags & (7u << 11), (1u << 11) | (1u << 13));
  // The top two bits equal the 3 of item 10.1 shifted left by 30.
  EXPECT_EQ(flags & 0xC0000000u, 0xC0000000u);
  EXPECT_EQ(flags & 0x7u, 0x5u);
  EXPECT_EQ(Block(DM_Id(DevmodeBlock::StoredJob))[0], 0x02);  // the low byte of a wider older value
}

TEST_F(OlderDevmodeTest, Generation400SettingsNameAndWatermarkFont) {
  // The 92 bytes follow the Windows LOGFONTW layout: height at 0, escapement at 8, weight at 16,
  // italic at 20 and the face name from 28.
  std::vector<BYTE> logFont(92, 0);
  DM_StoreU32(logFont.data() + 0, static_cast<DWORD>(-40));
  // Escapement counts tenths of a degree, so this is a slant of 45 degrees.
  DM_StoreU32(logFont.data() + 8, 450);
  DM_StoreU32(logFont.data() + 16, 700);
  logFont[20] = 1;
  const char16_t face[] = u"Serif";
  std::memcpy(logFont.data() + 28, face, sizeof face);
  OlderStream s;
  s.Byte(1).Byte(kNested);
  s.Open(5).Scalar(1, kU32, 0).Scalar(2, kU32, 1).Raw(7, logFont).Close();
  s.Text(11, u"Night Shift", true);
  s.Close().Byte(0);
  ASSERT_TRUE(Import(s.Devmode(0x400, pdlId)));
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(Block(DM_Id(DevmodeBlock::SettingsName)))), u"Night Shift");
  // The font record lies 132 bytes into the block and has its own field order, so the values are
  // looked up by the record's offsets and not by those of the source.
  const BYTE* font = Block(DM_Id(DevmodeBlock::Watermark)) + 132;
  EXPECT_EQ(DM_LoadI32(font + dmrec::kFontHeight), -40);
  EXPECT_EQ(DM_LoadU32(font + dmrec::kFontAngle), 450u);
  EXPECT_EQ(DM_LoadU32(font + dmrec::kFontWeight), 700u);
  EXPECT_EQ(font[dmrec::kFontStyle], 1);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(font + dmrec::kFontFace)), u"Serif");
  EXPECT_NE(DM_LoadU32(Block(DM_Id(DevmodeBlock::Watermark))) & (1u << 10), 0u);  // bit 0 of item 5.2
}

TEST_F(OlderDevmodeTest, APaperKnownBySizeBecomesTheFormOfThatSize) {
  // Spooler forms are measured in thousandths of a millimetre, so 210000 by 297000 becomes 2100 by
  // 2970 in the paper list.
  XlSpoolerAddUserForm(u"Office Sheet", 210000, 297000, RECTL{5000, 5000, 205000, 292000});
  // The object from SetUp was made before the form existed, so it is replaced by one that can list
  // it.
  CFG_DestroyConfig(iface);
  iface = nullptr;
  ASSERT_NE(Create(), nullptr);
  SHORT formId = 0;
  const PaperRecord* list = iface->GetPaperList(iface, 0);
  // The list size is in bytes, so dividing by the record size gives the number of records.
  for (DWORD i = 0; i < iface->GetPaperListSize(iface, 0) / sizeof(PaperRecord); ++i)
    if (list[i].kind == 256 && list[i].width == 2100 && list[i].length == 2970) formId = list[i].paperId;
  ASSERT_NE(formId, 0);
  std::vector<BYTE> size(8, 0);
  // Both sides are off by a tenth of a millimetre, 2101 for 2100 and 2969 for 2970, so the form
  // can only be found by a match with some tolerance.
  DM_StoreU32(size.data(), 2101);
  DM_StoreU32(size.data() + 4, 2969);
  OlderStream s;
  s.Byte(1).Byte(kNested).Open(3).Open(2).Scalar(1, kI16, 256).Scalar(2, kI16, 256).Raw(4, size).Close().Close();
  s.Close().Byte(0);
  ASSERT_TRUE(Import(s.Devmode(0x500, pdlId, DM_PAPERSIZE | DM_PAPERLENGTH, 256)));
  const BYTE* first = Block(DM_Id(DevmodeBlock::PageSetup)) + dmb2::kFirstPaper;
  EXPECT_EQ(DM_LoadI16(first + dmrec::kPaperId), formId);
  // The width is the form's exact 2100, not the 2101 from the stream.
  EXPECT_EQ(DM_LoadI32(first + dmrec::kPaperWidth), 2100);
  EXPECT_EQ(DM_LoadI16(internal.data() + dmpub::kPaperSize), formId);
  // The length mark is dropped, as the form id alone now names the size; the other fields of the
  // mask are not compared.
  EXPECT_EQ(DM_LoadU32(internal.data() + dmpub::kFields) & (DM_PAPERSIZE | DM_PAPERLENGTH), DM_PAPERSIZE);
}

TEST_F(OlderDevmodeTest, StreamsThatRunPastTheDevmodeAreRefused) {
  OlderStream s;
  s.Byte(1).Byte(kNested).Scalar(1, kU32, 1).Close().Byte(0);
  std::vector<BYTE> source = s.Devmode(0x500, pdlId);
  // A raw record claims more value bytes than the devmode holds.
  OlderStream longRaw;
  longRaw.Byte(1).Byte(kNested).Open(8).Byte(13).Byte(13).Close().Close().Byte(0);
  EXPECT_FALSE(Import(longRaw.Devmode(0x500, pdlId)));
  // A tag area longer than the devmode.
  DM_StoreU16(source.data() + 322, 0x7000);
  EXPECT_FALSE(Import(source));
  // A list that never closes.
  OlderStream open;
  // Three lists stay open. The 16 zero bytes behind the stream would pass for list ends, so the
  // refusal depends on the reader stopping where the tag area ends.
  open.Byte(1).Byte(kNested).Open(3).Open(2);
  EXPECT_FALSE(Import(open.Devmode(0x500, pdlId)));
}

// Goes through two steps, older to exported and exported to internal, so a value lost in either
// one would be noticed.
TEST_F(OlderDevmodeTest, TheConversionEntryTurnsAnOlderDevmodeIntoAnExportedOne) {
  OlderStream s;
  s.Byte(1).Byte(kNested).Open(9).Scalar(1, kI16, 3).Close().Text(11, u"Legacy", true).Close().Byte(0);
  const std::vector<BYTE> old = s.Devmode(0x400, pdlId);
  std::vector<BYTE> exported(iface->GetExportDevmodeSize(iface), 0);
  DWORD size = static_cast<DWORD>(exported.size());
  // The conversion entry has no parameter for the source's length; the buffer size passed here is
  // that of the output.
  ASSERT_TRUE(iface->ConvertDevmode(iface, 0, reinterpret_cast<DEVMODEW*>(const_cast<BYTE*>(old.data())),
                                    exported.data(), &size, 1));
  ASSERT_TRUE(Import(exported));
  EXPECT_EQ(DM_LoadI16(Block(DM_Id(DevmodeBlock::Tray))), 3);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(Block(DM_Id(DevmodeBlock::SettingsName)))), u"Legacy");
}

}  // namespace
}  // namespace devmode_io_test
