/*
 * Checks how a device's GDI services object forwards calls. A slot in its entries picks a numbered
 * pair from the device's call table and calls the engine or the transform function, whichever
 * column iColumn selects. XF_Create builds that table, and XF_InitSwitch then installs the object
 * and chooses the column from the device's capabilities. To see where a call lands, tests put
 * recorders into a column; these append their pair number to g_reached and return zero.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <type_traits>
#include <vector>

#include "contracts/device/call_record.h"
#include "contracts/services/gdi_services_interface.h"
#include "contracts/function_cast.h"
#include "core/transform/page_transform_switch.h"
#include "contracts/device/pdev.h"
#include "contracts/services/service_objects.h"
#include "plat/engine_builders.h"
#include "plat/kernel_control.h"
#include "support/core/test_pdev.h"
#include "core/callrecord/call_recording.h"
#include "core/services/service_providers.h"
#include "core/transform/gdi_services_provider.h"

namespace {

// The pair numbers the recorders were reached through, in order.
std::vector<DWORD> g_reached;

// Only declared: the specialisation below does the work. It takes the engine function's type apart
// to give Call the same signature. The function itself is not called, and the pair number keeps
// recorders apart where two pairs hold the same function, as 21 and 23 do.
template <DWORD Pair, auto EngineFn>
struct Recorder;
template <DWORD Pair, typename R, typename... A, R (*EngineFn)(A...)>
struct Recorder<Pair, EngineFn> {
  static R Call(A...) {
    g_reached.push_back(Pair);
    // Returns a zero or null of the function's own type; a void function has nothing to return.
    if constexpr (!std::is_void_v<R>) return R{};
  }
};

// A recorder per pair, with the signature of the engine function the pair holds.
std::vector<PFN> Recorders() {
  // The position in this list is the pair number, because PutRecorders goes by index. Recorder N
  // therefore has to stand at index N.
  return {
      AsEntry(Recorder<0, CLIPOBJ_cEnumStart>::Call),        AsEntry(Recorder<1, CLIPOBJ_bEnum>::Call),
      AsEntry(Recorder<2, CLIPOBJ_ppoGetPath>::Call),        AsEntry(Recorder<3, FONTOBJ_cGetAllGlyphHandles>::Call),
      AsEntry(Recorder<4, FONTOBJ_cGetGlyphs>::Call),        AsEntry(Recorder<5, FONTOBJ_pifi>::Call),
      AsEntry(Recorder<6, FONTOBJ_pvTrueTypeFontFile>::Call), AsEntry(Recorder<7, FONTOBJ_pxoGetXform>::Call),
      AsEntry(Recorder<8, FONTOBJ_vGetInfo>::Call),          AsEntry(Recorder<9, FONTOBJ_pfdg>::Call),
      AsEntry(Recorder<10, FONTOBJ_pQueryGlyphAttrs>::Call), AsEntry(Recorder<11, PATHOBJ_vEnumStart>::Call),
      AsEntry(Recorder<12, PATHOBJ_bEnum>::Call),            AsEntry(Recorder<13, PATHOBJ_vEnumStartClipLines>::Call),
      AsEntry(Recorder<14, PATHOBJ_bEnumClipLines>::Call),   AsEntry(Recorder<15, PATHOBJ_vGetBounds>::Call),
      AsEntry(Recorder<16, STROBJ_vEnumStart>::Call),        AsEntry(Recorder<17, STROBJ_bEnum>::Call),
      AsEntry(Recorder<18, STROBJ_dwGetCodePage>::Call),     AsEntry(Recorder<19, STROBJ_bEnumPositionsOnly>::Call),
      AsEntry(Recorder<20, STROBJ_bGetAdvanceWidths>::Call), AsEntry(Recorder<21, XFORMOBJ_iGetXform>::Call),
      AsEntry(Recorder<22, XFORMOBJ_bApplyXform>::Call),     AsEntry(Recorder<23, XFORMOBJ_iGetXform>::Call),
      AsEntry(Recorder<24, EngPlgBlt>::Call),                AsEntry(Recorder<25, EngStretchBltROP>::Call),
      AsEntry(Recorder<26, EngAlphaBlend>::Call),            AsEntry(Recorder<27, EngGradientFill>::Call),
      AsEntry(Recorder<28, EngTransparentBlt>::Call),        AsEntry(Recorder<29, EngLockSurface>::Call),
      AsEntry(Recorder<30, EngUnlockSurface>::Call),         AsEntry(Recorder<31, EngDeletePath>::Call),
      AsEntry(Recorder<32, EngBitBlt>::Call),                AsEntry(Recorder<33, EngStretchBlt>::Call),
      AsEntry(Recorder<34, EngCopyBits>::Call),              AsEntry(Recorder<35, EngTextOut>::Call),
      AsEntry(Recorder<36, EngStrokePath>::Call),            AsEntry(Recorder<37, EngFillPath>::Call),
      AsEntry(Recorder<38, EngStrokeAndFillPath>::Call),     AsEntry(Recorder<39, EngLineTo>::Call),
      AsEntry(Recorder<40, EngPaint>::Call),                 AsEntry(Recorder<41, EngCreateBitmap>::Call),
      AsEntry(Recorder<42, EngDeleteSurface>::Call),         AsEntry(Recorder<43, EngEraseSurface>::Call),
  };
}

// Takes the argument types from the slot's own pointer and passes a zero for each. The slots hand
// these on as they are, so a recorder has to stand in the selected column: a real engine function
// would receive null objects.
template <typename R, typename... A>
void CallWithZeros(R (*fn)(GDIIF, A...), GDIIF self) {
  fn(self, A{}...);
}

// Every forwarding slot with the pair it reaches, called with zero arguments.
struct ForwardCase {
  // Used in the failure message; the pair below is what the test compares.
  DWORD slot;
  DWORD pair;
  std::function<void(GDIIF)> call;
};

// A macro because each member has its own function type, so the members can't share one variable.
// It gives every slot a small lambda behind the same std::function.
#define SLOT(s, p, member) {s, p, [](GDIIF g) { CallWithZeros(g->entries.member, g); }}
std::vector<ForwardCase> ForwardCases() {
  // Up to slot 21 a slot is its pair plus one; from slot 23 on it is its pair plus two. Slot 22
  // isn't listed, nor is the lock slot with its pair 29, which doesn't simply forward.
  return {
      SLOT(1, 0, pfnCLIPOBJ_cEnumStart),         SLOT(2, 1, pfnCLIPOBJ_bEnum),
      SLOT(3, 2, pfnCLIPOBJ_ppoGetPath),         SLOT(4, 3, pfnFONTOBJ_cGetAllGlyphHandles),
      SLOT(5, 4, pfnFONTOBJ_cGetGlyphs),         SLOT(6, 5, pfnFONTOBJ_pifi),
      SLOT(7, 6, pfnFONTOBJ_pvTrueTypeFontFile), SLOT(8, 7, pfnFONTOBJ_pxoGetXform),
      SLOT(9, 8, pfnFONTOBJ_vGetInfo),           SLOT(10, 9, pfnFONTOBJ_pfdg),
      SLOT(11, 10, pfnFONTOBJ_pQueryGlyphAttrs), SLOT(12, 11, pfnPATHOBJ_vEnumStart),
      SLOT(13, 12, pfnPATHOBJ_bEnum),            SLOT(14, 13, pfnPATHOBJ_vEnumStartClipLines),
      SLOT(15, 14, pfnPATHOBJ_bEnumClipLines),   SLOT(16, 15, pfnPATHOBJ_vGetBounds),
      SLOT(17, 16, pfnSTROBJ_vEnumStart),        SLOT(18, 17, pfnSTROBJ_bEnum),
      SLOT(19, 18, pfnSTROBJ_dwGetCodePage),     SLOT(20, 19, pfnSTROBJ_bEnumPositionsOnly),
      SLOT(21, 20, pfnSTROBJ_bGetAdvanceWidths), SLOT(23, 21, pfnXFORMOBJ_iGetXform),
      SLOT(24, 22, pfnXFORMOBJ_bApplyXform),     SLOT(25, 23, pfnXFORMOBJ_iGetXform2),
      SLOT(26, 24, pfnEngPlgBlt),                SLOT(27, 25, pfnEngStretchBltROP),
      SLOT(28, 26, pfnEngAlphaBlend),            SLOT(29, 27, pfnEngGradientFill),
      SLOT(30, 28, pfnEngTransparentBlt),        SLOT(32, 30, pfnEngUnlockSurface),
      SLOT(33, 31, pfnEngDeletePath),            SLOT(34, 32, pfnEngBitBlt),
      SLOT(35, 33, pfnEngStretchBlt),            SLOT(36, 34, pfnEngCopyBits),
      SLOT(37, 35, pfnEngTextOut),               SLOT(38, 36, pfnEngStrokePath),
      SLOT(39, 37, pfnEngFillPath),              SLOT(40, 38, pfnEngStrokeAndFillPath),
      SLOT(41, 39, pfnEngLineTo),                SLOT(42, 40, pfnEngPaint),
      SLOT(43, 41, pfnEngCreateBitmap),          SLOT(44, 42, pfnEngDeleteSurface),
  };
}
#undef SLOT

class GdiServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Counted once the fixture's device exists, so blocks the device already holds cancel out in
    // the final comparison.
    driverBlocks_ = XlHeapLiveBlocks(QIF_DriverHeap());
    // The table must exist before the switch is initialised, since that call sets the selected
    // column in it.
    ASSERT_TRUE(XF_Create(&pdev_->pXform));
    ASSERT_TRUE(XF_InitSwitch(pdev_.get()));
    gdi_ = pdev_->pGdiServices;
    ASSERT_NE(gdi_, nullptr);
  }
  void TearDown() override {
    // Turns off any allocation failure a test has left armed, so it can't strike during the
    // clean-up or in the next test.
    XlHeapFailNthAllocationAnywhere(0);
    // The services object goes before the transform block whose table its slots look into.
    if (pdev_->pGdiServices != nullptr) pdev_->pGdiServices->entries.pfnRelease(pdev_->pGdiServices);
    XF_Destroy(pdev_->pXform);
    // Both objects are gone by now, so a higher count means that a test or the code it ran has
    // leaked a block.
    EXPECT_EQ(XlHeapLiveBlocks(QIF_DriverHeap()), driverBlocks_);
  }

  void PutRecorders(DWORD column) {
    std::vector<PFN> recorders = Recorders();
    for (DWORD p = 0; p < GDI_CALL_PAIRS; ++p) {
      // The conditional yields the member itself, so the assignment goes straight into the chosen
      // column; the other keeps what it held. The change stays in this device's table.
      GdiCallPair& pair = pdev_->pXform->calls.aPairs[p];
      (column == GDI_COLUMN_ENGINE ? pair.pfnEngine : pair.pfnTransform) = recorders[p];
    }
  }

  SIZE_T driverBlocks_ = 0;
  TestPdev pdev_;
  GDIIF gdi_ = nullptr;
};

// With the page transform capability unset, the switch picks the engine column and the plain
// recording hooks. The object holds a full copy of the template's entries, compared byte for byte.
TEST_F(GdiServicesTest, TemplateIsCopiedAndOwnedByThePdev) {
  const GdiServicesEntries* entries = GDIIF_Template();
  EXPECT_EQ(std::memcmp(&gdi_->entries, entries, sizeof(GdiServicesEntries)), 0);
  EXPECT_EQ(gdi_->pdev, pdev_.get());
  EXPECT_EQ(pdev_->bXformMode, 0u);
  EXPECT_EQ(pdev_->pXform->calls.iColumn, GDI_COLUMN_ENGINE);
  EXPECT_EQ(pdev_->pfnCallRecordBegin, &DdiRec_Record);
  EXPECT_EQ(pdev_->pfnCallRecordEnd, &DdiRec_RecordDone);
}

TEST_F(GdiServicesTest, CallTableHoldsTheEngineFunctionsPairByPair) {
  const PFN* engine = XF_EngineColumn();
  const PFN expected[] = {
      AsEntry(CLIPOBJ_cEnumStart), AsEntry(CLIPOBJ_bEnum), AsEntry(CLIPOBJ_ppoGetPath),
      AsEntry(FONTOBJ_cGetAllGlyphHandles), AsEntry(FONTOBJ_cGetGlyphs), AsEntry(FONTOBJ_pifi),
      AsEntry(FONTOBJ_pvTrueTypeFontFile), AsEntry(FONTOBJ_pxoGetXform), AsEntry(FONTOBJ_vGetInfo),
      AsEntry(FONTOBJ_pfdg), AsEntry(FONTOBJ_pQueryGlyphAttrs), AsEntry(PATHOBJ_vEnumStart),
      AsEntry(PATHOBJ_bEnum), AsEntry(PATHOBJ_vEnumStartClipLines), AsEntry(PATHOBJ_bEnumClipLines),
      AsEntry(PATHOBJ_vGetBounds), AsEntry(STROBJ_vEnumStart), AsEntry(STROBJ_bEnum),
      AsEntry(STROBJ_dwGetCodePage), AsEntry(STROBJ_bEnumPositionsOnly), AsEntry(STROBJ_bGetAdvanceWidths),
      AsEntry(XFORMOBJ_iGetXform), AsEntry(XFORMOBJ_bApplyXform), AsEntry(XFORMOBJ_iGetXform),
      AsEntry(EngPlgBlt), AsEntry(EngStretchBltROP), AsEntry(EngAlphaBlend),
      AsEntry(EngGradientFill), AsEntry(EngTransparentBlt), AsEntry(EngLockSurface),
      AsEntry(EngUnlockSurface), AsEntry(EngDeletePath), AsEntry(EngBitBlt),
      AsEntry(EngStretchBlt), AsEntry(EngCopyBits), AsEntry(EngTextOut),
      AsEntry(EngStrokePath), AsEntry(EngFillPath), AsEntry(EngStrokeAndFillPath),
      AsEntry(EngLineTo), AsEntry(EngPaint), AsEntry(EngCreateBitmap),
      AsEntry(EngDeleteSurface), AsEntry(EngEraseSurface),
  };
  // Stops the build when a pair is added without an expected function here, before the loop could
  // read past the list.
  static_assert(sizeof(expected) / sizeof(expected[0]) == GDI_CALL_PAIRS);
  for (DWORD p = 0; p < GDI_CALL_PAIRS; ++p) {
    // Checks the shared engine column and the copy in the device's table, since slots call through
    // the copy.
    EXPECT_EQ(engine[p], expected[p]) << "pair " << p;
    EXPECT_EQ(pdev_->pXform->calls.aPairs[p].pfnEngine, expected[p]) << "pair " << p;
  }
  EXPECT_EQ(pdev_->pXform->calls.aPairs[29].pfnTransform, nullptr) << "the lock slot decides by itself";
}

TEST_F(GdiServicesTest, EachForwardingSlotReachesItsPairInTheSelectedColumn) {
  for (DWORD column : {GDI_COLUMN_ENGINE, GDI_COLUMN_TRANSFORM}) {
    PutRecorders(column);
    pdev_->pXform->calls.iColumn = column;
    for (const ForwardCase& c : ForwardCases()) {
      // Emptied for each slot, so comparing with a one-element list proves that the right pair was
      // reached, and exactly once.
      g_reached.clear();
      c.call(gdi_);
      EXPECT_EQ(g_reached, std::vector<DWORD>{c.pair}) << "slot " << c.slot << " column " << column;
    }
  }
}

TEST_F(GdiServicesTest, SwitchOnSelectsTheTransformColumn) {
  // Uses its own device, because the fixture's switch was already set up without the capability.
  TestPdev pdev;
  // Set before XF_InitSwitch, which reads it to choose the column and the hooks.
  pdev->Caps[PDEV_CAPS_FLCAPS2] = PDEV_FLCAPS2_PAGE_TRANSFORM;
  ASSERT_TRUE(XF_Create(&pdev->pXform));
  ASSERT_TRUE(XF_InitSwitch(pdev.get()));
  EXPECT_EQ(pdev->bXformMode, 1u);
  EXPECT_EQ(pdev->pXform->calls.iColumn, GDI_COLUMN_TRANSFORM);
  EXPECT_EQ(pdev->pfnCallRecordBegin, &DdiRec_RecordTransformed);
  EXPECT_EQ(pdev->pfnCallRecordEnd, &DdiRec_ReleaseTransformed);

  // A wrapped clip never hands out a path, whatever the clip.
  RECTL r = {0, 0, 10, 10};
  CLIPOBJ* clip = EngBld_ClipFromRects(&r, 1);
  GDIIF gdi = pdev->pGdiServices;
  EXPECT_EQ(gdi->entries.pfnCLIPOBJ_ppoGetPath(gdi, clip), nullptr);
  EngDeleteClip(clip);
  // The same order as in TearDown, which doesn't know about this device.
  gdi->entries.pfnRelease(gdi);
  XF_Destroy(pdev->pXform);
}

TEST_F(GdiServicesTest, SurfacesPassThroughToTheEngineWithTheSwitchOff) {
  SIZEL size = {16, 8};
  // 48 bytes a row: 16 pixels of 3 bytes, already a multiple of four.
  HBITMAP hbm = gdi_->entries.pfnEngCreateBitmap(gdi_, size, 48, BMF_24BPP, BMF_TOPDOWN, nullptr);
  ASSERT_NE(hbm, nullptr);
  SURFOBJ* pso = gdi_->entries.pfnEngLockSurface(gdi_, reinterpret_cast<HSURF>(hbm));
  ASSERT_NE(pso, nullptr);
  EXPECT_EQ(pso->sizlBitmap.cx, 16);
  RECTL area = {0, 0, 4, 4};
  EXPECT_TRUE(gdi_->entries.pfnEraseArea(gdi_, pso, &area, 0xFFFFFF));
  // The bitmap is top-down, so the first byte belongs to the top left pixel, which lies inside the
  // erased area.
  EXPECT_EQ(static_cast<const BYTE*>(pso->pvScan0)[0], 0xFF);
  EXPECT_FALSE(gdi_->entries.pfnGetSourceArea(gdi_, pso, &area)) << "no source areas with the switch off";
  gdi_->entries.pfnEngUnlockSurface(gdi_, pso);
  EXPECT_TRUE(gdi_->entries.pfnEngDeleteSurface(gdi_, reinterpret_cast<HSURF>(hbm)));
}

TEST_F(GdiServicesTest, EraseAreaPrefersTheRendererAndRefusesDeviceSurfaces) {
  SURFOBJ device{};
  device.iType = STYPE_DEVICE;
  RECTL area = {1, 2, 3, 4};
  // Recorders stand in for the engine, so an attempt to draw shows up in g_reached instead of
  // working on the blank surface.
  PutRecorders(GDI_COLUMN_ENGINE);
  g_reached.clear();
  EXPECT_FALSE(gdi_->entries.pfnEraseArea(gdi_, &device, &area, 0));
  EXPECT_FALSE(gdi_->entries.pfnEraseArea(gdi_, nullptr, &area, 0));
  EXPECT_TRUE(g_reached.empty()) << "nothing is drawn on a device surface";

  RendererDouble renderer;
  pdev_->pRenderer = &renderer;
  // The device surface refused above is accepted once a renderer is set. Its answer comes back
  // unchanged rather than reduced to TRUE.
  EXPECT_EQ(gdi_->entries.pfnEraseArea(gdi_, &device, &area, 0), static_cast<BOOL>(1029));
  ASSERT_EQ(renderer.calls.size(), 1u);
  EXPECT_EQ(renderer.calls[0].entry, 29u);
  EXPECT_EQ(renderer.calls[0].args[0], reinterpret_cast<ULONG_PTR>(&device));
  EXPECT_EQ(renderer.calls[0].args[1], reinterpret_cast<ULONG_PTR>(&area));
  EXPECT_TRUE(g_reached.empty());
  // The renderer is local to this test, so the device must let go of it before it is destroyed.
  pdev_->pRenderer = nullptr;
}

TEST_F(GdiServicesTest, InterfaceOfADeviceWithoutCallTableCallsTheEngine) {
  // XF_Create is not called for this device, so the slot has no call table and must go to the
  // engine function itself.
  TestPdev bare;
  PVOID object = nullptr;
  ASSERT_TRUE(QIF_CreateGdiServices(bare.get(), &object));
  auto* gdi = static_cast<GDIIF>(object);
  SIZEL size = {4, 4};
  HBITMAP hbm = gdi->entries.pfnEngCreateBitmap(gdi, size, 12, BMF_24BPP, BMF_TOPDOWN, nullptr);
  EXPECT_NE(hbm, nullptr);
  EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
  // Copied out first: the entry lies inside the object that the first call releases, so it
  // couldn't be read for the second. Releasing null must do nothing.
  auto release = gdi->entries.pfnRelease;
  release(gdi);
  release(nullptr);
}

TEST_F(GdiServicesTest, CreationFailuresLeaveNoObject) {
  EXPECT_FALSE(XF_Create(nullptr));
  EXPECT_TRUE(XF_Destroy(nullptr));
  // Starts as a junk address, so the null below shows that the failed call cleared it.
  TransformBlock* block = reinterpret_cast<TransformBlock*>(0x1);
  // Makes the next allocation fail. It is armed again before each later call that has to run out
  // of memory.
  XlHeapFailNthAllocationAnywhere(1);
  EXPECT_FALSE(XF_Create(&block));
  EXPECT_EQ(block, nullptr);

  PVOID object = reinterpret_cast<PVOID>(0x1);
  XlHeapFailNthAllocationAnywhere(1);
  EXPECT_FALSE(QIF_CreateGdiServices(pdev_.get(), &object));
  EXPECT_EQ(object, nullptr);
  EXPECT_FALSE(QIF_CreateGdiServices(pdev_.get(), nullptr));

  // The switch reports the failed interface request and leaves no interface.
  TestPdev pdev;
  XlHeapFailNthAllocationAnywhere(1);
  EXPECT_FALSE(XF_InitSwitch(pdev.get()));
  EXPECT_EQ(pdev->pGdiServices, nullptr);
  // The recording hook is set to the plain recorder even though the services object could not be
  // made.
  EXPECT_EQ(pdev->pfnCallRecordBegin, &DdiRec_Record);
  EXPECT_FALSE(XF_InitSwitch(nullptr));
}

}  // namespace
