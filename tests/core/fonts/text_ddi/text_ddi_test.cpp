// Text and the font queries through the driver's own DDI table, PDL module and slot tables, the
// way the engine calls them: resident fonts, a TrueType face the user's substitution table maps
// onto a resident font, and TrueType text that goes to the printer as glyph images.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contracts/config/devmode_items.h"
#include "contracts/config/driver_config_interface.h"
#include "config/object/sub_objects.h"
#include "core/device/device_enable.h"
#include "runtime/driver_state.h"
#include "core/fonts/font_ddi.h"
#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "pdl/pclxl/fonts/device_fonts.h"
#include "plat/engine_builders.h"
#include "plat/kernel.h"
#include "plat/spooler_control.h"
#include "support/session/session_host.h"
#include "support/text/device_font_list.h"
#include "support/xlstream/xl_attribute_readers.h"
#include "support/xlstream/xl_job_view.h"

namespace {

using PFN_TextOut = BOOL (*)(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX);
using PFN_QueryFont = PIFIMETRICS (*)(DHPDEV, ULONG_PTR, ULONG, ULONG_PTR*);
using PFN_QueryFontTree = PVOID (*)(DHPDEV, ULONG_PTR, ULONG, ULONG, ULONG_PTR*);
using PFN_QueryFontData = LONG (*)(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG);
using PFN_QueryAdvanceWidths = BOOL (*)(DHPDEV, FONTOBJ*, ULONG, HGLYPH*, PVOID, ULONG);
using PFN_GetGlyphMode = ULONG (*)(DHPDEV, FONTOBJ*);
using xlstream::AttrInt;
using xlstream::AttrNumbers;
using xlstream::AttrText;
using xlstream::JobView;

class TextThroughDdi : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(driverFile.loaded()) << "no driver file in XL_DRIVER_DIR";
    clip = EngBld_TrivialClip(&page);
    black = EngBld_SolidBrush(0);
  }
  void TearDown() override {
    if (clip != nullptr) EngDeleteClip(clip);
    if (black != nullptr) EngBld_DeleteBrush(black);
    if (host.pdev() != nullptr) {
      host.DisableSurface();
      host.DisablePdev();
    }
  }

  // The device with the printer's own devmode (font substitution on).
  void Enable() {
    ASSERT_NE(host.Enable(), nullptr) << GetLastError();
    ASSERT_NE(host.EnableSurface(), nullptr) << GetLastError();
    ASSERT_GT(host.pdev()->cDeviceFonts, 3u) << "the device announces its resident fonts";
  }
  DHPDEV dh() const { return reinterpret_cast<DHPDEV>(host.pdev()); }
  template <class Fn>
  Fn Ddi(ULONG index) {
    Fn fn = host.Ddi<Fn>(index);
    EXPECT_NE(fn, nullptr) << "DDI index " << index;
    return fn;
  }

  // The user's font substitution table in the printer data: one face onto one device font id.
  void WriteSubstitution(PCWSTR face, PCWSTR deviceFace, WORD deviceFontId) {
    DriverConfigInterface* config = host.pdev()->pConfig;
    void* out = nullptr;
    ASSERT_TRUE(config->CreateSubObject(config, CFGSUB_FontSubstBuilder, &out));
    auto* builder = static_cast<FontSubstBuilder*>(out);
    ASSERT_TRUE(builder->Reserve(builder, 1));
    ASSERT_TRUE(builder->Add(builder, face, deviceFace, deviceFontId));
    ASSERT_TRUE(builder->Commit(builder));
    builder->Release(builder);
  }

  // The device's current devmode with the font-substitution bit of its flags item set or
  // cleared: exported, the form an application holds, or (`exported` false) left in the
  // driver's internal layout.
  std::vector<BYTE> ApplicationDevmode(bool substitution, bool exported = true) {
    DriverConfigInterface* config = host.pdev()->pConfig;
    std::vector<BYTE> internal(config->GetDevmodeSize(config));
    auto* dm = reinterpret_cast<DEVMODEW*>(internal.data());
    DWORD flags = 0;
    EXPECT_TRUE(config->CopyDevmode(config, internal.data(), CFGDM_Current));
    EXPECT_TRUE(config->GetDevmodeProperty(config, dm, DM_Id(DevmodeItem::RenderingFlags), &flags, 4));
    flags = substitution ? flags | kFlagFontSubstitution : flags & ~kFlagFontSubstitution;
    EXPECT_TRUE(config->SetDevmodeProperty(config, dm, DM_Id(DevmodeItem::RenderingFlags), &flags, 4));
    if (!exported) return internal;
    std::vector<BYTE> out(config->GetExportDevmodeSize(config));
    EXPECT_TRUE(config->ExportDevmode(config, dm, out.data()));
    return out;
  }
  DWORD DeviceFlags() {
    DriverConfigInterface* config = host.pdev()->pConfig;
    auto* devmode = static_cast<DEVMODEW*>(host.pdev()->pDevmode);
    DWORD flags = 0;
    EXPECT_TRUE(config->GetDevmodeProperty(config, devmode, DM_Id(DevmodeItem::RenderingFlags), &flags, 4));
    return flags;
  }

  void StartJob() {
    ASSERT_TRUE(host.StartSpoolerJob());
    ASSERT_TRUE(host.StartDoc());
    ASSERT_TRUE(host.StartPage()) << GetLastError();
  }
  JobView EndJob() {
    EXPECT_TRUE(host.SendPage());
    EXPECT_TRUE(host.EndDoc());
    host.EndSpoolerJob();
    host.DisableSurface();
    host.DisablePdev();
    return JobView(XlSpoolerLastJobBytes());
  }
  void Text(FONTOBJ* font, const std::u16string& text, POINTL at) {
    ASSERT_NE(font, nullptr);
    STROBJ* run = EngBld_CreateString(font, text.c_str(), ULONG(text.size()), at, nullptr, FALSE);
    ASSERT_NE(run, nullptr);
    auto textOut = Ddi<PFN_TextOut>(INDEX_DrvTextOut);
    EXPECT_TRUE(textOut(host.Surface(), run, font, clip, nullptr, nullptr, black, nullptr, nullptr, 0x0D0D))
        << GetLastError();
    EngBld_DeleteString(run);
  }
  // The engine's face number of the printer's font `id` (the description lists the fonts).
  ULONG FaceOfId(DWORD id) const {
    for (ULONG f = 1; f <= host.pdev()->cDeviceFonts; ++f)
      if (PDL_DeviceFontId(host.pdev(), f) == id) return f;
    ADD_FAILURE() << "the printer lists no font " << id;
    return 0;
  }
  // A realised device font of face `face` with the metrics DrvQueryFont gives.
  FONTOBJ* DeviceFont(ULONG face, LONG em = 50) {
    ULONG_PTR id = 1;
    const IFIMETRICS* ifi = Ddi<PFN_QueryFont>(INDEX_DrvQueryFont)(dh(), 0, face, &id);
    EXPECT_NE(ifi, nullptr) << "face " << face;
    EXPECT_EQ(id, 0u);
    return ifi != nullptr ? EngBld_CreateDeviceFont(face, ifi, em, nullptr, 600) : nullptr;
  }

  static constexpr DWORD kFlagFontSubstitution = 0x800;
  SessionHost host;
  texttest::DriverFileScope driverFile{host};
  RECTL page{0, 0, 4000, 6000};
  CLIPOBJ* clip = nullptr;
  BRUSHOBJ* black = nullptr;
};

// The face name the engine's realisation of a TrueType font carries.
std::u16string FaceOf(FONTOBJ* font) {
  const IFIMETRICS* ifi = FONTOBJ_pifi(font);
  if (ifi == nullptr) return {};
  return reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFaceName);
}

std::vector<double> Codes(const std::string& text) { return std::vector<double>(text.begin(), text.end()); }

TEST_F(TextThroughDdi, ResidentFontsASubstitutedFaceAndGlyphImagesOnOnePage) {
  Enable();
  const ULONG kCourier = FaceOfId(1), kUnivers = FaceOfId(14), kArialBold = FaceOfId(38), kSymbol = FaceOfId(41),
              kTimesNewRoman = FaceOfId(43);
  FONTOBJ* serif = EngBld_CreateFontFromFace(u"Times New Roman", FALSE, FALSE, 50, nullptr, 600);
  FONTOBJ* sans = EngBld_CreateFontFromFace(u"Arial", FALSE, FALSE, 50, nullptr, 600);
  ASSERT_NE(serif, nullptr);
  ASSERT_NE(sans, nullptr);
  ASSERT_FALSE(FaceOf(serif).empty());
  ASSERT_NE(FaceOf(serif), FaceOf(sans));
  // Only the serif face is in the table; the other TrueType face stays TrueType.
  WriteSubstitution(FaceOf(serif).c_str(), u"TimesNewRmn",
                    WORD(PDL_DeviceFontRecord(host.pdev(), kTimesNewRoman)->dwDeviceFontId));
  const XFORML upward{0.0f, -1.0f, 1.0f, 0.0f, 0.0f, 0.0f};  // the baseline runs up the page

  StartJob();
  ASSERT_NE(host.pdev()->pFontSubstEnum, nullptr) << "the document takes the user's table";
  FONTOBJ* courier = DeviceFont(kCourier);
  FONTOBJ* arialBold = DeviceFont(kArialBold);
  FONTOBJ* symbol = DeviceFont(kSymbol);
  ULONG_PTR id = 0;
  FONTOBJ* univers = EngBld_CreateDeviceFont(
      kUnivers, Ddi<PFN_QueryFont>(INDEX_DrvQueryFont)(dh(), 0, kUnivers, &id), 50, &upward, 600);
  Text(courier, u"Courier", {300, 400});
  Text(arialBold, u"Arial bold", {300, 500});
  Text(univers, u"Up", {2000, 3000});
  Text(symbol, u"ab", {300, 600});  // not in the symbol area: Windows-1252 codes
  Text(serif, u"Sub\uE001st", {300, 700});  // a private-use character has no printer code
  Text(sans, u"\u0100\u0101", {300, 800});  // outside the font's code page
  for (FONTOBJ* f : {courier, arialBold, symbol, univers, serif, sans}) EngBld_DeleteFont(f);
  const JobView job = EndJob();
  ASSERT_TRUE(job.ok()) << job.errorText();

  const auto setFonts = job.all("SetFont");
  const auto texts = job.all("Text");
  const std::vector<std::string> names = {"Courier         ", "Arial         Bd", "Univers       Md",
                                          "Symbol          ", "TimesNewRmn     "};
  const std::vector<int64_t> symbolSets = {629, 629, 629, 621, 629};  // 19U, and 19M for the symbol font
  ASSERT_EQ(setFonts.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(AttrText(*setFonts[i], "FontName"), names[i]);
    EXPECT_EQ(AttrInt(*setFonts[i], "SymbolSet"), symbolSets[i]) << names[i];
    // Every font here is realised at 50 pixels to the em, the substituted one too.
    EXPECT_EQ(AttrNumbers(*setFonts[i], "CharSize").value_or(std::vector<double>{0})[0], 50.0) << names[i];
  }
  const std::vector<std::vector<double>> codes = {Codes("Courier"), Codes("Arial bold"), Codes("Up"),
                                                  Codes("ab"),       Codes("Sub"),        Codes("st")};
  ASSERT_EQ(texts.size(), codes.size());
  for (size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(AttrNumbers(*texts[i], "TextData"), codes[i]) << i;
  EXPECT_EQ(job.count("BeginFontHeader"), 0u) << "no text here goes in a downloaded font";

  // Courier is fixed pitch: one advance. The rotated line advances up the page only.
  const auto courierDx = AttrNumbers(*texts[0], "XSpacingData").value_or(std::vector<double>{});
  ASSERT_EQ(courierDx.size(), 7u);
  for (size_t i = 1; i + 1 < courierDx.size(); ++i) EXPECT_EQ(courierDx[i], courierDx[0]);
  EXPECT_FALSE(AttrNumbers(*texts[2], "XSpacingData").has_value());
  const auto upDy = AttrNumbers(*texts[2], "YSpacingData").value_or(std::vector<double>{0});
  EXPECT_LT(upDy[0], 0) << "up the page is toward smaller y";
  std::vector<int64_t> angles;
  for (const auto* op : job.all("SetCharAngle")) angles.push_back(AttrInt(*op, "CharAngle").value_or(-1));
  EXPECT_EQ(angles, (std::vector<int64_t>{0, 90, 0}));

  // The private-use character is an image between the two runs of the substituted font, in
  // string order; the characters outside the code page are an image each.
  std::vector<std::string> order;
  for (const auto& op : job.operators()) {
    const std::string name = op.name() ? op.name() : "";
    if (name == "Text" || name == "BeginImage") order.push_back(name);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"Text", "Text", "Text", "Text", "Text", "BeginImage", "Text",
                                             "BeginImage", "BeginImage"}));
}

// While the vector path draws a string, the call record holds the TextOut call as the engine
// made it: all ten arguments, the extra rectangles and the mix included.
using PFN_DeviceTextSlot = BOOL (*)(PDEV*, SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, BRUSHOBJ*, DWORD);
PFN_DeviceTextSlot g_deviceText = nullptr;
std::vector<DdiCallRecord> g_recordsSeen;
BOOL RecordWhileDrawing(PDEV* pdev, SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, BRUSHOBJ* pbo, DWORD i) {
  g_recordsSeen.push_back(*pdev->services.svc.pfnGetCallRecord(pdev));
  return g_deviceText(pdev, pso, pstro, pfo, pco, pbo, i);
}

TEST_F(TextThroughDdi, TheTextCallIsRecordedWithEveryArgument) {
  Enable();
  StartJob();
  constexpr DWORD kDeviceTextSlot = 47;
  PFN& slot = host.pdev()->slots.apfnSlot[kDeviceTextSlot];
  g_deviceText = EntryAs<PFN_DeviceTextSlot>(slot);
  ASSERT_NE(g_deviceText, nullptr);
  slot = AsEntry(&RecordWhileDrawing);
  g_recordsSeen.clear();
  FONTOBJ* courier = DeviceFont(1);
  ASSERT_NE(courier, nullptr);
  STROBJ* run = EngBld_CreateString(courier, u"Ruled", 5, {300, 400}, nullptr, FALSE);
  ASSERT_NE(run, nullptr);
  RECTL extra[2] = {{300, 410, 600, 414}, {0, 0, 0, 0}};  // an underline and the end of the list
  constexpr MIX kMix = 0x0D0D;
  auto textOut = Ddi<PFN_TextOut>(INDEX_DrvTextOut);
  EXPECT_TRUE(textOut(host.Surface(), run, courier, clip, extra, nullptr, black, nullptr, nullptr, kMix));
  slot = AsEntry(g_deviceText);
  ASSERT_EQ(g_recordsSeen.size(), 1u);
  const DdiCallRecord& r = g_recordsSeen[0];
  EXPECT_EQ(r.callIndex, ULONG(INDEX_DrvTextOut));
  EXPECT_EQ(r.args[1], reinterpret_cast<ULONG_PTR>(run));
  EXPECT_EQ(r.args[2], reinterpret_cast<ULONG_PTR>(courier));
  EXPECT_EQ(r.args[3], reinterpret_cast<ULONG_PTR>(clip));
  EXPECT_EQ(r.args[4], reinterpret_cast<ULONG_PTR>(extra));
  EXPECT_EQ(r.args[5], ULONG_PTR{0});
  EXPECT_EQ(r.args[6], reinterpret_cast<ULONG_PTR>(black));
  EXPECT_EQ(r.args[9], ULONG_PTR{kMix});
  EngBld_DeleteString(run);
  EngBld_DeleteFont(courier);
  const JobView job = EndJob();
  ASSERT_TRUE(job.ok()) << job.errorText();
  EXPECT_EQ(AttrNumbers(*job.first("Text"), "TextData"), Codes("Ruled"));
}

// The font queries, answered from the device's own resident font list through the table; the
// expected figures are the fonts' metrics (1000 units to the em) at 50 pixels to the em, in 28.4.
TEST_F(TextThroughDdi, FontQueriesAnswerFromTheResidentFonts) {
  Enable();
  const ULONG kCourier = FaceOfId(1), kArial = FaceOfId(37);
  const ULONG count = host.pdev()->cDeviceFonts;
  auto queryFont = Ddi<PFN_QueryFont>(INDEX_DrvQueryFont);
  auto queryTree = Ddi<PFN_QueryFontTree>(INDEX_DrvQueryFontTree);
  ULONG_PTR id = 5;
  for (ULONG face : {ULONG(0), count + 1}) {
    SetLastError(0);
    EXPECT_EQ(queryFont(dh(), 0, face, &id), nullptr) << face;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(id, 0u);
    SetLastError(0);
    EXPECT_EQ(queryTree(dh(), 0, face, QFT_GLYPHSET, &id), nullptr) << face;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  const IFIMETRICS* courierIfi = queryFont(dh(), 0, kCourier, &id);
  ASSERT_NE(courierIfi, nullptr);
  EXPECT_EQ(courierIfi, DeviceFontMetrics(PDL_DeviceFontRecord(host.pdev(), kCourier)));
  EXPECT_EQ(queryTree(dh(), 0, kCourier, QFT_GLYPHSET, &id), DDI_DefaultGlyphSet()) << "a single-byte font";
  EXPECT_EQ(queryTree(dh(), 0, count, QFT_GLYPHSET, &id), DDI_DefaultGlyphSet());
  EXPECT_EQ(queryTree(dh(), 0, kCourier, QFT_KERNPAIRS, &id), nullptr) << "the resident fonts have no pairs";
  SetLastError(0);
  EXPECT_EQ(queryTree(dh(), 0, kCourier, 1, &id), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  FONTOBJ* courier = DeviceFont(kCourier);
  FONTOBJ* arial = DeviceFont(kArial);
  ASSERT_NE(courier, nullptr);
  ASSERT_NE(arial, nullptr);
  auto widthsOf = Ddi<PFN_QueryAdvanceWidths>(INDEX_DrvQueryAdvanceWidths);
  HGLYPH glyphs[3] = {'W', 'i', ' '};
  USHORT widths[3] = {};
  ASSERT_TRUE(widthsOf(dh(), courier, QAW_GETWIDTHS, glyphs, widths, 3));
  // 600 units: 30 pixels.
  EXPECT_EQ(widths[0], 480);
  EXPECT_EQ(widths[1], 480);
  EXPECT_EQ(widths[2], 480);
  ASSERT_TRUE(widthsOf(dh(), arial, QAW_GETEASYWIDTHS, glyphs, widths, 3));
  // The widths of W, i and the space, each snapped to a whole pixel.
  const auto* arialRecord = PDL_DeviceFontRecord(host.pdev(), kArial);
  for (int i = 0; i < 3; ++i) {
    const double exact = arialRecord->widths[glyphs[i]] * 50.0 / 1000 * 16;
    EXPECT_EQ(widths[i] % 16, 0) << i;
    EXPECT_NEAR(widths[i], exact, 8.5) << i;
  }
  EXPECT_GT(widths[0], 4 * widths[1]);
  SetLastError(0);
  EXPECT_FALSE(widthsOf(dh(), arial, 2, glyphs, widths, 3));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(widthsOf(dh(), arial, QAW_GETWIDTHS, glyphs, widths, 0));

  auto fontData = Ddi<PFN_QueryFontData>(INDEX_DrvQueryFontData);
  GLYPHDATA gd{};
  ASSERT_TRUE(widthsOf(dh(), arial, QAW_GETWIDTHS, glyphs, widths, 1));
  EXPECT_EQ(fontData(dh(), arial, QFD_GLYPHANDBITMAP, 'W', &gd, nullptr, 0), 0) << "device fonts have no bits";
  EXPECT_EQ(gd.hg, HGLYPH('W'));
  EXPECT_EQ(gd.fxD, widths[0]);
  EXPECT_EQ(gd.fxAB, gd.fxD);
  EXPECT_EQ(gd.ptqD.x.u.HighPart, widths[0]);
  EXPECT_EQ(gd.ptqD.y.u.HighPart, 0);
  EXPECT_EQ(fontData(dh(), arial, QFD_GLYPHANDBITMAP, 'W', nullptr, nullptr, 0), 0);

  EXPECT_EQ(fontData(dh(), courier, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), 124);
  FD_DEVICEMETRICS dm{};
  ASSERT_EQ(fontData(dh(), courier, QFD_MAXEXTENTS, 0, nullptr, &dm, sizeof dm), 124);
  EXPECT_EQ(dm.pteBase.x, 1.0f);
  EXPECT_EQ(dm.pteBase.y, 0.0f);
  EXPECT_EQ(dm.cxMax, 30);
  EXPECT_EQ(dm.lD, 30) << "a constant-width font";
  // Courier's box is 603 above and 312 below the baseline; below, the em's shortfall is added.
  ASSERT_EQ(courierIfi->rclFontBox.top, 603);
  ASSERT_EQ(courierIfi->rclFontBox.bottom, -312);
  EXPECT_EQ(dm.fxMaxAscender, 480);
  EXPECT_EQ(dm.fxMaxDescender, 320);
  EXPECT_EQ(dm.lNonLinearExtLeading, 0) << "fixed pitch";
  dm = {};
  ASSERT_EQ(fontData(dh(), arial, QFD_MAXEXTENTS, 0, nullptr, &dm, sizeof dm), 124);
  EXPECT_EQ(dm.lD, 0);
  EXPECT_EQ(dm.cxMax, 51) << "1015 units";
  // A Swiss face of 6 points: 2 points of leading at 600 dpi, 17 pixels.
  EXPECT_EQ(dm.lNonLinearExtLeading, 17 * 16);
  EXPECT_EQ(fontData(dh(), arial, 7, 0, nullptr, &dm, sizeof dm), -1);

  auto glyphMode = Ddi<PFN_GetGlyphMode>(INDEX_DrvGetGlyphMode);
  EXPECT_EQ(glyphMode(dh(), arial), ULONG(FO_GLYPHBITS));
  SetLastError(0);
  EXPECT_EQ(glyphMode(nullptr, arial), ULONG(FO_GLYPHBITS));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EngBld_DeleteFont(courier);
  EngBld_DeleteFont(arial);
}

// The application's devmode decides whether the user's substitution table is used: with the
// substitution bit cleared the mapped face goes to the printer as a downloaded TrueType font,
// and after a device reset to a devmode with the bit set, the same face prints in the resident
// font again.
TEST_F(TextThroughDdi, TheApplicationsDevmodeSwitchesSubstitutionOffAndOn) {
  Enable();
  const ULONG kTimesNewRoman = FaceOfId(43);
  FONTOBJ* serif = EngBld_CreateFontFromFace(u"Times New Roman", FALSE, FALSE, 50, nullptr, 600);
  ASSERT_NE(serif, nullptr);
  WriteSubstitution(FaceOf(serif).c_str(), u"TimesNewRmn",
                    WORD(PDL_DeviceFontRecord(host.pdev(), kTimesNewRoman)->dwDeviceFontId));
  ASSERT_NE(DeviceFlags() & kFlagFontSubstitution, 0u) << "the printer's own devmode substitutes";
  std::vector<BYTE> off = ApplicationDevmode(false);
  std::vector<BYTE> on = ApplicationDevmode(true);
  host.DisableSurface();
  host.DisablePdev();

  ASSERT_NE(host.Enable(reinterpret_cast<DEVMODEW*>(off.data())), nullptr) << GetLastError();
  ASSERT_NE(host.EnableSurface(), nullptr) << GetLastError();
  EXPECT_EQ(DeviceFlags() & kFlagFontSubstitution, 0u);
  EXPECT_EQ(host.pdev()->bFontSubst, 0u);
  StartJob();
  ASSERT_NE(host.pdev()->pFontSubstEnum, nullptr) << "the table is there, only switched off";
  Text(serif, u"Sub", {300, 700});
  ASSERT_TRUE(host.SendPage());
  ASSERT_TRUE(host.Reset(reinterpret_cast<DEVMODEW*>(on.data()))) << GetLastError();
  EXPECT_EQ(host.pdev()->bFontSubst, 1u);
  ASSERT_TRUE(host.StartPage()) << GetLastError();
  Text(serif, u"Sub", {300, 700});
  EngBld_DeleteFont(serif);
  const JobView job = EndJob();
  ASSERT_TRUE(job.ok()) << job.errorText();

  const auto defined = job.all("BeginFontHeader");
  const auto setFonts = job.all("SetFont");
  const auto texts = job.all("Text");
  ASSERT_EQ(defined.size(), 1u) << "the face is downloaded on the first page";
  ASSERT_EQ(setFonts.size(), 2u);
  ASSERT_EQ(texts.size(), 2u);
  const auto downloaded = AttrText(*defined[0], "FontName");
  ASSERT_TRUE(downloaded.has_value());
  EXPECT_EQ(AttrText(*setFonts[0], "FontName"), downloaded);
  EXPECT_NE(downloaded, std::string("TimesNewRmn     "));
  EXPECT_EQ(AttrText(*setFonts[1], "FontName"), "TimesNewRmn     ");
  EXPECT_EQ(AttrNumbers(*texts[1], "TextData"), Codes("Sub"));
  EXPECT_EQ(job.count("BeginImage"), 0u);
}

// Only the exported form carries the driver's settings into a device: a devmode in the driver's
// internal layout counts as public fields alone, so the printer's flags stand.
TEST_F(TextThroughDdi, AnInternalLayoutDevmodeKeepsThePrintersFlags) {
  Enable();
  const DWORD printerFlags = DeviceFlags();
  ASSERT_NE(printerFlags & kFlagFontSubstitution, 0u);
  std::vector<BYTE> internal = ApplicationDevmode(false, false);
  host.DisableSurface();
  host.DisablePdev();
  ASSERT_NE(host.Enable(reinterpret_cast<DEVMODEW*>(internal.data())), nullptr) << GetLastError();
  EXPECT_EQ(DeviceFlags(), printerFlags);
  EXPECT_EQ(host.pdev()->bFontSubst, 1u);
}

}  // namespace
