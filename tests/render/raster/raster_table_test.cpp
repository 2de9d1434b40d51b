// The raster table: where each function id lands, that only empty slots are filled, that a forward
// records the call as a raster-path call for the renderer's method and restores the record,
// and what the colour session answers without its engines or with a translation table only.
#include <gtest/gtest.h>

#include "render/rendering_interface.h"
#include "contracts/device/slot_table.h"
#include "contracts/function_cast.h"
#include "render/raster/colour_session.h"
#include "render/raster/colour_session_calls.h"
#include "render/raster/raster_forwards.h"
#include "tests/render/raster/raster_test_device.h"

namespace {

using rastertest::kTestClass;
using rastertest::RasterDevice;
using rastertest::ScopedClass;

BOOL KeptBitBlt() { return TRUE; }

TEST(SlotTableA, FillsOnlyEmptySlotsAtTheirPositions) {
  RasterDevice dev;
  PDEV* pdev = dev.pdev();
  for (PFN& slot : pdev->slots.apfnSlot) slot = nullptr;
  pdev->slots.apfnSlot[3] = AsEntry(KeptBitBlt);
  FunctionTableRecord table{};
  Rdr_GetFunctionTable(&table);
  EXPECT_EQ(table.cPairs, 27u);
  Rdr_InstallFunctions(pdev, &table);
  EXPECT_EQ(pdev->slots.apfnSlot[3], AsEntry(KeptBitBlt));
  EXPECT_EQ(pdev->slots.apfnSlot[1], AsEntry(Rdr_TextOut));
  EXPECT_EQ(pdev->slots.apfnSlot[20], AsEntry(Rdr_StretchBltROP));
  EXPECT_EQ(pdev->slots.apfnSlot[28], AsEntry(Rdr_PlgBlt));
  // Id 75 lands in slot 62, id 62 in slot 63, ids 76 to 79 in 64 to 67.
  EXPECT_EQ(pdev->slots.apfnSlot[62], AsEntry(ClrSess_ConvertChannelScanline));
  EXPECT_EQ(pdev->slots.apfnSlot[63], AsEntry(ClrSess_ResetConvert));
  EXPECT_EQ(pdev->slots.apfnSlot[64], AsEntry(ClrSess_GetIccObjectValue));
  EXPECT_EQ(pdev->slots.apfnSlot[67], AsEntry(ClrSess_TestObjectProperty));
  // The even positions below are the vector path's and stay empty.
  EXPECT_EQ(pdev->slots.apfnSlot[2], nullptr);
  EXPECT_EQ(pdev->slots.apfnSlot[19], nullptr);
  FunctionTableRecord empty{1, 0, nullptr};
  pdev->slots.apfnSlot[5] = nullptr;
  Rdr_InstallFunctions(pdev, &empty);
  EXPECT_EQ(pdev->slots.apfnSlot[5], nullptr);
}

DWORD g_indexSeen = 0;
DWORD g_pathSeen = 0;
SURFOBJ* g_surfaceSeen = nullptr;

BOOL PaintSeen(SURFOBJ* pso, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX) {
  PDEV* pdev = Rnd_PdevOfSurface(pso);
  g_indexSeen = pdev->CallRecord.callIndex;
  g_surfaceSeen = pso;
  return FALSE;
}

TEST(SlotTableA, ForwardRecordsTheRasterCallAndRestoresTheRecord) {
  RasterDevice dev;
  ScopedClass cls(RND_CLASS_F, &kTestClass);
  ASSERT_TRUE(Rnd_CreateRenderer(dev.pdev(), 0x228, 0));
  Rnd_Object(dev.pdev())->apfnMethod[RND_SLOT_PAINT - 1] = AsEntry(PaintSeen);
  dev.pdev()->CallRecord.callIndex = 99;
  (void)g_pathSeen;
  // The method's answer is the forward's.
  EXPECT_FALSE(Rdr_Paint(dev.pdev(), dev.surface(), nullptr, nullptr, nullptr, 0x0D0D));
  EXPECT_EQ(g_indexSeen, 17u);
  EXPECT_EQ(g_surfaceSeen, dev.surface());
  EXPECT_EQ(dev.pdev()->CallRecord.callIndex, 99u);
  Rnd_DeleteRenderer(dev.pdev());
  // Without a renderer nothing is drawn, and the record is still restored.
  EXPECT_FALSE(Rdr_Paint(dev.pdev(), dev.surface(), nullptr, nullptr, nullptr, 0x0D0D));
  EXPECT_EQ(dev.pdev()->CallRecord.callIndex, 99u);
}

// A post-conversion object whose matching is off: entry 3 answers 0, entry 4 accepts.
struct InactivePost {
  PFN apfn[5];
};
BOOL Inactive(PVOID) { return FALSE; }
BOOL Accept(PVOID, PVOID, PVOID, LONG, LONG) { return TRUE; }

TEST(ColourSession, MatchingOffUsesTheTranslationTable) {
  BYTE table[256];
  for (int i = 0; i < 256; ++i) table[i] = static_cast<BYTE>(255 - i);
  InactivePost post{};
  post.apfn[3] = AsEntry(Inactive);
  post.apfn[4] = AsEntry(Accept);
  ColourSession session{};
  session.pIccPostConversion = &post;
  session.pbTranslation = table;
  const ColourRequest request{16, 2, 0, 0};
  EXPECT_EQ(ClrSess_MatchColor(nullptr, &session, &request, 0x55102030),
            static_cast<DWORD>(table[0x10]) << 16 | static_cast<DWORD>(table[0x20]) << 8 | table[0x30]);
  BYTE line[8] = {1, 2, 3, 9, 4, 5, 6, 9};
  const ColourRequest four{16, 2, 2, 0};
  EXPECT_TRUE(ClrSess_MatchScanline(nullptr, &session, &four, line, 2));
  EXPECT_EQ(line[0], 254);
  EXPECT_EQ(line[3], 9);  // the fourth byte of a four-byte pixel is left
  const ColourRequest odd{16, 2, 3, 0};
  EXPECT_FALSE(ClrSess_MatchScanline(nullptr, &session, &odd, line, 2));
  session.pbTranslation = nullptr;
  EXPECT_EQ(ClrSess_MatchColor(nullptr, &session, &request, 0x123456), CLR_NO_COLOUR);
}

TEST(ColourSession, WithoutEnginesConversionsRefuseAndValuesAreZero) {
  ColourSession session{};
  const ColourRequest request{16, 2, 0, 0};
  EXPECT_EQ(ClrSess_MatchColor(nullptr, &session, &request, 0x123456), 0x123456u);
  EXPECT_EQ(ClrSess_ConvertColorCMYK(nullptr, &session, &request, 0x123456), CLR_NO_COLOUR);
  EXPECT_FALSE(ClrSess_SetConvertValue(nullptr, &session, &request, 1));
  WORD value = 7;
  EXPECT_TRUE(ClrSess_GetIccObjectValue(nullptr, &session, 0x8101, &value));
  EXPECT_EQ(value, 0);
  value = 7;
  EXPECT_TRUE(ClrSess_GetLutObjectValue(nullptr, &session, 0x8101, &value));
  EXPECT_EQ(value, 0);
  value = 7;
  EXPECT_TRUE(ClrSess_GetHalftoneObjectValue(nullptr, &session, 0x8101, &value));
  EXPECT_EQ(value, 0);
}

}  // namespace
