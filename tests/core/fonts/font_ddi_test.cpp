// Font DDI answers over hand-made device font records, and the Shift-JIS glyph set checked
// against the system's own CP932 converter.
#include <gtest/gtest.h>

#include <iconv.h>

#include <cstring>
#include <map>
#include <vector>

#include "runtime/driver_state.h"
#include "core/fonts/font_ddi.h"
#include "contracts/function_cast.h"
#include "core/fonts/glyph_sets.h"
#include "contracts/device/pdev.h"
#include "pdl/pclxl/fonts/device_fonts.h"
#include "plat/engine.h"
#include "plat/engine_builders.h"
#include "plat/kernel.h"
#include "support/core/test_pdev.h"

namespace {

// A device font record with its metrics behind it (and Shift-JIS widths when asked).
struct FontBlock {
  // The buffer is made of ULONG_PTR elements so that the record at its start is aligned for
  // pointer-sized fields. Pointers from record() and ifi() point into this buffer and die with it,
  // so they must be taken from the block that stays, not from a temporary copy.
  std::vector<ULONG_PTR> storage;
  DeviceFontRecord* record() { return reinterpret_cast<DeviceFontRecord*>(storage.data()); }
  IFIMETRICS* ifi() { return DeviceFontMetrics(record()); }
};

// Lays out one block as record, metrics and optional Shift-JIS words, with the second and third
// parts at offsets rounded up to a multiple of 8, so that a size of 20 would become 24. The record
// stores these as byte offsets from its own start, not as pointers, which is why a block can be
// copied whole.
FontBlock MakeFont(BYTE charSet, bool fixedPitch, const std::vector<WORD>& sjisWords = {}) {
  const size_t ifiAt = (sizeof(DeviceFontRecord) + 7) & ~size_t(7);
  const size_t sjisAt = ifiAt + ((sizeof(IFIMETRICS) + 7) & ~size_t(7));
  const size_t total = sjisAt + sjisWords.size() * 2 + 16;
  FontBlock b;
  // The byte total is rounded up to whole elements and zero-filled, so a font made without
  // sjisWords keeps a zero width offset and a zero word count.
  b.storage.assign((total + sizeof(ULONG_PTR) - 1) / sizeof(ULONG_PTR), 0);
  DeviceFontRecord* r = b.record();
  r->dwVersion = kDeviceFontRecordVersion;
  r->cjThis = static_cast<DWORD>(total);
  r->dpIfiMetrics = static_cast<DWORD>(ifiAt);
  IFIMETRICS* ifi = b.ifi();
  ifi->cjThis = sizeof(IFIMETRICS);
  ifi->jWinCharSet = charSet;
  ifi->jWinPitchAndFamily = fixedPitch ? 1 : 2;
  ifi->fwdUnitsPerEm = 1000;
  ifi->fwdAveCharWidth = 500;
  ifi->fwdMaxCharInc = 1000;
  ifi->rclFontBox = {0, 800, 1000, -200};
  ifi->fwdUnderscoreSize = 50;
  ifi->fwdUnderscorePosition = -100;
  ifi->fwdStrikeoutPosition = 300;
  // Each single-byte code gets a different width, so a lookup at the wrong index shows up: 'A' is
  // 65 and gives 465.
  for (int c = 0; c < 256; ++c) r->widths[c] = static_cast<WORD>(400 + c);
  if (!sjisWords.empty()) {
    r->dpShiftJisWidths = static_cast<DWORD>(sjisAt);
    r->cShiftJisWidthWords = static_cast<DWORD>(sjisWords.size());
    std::memcpy(reinterpret_cast<BYTE*>(r) + sjisAt, sjisWords.data(), sjisWords.size() * 2);
  }
  return b;
}

// The fixture gives a device four fonts. Engine faces count from 1, so face n is fonts[n - 1]:
// face 1 has character set 0, face 2 is proportional Shift-JIS, face 3 is Hangul and face 4 is
// fixed-pitch Shift-JIS.
class FontDdi : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    DRVENABLEDATA ded{};
    ASSERT_TRUE(DrvEnableDriver(0x20000, sizeof ded, &ded));
  }
  void SetUp() override {
    ASSERT_NE(pdev.get(), nullptr);
    fonts = {MakeFont(0, false), MakeFont(128, false), MakeFont(129, false), MakeFont(128, true)};
    // The record addresses are collected only after fonts has its final elements, because the
    // assignment copies the blocks into new buffers.
    for (auto& f : fonts) list.push_back(f.record());
    pdev->pDeviceFonts = list.data();
    pdev->cDeviceFonts = static_cast<DWORD>(list.size());
  }
  // The device only borrows the list. It is declared before list and fonts and so is destroyed
  // after them; without this reset it would still hold pointers to freed memory at that time.
  void TearDown() override {
    pdev->pDeviceFonts = nullptr;
    pdev->cDeviceFonts = 0;
  }
  DHPDEV dh() { return reinterpret_cast<DHPDEV>(pdev.get()); }
  TestPdev pdev;
  std::vector<FontBlock> fonts;
  std::vector<DeviceFontRecord*> list;
};

TEST_F(FontDdi, QueryFontRefusesFaceZeroAndFacesAboveTheCount) {
  // A start value other than 0 shows that the query itself writes the id.
  ULONG_PTR id = 77;
  EXPECT_EQ(DrvQueryFont(dh(), 0, 1, &id), fonts[0].ifi());
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(DrvQueryFont(dh(), 0, 4, &id), fonts[3].ifi());
  // Face 5 is the first one past the four fonts. The last error is cleared before each call so
  // that an earlier failure cannot satisfy the check.
  for (ULONG face : {0u, 5u}) {
    SetLastError(0);
    EXPECT_EQ(DrvQueryFont(dh(), 0, face, &id), nullptr) << face;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(0);
    EXPECT_EQ(DrvQueryFontTree(dh(), 0, face, QFT_GLYPHSET, &id), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(DrvQueryFont(nullptr, 0, 1, &id), nullptr);
  SetLastError(0);
  EXPECT_EQ(DrvQueryFontTree(dh(), 0, 1, 1, &id), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DrvQueryFontTree(dh(), 0, 1, QFT_KERNPAIRS, &id), nullptr) << "no pairs";
}

// Converts one UTF-16 unit, passed as two bytes with the low one first, and returns one or two
// CP932 bytes, or an empty vector when there is no conversion. U+3042 goes in as 42 30 and comes
// out as 82 A0.
std::vector<char> ToCp932(char16_t wc) {
  iconv_t cd = iconv_open("CP932", "UTF-16LE");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  char in[2] = {static_cast<char>(wc & 0xFF), static_cast<char>(wc >> 8)};
  char out[8];
  char* pin = in;
  char* pout = out;
  size_t inLeft = 2, outLeft = sizeof out;
  size_t r = iconv(cd, &pin, &inLeft, &pout, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return {};
  return std::vector<char>(out, pout);
}

// The character of a CP932 code, 0 when the code is unassigned.
char16_t FromCp932(HGLYPH code) {
  iconv_t cd = iconv_open("UTF-16LE", "CP932");
  char in[2];
  size_t n = 0;
  // A code above 0xFF is sent as lead byte, then trail byte: 0x82A0 becomes 82 A0, while 0x41
  // stays a single byte.
  if (code > 0xFF) in[n++] = static_cast<char>(code >> 8);
  in[n++] = static_cast<char>(code);
  char out[4];
  char* pin = in;
  char* pout = out;
  size_t inLeft = n, outLeft = sizeof out;
  size_t r = iconv(cd, &pin, &inLeft, &pout, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || pout - out != 2) return 0;
  // The unsigned casts matter where char is signed: for U+9ED2 the low byte 0xD2 would otherwise
  // be extended with ones and turn the result into 0xFFD2.
  return static_cast<char16_t>(static_cast<unsigned char>(out[0]) | static_cast<unsigned char>(out[1]) << 8);
}

// Flattens the runs into one sorted map. Handle k of a run belongs to character wcLow + k, so a
// run starting at 0x41 with three glyphs yields A, B and C.
std::map<char16_t, HGLYPH> Handles(const FD_GLYPHSET* set) {
  std::map<char16_t, HGLYPH> m;
  for (ULONG r = 0; r < set->cRuns; ++r)
    for (USHORT k = 0; k < set->awcrun[r].cGlyphs; ++k)
      m[static_cast<char16_t>(set->awcrun[r].wcLow + k)] = set->awcrun[r].phg[k];
  return m;
}

TEST_F(FontDdi, ShiftJisGlyphSetIsCachedAndAgreesWithCp932) {
  ULONG_PTR id = 0;
  auto* set = static_cast<FD_GLYPHSET*>(DrvQueryFontTree(dh(), 0, 2, QFT_GLYPHSET, &id));
  ASSERT_NE(set, nullptr);
  ASSERT_NE(set, DDI_DefaultGlyphSet());
  // A second device with the same records shows that the cached set belongs to the process and not
  // to one device.
  TestPdev other;
  other->pDeviceFonts = list.data();
  other->cDeviceFonts = static_cast<DWORD>(list.size());
  EXPECT_EQ(DrvQueryFontTree(reinterpret_cast<DHPDEV>(other.get()), 0, 4, QFT_GLYPHSET, &id), set)
      << "one set for every Shift-JIS font of the process";
  other->pDeviceFonts = nullptr;
  other->cDeviceFonts = 0;
  EXPECT_EQ(DrvQueryFontTree(dh(), 0, 1, QFT_GLYPHSET, &id), DDI_DefaultGlyphSet());

  // Layout: runs ascending, handles packed behind them.
  const BYTE* base = reinterpret_cast<const BYTE*>(set);
  // The size must be exactly header, runs and handles with no gap: 2 runs with 5 glyphs take the
  // header, 2 WCRUN and 5 HGLYPH.
  EXPECT_EQ(set->cjThis, offsetof(FD_GLYPHSET, awcrun) + set->cRuns * sizeof(WCRUN) + set->cGlyphsSupported * sizeof(HGLYPH));
  EXPECT_EQ(reinterpret_cast<const BYTE*>(set->awcrun[0].phg), base + offsetof(FD_GLYPHSET, awcrun) + set->cRuns * sizeof(WCRUN));
  ULONG total = 0;
  for (ULONG r = 0; r < set->cRuns; ++r) {
    total += set->awcrun[r].cGlyphs;
    if (r) {
      // Strictly greater means that neighbouring runs have at least one missing character between
      // them. A run at 0x20 with 95 glyphs ends at 0x7E, so the next may start at 0x80 but not at
      // 0x7F, which would belong in the same run.
      EXPECT_GT(set->awcrun[r].wcLow, set->awcrun[r - 1].wcLow + set->awcrun[r - 1].cGlyphs);
    }
  }
  EXPECT_EQ(total, set->cGlyphsSupported);

  auto handles = Handles(set);
  EXPECT_EQ(handles[u'\u3042'], 0x82A0u);
  EXPECT_EQ(handles[u'A'], 0x41u);
  // Samples across the set: the handle of each character is its CP932 code.
  const char16_t samples[] = {u' ', u'~', u'\uFF61', u'\uFF9F', u'\u3000', u'\u30A2', u'\u4E9C', u'\u65E5',
                              u'\u672C', u'\u9ED2', u'\u2460', u'\u7E8A', u'\u2170', u'\uFFE2', u'\u5F0C', u'\u9ED1'};
  for (char16_t wc : samples) {
    SCOPED_TRACE(static_cast<int>(wc));
    auto bytes = ToCp932(wc);
    ASSERT_FALSE(bytes.empty());
    HGLYPH expected = bytes.size() == 1 ? static_cast<BYTE>(bytes[0])
                                        : static_cast<HGLYPH>(static_cast<BYTE>(bytes[0]) * 256 + static_cast<BYTE>(bytes[1]));
    // Presence is checked before the map is indexed, because operator[] would insert a missing
    // character with handle 0.
    ASSERT_TRUE(handles.count(wc));
    // Where CP932 holds one character at two codes, the set keeps the code first in range order.
    if (handles[wc] != expected) {
      EXPECT_LT(handles[wc], expected);
      EXPECT_EQ(FromCp932(handles[wc]), wc);
    }
  }
  // Every handle converts back to its character.
  int checked = 0;
  for (auto [wc, hg] : handles) {
    // One entry in 97 is converted, in character order. Each conversion opens and closes its own
    // iconv descriptor.
    if (++checked % 97 != 0) continue;
    auto bytes = ToCp932(wc);
    ASSERT_FALSE(bytes.empty()) << static_cast<int>(wc);
    HGLYPH code = bytes.size() == 1 ? static_cast<BYTE>(bytes[0])
                                    : static_cast<HGLYPH>(static_cast<BYTE>(bytes[0]) * 256 + static_cast<BYTE>(bytes[1]));
    // The handle may be lower than iconv's choice where a character has two codes, but it must
    // still decode to the same character.
    EXPECT_LE(hg, code) << static_cast<int>(wc);
    EXPECT_EQ(FromCp932(hg), wc) << static_cast<int>(wc);
  }
}

TEST_F(FontDdi, HangulFontsDoNotBorrowTheShiftJisSet) {
  ULONG_PTR id = 0;
  // The Shift-JIS set is built first, so a cache that did not tell the character sets apart would
  // hand it to the Hangul font in the next query.
  ASSERT_NE(DrvQueryFontTree(dh(), 0, 2, QFT_GLYPHSET, &id), nullptr);
  EXPECT_EQ(DrvQueryFontTree(dh(), 0, 3, QFT_GLYPHSET, &id), DDI_DefaultGlyphSet());
}

int g_moduleBuilds = 0;
// Stands in for a PDL module that can build a Hangul set only. The counter rises before the
// character set is tested, so refused requests count too. The zeroed allocation makes a set with
// no runs and no glyphs, which is enough to compare addresses.
FD_GLYPHSET* ModuleGlyphSet(PDEV*, ULONG, BYTE charSet) {
  ++g_moduleBuilds;
  if (charSet != 129) return nullptr;
  auto* set = static_cast<FD_GLYPHSET*>(HeapAlloc(DDI_DriverHeap(), HEAP_ZERO_MEMORY, sizeof(FD_GLYPHSET)));
  set->cjThis = sizeof(FD_GLYPHSET);
  return set;
}

TEST_F(FontDdi, EachDoubleByteCharacterSetHasItsOwnCachedSet) {
  ULONG_PTR id = 0;
  // Face 2 is queried before the hook is installed, so its set comes from the driver's own ranges
  // and is already cached when the hook could be asked.
  void* sjis = DrvQueryFontTree(dh(), 0, 2, QFT_GLYPHSET, &id);
  ASSERT_NE(sjis, nullptr);
  pdev->pfnPdlHook.pfnGetGlyphSet = AsEntry(&ModuleGlyphSet);
  void* hangul = DrvQueryFontTree(dh(), 0, 3, QFT_GLYPHSET, &id);
  ASSERT_NE(hangul, nullptr);
  EXPECT_NE(hangul, sjis) << "a Hangul font never gets the Shift-JIS set";
  EXPECT_NE(hangul, DDI_DefaultGlyphSet());
  EXPECT_EQ(DrvQueryFontTree(dh(), 0, 3, QFT_GLYPHSET, &id), hangul);
  EXPECT_EQ(DrvQueryFontTree(dh(), 0, 2, QFT_GLYPHSET, &id), sjis);
  EXPECT_EQ(g_moduleBuilds, 1) << "built once, then served from its slot";
  pdev->pfnPdlHook.pfnGetGlyphSet = nullptr;
  // The cache outlives the device, so a module-built set left in it could answer face 3 in a test
  // that expects the default set.
  FNT_ReleaseGlyphSets();
}

TEST(GlyphSets, RangeStringAndCodePages) {
  EXPECT_EQ(FNT_RangeByteCount(FNT_ShiftJisRanges), 15611u);
  std::vector<BYTE> s(15611);
  FNT_WriteRangeCodes(FNT_ShiftJisRanges, s.data());
  EXPECT_EQ(s[0], 0x20);
  // The codes come in range order: 95 single bytes from 0x20 to 0x7E, then 63 from 0xA1 to 0xDF.
  // The double-byte codes therefore start at index 158, lead byte first, with 0x8140.
  EXPECT_EQ(s[95], 0xA1);
  EXPECT_EQ(s[95 + 63], 0x81);
  EXPECT_EQ(s[95 + 64], 0x40);
  EXPECT_EQ(s.back(), 0);
  EXPECT_EQ(FNT_CharsetToCodePage(128), 932u);
  EXPECT_EQ(FNT_CharsetToCodePage(163), 1258u);
  EXPECT_EQ(FNT_CharsetToCodePage(77), 1252u);
  EXPECT_EQ(FNT_GetCharRanges(129), nullptr);
}

TEST_F(FontDdi, ShiftJisWidthsAndAdvanceWidths) {
  // Lead byte 0x81 uses row 1; 0x82 has no row.
  std::vector<WORD> words(2 * kShiftJisRowWords, 0);
  // The first row maps lead bytes to row numbers, starting at lead 0x81. Word 0 sends 0x81 to row
  // 1, and word 1 stays 0, which leaves 0x82 without a row.
  words[0] = 1;
  for (DWORD i = 0; i < kShiftJisRowWords; ++i) words[kShiftJisRowWords + i] = static_cast<WORD>(100 + i);
  FontBlock sjis = MakeFont(128, false, words);
  EXPECT_EQ(FNT_GetAdvanceWidth(pdev.get(), sjis.record(), 0x8140), 100);
  // The trail byte counts from 0x40, so 0xFC is index 188 and the width is 288.
  EXPECT_EQ(FNT_GetAdvanceWidth(pdev.get(), sjis.record(), 0x81FC), 100 + 0xFC - 0x40);
  // When the table has no width for a code the answer is 1000, the value MakeFont gives both the
  // em and the maximum character increment.
  EXPECT_EQ(FNT_GetAdvanceWidth(pdev.get(), sjis.record(), 0x813F), 1000) << "trail below 0x40";
  EXPECT_EQ(FNT_GetAdvanceWidth(pdev.get(), sjis.record(), 0x8240), 1000) << "row number 0";
  EXPECT_EQ(FNT_GetAdvanceWidth(pdev.get(), sjis.record(), 0x8040), 1000) << "lead below 0x81";
  EXPECT_EQ(FNT_GetAdvanceWidth(pdev.get(), sjis.record(), 0x81FF), 1000) << "trail index 189 is past the row";
  EXPECT_EQ(FNT_GetAdvanceWidth(pdev.get(), sjis.record(), 'A'), 400 + 'A');

  // A fixed-pitch Shift-JIS font with the adjustment: a single-byte advance is half a double-byte one.
  pdev->dwFontFlags |= 1;
  FONTOBJ* pfo = EngBld_CreateDeviceFont(4, fonts[3].ifi(), 50, nullptr, 600);
  ASSERT_NE(pfo, nullptr);
  HGLYPH hg[2] = {0x41, 0x82A0};
  USHORT widths[2] = {};
  ASSERT_TRUE(DrvQueryAdvanceWidths(dh(), pfo, QAW_GETWIDTHS, hg, widths, 2));
  // Without this check two zero widths would pass the next comparison, since 0 is twice 0.
  EXPECT_GT(widths[0], 0);
  EXPECT_EQ(widths[1], 2 * widths[0]);
  SetLastError(0);
  EXPECT_FALSE(DrvQueryAdvanceWidths(dh(), pfo, 7, hg, widths, 2));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(DrvQueryAdvanceWidths(dh(), pfo, QAW_GETWIDTHS, hg, widths, 0));

  // With no output buffer the call returns the size the caller must provide.
  EXPECT_EQ(DrvQueryFontData(dh(), pfo, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), FNT_MAXEXTENTS_SIZE);
  EXPECT_EQ(DrvQueryFontData(dh(), pfo, QFD_GLYPHANDBITMAP, 0x41, nullptr, nullptr, 0), 0);
  GLYPHDATA gd{};
  EXPECT_EQ(DrvQueryFontData(dh(), pfo, QFD_GLYPHANDBITMAP, 0x82A0, &gd, nullptr, 0), 0);
  EXPECT_EQ(gd.hg, 0x82A0u);
  // One pixel is 16 in 28.4 units, so the glyph's advance may differ from the queried width by one
  // pixel at most.
  EXPECT_NEAR(gd.fxD, widths[1], 16) << "both in 28.4 device units";
  FD_DEVICEMETRICS dm{};
  EXPECT_EQ(DrvQueryFontData(dh(), pfo, QFD_MAXEXTENTS, 0, nullptr, &dm, sizeof dm), FNT_MAXEXTENTS_SIZE);
  EXPECT_GT(dm.fxMaxAscender, 0);
  EXPECT_EQ(dm.lNonLinearExtLeading, 0) << "fixed pitch";
  EXPECT_EQ(DrvQueryFontData(dh(), pfo, 9, 0, nullptr, &dm, sizeof dm), -1);
  EngBld_DeleteFont(pfo);
  pdev->dwFontFlags &= ~1u;
}

struct EscapeCall {
  PDEV* pdev = nullptr;
  ULONG mode = 0;
  int calls = 0;
};
EscapeCall g_escape;
// Serves as both the process hook and the device's entry. With a device it raises the
// allocation-failure flag, so the test can see what DrvFontManagement does with it afterwards; 42
// shows that the hook's result is passed through.
ULONG EscapeHook(PDEV* pdev, SURFOBJ*, FONTOBJ*, ULONG mode, ULONG, PVOID, ULONG, PVOID) {
  g_escape.pdev = pdev;
  g_escape.mode = mode;
  ++g_escape.calls;
  if (pdev != nullptr) pdev->dwState |= PDEV_STATE_ALLOC_FAILED;
  return 42;
}

TEST_F(FontDdi, FontEscapesReachTheProcessHookOrTheDevicesEntry) {
  DDI_SetFontMgmtHook(AsEntry(&EscapeHook));
  g_escape = {};
  EXPECT_EQ(DrvFontManagement(nullptr, nullptr, FNT_QUERYESCSUPPORT, 0, nullptr, 0, nullptr), 42u);
  EXPECT_EQ(g_escape.pdev, nullptr);
  EXPECT_EQ(g_escape.mode, FNT_QUERYESCSUPPORT);
  // The process hook is removed first, so the next 42 can only come from the device's own entry.
  DDI_ReleaseFontMgmtHook();

  SURFOBJ so{};
  so.dhpdev = dh();
  pdev->pfnPdlHook.pfnFontManagement = AsEntry(&EscapeHook);
  SetLastError(0);
  EXPECT_EQ(DrvFontManagement(&so, nullptr, 0x100, 0, nullptr, 0, nullptr), 42u);
  EXPECT_EQ(g_escape.pdev, pdev.get());
  // The flag becomes the last error and is then cleared from the device state, while the hook's
  // return value still reaches the caller.
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY) << "the device's memory flag is reported";
  EXPECT_EQ(pdev->dwState & PDEV_STATE_ALLOC_FAILED, 0u);
  pdev->pfnPdlHook.pfnFontManagement = nullptr;
  // A zeroed surface carries no device handle, so the escape has no device to go to and is
  // refused.
  SURFOBJ foreign{};
  SetLastError(0);
  EXPECT_EQ(DrvFontManagement(&foreign, nullptr, 0x100, 0, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(FontDdi, GlyphModeEscapesAndDither) {
  EXPECT_EQ(DrvGetGlyphMode(dh(), nullptr), FO_GLYPHBITS);
  SetLastError(0);
  // A missing device sets the last error but does not change the answer.
  EXPECT_EQ(DrvGetGlyphMode(nullptr, nullptr), FO_GLYPHBITS);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DrvFontManagement(nullptr, nullptr, 9, 0, nullptr, 0, nullptr), 0u);
  ULONG out = 5;
  pdev->wRenderPath = 0;
  pdev->wOutputBpp = 1;
  EXPECT_EQ(DrvDitherColor(dh(), 0, 0x123456, &out), DCR_HALFTONE);
  EXPECT_EQ(pdev->bDitherRequest, 1u);
  // The colour is left to halftoning, so the output value keeps the 5 it started with.
  EXPECT_EQ(out, 5u);
  // Render path 1 has to write the request flag back to 0; the 1 from the previous call would
  // otherwise remain.
  pdev->wRenderPath = 1;
  EXPECT_EQ(DrvDitherColor(dh(), 0, 0, &out), DCR_HALFTONE);
  EXPECT_EQ(pdev->bDitherRequest, 0u);
}

}  // namespace
