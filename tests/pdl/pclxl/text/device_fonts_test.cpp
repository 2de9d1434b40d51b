// Device font records built from the resident fonts' PFM resources, and from hand-made PFMs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "contracts/device/pdev.h"
#include "pdl/pclxl/fonts/device_fonts.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/state/pdl_heap.h"
#include "pdl/pclxl/text/xl_text.h"
#include "pdl/pclxl/state/xl_text_state.h"
#include "plat/engine.h"
#include "plat/kernel.h"
#include "plat/resource.h"
#include "support/pdl/fake_core_device.h"
#include "support/text/device_font_list.h"

namespace {

using pdltest::FakeCoreDevice;

// Reads a null-terminated UTF-16 string that lies a byte offset away from the start of its
// structure.
std::u16string Wide(const BYTE* base, PTRDIFF at) { return std::u16string(reinterpret_cast<const char16_t*>(base + at)); }
// The field is passed as a member pointer, so one helper serves the family name and the face name
// alike.
std::u16string FaceOf(const IFIMETRICS* ifi, PTRDIFF IFIMETRICS::*field) {
  return Wide(reinterpret_cast<const BYTE*>(ifi), ifi->*field);
}
// The length comes from cbSelection and not from a terminator, so the comparison also notices a
// wrong stored length.
std::string Selection(const DeviceFontRecord* r) {
  return std::string(reinterpret_cast<const char*>(r->selection), r->cbSelection);
}

// Fixture with a device enabled at 600 dpi. The quality has to be in the devmode before Enable,
// which is the call that takes the devmode in.
class DeviceFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    dev.devmode.dmPrintQuality = 600;
    ASSERT_TRUE(dev.Enable());
  }
  void TearDown() override { dev.Disable(); }
  FakeCoreDevice dev;
};

TEST_F(DeviceFonts, EveryResidentFontOfBothSetsBuilds) {
  for (DWORD type : {259u, 258u}) {
    // The two resource types differ in size: 259 is loaded with 113 fonts and 258 with 73.
    const DWORD count = type == 259 ? 113 : 73;
    texttest::DeviceFontList list(dev.pdev(), type, count);
    ASSERT_TRUE(list.complete()) << "type " << type;
    // Font numbers start at 1, and in this list the number is also the device font id.
    for (DWORD f = 1; f <= count; ++f) {
      const DeviceFontRecord* r = list[f];
      const IFIMETRICS* ifi = DeviceFontMetrics(r);
      SCOPED_TRACE(f);
      EXPECT_EQ(r->dwVersion, kDeviceFontRecordVersion);
      // The metrics are embedded in the record at an offset, so the record's own size must reach
      // past their end.
      EXPECT_GE(r->cjThis, r->dpIfiMetrics + ifi->cjThis);
      EXPECT_EQ(r->dwDeviceFontId, f);
      EXPECT_GT(ifi->fwdWinAscender, 0);
      EXPECT_GT(ifi->fwdAveCharWidth, 0);
      EXPECT_EQ(r->selection[0], 0x1B);
      // The placeholder words are taken out when a record is built, so a leftover one would reach
      // the printer as text.
      EXPECT_EQ(Selection(r).find("HEIGHT"), std::string::npos);
      EXPECT_EQ(Selection(r).find("PITCH"), std::string::npos);
      // Font 36 is the one bitmap font of the sets, so it is exempt from the 1000-unit em and the
      // free transforms of the scalable ones.
      if (f == 36) {
        EXPECT_TRUE(ifi->flInfo & FM_INFO_TECH_BITMAP);
      } else {
        EXPECT_EQ(ifi->fwdUnitsPerEm, 1000) << "scalable metrics are normalised";
        EXPECT_TRUE(ifi->flInfo & FM_INFO_ARB_XFORMS);
      }
    }
  }
}

// The description's device-font ids as the configuration answers them: 4 bytes each, little-endian,
// under the size-query protocol.
std::vector<DWORD> g_listedIds;
// Stands in for the configuration query. The size and count go out before the buffer is looked at,
// so a first call with a null buffer returns FALSE yet tells the caller what to allocate: three
// ids need 12 bytes.
BOOL ListedFontIds(PDEV*, DWORD kind, DWORD selector, PVOID buffer, DWORD size, DWORD* needed, DWORD* count) {
  // Other questions are refused with the output values left untouched.
  if (kind != 4 || selector != 0) return FALSE;
  const DWORD bytes = static_cast<DWORD>(4 * g_listedIds.size());
  *needed = bytes;
  *count = static_cast<DWORD>(g_listedIds.size());
  if (buffer == nullptr || size < bytes) return FALSE;
  auto* out = static_cast<BYTE*>(buffer);
  for (size_t i = 0; i < g_listedIds.size(); ++i)
    for (int b = 0; b < 4; ++b) out[4 * i + b] = static_cast<BYTE>(g_listedIds[i] >> (8 * b));
  return TRUE;
}

// The engine's font f is the description's f-th id, whatever the resource set holds besides; an
// id the driver file has no metrics for fails the whole list.
TEST_F(DeviceFonts, ResidentFontListIsTheDescriptionsIdList) {
  dev.pdev()->services.svc.pfnQueryDescriptionList = &ListedFontIds;
  struct Case {
    std::vector<DWORD> ids;
    bool loads;
  };
  // The first list is deliberately out of numeric order, to show that list order decides. An
  // unknown id after a good one and an empty list must both fail.
  const Case cases[] = {{{38, 1, 43}, true}, {{14}, true}, {{1, 500}, false}, {{}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ids.size());
    g_listedIds = c.ids;
    // Both outputs start with values a failed load may not leave behind, so the checks below prove
    // that they were cleared.
    PVOID* fonts = reinterpret_cast<PVOID*>(1);
    ULONG count = 99;
    ASSERT_EQ(PDL_LoadResidentFonts(dev.pdev(), texttest::DriverFileModule(), &fonts, &count), c.loads ? TRUE : FALSE);
    if (!c.loads) {
      EXPECT_EQ(fonts, nullptr);
      EXPECT_EQ(count, 0u);
      continue;
    }
    ASSERT_EQ(count, c.ids.size());
    // The name lookup goes through the device's own font array, so the loaded list is installed
    // for the check and taken out again before it is freed.
    dev.pdev()->pDeviceFonts = fonts;
    dev.pdev()->cDeviceFonts = count;
    for (ULONG f = 1; f <= count; ++f) {
      const auto* record = static_cast<DeviceFontRecord*>(fonts[f - 1]);
      ASSERT_NE(record, nullptr) << f;
      EXPECT_EQ(record->dwDeviceFontId, c.ids[f - 1]);
      EXPECT_EQ(record->dwListValue, c.ids[f - 1]);
      // The engine number and the id part ways here: font 1 of the first list must bear the name
      // of id 38.
      EXPECT_STREQ(PDL_GetXLFontName(dev.pdev(), f), PDL_XLFontNameByIndex(c.ids[f - 1]));
    }
    dev.pdev()->pDeviceFonts = nullptr;
    dev.pdev()->cDeviceFonts = 0;
    PDL_FreeResidentFonts(dev.pdev(), fonts, count);
  }
}

// A metric resource that holds several PFM files one after another: the two 16-bit marks, the
// offset of the first file at byte 12, then the files, each as long as its own size field says.
std::vector<BYTE> PfmDirectory(const std::vector<std::vector<BYTE>>& files) {
  std::vector<BYTE> out(16, 0);
  out[0] = 3244 & 0xFF, out[1] = 3244 >> 8;
  out[2] = 784 & 0xFF, out[3] = 784 >> 8;
  // The first file follows the 16-byte header directly.
  out[12] = 16;
  for (const auto& f : files) out.insert(out.end(), f.begin(), f.end());
  return out;
}

// One PFM file of the driver file's resources, cut to the size its header gives.
std::vector<BYTE> PfmFile(DWORD type, DWORD id) {
  HRSRC res = FindResourceW(texttest::DriverFileModule(), MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(type));
  if (res == nullptr) return {};
  const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(texttest::DriverFileModule(), res)));
  const DWORD size = SizeofResource(texttest::DriverFileModule(), res);
  // A PFM stores its total size as a little-endian 32-bit value at byte 2, so at least 6 bytes
  // must be there before it is read.
  const DWORD declared = size >= 6 ? DWORD(data[2]) | DWORD(data[3]) << 8 | DWORD(data[4]) << 16 | DWORD(data[5]) << 24 : 0;
  // A declared size of zero or one beyond the resource is ignored and the whole resource is taken.
  // Cutting matters for the directory, where the next file is found from the size of the one
  // before.
  return std::vector<BYTE>(data, data + (declared != 0 && declared <= size ? declared : size));
}

// Ids 2101 to 2114 name directories: consecutive fonts of one id take the directory's files in
// turn, and the fonts after them are single resources again.
TEST_F(DeviceFonts, ADirectoryIdGivesItsFilesInTurn) {
  // The loader picks its resource type from the device's font set, so the directory has to be
  // registered under that same type.
  const bool fullSet = dev.state()->profile.general != nullptr && dev.state()->profile.general->fontSet == 2;
  const DWORD type = fullSet ? 259 : 258;
  const std::vector<BYTE> courier = PfmFile(type, 1), courierBold = PfmFile(type, 2);
  ASSERT_FALSE(courier.empty());
  ASSERT_FALSE(courierBold.empty());
  // The resource entry below points into this vector, which therefore has to stay alive and
  // unchanged until the fonts are loaded.
  const std::vector<BYTE> directory = PfmDirectory({courier, courierBold});
  const XlResourceEntry entries[] = {{static_cast<int>(type), 2101, directory.data(), static_cast<DWORD>(directory.size())}};
  XlResourceRegistration registered(&__dso_handle, entries, 1);
  dev.pdev()->services.svc.pfnQueryDescriptionList = &ListedFontIds;
  // The first 2101 takes file 0 of the directory, the second file 1, and id 2 ends the run and is
  // a plain resource.
  g_listedIds = {2101, 2101, 2};
  PVOID* fonts = nullptr;
  ULONG count = 0;
  ASSERT_TRUE(PDL_LoadResidentFonts(dev.pdev(), GetModuleHandleW(nullptr), &fonts, &count));
  ASSERT_EQ(count, 3u);
  // The oracle: the same two files built from their own single resources.
  texttest::DeviceFontList singles(dev.pdev(), type, 2);
  ASSERT_TRUE(singles.complete());
  // Id 2 is the same bold file that the directory holds second, so the last two fonts have equal
  // expectations.
  const DeviceFontRecord* expected[] = {singles[1], singles[2], singles[2]};
  for (ULONG f = 0; f < count; ++f) {
    SCOPED_TRACE(f + 1);
    const auto* r = static_cast<const DeviceFontRecord*>(fonts[f]);
    ASSERT_NE(r, nullptr);
    // The list value stays 2101 for both directory fonts; the file that was taken shows in the
    // face name and widths instead.
    EXPECT_EQ(r->dwListValue, g_listedIds[f]);
    EXPECT_EQ(FaceOf(DeviceFontMetrics(r), &IFIMETRICS::dpwszFaceName),
              FaceOf(DeviceFontMetrics(expected[f]), &IFIMETRICS::dpwszFaceName));
    EXPECT_EQ(std::memcmp(r->widths, expected[f]->widths, sizeof(r->widths)), 0);
  }
  PDL_FreeResidentFonts(dev.pdev(), fonts, count);
}

TEST_F(DeviceFonts, MetricsNamesAndWidthsOfKnownFaces) {
  texttest::DeviceFontList list(dev.pdev());
  ASSERT_TRUE(list.complete());
  // Courier: fixed pitch, every width the average.
  const IFIMETRICS* courier = DeviceFontMetrics(list[1]);
  // The low four bits hold the pitch, where 1 is fixed; the family sits in the high bits.
  EXPECT_EQ(courier->jWinPitchAndFamily & 0x0F, 1);
  EXPECT_TRUE(courier->flInfo & FM_INFO_CONSTANT_WIDTH);
  EXPECT_EQ(courier->fwdAveCharWidth, 600);
  // A narrow and a wide letter have equal widths only if the pitch is really fixed.
  EXPECT_EQ(list[1]->widths['i'], list[1]->widths['W']);
  EXPECT_EQ(FaceOf(courier, &IFIMETRICS::dpwszFamilyName), u"Courier");
  // Arial replaced by its reported face, family bits from the face table, 0x800000 set.
  const IFIMETRICS* arialBold = DeviceFontMetrics(list[38]);
  EXPECT_EQ(FaceOf(arialBold, &IFIMETRICS::dpwszFamilyName), u"Arial (PS)");
  EXPECT_EQ(FaceOf(arialBold, &IFIMETRICS::dpwszFaceName), u"Arial (PS) Bold");
  // 0x20 is the swiss family and 2 the variable pitch.
  EXPECT_EQ(arialBold->jWinPitchAndFamily, 0x20 | 2);
  EXPECT_TRUE(arialBold->flInfo & 0x800000);
  EXPECT_EQ(arialBold->usWinWeight, 700);
  // Bit 0x20 of the selection flags is bold, so weight, flags and the record's own style have to
  // agree.
  EXPECT_TRUE(arialBold->fsSelection & 0x20);
  EXPECT_EQ(list[38]->style, kDeviceFontBold);
  // Proportional widths (Liberation Sans is metric-compatible with the face it stands for).
  EXPECT_EQ(list[37]->widths['i'], 222);
  EXPECT_EQ(list[37]->widths['W'], 944);
  EXPECT_EQ(FaceOf(DeviceFontMetrics(list[43]), &IFIMETRICS::dpwszFamilyName), u"Times New Roman (PS)");
  EXPECT_EQ(FaceOf(DeviceFontMetrics(list[12]), &IFIMETRICS::dpwszFaceName), u"CG Times Italic");
  // Character set 2 is the symbol set.
  EXPECT_EQ(DeviceFontMetrics(list[41])->jWinCharSet, 2);
  // The bare # is what remains of a height placeholder. It marks the place where the number is
  // filled in later.
  EXPECT_EQ(Selection(list[37]), "\x1B(19U\x1B(s1p#v0s0b16602T");
}

TEST(DeviceFontNames, TablesAndSelectionStrings) {
  EXPECT_STREQ(PDL_XLFontNameByIndex(29), "Garamond     Hlb");
  EXPECT_STREQ(PDL_XLFontNameByIndex(31), "Garamond KrsvHlb");
  EXPECT_STREQ(PDL_XLFontNameByIndex(113), "PostNet         ");
  EXPECT_EQ(PDL_XLFontNameByIndex(0), nullptr);
  // Indexes run from 1 to 113, and both neighbours of that range give null instead of reading
  // outside the table.
  EXPECT_EQ(PDL_XLFontNameByIndex(114), nullptr);
  // Names are padded with spaces to 16 characters, and the padding is part of the name that is
  // sent.
  for (DWORD i = 1; i <= kXLFontNameCount; ++i) EXPECT_EQ(std::strlen(PDL_XLFontNameByIndex(i)), 16u) << i;

  BYTE buffer[64];
  // A starting value that no call here should return shows that the length is written.
  DWORD length = 99;
  PDL_GetPSSelection("ArialMT", &length, buffer, sizeof buffer);
  // 5 characters for the symbol set and 23 for the rest. Placeholders are still in place at this
  // stage.
  EXPECT_EQ(length, 28u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), "\x1B(19U\x1B(s16602t0b0s#HEIGHTv1P");
  PDL_GetPSSelection("Wingdings-Regular", &length, buffer, sizeof buffer);
  EXPECT_EQ(length, 29u);
  // An unknown name gives length 0, which callers have to tell from a real selection.
  PDL_GetPSSelection("Helvetica", &length, buffer, sizeof buffer);
  EXPECT_EQ(length, 0u);
  // 10 bytes cannot take the 28, and a string cut short would be a broken escape sequence, so the
  // length must be 0.
  PDL_GetPSSelection("ArialMT", &length, buffer, 10);  // too small: nothing
  EXPECT_EQ(length, 0u);

  std::string s = "\x1B(19U\x1B(s16602t0b0s#HEIGHTv1P";
  // The string is shortened in place and the new length returned. Bytes past that length are
  // stale, hence the substr below.
  DWORD n = PDL_StripSelectionPlaceholders(reinterpret_cast<BYTE*>(s.data()), static_cast<DWORD>(s.size()));
  // The six letters of HEIGHT go and the # stays.
  EXPECT_EQ(n, s.size() - 6);
  EXPECT_EQ(s.substr(0, n), "\x1B(19U\x1B(s16602t0b0s#v1P");
  // The first placeholder is complete and shrinks to #. The second lacks its last letter and has
  // to survive unchanged.
  std::string t = "#PITCHh#HEIGH#";
  n = PDL_StripSelectionPlaceholders(reinterpret_cast<BYTE*>(t.data()), static_cast<DWORD>(t.size()));
  EXPECT_EQ(t.substr(0, n), "#h#HEIGH#");
}

TEST(DeviceFontNames, DirectoryRuns) {
  DeviceFontDirectoryRun run{};
  std::vector<DWORD> got;
  // 66 calls for one id give 0 to 64 and then 0 again, because a run for this id wraps after 65
  // files.
  for (int i = 0; i < 66; ++i) got.push_back(PDL_NextDirectoryIndex(&run, 2110));
  for (DWORD i = 0; i < 65; ++i) EXPECT_EQ(got[i], i);
  EXPECT_EQ(got[65], 0u) << "the 66th font starts the directory again";
  EXPECT_EQ(PDL_NextDirectoryIndex(&run, 2110), 1u);
  // An id that names no directory ends the run, so the count drops to 0 and a later directory id
  // would start from its first file.
  EXPECT_EQ(PDL_NextDirectoryIndex(&run, 100), 0u);
  EXPECT_EQ(run.count, 0u);
  EXPECT_EQ(PDL_NextDirectoryIndex(&run, 2200), 0u);
}

// A minimal PFM: header, extension, face name; no width table, no extended metrics.
std::vector<BYTE> TinyPfm(BYTE charSet, WORD version = 0x0100, const std::string& selection = "") {
  // 117 bytes of header, 30 of extension and 16 for the face name, 163 in all. The zero fill also
  // terminates the name.
  std::vector<BYTE> p(117 + 30 + 16, 0);
  // Fields are written byte by byte because many lie at odd offsets, such as 83, 91 and 105.
  auto put16 = [&](size_t at, WORD v) { p[at] = v & 0xFF, p[at + 1] = v >> 8; };
  auto put32 = [&](size_t at, DWORD v) { put16(at, v & 0xFFFF), put16(at + 2, v >> 16); };
  put16(0, version);
  put32(2, static_cast<DWORD>(p.size()));
  put16(70, 300);
  put16(72, 300);
  put16(74, 80);   // ascent
  put16(76, 10);   // internal leading
  put16(83, 400);
  p[85] = charSet;
  put16(88, 100);  // pixel height
  p[90] = 0x30;    // modern, fixed pitch: the extension follows the header
  put16(91, 50);
  put16(93, 90);
  p[95] = 32;
  p[96] = 126;
  put16(117, 30);
  // The face name offset counts from the start of the file and points just behind the extension,
  // to byte 147.
  put32(105, 117 + 30);
  std::memcpy(p.data() + 117 + 30, "Tiny", 4);
  if (!selection.empty()) {
    const DWORD info = static_cast<DWORD>(p.size());
    // The optional selection sits in a block at the end: with info at 163, its 8-byte head runs to
    // 171, where the string starts. The extension holds the offset of the block, the block that of
    // the string.
    put32(117 + 22, info);
    p.resize(info + 8 + selection.size() + 1, 0);
    put16(info, 8);
    put16(info + 2, 0x0200);
    put32(info + 4, info + 8);
    std::memcpy(p.data() + info + 8, selection.data(), selection.size());
    // The size field was set for the short file and has to follow the growth, or the selection
    // would lie beyond the declared end.
    put32(2, static_cast<DWORD>(p.size()));
  }
  return p;
}

TEST_F(DeviceFonts, HandMadeAndDamagedMetrics) {
  auto pfm = TinyPfm(0xC8);
  DeviceFontRecord* r = PDL_BuildDeviceFont(dev.pdev(), pfm.data(), static_cast<DWORD>(pfm.size()), 0, 5, 0);
  ASSERT_NE(r, nullptr);
  const IFIMETRICS* ifi = DeviceFontMetrics(r);
  EXPECT_EQ(ifi->jWinCharSet, 0) << "character set 0xC8 reports 0";
  // Widths are scaled so that the pixel height of 100 becomes 1000 units: 50 * 1000 / 100 = 500.
  // The internal leading of 10 is not taken off first.
  EXPECT_EQ(r->widths['A'], 50u * 1000 / 100) << "no width table: the average width, normalised";
  EXPECT_EQ(r->cbSelection, 0u);
  EXPECT_EQ(ifi->fwdUnitsPerEm, 1000);
  PDL_Free(dev.state(), r);

  auto old = TinyPfm(0, 0x0200);
  // The file differs from the accepted one in character set and version, and the version 0x0200 is
  // what gets it refused.
  EXPECT_EQ(PDL_BuildDeviceFont(dev.pdev(), old.data(), static_cast<DWORD>(old.size()), 0, 5, 0), nullptr);
  // Every truncation of a real resident PFM either builds or is refused; none reads past the end.
  HMODULE module = texttest::DriverFileModule();
  ASSERT_NE(module, nullptr);
  HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(37), MAKEINTRESOURCEW(259));
  ASSERT_NE(res, nullptr);
  const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, res)));
  const DWORD size = SizeofResource(module, res);
  // Steps of 7 bring the cut to odd and even offsets alike, so it falls inside fields as well as
  // between them.
  for (DWORD cut = 0; cut < size; cut += 7) {
    // The copy holds exactly cut bytes, so a read past the end leaves the allocation, where a
    // memory checker can see it, and does not land in the rest of the resource.
    std::vector<BYTE> part(data, data + cut);
    if (DeviceFontRecord* built = PDL_BuildDeviceFont(dev.pdev(), part.data(), cut, 0, 37, 0))
      PDL_Free(dev.state(), built);
  }
}

TEST_F(DeviceFonts, SelectionStringsAreBoundedTo128Bytes) {
  const std::string head = "\x1B(19U\x1B(s1p#HEIGHTv";
  // The lengths are just below, at, just above and far above the limit.
  for (size_t length : {127u, 128u, 129u, 300u}) {
    SCOPED_TRACE(length);
    // The filler brings the string to exactly the wanted length: the head has 18 characters, so
    // 127 needs 109 of them.
    std::string selection = head + std::string(length - head.size(), 'x');
    auto pfm = TinyPfm(0, 0x0100, selection);
    DeviceFontRecord* r = PDL_BuildDeviceFont(dev.pdev(), pfm.data(), static_cast<DWORD>(pfm.size()), 0, 1, 0);
    ASSERT_NE(r, nullptr);
    // The limit applies before the placeholder is removed: 127 keeps 121 bytes, while 128, 129 and
    // 300 all keep 122.
    const size_t kept = std::min<size_t>(length, kDeviceFontSelectionMax) - 6;  // "HEIGHT" dropped
    EXPECT_EQ(r->cbSelection, kept);
    // The terminator lies outside the counted length and must be there for the longest string too.
    EXPECT_EQ(r->selection[r->cbSelection], 0);
    // The longest string goes through the font selection's work buffer whole.
    DeviceFontRecord* list[1] = {r};
    // The device borrows this local array, so both fields are cleared before the array and the
    // record go away.
    dev.pdev()->pDeviceFonts = list;
    dev.pdev()->cDeviceFonts = 1;
    DeviceTextFont font{DeviceFontMetrics(r), 1, 50, 50, 0, 0};
    EXPECT_TRUE(PDL_SelectDeviceFont(dev.pdev(), nullptr, nullptr, nullptr, nullptr, 1, 0, 0, 1, 0, 0, &font));
    // The passes all select font 1 at one size. Without the reset a later pass could find its font
    // current and skip the buffer under test.
    PDL_ResetTextPageState(dev.pdev());
    dev.pdev()->pDeviceFonts = nullptr;
    dev.pdev()->cDeviceFonts = 0;
    PDL_Free(dev.state(), r);
  }
  PDL_ReleaseTextState(dev.pdev());
}

}  // namespace
