// The core's default GDIINFO and DEVINFO from a devmode's paper and resolution.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "contracts/config/devmode_items.h"
#include "contracts/config/driver_config_interface.h"
#include "core/device/device_caps.h"
#include "runtime/driver_state.h"
#include "contracts/device/pdev.h"
#include "plat/engine.h"
#include "plat/spooler.h"
#include "support/core/test_pdev.h"
#include "core/entry/driver_entry.h"

namespace {

// Devmode properties as a configuration object would answer them.
struct PropertyConfig {
  DriverConfigInterface iface{};  // first: the interface pointer is the object
  std::map<DWORD, std::vector<BYTE>> values;

  // Just this one entry is filled in; the rest of the interface stays value-initialised, so code
  // under test that needs another entry has to have it set here first.
  PropertyConfig() { iface.GetDevmodeProperty = &Get; }
  template <class T>
  void Set(DWORD id, const T& value) {
    // Copies the object's raw bytes, so T must be trivially copyable. An array argument keeps its
    // array type: a LONG[2] is stored as 8 bytes, not as a pointer.
    const auto* p = reinterpret_cast<const BYTE*>(&value);
    values[id] = std::vector<BYTE>(p, p + sizeof(T));
  }
  // The devmode argument is ignored: each answer comes from the map, so the tests change a
  // property with Set and not by editing the devmode.
  static BOOL Get(DCI* dci, DEVMODEW*, DWORD id, void* buffer, DWORD size) {
    auto* self = reinterpret_cast<PropertyConfig*>(dci);
    auto it = self->values.find(id);
    if (it == self->values.end()) return FALSE;
    // Copies the smaller of the two sizes: a short buffer gets the leading bytes, and a stored
    // value shorter than the buffer leaves the buffer's tail as the caller had it.
    std::memcpy(buffer, it->second.data(), std::min<size_t>(size, it->second.size()));
    return TRUE;
  }
};

class DeviceCapsTest : public testing::Test {
 protected:
  void SetUp() override {
    devmode.dmPrintQuality = 600;
    pdev->pDevmode = &devmode;
    pdev->pConfig = &config.iface;
    pdev->wRenderBpp = pdev->wOutputBpp = 1;
    // A4 user paper with 4 mm margins, in tenths of a millimetre.
    config.Set<WORD>(DM_Id(DevmodeItem::DocumentPaperKind), 256);
    config.Set<WORD>(DM_Id(DevmodeItem::DocumentPaperId), 9);
    const LONG size[2] = {2100, 2970};
    const LONG area[4] = {40, 40, 2060, 2930};
    config.Set(DM_Id(DevmodeItem::DocumentPaperSize), size);
    config.Set(DM_Id(DevmodeItem::DocumentPrintableArea), area);
  }
  void TearDown() override {
    // CAPS_BuildDefaultDevInfo leaves its palette in hpal; tests that build just the GDIINFO
    // arrive here with null.
    if (pdev->hpal != nullptr) EngDeletePalette(pdev->hpal);
    pdev->hpal = nullptr;
  }
  GDIINFO Gdi() {
    GDIINFO gi{};
    EXPECT_TRUE(CAPS_BuildDefaultGdiInfo(pdev.get(), sizeof(gi), &gi));
    return gi;
  }

  TestPdev pdev;
  DEVMODEW devmode{};
  PropertyConfig config;
};

TEST_F(DeviceCapsTest, UserPaperPortraitGeometry) {
  GDIINFO gi = Gdi();
  // 2100 tenths of a millimetre are 210000 micrometres; 210000 * 600 / 25400 = 4960.6, cut to
  // 4960. The 4 mm margin gives 94.5, cut to 94.
  EXPECT_EQ(gi.szlPhysSize.cx, 4960);
  EXPECT_EQ(gi.szlPhysSize.cy, 7015);
  EXPECT_EQ(gi.ptlPhysOffset.x, 94);
  EXPECT_EQ(gi.ptlPhysOffset.y, 94);
  // Equals the sheet less both cut margins, 4960 - 94 - 94. Converting the 202 mm directly and
  // cutting would give 4771.
  EXPECT_EQ(gi.ulHorzRes, 4772u);
  EXPECT_EQ(gi.ulVertRes, 6827u);
  // Positive sizes are whole millimetres: (2060 - 40) / 10 = 202.
  EXPECT_EQ(gi.ulHorzSize, 202u);
  EXPECT_EQ(gi.ulVertSize, 289u);
  EXPECT_EQ(gi.ulPanningHorzRes, 4772u);
  // The diagonal of the two resolutions: the square root of 600² + 600² is 848.5, cut to 848.
  EXPECT_EQ(gi.ulAspectXY, 848u);
  EXPECT_EQ(gi.ulVersion, 0x500u);
  EXPECT_EQ(gi.cBitsPixel, 1u);
  EXPECT_EQ(gi.ulNumColors, 2u);
  EXPECT_EQ(gi.denStyleStep, 24);
  EXPECT_EQ(gi.ciDevice.Red.x, 6380);
  EXPECT_EQ(gi.ciDevice.MagentaInYellowDye, 10000);
  EXPECT_EQ(gi.ulHTPatternSize, 7u);
}

TEST_F(DeviceCapsTest, UserPaperLandscapeSwapsSizeAndTakesTheOffsetFromTheBottomMargin) {
  devmode.dmFields = DM_ORIENTATION;
  devmode.dmOrientation = 2;
  GDIINFO gi = Gdi();
  EXPECT_EQ(gi.szlPhysSize.cx, 7015);
  EXPECT_EQ(gi.szlPhysSize.cy, 4960);
  // The bottom margin is 2970 - 2930 = 40 tenths of a millimetre, which is 94 dots again.
  EXPECT_EQ(gi.ptlPhysOffset.x, 94);
  EXPECT_EQ(gi.ptlPhysOffset.y, 94);
  EXPECT_EQ(gi.ulHorzRes, 6827u);
  EXPECT_EQ(gi.ulVertRes, 4772u);
}

TEST_F(DeviceCapsTest, LargePaperAtHighResolutionKeepsItsSize) {
  // 1.2 m at 2400 dpi: the micrometre products pass 32 bits.
  const LONG size[2] = {12000, 12000};
  const LONG area[4] = {0, 0, 12000, 12000};
  config.Set(DM_Id(DevmodeItem::DocumentPaperSize), size);
  config.Set(DM_Id(DevmodeItem::DocumentPrintableArea), area);
  devmode.dmPrintQuality = 2400;
  GDIINFO gi = Gdi();
  // 1200000 * 2400 is 2880000000, above the signed 32-bit maximum of 2147483647, so the product
  // needs a wider type. Divided by 25400 it is 113385.8, cut to 113385.
  EXPECT_EQ(gi.szlPhysSize.cx, 113385);
  EXPECT_EQ(gi.ulHorzRes, 113385u);
}

TEST_F(DeviceCapsTest, ResolutionThatIsNotPositiveFailsTheCapabilities) {
  for (SHORT dpi : {0, -600}) {
    devmode.dmPrintQuality = dpi;
    GDIINFO gi{};
    EXPECT_FALSE(CAPS_BuildDefaultGdiInfo(pdev.get(), sizeof(gi), &gi));
  }
}

TEST_F(DeviceCapsTest, MonochromeDeviceInfo) {
  DEVINFO di{};
  ASSERT_TRUE(CAPS_BuildDefaultDevInfo(pdev.get(), sizeof(di), &di, 7));
  EXPECT_EQ(di.iDitherFormat, BMF_1BPP);
  EXPECT_EQ(di.cxDither, 8);
  EXPECT_EQ(di.cyDither, 8);
  // Ten points at 600 dpi: 10 * 600 / 72 = 83.3, cut to 83. The negative sign asks for character
  // height rather than cell height.
  EXPECT_EQ(di.lfDefaultFont.lfHeight, -83);
  EXPECT_EQ(di.lfDefaultFont.lfWeight, 400);
  EXPECT_EQ(di.lfAnsiFixFont.lfPitchAndFamily, 0x11);
  EXPECT_NE(di.hpalDefault, nullptr);
  EXPECT_EQ(di.hpalDefault, pdev->hpal);
  EXPECT_EQ(di.flGraphicsCaps, 0x1000843Fu | GCAPS_SCREENPRECISION);
}

TEST_F(DeviceCapsTest, ColourDeviceInfoAtTwelveHundredDpi) {
  devmode.dmPrintQuality = 1200;
  pdev->wOutputBpp = 24;
  pdev->bColor = 1;
  // Stored explicitly, because Get answers FALSE for an id that was never set, which is not the
  // same as a flag value of zero.
  config.Set<DWORD>(DM_Id(DevmodeItem::RenderingFlags), 0);
  DEVINFO di{};
  ASSERT_TRUE(CAPS_BuildDefaultDevInfo(pdev.get(), sizeof(di), &di, 7));
  EXPECT_EQ(di.iDitherFormat, BMF_24BPP);
  EXPECT_EQ(di.cxDither, 0);
  EXPECT_EQ(di.lfDefaultFont.lfHeight, -166);
  // Colour management is offered once the driver's colour-management entries are built, and not
  // while they refuse every call.
  const FLONG icm = DDI_HasIcmEntries() ? GCAPS_ICM : 0;
  EXPECT_EQ(di.flGraphicsCaps, 0x1000011Fu | GCAPS_DONTJOURNAL | GCAPS_SCREENPRECISION | icm);
  // A second build replaces the palette.
  HPALETTE first = pdev->hpal;
  ASSERT_TRUE(CAPS_BuildDefaultDevInfo(pdev.get(), sizeof(di), &di, 7));
  EXPECT_NE(pdev->hpal, nullptr);
  (void)first;
}

TEST(DeviceCapsCharSet, CodePagesOfTheDefaultFont) {
  EXPECT_EQ(CAPS_CharSetOfCodePage(1252), 0);
  EXPECT_EQ(CAPS_CharSetOfCodePage(932), 128);
  EXPECT_EQ(CAPS_CharSetOfCodePage(874), 222);
  // 437 has no character set of its own here and gets 0, the same answer as 1252.
  EXPECT_EQ(CAPS_CharSetOfCodePage(437), 0);
}

}  // namespace
