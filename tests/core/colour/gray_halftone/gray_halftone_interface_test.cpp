// The gray/halftone interface (number 4) as the registry hands it out on a device of the
// monochrome sample printer, and the monochrome hatch brush it lets the PDL module print.
#include "contracts/config/devmode_items.h"
#include "core/colour/gray_halftone_interface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "colour/gray_tables.h"
#include "core/device/device_enable.h"
#include "contracts/device/driver_services.h"
#include "pdl/pclxl/colour/xl_screens.h"
#include "runtime/driver_state.h"
#include "contracts/device/pdev.h"
#include "contracts/services/service_objects.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "pdl/pclxl/vector/xl_graphics.h"
#include "pdl/pclxl/colour/xl_halftone.h"
#include "plat/codepage.h"
#include "plat/kernel_control.h"
#include "plat/spooler_control.h"
#include "support/colour/engine_screen.h"
#include "core/colour/colour_interface_values.h"
#include "support/session/session_host.h"
#include "support/xlstream/xl_attribute_readers.h"
#include "support/xlstream/xl_job_view.h"
#include "core/services/service_functions.h"

namespace {

using Bytes = std::vector<BYTE>;


// Each test gets its own enabled device. Whatever Create() hands out belongs to the test, which
// must release it, because the fixture keeps no pointer to it.
class GrayHalftoneInterfaceTest : public ::testing::Test {
 protected:
  // The device of the driver's own PDL module and slot tables.
  void SetUp() override {
    host.UseDriverModule();
    ASSERT_NE(host.Enable(), nullptr) << GetLastError();
  }

  // Asks through the device's own service table, so the lookup is tested along with the object.
  // The pointer starts as null and a failed query is only an EXPECT, so callers must check the
  // result before using it.
  GrayHalftoneInterface* Create() {
    PVOID object = nullptr;
    EXPECT_TRUE(pdev()->services.svc.pfnQueryInterface(pdev(), QIF_GRAY_HALFTONE, &object));
    return static_cast<GrayHalftoneInterface*>(object);
  }
  PDEV* pdev() const { return host.pdev(); }

  SessionHost host;
};

TEST_F(GrayHalftoneInterfaceTest, CarriesTheDevicesHalftoneModeModelAndPdlKind) {
  GrayHalftoneInterface* object = Create();
  ASSERT_NE(object, nullptr);
  DWORD mode = 0;
  ASSERT_TRUE(SVC_GetDevmodeProperty(pdev(), DM_Id(DevmodeItem::Resolution), &mode, sizeof(mode)));
  EXPECT_EQ(object->dwHalftoneMode, mode);
  // Guards the comparison above, which two zeros would also satisfy; the check for an empty model
  // name below does the same for the strings.
  EXPECT_NE(mode, 0u);
  char expectedName[GRAY_HALFTONE_MODEL_NAME_BYTES] = {};
  WideCharToMultiByte(CP_ACP, 0, pdev()->pszDeviceName, -1, expectedName, sizeof(expectedName), nullptr, nullptr);
  EXPECT_STREQ(object->szModelName, expectedName);
  EXPECT_STRNE(object->szModelName, "");
  const auto* dm = static_cast<const BYTE*>(pdev()->pDevmode);
  // The level is a little-endian word at bytes 252 and 253 of the devmode: bytes 0x34, 0x12 would
  // read as 0x1234.
  EXPECT_EQ(object->wEngineLevel, WORD(dm[252] | (dm[253] << 8)));
  EXPECT_EQ(object->pContext, nullptr) << "the context waits for its first use";
  EXPECT_EQ(object->pfnConverter, &GRY_ConvertRowA);
  QIF_Release(QIF_GRAY_HALFTONE, object);
}

TEST_F(GrayHalftoneInterfaceTest, MethodsForwardToOneContext) {
  // Counted before the object exists, so the comparison at the end covers the object, its context
  // and its row buffers together.
  const SIZE_T before = XlHeapLiveBlocks(DDI_DriverHeap());
  GrayHalftoneInterface* object = Create();
  ASSERT_NE(object, nullptr);
  const GrayHalftoneEntries& e = object->entries;
  EXPECT_FALSE(e.pfnPrepare(object, nullptr, 8, 8, 8, 0)) << "no context yet";
  ASSERT_TRUE(e.pfnCreateContext(object, 4, 0));
  GrayRowContext* context = object->pContext;
  // Different arguments on purpose: if the second call rebuilt the context, the matrix checked
  // below would no longer be number 4.
  ASSERT_TRUE(e.pfnCreateContext(object, 3, 1));
  EXPECT_EQ(object->pContext, context) << "a second creation keeps the first context";
  EXPECT_EQ(context->ditherMatrix, GRY_BuiltInMatrix(4));

  // The first number chooses the masked converter and the second the B variant. The object also
  // remembers the choice, which pfnConvert relies on further down.
  EXPECT_EQ(e.pfnSelectConverter(object, 0, 0), &GRY_ConvertRowA);
  EXPECT_EQ(e.pfnSelectConverter(object, 1, 0), &GRY_ConvertRowMaskA);
  EXPECT_EQ(e.pfnSelectConverter(object, 0, 1), &GRY_ConvertRowB);
  EXPECT_EQ(e.pfnSelectConverter(object, 1, 1), &GRY_ConvertRowMaskB);
  EXPECT_EQ(e.pfnSelectConverter(nullptr, 1, 1), nullptr);

  // Eight lightness pixels of 0 (black) scaled to 12 and mirrored: all ink, past-the-end clear.
  ASSERT_TRUE(e.pfnPrepare(object, nullptr, 8, 8, 12, 1));
  const Bytes black(8, 0);
  // The 0xEE filler would show up in any byte the converter left unwritten.
  Bytes out(2, 0xEE);
  // Twelve pixels need two bytes, which is the return value. The twelve ink bits give 0xFF and
  // 0xF0, leaving the last four bits clear.
  EXPECT_EQ(e.pfnConvertA(object, black.data(), out.data(), 0, 0), 2);
  EXPECT_EQ(out, (Bytes{0xFF, 0xF0}));
  // Variant B sets bits for paper, so the black pixels are 0. The four padding bits stay 0 too:
  // they are cleared, not inverted with the pixels.
  EXPECT_EQ(e.pfnConvertB(object, black.data(), out.data(), 0, 0), 2);
  EXPECT_EQ(out, (Bytes{0x00, 0x00}));
  // Replaces the masked B converter selected last above, so pfnConvert can be given a null mask.
  e.pfnSelectConverter(object, 0, 1);
  EXPECT_EQ(e.pfnConvert(object, black.data(), nullptr, out.data(), 0, 0), 2);
  EXPECT_EQ(out, (Bytes{0x00, 0x00})) << "the selected paper-bit converter";
  // Gray 9 against matrix 4 at x = 0 .. 7, row 4: ink at 0 and 4 (phase from x and y).
  ASSERT_TRUE(e.pfnPrepare(object, nullptr, 8, 8, 8, 0));
  // Lightness 246 is 255 - 246 = 9 steps of ink. Ink at x = 0 and 4 sets the bits 1000 1000, which
  // is 0x88.
  const Bytes gray9(8, 246);
  EXPECT_EQ(e.pfnConvertA(object, gray9.data(), out.data(), 0, 4), 1);
  EXPECT_EQ(out[0], 0x88);
  // The start wraps to x = -1, so pixel 0 lies at x = -1 and the inked x = 0 and 4 fall on pixels
  // 1 and 5: 0100 0100, or 0x44. The matrix phase must survive this unsigned wrap.
  EXPECT_EQ(e.pfnConvertA(object, gray9.data(), out.data(), DWORD(-1), 4), 1);
  EXPECT_EQ(out[0], 0x44);
  const Bytes mask = {0x0F};
  EXPECT_EQ(e.pfnConvertMaskA(object, black.data(), mask.data(), out.data(), 0, 0), 1);
  EXPECT_EQ(out[0], 0x0F) << "black under the mask's set bits, paper under its clear ones";
  // With paper bits the result flips: masked-out pixels are paper and read 1, while the black ones
  // under the mask read 0.
  EXPECT_EQ(e.pfnConvertMaskB(object, black.data(), mask.data(), out.data(), 0, 0), 1);
  EXPECT_EQ(out[0], 0xF0);
  EXPECT_TRUE(e.pfnUnprepare(object));
  // The context still exists here, but without prepared rows the converter reports 0 bytes instead
  // of the row length.
  EXPECT_EQ(e.pfnConvertA(object, black.data(), out.data(), 0, 0), 0) << "rows freed";
  QIF_Release(QIF_GRAY_HALFTONE, object);
  // Releasing the object must also free the context it created, or the count stays higher.
  EXPECT_EQ(XlHeapLiveBlocks(DDI_DriverHeap()), before);
}

TEST_F(GrayHalftoneInterfaceTest, BadRowsFailCleanly) {
  GrayHalftoneInterface* object = Create();
  ASSERT_NE(object, nullptr);
  const GrayHalftoneEntries& e = object->entries;
  ASSERT_TRUE(e.pfnCreateContext(object, 0, 0));
  // Zero and widths at or above the sign bit must be refused on both the source and the
  // destination side.
  for (DWORD width : {0u, 0x80000000u, 0xFFFFFFFFu}) {
    EXPECT_FALSE(e.pfnPrepare(object, nullptr, 24, width, 8, 0)) << width;
    EXPECT_FALSE(e.pfnPrepare(object, nullptr, 24, 8, width, 0)) << width;
  }
  // A width of 65536 would still have 65535 as its last index; one pixel more no longer fits.
  EXPECT_FALSE(e.pfnPrepare(object, nullptr, 24, 65537, 8, 0)) << "source index past 16 bits";
  EXPECT_FALSE(e.pfnPrepare(object, nullptr, 24, 8, 0x100001, 0));
  EXPECT_FALSE(e.pfnPrepare(object, nullptr, 7, 8, 8, 0));
  ASSERT_TRUE(e.pfnPrepare(object, nullptr, 24, 8, 8, 0));
  Bytes out = {0x5A};
  // The return value is still the row's one byte, and the 0x5A filler must be overwritten, so a
  // caller sending that many bytes sends blank paper.
  EXPECT_EQ(e.pfnConvertA(object, nullptr, out.data(), 0, 0), 1);
  EXPECT_EQ(out, Bytes{0x00}) << "a missing row prints as paper";
  // Without a destination the length is still reported.
  EXPECT_EQ(e.pfnConvertA(object, Bytes(24, 0).data(), nullptr, 0, 0), 1);
  e.pfnRelease(object);
}

// Rows of every depth through the PDL module's own driving of the object: gray 128 pixels (and
// white ones) give the screen's pattern.
TEST_F(GrayHalftoneInterfaceTest, PdlRowsOfEveryDepthFollowTheScreen) {
  // Palette entries take four bytes, so these hold 2, 16 and 256 entries, all white until one
  // entry in each is made gray.
  Bytes two(8, 255), sixteen(64, 255), full(1024, 255);
  for (Bytes* p : {&two, &sixteen, &full}) p->assign(p->size(), 255);
  auto gray = [](Bytes& palette, DWORD index) {
    // A lightness of 127 is 255 - 127 = 128 of ink, the level the screen is asked for below.
    for (int c = 0; c < 3; ++c) palette[4 * index + c] = 127;
  };
  gray(two, 0);
  gray(sixteen, 5);
  gray(full, 200);
  Bytes rgb, rgbx;
  for (int i = 0; i < 8; ++i) {
    rgb.insert(rgb.end(), {127, 127, 127});
    rgbx.insert(rgbx.end(), {127, 127, 127, 0});
  }
  // The mask marks the gray pixels of a row. Bits 0x55 read index 0 at every even pixel, and
  // nibbles 0x5A alternate gray 5 with white 10, so both give 0xAA; the other rows are gray
  // throughout.
  const struct {
    DWORD format;
    const Bytes* palette;
    Bytes row;
    BYTE mask;
  } cases[] = {
      {1, &two, {0x55, 0, 0, 0}, 0xAA},  {2, &sixteen, Bytes(4, 0x5A), 0xAA},
      {3, &full, Bytes(8, 200), 0xFF},   {5, nullptr, rgb, 0xFF},
      {6, nullptr, rgbx, 0xFF},
  };
  // Patterns take the halftoning engine's screen of the device's model for the pattern class.
  char model[GRAY_HALFTONE_MODEL_NAME_BYTES];
  CIV_ReadModelName(pdev(), model, sizeof(model));
  const screentest::EngineScreen screen =
      screentest::EngineScreenOf(model, CIV_EngineLevel(pdev()), PDL_HalftoneScreenFor(pdev(), 1));
  ASSERT_GT(screen.n, 0);
  for (const auto& k : cases) {
    // All eight rows share one source row, so any difference between output rows comes from the
    // screen.
    std::vector<const BYTE*> rows(8, k.row.data());
    Bytes out(8, 0xEE);
    const DWORD count = k.palette != nullptr ? DWORD(k.palette->size() / 4) : 0;
    ASSERT_TRUE(PDL_HalftoneRows(pdev(), k.format, count, k.palette != nullptr ? k.palette->data() : nullptr, 8, 8,
                                 rows.data(), out.data()))
        << k.format;
    // White pixels must stay without ink wherever the screen would place it: a screen byte of 0xCC
    // under mask 0xAA leaves 0x88.
    for (int y = 0; y < 8; ++y) EXPECT_EQ(out[y], screen.InkByte(128, 0, y) & k.mask) << "format " << k.format << " row " << y;
  }
}

}  // namespace
