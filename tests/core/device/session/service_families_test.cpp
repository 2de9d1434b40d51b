// Driver services with algorithms of their own.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/driver_state.h"
#include "contracts/device/pdev.h"
#include "core/services/service_families.h"
#include "plat/engine.h"
#include "plat/kernel.h"
#include "plat/kernel_control.h"
#include "plat/path_translation.h"
#include "plat/spooler_control.h"
#include "render/fontcache/download_font_cache.h"
#include "support/core/test_pdev.h"
#include "support/session/scripted_pdl.h"
#include "support/session/session_host.h"
#include "core/services/service_functions.h"

namespace {

// ---- Bounds of the current call, from a recorded call

class CallBoundsTest : public testing::Test {
 protected:
  // Arguments are zeroed before each recording, so nothing from an earlier call in the same test
  // remains. Only addresses are stored: the recorded objects must stay alive, and a change made to
  // one afterwards is seen by the next query.
  void Record(DWORD iDdi, std::initializer_list<std::pair<DWORD, const void*>> args) {
    pdev->CallRecord.callIndex = iDdi;
    std::memset(pdev->CallRecord.args, 0, sizeof(pdev->CallRecord.args));
    for (const auto& [i, p] : args) pdev->CallRecord.args[i] = reinterpret_cast<ULONG_PTR>(p);
  }
  TestPdev pdev;
  RECTL rcl{};
};

// The result is the intersection of target and clip: left max(10, 50) = 50, top max(20, 0) = 20,
// right min(110, 300) = 110, bottom min(220, 100) = 100.
TEST_F(CallBoundsTest, BlitRectangleIsClippedByANonTrivialClip) {
  RECTL target = {10, 20, 110, 220};
  CLIPOBJ clip{};
  clip.iDComplexity = DC_RECT;
  clip.rclBounds = {50, 0, 300, 100};
  Record(INDEX_DrvBitBlt, {{5, &target}, {3, &clip}});
  ASSERT_TRUE(SVC_GetCallBounds(pdev.get(), &rcl));
  EXPECT_EQ(rcl.left, 50);
  EXPECT_EQ(rcl.top, 20);
  EXPECT_EQ(rcl.right, 110);
  EXPECT_EQ(rcl.bottom, 100);

  // The clip now starts at 200, right of the target's edge at 110, so nothing is left and the
  // query fails. The recorded pointer still refers to this object, so no new recording is needed.
  clip.rclBounds = {200, 0, 300, 100};
  EXPECT_FALSE(SVC_GetCallBounds(pdev.get(), &rcl));
  // A trivial clip is ignored, even though its rectangle still misses the target.
  clip.iDComplexity = DC_TRIVIAL;
  ASSERT_TRUE(SVC_GetCallBounds(pdev.get(), &rcl));
  EXPECT_EQ(rcl.right, 110);
}

TEST_F(CallBoundsTest, StretchDestinationIsOrdered) {
  // Both axes run backwards, as in a mirrored stretch. Each pair is swapped on its own: 100 and 10
  // become left 10 and right 100, 80 and 20 become top 20 and bottom 80.
  RECTL dest = {100, 80, 10, 20};
  Record(INDEX_DrvStretchBlt, {{7, &dest}});
  ASSERT_TRUE(SVC_GetCallBounds(pdev.get(), &rcl));
  EXPECT_EQ(rcl.left, 10);
  EXPECT_EQ(rcl.top, 20);
  EXPECT_EQ(rcl.right, 100);
  EXPECT_EQ(rcl.bottom, 80);
}

TEST_F(CallBoundsTest, PaintNeedsANonTrivialClipAndGeometricPensHaveNoBounds) {
  // A zeroed clip object has the complexity DC_TRIVIAL. Paint has no target rectangle of its own,
  // so without a real clip there is nothing to take bounds from.
  CLIPOBJ clip{};
  Record(INDEX_DrvPaint, {{1, &clip}});
  EXPECT_FALSE(SVC_GetCallBounds(pdev.get(), &rcl));
  clip.iDComplexity = DC_RECT;
  clip.rclBounds = {1, 2, 3, 4};
  ASSERT_TRUE(SVC_GetCallBounds(pdev.get(), &rcl));
  EXPECT_EQ(rcl.bottom, 4);

  LINEATTRS geometric{};
  geometric.fl = LA_GEOMETRIC;
  // The path is only zeroed storage, but its pointer is not null, so the refusal below cannot be
  // put down to an absent path.
  alignas(16) BYTE path[64] = {};
  Record(INDEX_DrvStrokePath, {{1, path}, {6, &geometric}});
  EXPECT_FALSE(SVC_GetCallBounds(pdev.get(), &rcl));
  Record(INDEX_DrvFillPath, {});
  EXPECT_FALSE(SVC_GetCallBounds(pdev.get(), &rcl));
}

TEST_F(CallBoundsTest, TextUsesTheOpaqueRectangleOnlyForTheOpaqueBounds) {
  // The string object lives in zeroed, aligned bytes, and only its background rectangle is filled
  // in. That rectangle ends at 50 and the opaque one at 80, so the right edge tells which of them
  // was used.
  alignas(16) BYTE stringObject[sizeof(STROBJ)] = {};
  auto* pstro = reinterpret_cast<STROBJ*>(stringObject);
  pstro->rclBkGround = {0, 0, 50, 10};
  RECTL opaque = {0, 0, 80, 12};
  Record(INDEX_DrvTextOut, {{1, pstro}, {5, &opaque}});
  ASSERT_TRUE(SVC_GetCallBounds(pdev.get(), &rcl));
  EXPECT_EQ(rcl.right, 50);
  ASSERT_TRUE(SVC_GetCallOpaqueBounds(pdev.get(), &rcl));
  EXPECT_EQ(rcl.right, 80);
  Record(INDEX_DrvTextOut, {});
  EXPECT_FALSE(SVC_GetCallBounds(pdev.get(), &rcl));
}

TEST_F(CallBoundsTest, ParallelogramBoundsTakeTheFourthCorner) {
  // Corners are 28.4 fixed point, hence the shift by 4. The fourth is second + third - first =
  // (100 - 20 - 0, 10 + 50 - 0) = (80, 60), so the bottom is 60 although no given corner lies
  // below 50.
  POINTFIX corners[3] = {{0 << 4, 0 << 4}, {100 << 4, 10 << 4}, {-20 << 4, 50 << 4}};
  Record(INDEX_DrvPlgBlt, {{7, corners}});
  ASSERT_TRUE(SVC_GetCallBounds(pdev.get(), &rcl));
  EXPECT_EQ(rcl.left, -20);
  EXPECT_EQ(rcl.top, 0);
  EXPECT_EQ(rcl.right, 100);
  EXPECT_EQ(rcl.bottom, 60);
}

// ---- Translate palette

TEST(TranslatePaletteTest, WithoutTranslationTheTwoEntriesFollowTheOutputDepth) {
  TestPdev pdev;
  pdev->wOutputBpp = 1;
  ColourTranslationRecord record{0x1, nullptr, nullptr};
  ULONG cEntries = 0;
  DWORD* palette = SVC_GetTranslatePalette(pdev.get(), &record, BMF_1BPP, 0, &cEntries);
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(cEntries, 2u);
  EXPECT_EQ(palette[0], 0x000000u);
  EXPECT_EQ(palette[1], 0xFFFFFFu);
  // The device holds the same array that the caller receives, not a copy of it.
  EXPECT_EQ(pdev->pXlatePalette, palette);

  // At 24 bits of output the order of the two entries turns round: white comes first, then black.
  // The entry count follows the source format instead, 16 for 4 bits per pixel.
  pdev->wOutputBpp = 24;
  palette = SVC_GetTranslatePalette(pdev.get(), &record, BMF_4BPP, 0, &cEntries);
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(cEntries, 16u);
  EXPECT_EQ(palette[0], 0xFFFFFFu);
  EXPECT_EQ(palette[1], 0x000000u);

  // A 24-bit source has no palette. The count is reset to 0 on this failure, so the 16 from the
  // previous call does not survive.
  EXPECT_EQ(SVC_GetTranslatePalette(pdev.get(), &record, BMF_24BPP, 0, &cEntries), nullptr);
  EXPECT_EQ(cEntries, 0u);
  record.flFlags = 0;
  EXPECT_EQ(SVC_GetTranslatePalette(pdev.get(), &record, BMF_1BPP, 0, &cEntries), nullptr);
}

TEST(TranslatePaletteTest, TableObjectAnswersWhenBothAskForIt) {
  TestPdev pdev;
  ULONG table[3] = {1, 2, 3};
  XLATEOBJ xlo{};
  xlo.cEntries = 3;
  xlo.pulXlate = table;
  // Bit 0x2 is set both here and in the call's flag argument. The answer is then the translation
  // object's own table, and the count is its 3 entries rather than the 256 an 8-bit format could
  // index.
  ColourTranslationRecord record{0x2, nullptr, &xlo};
  ULONG cEntries = 0;
  EXPECT_EQ(SVC_GetTranslatePalette(pdev.get(), &record, BMF_8BPP, 0x2, &cEntries), reinterpret_cast<DWORD*>(table));
  EXPECT_EQ(cEntries, 3u);
}

// ---- Download-font values

TEST(DownloadFontValueTest, SlotCacheAndSlotDescriptorFieldsByTheirKeys) {
  TestPdev pdev;
  SlotDescriptor fontDescriptor{};
  fontDescriptor.codeMapId = 2;
  fontDescriptor.iUniq = 61;
  fontDescriptor.iTTUniq = 62;
  fontDescriptor.flFontType = 0x6004;
  fontDescriptor.glyphFormat = 1;
  FontSlot slot{};
  // A negative identifier checks that the value is sign-extended to pointer width on its way out.
  slot.identifier = -3;
  slot.codeMapId = 2;
  slot.glyphIdSpace = 1024;
  // The first six values answer to ids 10 to 15 in this order. The last has no id: 16 is refused
  // below.
  slot.info = {40, 0, 75, 90, 91, 1, 2700};
  slot.descriptor = &fontDescriptor;

  ULONG_PTR value = 0;
  const std::pair<DWORD, ULONG_PTR> slotFields[] = {
      {1, ULONG_PTR(LONG_PTR(-3))}, {2, 2}, {3, 1024}, {10, 40}, {11, 0}, {12, 75}, {13, 90}, {14, 91}, {15, 1}};
  for (const auto& [id, expected] : slotFields) {
    ASSERT_TRUE(SVC_GetFontSlotValue(pdev.get(), id, &slot, &value)) << id;
    EXPECT_EQ(value, expected) << id;
  }
  // These ids lie just outside the two valid ranges, 1 to 3 and 10 to 15.
  for (DWORD id : {0u, 4u, 9u, 16u}) EXPECT_FALSE(SVC_GetFontSlotValue(pdev.get(), id, &slot, &value)) << id;
  EXPECT_FALSE(SVC_GetFontSlotValue(pdev.get(), 1, nullptr, &value));

  // The same small ids mean other fields here: these values are read through the slot's
  // descriptor, not from the slot itself.
  const std::pair<DWORD, ULONG_PTR> fontValues[] = {{1, 2}, {2, 61}, {3, 62}, {4, 0x6004}, {5, 1}};
  for (const auto& [id, expected] : fontValues) {
    ASSERT_TRUE(SVC_GetFontValue(pdev.get(), id, &slot, &value)) << id;
    EXPECT_EQ(value, expected) << id;
  }
  EXPECT_FALSE(SVC_GetFontValue(pdev.get(), 7, &slot, &value));
  // Id 4 can be read but not written, and the refused write leaves the field as it was. Id 5
  // accepts a write.
  EXPECT_FALSE(SVC_SetFontValue(pdev.get(), 4, &slot, 2));
  EXPECT_EQ(fontDescriptor.flFontType, 0x6004u);
  ASSERT_TRUE(SVC_SetFontValue(pdev.get(), 5, &slot, 2));
  EXPECT_EQ(fontDescriptor.glyphFormat, 2u) << "the bitmap download kind";
  FontSlot bare{};
  EXPECT_FALSE(SVC_GetFontValue(pdev.get(), 5, &bare, &value)) << "a slot without its descriptor";
  EXPECT_FALSE(SVC_SetFontValue(pdev.get(), 5, nullptr, 2));

  EXPECT_FALSE(SVC_GetFontCacheValue(pdev.get(), 1, &value)) << "no cache";
  BYTE shared[48] = {};
  DownloadDescriptor download{shared, 0, kDlcModeOutline, 7};
  DownloadFontCache cache{};
  cache.descriptor = &download;
  pdev->pFontCache = &cache;
  ASSERT_TRUE(SVC_GetFontCacheValue(pdev.get(), 1, &value));
  EXPECT_EQ(value, kDlcModeOutline);
  ASSERT_TRUE(SVC_GetFontCacheValue(pdev.get(), 2, &value));
  EXPECT_EQ(value, 7u);
  ASSERT_TRUE(SVC_GetFontCacheValue(pdev.get(), 3, &value));
  EXPECT_EQ(value, reinterpret_cast<ULONG_PTR>(shared));
  EXPECT_FALSE(SVC_GetFontCacheValue(pdev.get(), 4, &value));
  // The cache is a local declared after the device and is destroyed first, so the device must not
  // keep pointing at it.
  pdev->pFontCache = nullptr;
}

// A module of the driver directory by its plain name (mode 0) or its per-printer name (mode 1);
// any other mode names none, and nothing is loaded for it.
TEST(DriverLibraryTest, OnlyThePlainAndThePerPrinterNameLoad) {
  TestPdev pdev;
  DriverState* state = DDI_State();
  WCHAR saved[MAX_PATH];
  // The driver directory belongs to shared driver state, so it is saved here and put back at the
  // end for the tests that follow.
  std::memcpy(saved, state->szDriverDir, sizeof(saved));
  const std::u16string dir = XlWindowsPathFromUnix(std::getenv("XL_DRIVER_DIR"));
  ASSERT_LT(dir.size(), size_t(MAX_PATH));
  // The extra character is the terminating null. The check above requires a length strictly below
  // MAX_PATH, which leaves room for it.
  std::memcpy(state->szDriverDir, dir.c_str(), (dir.size() + 1) * sizeof(WCHAR));
  HMODULE plain = SVC_LoadDriverLibraryEx(pdev.get(), u"KTESTMOD.DLL", 0);
  // This is an expectation and not an assertion, because returning here would skip the restoring
  // of the directory.
  EXPECT_NE(plain, nullptr);
  for (DWORD mode : {2u, 3u, 0xFFFFFFFFu}) {
    SetLastError(0);
    EXPECT_EQ(SVC_LoadDriverLibraryEx(pdev.get(), u"KTESTMOD.DLL", mode), nullptr) << mode;
  }
  if (plain != nullptr) {
    EXPECT_TRUE(FreeLibrary(plain));
    // One release is enough to unload the module, so the refused modes did not raise its reference
    // count.
    EXPECT_EQ(GetModuleHandleW(u"KTESTMOD.DLL"), nullptr) << "no mode but 0 took a reference";
  }
  std::memcpy(state->szDriverDir, saved, sizeof(saved));
}

TEST(DriverUiCallTest, MoreThanTwoWordsAreRefusedBeforeAnythingLoads) {
  TestPdev pdev;
  const DWORD words[3] = {1, 2, 3};
  // The two counts are 0 and 3 here, and 2 and 1 in the next call. Both add up to three words.
  EXPECT_EQ(SVC_OpenUiFocalDot(pdev.get(), 0, 0, nullptr, 0, words, 3, 0), 0u);
  EXPECT_EQ(SVC_OpenUiFocalDot(pdev.get(), 0, 0, nullptr, 2, words, 1, 0), 0u);
}

// ---- Services over a device of the sample printer

class DeviceServicesTest : public testing::Test {
 protected:
  // The surface can only be enabled on a device that exists, so a failed first step ends the
  // set-up.
  void SetUp() override {
    pdev = host.Enable();
    ASSERT_NE(pdev, nullptr);
    ASSERT_NE(host.EnableSurface(), nullptr);
  }
  void TearDown() override {
    // The user name and the fixed clock are set outside the fixture's objects and would otherwise
    // carry over into later tests.
    XlSetUserName(u"");
    XlSetFixedSystemTime(nullptr, 0);
  }
  // Members are built in this order and destroyed in reverse, so the scripted module outlives the
  // host.
  ScriptedPdl script;
  SessionHost host;
  PDEV* pdev = nullptr;
};

TEST_F(DeviceServicesTest, JobInformationIsAskedOnceAndKeptUntilTheJobEnds) {
  ASSERT_TRUE(host.StartSpoolerJob(u"Spooled name"));
  ASSERT_TRUE(host.StartDoc(u"Name from the application", host.spoolerJobId()));
  // The spooler's name of the document wins.
  EXPECT_EQ(std::u16string(pdev->pszDocName), u"Spooled name");
  // The count is taken after the document has started. That it stays the same shows that the level
  // 2 request was answered from what was already fetched.
  const ULONG cCalls = XlSpoolerCallCount(XL_SPL_GET_JOB);
  auto* job = static_cast<JOB_INFO_2W*>(pdev->services.svc.pfnGetJobInfo(pdev, 2));
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(XlSpoolerCallCount(XL_SPL_GET_JOB), cCalls);
  EXPECT_EQ(pdev->services.svc.pfnGetJobInfo(pdev, 4), nullptr);
  ASSERT_TRUE(host.StartPage());
  ASSERT_TRUE(host.SendPage());
  ASSERT_TRUE(host.EndDoc());
  // Ending the document drops the kept entry, so a pointer obtained during the job must not be
  // used afterwards.
  EXPECT_EQ(pdev->pJobInfo[1], nullptr);
}

TEST_F(DeviceServicesTest, UnknownUserOfAnOldJobIsNotUsableAndNotAskedAgain) {
  XlSetUserName(u"UNKNOWN");
  SYSTEMTIME old{};
  old.wYear = 1899;
  old.wMonth = 12;
  old.wDay = 31;
  XlSetFixedSystemTime(&old, 0);
  ASSERT_TRUE(host.StartSpoolerJob());
  // No document is started in this test, so the job id is put into the device by hand.
  pdev->dwJobId = host.spoolerJobId();
  EXPECT_EQ(pdev->services.svc.pfnGetJobInfo(pdev, 1), nullptr);
  // Counting starts after the first refusal. The second request also gives null but makes no
  // spooler call, so the refusal itself is remembered. It holds for level 1 alone, since level 3
  // still answers.
  const ULONG cCalls = XlSpoolerCallCount(XL_SPL_GET_JOB);
  EXPECT_EQ(pdev->services.svc.pfnGetJobInfo(pdev, 1), nullptr);
  EXPECT_EQ(XlSpoolerCallCount(XL_SPL_GET_JOB), cCalls);
  EXPECT_NE(pdev->services.svc.pfnGetJobInfo(pdev, 3), nullptr);
}

TEST_F(DeviceServicesTest, UserNameComesFromTheEscapeTextTheJobOrTheSystem) {
  XlSetUserName(u"someone");
  ASSERT_TRUE(host.StartSpoolerJob());
  pdev->dwJobId = host.spoolerJobId();
  EXPECT_EQ(std::u16string(pdev->services.svc.pfnGetUserName(pdev)), u"someone");
  // The job and the system still say "someone", so this answer shows that a non-empty escape text
  // comes first and that the earlier name was not kept.
  lstrcpyW(pdev->szEscapeText, u"from escape");
  EXPECT_EQ(std::u16string(pdev->services.svc.pfnGetUserName(pdev)), u"from escape");
}

TEST_F(DeviceServicesTest, DescriptionListsFollowTheSizeQuery) {
  // Both start at 1 so that the zeros below prove they are written even when the query fails.
  DWORD cbNeeded = 1, cItems = 1;
  EXPECT_FALSE(pdev->services.svc.pfnQueryDescriptionList(pdev, 6, 0, nullptr, 0, &cbNeeded, &cItems));
  EXPECT_EQ(cbNeeded, 0u);
  EXPECT_EQ(cItems, 0u);
  LONG lHighest = 0;
  ASSERT_TRUE(pdev->services.svc.pfnQueryDescriptionList(pdev, 3, 2, &lHighest, sizeof(lHighest), &cbNeeded, &cItems));
  EXPECT_EQ(cbNeeded, 4u);
  EXPECT_GE(lHighest, static_cast<LONG>(static_cast<const DEVMODEW*>(pdev->pDevmode)->dmPrintQuality));
  BYTE paper[156];
  // The buffer has exactly the 156 bytes reported as needed, so the failure comes from the
  // selector 0xFFFE and not from lack of room. Size and count are filled in all the same.
  EXPECT_FALSE(pdev->services.svc.pfnQueryDescriptionList(pdev, 10, 0xFFFE, paper, sizeof(paper), &cbNeeded, &cItems));
  EXPECT_EQ(cbNeeded, 156u);
  EXPECT_EQ(cItems, 1u);
}

TEST_F(DeviceServicesTest, PrinterAndDriverInformationIsCachedPerLevel) {
  auto* printer = static_cast<PRINTER_INFO_2W*>(pdev->services.svc.pfnGetPrinterInfo(pdev, 2));
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(std::u16string(printer->pPrinterName), u"Session Printer");
  auto* driver = static_cast<DRIVER_INFO_2W*>(pdev->services.svc.pfnGetDriverInfo(pdev, 2));
  ASSERT_NE(driver, nullptr);
  // The second request returns the same pointer, so callers share one cached block.
  EXPECT_EQ(pdev->services.svc.pfnGetDriverInfo(pdev, 2), driver);
  EXPECT_EQ(pdev->services.svc.pfnGetPrinterInfo(pdev, 10), nullptr);
  EXPECT_EQ(pdev->services.svc.pfnGetDriverInfo(pdev, 0), nullptr);
}

}  // namespace
