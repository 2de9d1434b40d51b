// The driver's own tables bring text to the vector path: table B's text entries, the module's
// text primitives, and the module's glyph question in slot 68 over the vector default.
#include <gtest/gtest.h>

#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "render/rendering_interface.h"
#include "contracts/device/slot_table.h"
#include "pdl/pclxl/text/xl_text.h"
#include "render/text/vec_text.h"
#include "support/pdl/fake_core_device.h"
#include "core/device/slot_loading.h"

namespace {

using PFN_GlyphKind = DWORD (*)(PDEV*, WCHAR, const BYTE*, const DeviceTextFont*);

class TextTables : public ::testing::Test {
 protected:
  void SetUp() override {
    dev.devmode.dmPrintQuality = 600;
    ASSERT_TRUE(dev.Enable());
    for (PFN& slot : pdev()->slots.apfnSlot) slot = nullptr;
    for (PFN& primitive : pdev()->slots.apfnPrimitive) primitive = nullptr;
    Vec_FillDriverTable(pdev());
    SVC_LoadSlotTablesFrom(pdev(), SVC_DriverSlotSources());
  }
  void TearDown() override { dev.Disable(); }
  PDEV* pdev() { return dev.pdev(); }
  PFN Primitive(DWORD index) { return pdev()->slots.apfnPrimitive[SLOT_PrimitiveOfIndex(index)]; }
  DWORD Ask(WCHAR wc, const BYTE* bytes, const DeviceTextFont& font) {
    auto question = EntryAs<PFN_GlyphKind>(pdev()->slots.apfnSlot[68]);
    return question != nullptr ? question(pdev(), wc, bytes, &font) : 0xDEAD;
  }
  pdltest::FakeCoreDevice dev;
};

TEST_F(TextTables, TextSlotsAndPrimitivesAreFilled) {
  EXPECT_EQ(pdev()->slots.apfnSlot[GFX_TEXTOUT], AsEntry(&Vec_TextOut));
  EXPECT_EQ(pdev()->slots.apfnSlot[42], AsEntry(&Vec_CharSetToCodePage));
  EXPECT_EQ(pdev()->slots.apfnSlot[47], AsEntry(&Vec_DeviceFontTextOut));
  EXPECT_EQ(pdev()->slots.apfnSlot[49], AsEntry(&Vec_BitmapTextOut));
  EXPECT_EQ(pdev()->slots.apfnSlot[53], AsEntry(&Vec_DrawGlyphBitmap));
  // Table B's indexes 63 to 67 land in slots 68 to 72; the module's glyph question takes 68.
  EXPECT_EQ(pdev()->services.apfnDefault[68], AsEntry(&Vec_IsNotPrivateUseChar));
  EXPECT_EQ(pdev()->slots.apfnSlot[69], AsEntry(&Vec_GetCharByteCount));
  EXPECT_EQ(pdev()->slots.apfnSlot[70], AsEntry(&Vec_DeviceTextBeginHook));
  EXPECT_EQ(pdev()->slots.apfnSlot[72], AsEntry(&Vec_GetGlyphMatrix));
  EXPECT_NE(pdev()->slots.apfnSlot[68], nullptr);
  EXPECT_NE(pdev()->slots.apfnSlot[68], AsEntry(&Vec_IsNotPrivateUseChar));
  EXPECT_EQ(Primitive(30), AsEntry(&PDL_SetTextColor));
  EXPECT_EQ(Primitive(31), AsEntry(&PDL_SelectDeviceFont));
  EXPECT_EQ(Primitive(32), AsEntry(&PDL_DrawText));
}

TEST_F(TextTables, GlyphQuestionAnswersOrLeavesItToTheVectorDefault) {
  IFIMETRICS sjis{};
  sjis.jWinCharSet = 128;
  IFIMETRICS ansi{};
  ansi.jWinCharSet = 0;
  const BYTE kanji[] = {0x88, 0x9F}, user[] = {0xF0, 0x40}, ascii[] = {'A', 0};
  const DeviceTextFont vertical{&sjis, 1, 50, 50, kDeviceTextVertical, 0};
  EXPECT_EQ(Ask(0x4E9C, kanji, vertical), 4u);
  EXPECT_EQ(Ask(0xE000, user, vertical), 4u);
  EXPECT_EQ(Ask('A', ascii, vertical), 0u) << "a single-byte character of vertical text is drawn as an image";
  // Horizontal text: the vector default, which sends private-use characters of a substituted
  // font to images and prints everything else with the device font.
  const DeviceTextFont substituted{&ansi, 1, 50, 50, 0, 1};
  EXPECT_EQ(Ask('A', ascii, substituted), 1u);
  EXPECT_EQ(Ask(0xE001, ascii, substituted), 0u);
  const DeviceTextFont resident{&ansi, 1, 50, 50, 0, 0};
  EXPECT_EQ(Ask(0xE001, ascii, resident), 1u);
  EXPECT_EQ(Ask('A', nullptr, resident), 1u) << "no multibyte string: the default answers";
}

}  // namespace
