// Table B and its install: slots the PDL module holds stay its own, empty slots get the vector
// functions, the default handler array gets them always.
#include <gtest/gtest.h>

#include "contracts/function_cast.h"
#include "render/rendering_interface.h"
#include "pdl/pclxl/vector/xl_graphics.h"
#include "plat/engine_builders.h"
#include "tests/render/vector/vec_test_device.h"

namespace {

// Only the address of this function matters: a slot that still equals it kept its old entry. The
// tests here never call it.
BOOL Marker() { return TRUE; }

TEST(VecTable, InstallsIntoEmptySlotsOnly) {
  vectest::VecDevice d;
  PDEV* pdev = d.pdev();
  for (PFN& slot : pdev->slots.apfnSlot) slot = nullptr;
  // Slots 43 and 51 play the part of entries the PDL module already holds; with the other slots
  // null, one install shows both outcomes.
  pdev->slots.apfnSlot[43] = AsEntry(&Marker);
  pdev->slots.apfnSlot[51] = AsEntry(&Marker);
  FunctionTableRecord record{};
  Vec_GetFunctionTable(&record);
  EXPECT_EQ(record.dwVersion, 1u);
  EXPECT_EQ(record.cPairs, 44u);
  Vec_InstallFunctions(pdev, &record);
  EXPECT_EQ(pdev->slots.apfnSlot[43], AsEntry(&Marker));
  EXPECT_EQ(pdev->slots.apfnSlot[51], AsEntry(&Marker));
  EXPECT_EQ(pdev->slots.apfnSlot[GFX_BITBLT], AsEntry(&Vec_BitBlt));
  EXPECT_EQ(pdev->slots.apfnSlot[GFX_STROKEPATH], AsEntry(&Vec_StrokePath));
  EXPECT_EQ(pdev->slots.apfnSlot[39], AsEntry(&Vec_FillArea));
  // Indexes 63 to 67 stand for slots 68 to 72.
  EXPECT_NE(pdev->slots.apfnSlot[70], nullptr);
  // Table index 65 lands in slot 70 (65 - 63 + 68), so slot 65 must stay null. An install that
  // used the index unmapped would fill it.
  EXPECT_EQ(pdev->slots.apfnSlot[65], nullptr);
  // A record with unknown indexes, or none, installs nothing.
  for (PFN& slot : pdev->slots.apfnSlot) slot = nullptr;
  // The install must skip both indexes, although 1 is a real index in the raster table below. The
  // handlers are non-null so that a wrong write would show.
  const FunctionPair stray[] = {{60, AsEntry(&Marker)}, {1, AsEntry(&Marker)}};
  const FunctionTableRecord strayRecord{1, 2, stray};
  Vec_InstallFunctions(pdev, &strayRecord);
  // With a count of zero the null pair pointer must never be read.
  const FunctionTableRecord empty{1, 0, nullptr};
  Vec_InstallFunctions(pdev, &empty);
  for (PFN slot : pdev->slots.apfnSlot) EXPECT_EQ(slot, nullptr);
}

TEST(VecTable, DefaultHandlersAreWrittenWhateverTheyHold) {
  vectest::VecDevice d;
  PDEV* pdev = d.pdev();
  // A non-null entry is planted first, because starting from null could not tell overwriting from
  // filling an empty slot.
  pdev->services.apfnDefault[GFX_FILLPATH] = AsEntry(&Marker);
  Vec_FillDriverTable(pdev);
  EXPECT_EQ(pdev->services.apfnDefault[GFX_FILLPATH], AsEntry(&Vec_FillPath));
  EXPECT_EQ(pdev->services.apfnDefault[36], AsEntry(&Vec_DrawShape));
}

TEST(RasterTable, HasTheTwentySevenIdsAndFillsOnlyEmptySlots) {
  FunctionTableRecord record{};
  Rdr_GetFunctionTable(&record);
  EXPECT_EQ(record.dwVersion, 1u);
  // This one is an ASSERT because the checks below index pairs up to 26, past the end of a shorter
  // table.
  ASSERT_EQ(record.cPairs, 27u);
  EXPECT_EQ(record.pPairs[0].iIndex, 1u);
  EXPECT_EQ(record.pPairs[21].iIndex, 75u);
  EXPECT_EQ(record.pPairs[26].iIndex, 79u);
  vectest::VecDevice d;
  d.pdev()->slots.apfnSlot[1] = AsEntry(&Marker);
  Rdr_InstallFunctions(d.pdev(), &record);
  EXPECT_EQ(d.pdev()->slots.apfnSlot[1], AsEntry(&Marker));
}

}  // namespace
