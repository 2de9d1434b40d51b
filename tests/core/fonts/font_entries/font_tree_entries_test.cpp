// DrvQueryFontTree through the DDI table: a resident single-byte face gets the default glyph
// set, which maps the code page's characters to their codes.
#include <gtest/gtest.h>

#include "runtime/driver_state.h"
#include "core/fonts/font_ddi.h"
#include "contracts/device/pdev.h"
#include "plat/engine.h"
#include "plat/kernel.h"
#include "support/session/session_host.h"
#include "support/text/device_font_list.h"

namespace {

using PFN_QueryFontTree = PVOID (*)(DHPDEV, ULONG_PTR, ULONG, ULONG, ULONG_PTR*);

// The handle the set gives a character, or ~0 when the set does not hold it.
HGLYPH HandleOf(const FD_GLYPHSET* set, WCHAR wc) {
  for (ULONG r = 0; r < set->cRuns; ++r) {
    const WCRUN& run = set->awcrun[r];
    if (wc >= run.wcLow && wc < run.wcLow + run.cGlyphs) return run.phg[wc - run.wcLow];
  }
  return ~HGLYPH{0};
}

TEST(FontTreeEntries, ResidentFaceGetsTheDefaultGlyphSet) {
  SessionHost host(u"KYQ2048.QMD", u"Font Tree Printer");
  // The driver's own PDL module and slot tables, and its file's font resources.
  texttest::DriverFileScope driverFile{host};
  ASSERT_TRUE(driverFile.loaded()) << "no driver file in XL_DRIVER_DIR";
  PDEV* pdev = host.Enable();
  ASSERT_NE(pdev, nullptr) << GetLastError();
  ASSERT_NE(host.EnableSurface(), nullptr) << GetLastError();
  ASSERT_GT(pdev->cDeviceFonts, 0u);
  auto query = host.Ddi<PFN_QueryFontTree>(INDEX_DrvQueryFontTree);
  ASSERT_NE(query, nullptr);
  ULONG_PTR id = 7;
  SetLastError(0);
  const auto* set = static_cast<const FD_GLYPHSET*>(query(reinterpret_cast<DHPDEV>(pdev), 0, 1, QFT_GLYPHSET, &id));
  ASSERT_NE(set, nullptr) << "error " << GetLastError();
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(query(reinterpret_cast<DHPDEV>(pdev), 0, 1, QFT_GLYPHSET, &id), set) << "one set for every query";
  EXPECT_GT(set->cGlyphsSupported, 200u);
  EXPECT_EQ(HandleOf(set, u'A'), 0x41u);
  EXPECT_EQ(HandleOf(set, u'\u00E9'), 0xE9u);
  EXPECT_EQ(HandleOf(set, u'\u20AC'), 0x80u);  // the euro sign of code page 1252
  EXPECT_EQ(HandleOf(set, u'\u3042'), ~HGLYPH{0});
  // Mode 2 asks for kerning pairs, which the resident face has none of: null without an error.
  SetLastError(0);
  EXPECT_EQ(query(reinterpret_cast<DHPDEV>(pdev), 0, 1, QFT_KERNPAIRS, &id), nullptr);
  EXPECT_EQ(GetLastError(), 0u);

  // A set the driver's enable could not compute is built by the first query that needs it.
  DriverState* state = DDI_State();
  EnterCriticalSection(DDI_GlyphSetLock());
  FD_GLYPHSET* enabled = state->pGlyphSetDefault;
  state->pGlyphSetDefault = nullptr;
  LeaveCriticalSection(DDI_GlyphSetLock());
  const auto* rebuilt = static_cast<FD_GLYPHSET*>(query(reinterpret_cast<DHPDEV>(pdev), 0, 1, QFT_GLYPHSET, &id));
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(HandleOf(rebuilt, u'A'), 0x41u);
  EXPECT_EQ(query(reinterpret_cast<DHPDEV>(pdev), 0, 1, QFT_GLYPHSET, &id), rebuilt);
  EnterCriticalSection(DDI_GlyphSetLock());
  EngFreeMem(state->pGlyphSetDefault);
  state->pGlyphSetDefault = enabled;
  LeaveCriticalSection(DDI_GlyphSetLock());

  host.DisableSurface();
  host.DisablePdev();
}

}  // namespace
