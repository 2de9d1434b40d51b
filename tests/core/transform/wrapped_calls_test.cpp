// Drawing calls through the DDI entries of a device whose capability block switches the page
// transform on: the slot sees wrappers and device coordinates, and everything is released after.
#include <gtest/gtest.h>

#include <vector>

#include "core/transform/argument_transforms.h"
#include "contracts/device/call_record.h"
#include "contracts/function_cast.h"
#include "core/geometry/scan_conversion_interface.h"
#include "contracts/services/service_objects.h"
#include "core/transform/transform_object_services.h"
#include "core/transform/wrapped_objects.h"
#include "render/geometry/page_transform_services.h"
#include "plat/engine_builders.h"
#include "plat/engine_control.h"
#include "plat/kernel.h"
#include "plat/kernel_control.h"
#include "tests/core/transform/transform_device.h"
#include "core/callrecord/call_recording.h"

namespace {

// These index apfnSlot and must match the slots that DrvBitBlt, DrvFillPath and DrvGradientFill
// call, or the functions below are never reached.
constexpr DWORD kBitBltSlot = 2;
constexpr DWORD kFillPathSlot = 10;
constexpr DWORD kGradientSlot = 23;

// What a slot function saw during its call. Rectangles, points and vertices are copied by value
// because the objects behind the arguments are released when the call ends.
struct SlotView {
  PDEV* pdev = nullptr;
  // Plain addresses, kept only to look them up after the call; they must not be followed as
  // objects then.
  std::vector<ULONG_PTR> args;
  RECTL rclTarget{};
  POINTL ptlSource{};
  RECTL rclClipBounds{};
  std::vector<POINTFIX> points;
  std::vector<TRIVERTEX> vertices;
  ULONG ulMode = 0;
  bool wrapped = false;
};
// Slot functions are plain function pointers with no room for a context argument, so they report
// through this global.
SlotView g_view;

BOOL BitBltSlot(PDEV* pdev, SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ*, RECTL* prclTrg,
                POINTL* pptlSrc, POINTL*, BRUSHOBJ*, POINTL*, ROP4) {
  g_view.pdev = pdev;
  // XF_HeaderOf gives a header for a live wrapper and null for anything else, so this must be
  // asked while the call lasts.
  g_view.wrapped = XF_HeaderOf(psoTrg) != nullptr && XF_HeaderOf(psoSrc) != nullptr && XF_HeaderOf(pco) != nullptr;
  g_view.args = {reinterpret_cast<ULONG_PTR>(psoTrg), reinterpret_cast<ULONG_PTR>(psoSrc),
                 reinterpret_cast<ULONG_PTR>(pco)};
  g_view.rclTarget = *prclTrg;
  g_view.ptlSource = *pptlSrc;
  g_view.rclClipBounds = pco->rclBounds;
  return TRUE;
}

BOOL FillPathSlot(PDEV* pdev, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG) {
  g_view.wrapped = XF_HeaderOf(pso) != nullptr && XF_HeaderOf(ppo) != nullptr;
  GdiServicesInterface* gdi = pdev->pGdiServices;
  // The path is a wrapper, so it is enumerated through the device's own service table, which knows
  // how to turn its points.
  gdi->entries.pfnPATHOBJ_vEnumStart(gdi, ppo);
  PATHDATA pd{};
  BOOL more;
  do {
    more = gdi->entries.pfnPATHOBJ_bEnum(gdi, ppo, &pd);
    // The batch is stored before the loop tests more, because the last batch comes with FALSE and
    // may still hold points.
    for (ULONG i = 0; i < pd.count; ++i) g_view.points.push_back(pd.pptfx[i]);
  } while (more);
  g_view.args = {reinterpret_cast<ULONG_PTR>(pso), reinterpret_cast<ULONG_PTR>(ppo)};
  return TRUE;
}

BOOL GradientSlot(PDEV*, SURFOBJ* pso, CLIPOBJ*, XLATEOBJ*, TRIVERTEX* pVertex, ULONG nVertex, PVOID, ULONG, RECTL*,
                  POINTL*, ULONG ulMode) {
  g_view.args = {reinterpret_cast<ULONG_PTR>(pso), reinterpret_cast<ULONG_PTR>(pVertex)};
  // Copied at once, since the array the slot receives may be a temporary one made for this call.
  g_view.vertices.assign(pVertex, pVertex + nVertex);
  g_view.ulMode = ulMode;
  return TRUE;
}

class WrappedCallsTest : public testing::Test {
 protected:
  void SetUp() override {
    // The global outlives each test, so what an earlier test recorded is cleared first.
    g_view = SlotView{};
    surface.iType = STYPE_DEVICE;
    surface.dhsurf = reinterpret_cast<DHSURF>(&surface);
    // The drawing entries find the device through this handle, and with it the slots installed
    // below.
    surface.dhpdev = reinterpret_cast<DHPDEV>(device.pdev.get());
    surface.sizlBitmap = {1000, 2000};
    device.pdev->slots.apfnSlot[kBitBltSlot] = AsEntry(&BitBltSlot);
    device.pdev->slots.apfnSlot[kFillPathSlot] = AsEntry(&FillPathSlot);
    device.pdev->slots.apfnSlot[kGradientSlot] = AsEntry(&GradientSlot);
  }

  // A quarter turn on a 1000 x 2000 device page: a page point (x, y) is expected at (y, 2000 - x).
  TransformedDevice device{90, false, 1000, 2000};
  SURFOBJ surface{};
};

TEST_F(WrappedCallsTest, SwitchedOnDeviceUsesTheTransformedHooks) {
  EXPECT_EQ(device.pdev->bXformMode, 1u);
  EXPECT_EQ(device.pdev->pfnCallRecordBegin, &DdiRec_RecordTransformed);
  EXPECT_EQ(device.pdev->pfnCallRecordEnd, &DdiRec_ReleaseTransformed);
}

// A copy of a 10 x 3 source onto the page through a one-rectangle clip.
struct SourceBlit {
  // Members are initialised in the order they are declared: the bitmap must exist before it is
  // locked, and the bounds before the clip is built from them.
  HBITMAP hbm = EngCreateBitmap({10, 3}, 4, BMF_1BPP, 0, nullptr);
  SURFOBJ* source = EngLockSurface(reinterpret_cast<HSURF>(hbm));
  RECTL bounds = {0, 0, 100, 50};
  CLIPOBJ* clip = EngBld_ClipFromRects(&bounds, 1);
  RECTL target = {0, 0, 100, 50};
  POINTL origin = {2, 1};
  ~SourceBlit() {
    EngDeleteClip(clip);
    // The surface is unlocked before the bitmap behind it is deleted.
    EngUnlockSurface(source);
    EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
  }
  BOOL Call(SURFOBJ* surface) {
    return DrvBitBlt(surface, source, nullptr, clip, nullptr, &target, &origin, nullptr, nullptr, nullptr, 0xCCCC);
  }
};

TEST_F(WrappedCallsTest, BitBltSlotSeesWrappersAndDeviceCoordinatesAndAllIsReleased) {
  SourceBlit blit;
  ASSERT_TRUE(blit.Call(&surface));
  EXPECT_TRUE(g_view.wrapped);
  // The page rectangle (0, 0)-(100, 50) turns to x from 0 to 50 and y from 2000 - 100 to 2000.
  EXPECT_EQ(g_view.rclTarget.left, 0);
  EXPECT_EQ(g_view.rclTarget.top, 1900);
  EXPECT_EQ(g_view.rclTarget.right, 50);
  EXPECT_EQ(g_view.rclTarget.bottom, 2000);
  EXPECT_EQ(g_view.rclClipBounds.top, 1900);
  // The source point turns inside the 10 x 3 source: its area (2, 1)-(102, 51) lands at top-left (1, -92).
  EXPECT_EQ(g_view.ptlSource.x, 1);
  // Within the source, (x, y) goes to (y, 10 - x), with 10 the source width. The far corner (102,
  // 51) lands at (51, -92), which supplies the top, while (2, 1) lands at (1, 8) and supplies the
  // left.
  EXPECT_EQ(g_view.ptlSource.y, 10 - 102);
  // The engine's own objects are behind the wrappers while the call lasts, never after it.
  for (ULONG_PTR word : g_view.args) EXPECT_EQ(XF_HeaderOf(reinterpret_cast<void*>(word)), nullptr);
  // The call record is handed back with the engine's surface in place of the wrapper.
  EXPECT_EQ(device.pdev->CallRecord.gdiArgs[0], reinterpret_cast<ULONG_PTR>(&surface));
  EngDeletePath(nullptr);
}

// A call whose wrappers or copies cannot be made would draw untransformed: it draws nothing and
// fails with error 8, whichever allocation fails; once they can be made it draws wrapped.
TEST_F(WrappedCallsTest, CallWhoseWrappersCannotBeMadeDrawsNothingAndFailsForMemory) {
  // Built before any failure is armed, so its own bitmap and clip are not affected.
  SourceBlit blit;
  bool drew = false;
  ULONG failures = 0;
  // Each round fails one later allocation. Once n is greater than the number the call makes,
  // nothing fails and the call draws, which ends the loop; 50 only keeps a faulty run from going
  // on forever.
  for (ULONG n = 1; n < 50 && !drew; ++n) {
    SCOPED_TRACE(n);
    g_view = SlotView{};
    SetLastError(0);
    XlHeapFailNthAllocationAnywhere(n);
    const BOOL ok = blit.Call(&surface);
    // Disarmed straight after the call, so that a failure not yet used up cannot hit the checks or
    // the next round.
    XlHeapFailNthAllocationAnywhere(0);
    if (ok) {
      drew = true;
      EXPECT_TRUE(g_view.wrapped);
    } else {
      ++failures;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
      // Only the slot function sets this field, so null proves that it was not called.
      EXPECT_EQ(g_view.pdev, nullptr) << "the slot drew the call untransformed";
      // The failure must be reported for this call alone and leave no mark on the device.
      EXPECT_EQ(device.pdev->dwState & PDEV_STATE_ALLOC_FAILED, 0u);
    }
  }
  EXPECT_TRUE(drew);
  EXPECT_GE(failures, 3u) << "three wrappers and two copies are made for the call";
}

TEST_F(WrappedCallsTest, PathEnumeratedThroughTheServicesComesOutTurned) {
  // Coordinates are in sixteenths of a pixel, so the page height of 2000 counts as 32000: the
  // first point (160, 320) comes out as (320, 31840).
  const POINTFIX points[] = {{10 * 16, 20 * 16}, {110 * 16, 20 * 16}, {110 * 16, 70 * 16}};
  PATHOBJ* path = EngBld_PathFromPoints(points, 3, TRUE);
  ASSERT_TRUE(DrvFillPath(&surface, path, nullptr, nullptr, nullptr, 0x0D0D, 0));
  EXPECT_TRUE(g_view.wrapped);
  ASSERT_EQ(g_view.points.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(g_view.points[i].x, points[i].y);
    EXPECT_EQ(g_view.points[i].y, 2000 * 16 - points[i].x);
  }
  EngDeletePath(path);
}

TEST_F(WrappedCallsTest, HorizontalGradientOnAQuarterTurnedPageBecomesVertical) {
  // The left vertex is red and the right one green, so a swap of colours would show.
  TRIVERTEX v[2] = {{10, 20, 0xFF00, 0, 0, 0}, {110, 70, 0, 0xFF00, 0, 0}};
  GRADIENT_RECT mesh = {0, 1};
  RECTL extents = {10, 20, 110, 70};
  ASSERT_TRUE(DrvGradientFill(&surface, nullptr, nullptr, v, 2, &mesh, 1, &extents, nullptr, GRADIENT_FILL_RECT_H));
  // The page's horizontal direction runs along the device's y, so the fill mode has to change
  // along with the coordinates.
  EXPECT_EQ(g_view.ulMode, GRADIENT_FILL_RECT_V);
  ASSERT_EQ(g_view.vertices.size(), 2u);
  // (10, 20) and (110, 70) turn to (20, 1990) and (70, 1890): a crossed pair, whose x are
  // exchanged, so the red vertex stays at the device row where the page's left edge went.
  EXPECT_EQ(g_view.vertices[0].x, 70);
  EXPECT_EQ(g_view.vertices[0].y, 1990);
  EXPECT_EQ(g_view.vertices[1].x, 20);
  EXPECT_EQ(g_view.vertices[1].y, 1890);
  EXPECT_EQ(g_view.vertices[0].Red, 0xFF00);
}

TEST(WrappedObjects, NeverWrappedPointerAnswersForItself) {
  TransformedDevice device(90, false, 1000, 2000);
  // The word before this object is not a header: the lookup must not read it.
  struct {
    PVOID bait;
    CLIPOBJ clip;
  } lure{reinterpret_cast<PVOID>(0x1), {}};
  EXPECT_EQ(XF_GetOriginalObject(device.pdev.get(), &lure.clip), &lure.clip);
  CLIPOBJ clip{};
  // The wrapper is a separate object; the engine's clip stays as it was and is what the lookup
  // must return.
  CLIPOBJ* wrapped = XF_WrapClip(&clip, device.pdev->pXform);
  ASSERT_NE(wrapped, nullptr);
  EXPECT_EQ(XF_GetOriginalObject(device.pdev.get(), wrapped), &clip);
  // The rendering layer reaches the same lookup through the table the switch installed.
  EXPECT_EQ(RndXf_Original(device.pdev.get(), wrapped), &clip);
  EXPECT_EQ(RndXf_Original(device.pdev.get(), &lure.clip), &lure.clip);
  // The switch is read at each lookup, so turning it off takes effect even for a wrapper that
  // already exists.
  device.pdev->bXformMode = 0;
  EXPECT_EQ(XF_GetOriginalObject(device.pdev.get(), wrapped), wrapped) << "switch off: the object itself";
  EXPECT_EQ(RndXf_Original(device.pdev.get(), wrapped), wrapped);
  // Back on before the wrapper is released, so it is released in the mode in which it was made.
  device.pdev->bXformMode = 1;
  XF_UnwrapClip(wrapped);
  XF_UnwrapObject(device.pdev.get(), &lure.clip);  // ignored
}

TEST(WrappedObjects, RenderingLayerMapsThroughTheDevicesPageTransform) {
  TransformedDevice device(90, false, 1000, 2000);
  const RECTL page = {10, 20, 110, 70};
  RECTL mapped{};
  ASSERT_TRUE(RndXf_Map(device.pdev.get(), device.xf(), &mapped, &page, XF_KIND_RECTL, XF_MATRIX_PAGE, nullptr));
  // A quarter turn onto a device page 2000 high: (x, y) goes to (y, 2000 - x), the corners
  // ordered again.
  EXPECT_EQ(mapped.left, 20);
  EXPECT_EQ(mapped.top, 1890);
  EXPECT_EQ(mapped.right, 70);
  EXPECT_EQ(mapped.bottom, 1990);
  // The refusal of an unknown kind must come back through the table as well.
  EXPECT_FALSE(RndXf_Map(device.pdev.get(), device.xf(), &mapped, &page, 9, XF_MATRIX_PAGE, nullptr));
}

TEST(WrappedObjects, EmptyPathBatchEndsTheEnumerationAndClipsHaveNoPath) {
  TransformedDevice device(90, false, 1000, 2000);
  PATHOBJ* empty = EngBld_PathFromPoints(nullptr, 0, FALSE);
  // The builder may return null for a path without points; there is then nothing to enumerate.
  if (empty != nullptr) {
    // TRUE hands the engine path over to the wrapper, so the test must not delete it itself.
    PATHOBJ* wrapped = XF_WrapPath(empty, device.pdev->pXform, TRUE);
    ASSERT_NE(wrapped, nullptr);
    XF_PATHOBJ_vEnumStart(wrapped);
    PATHDATA pd{};
    EXPECT_FALSE(XF_PATHOBJ_bEnum(wrapped, &pd));
    XF_UnwrapPath(wrapped);  // owns the engine path and deletes it
  }
  CLIPOBJ clip{};
  // This clip was never wrapped, so there is no outline to give.
  EXPECT_EQ(XF_CLIPOBJ_ppoGetPath(&clip), nullptr);
}

// The outline of a wrapped complex clip comes out turned with the page, and deleting it frees
// the engine's outline behind it: a fill or stroke-and-fill can clip to it on a turned page.
TEST(WrappedObjects, WrappedClipOutlineIsTurnedWithThePage) {
  TransformedDevice device(90, false, 1000, 2000);
  // Two separate rectangles are needed, because a single one would not make the clip complex.
  RECTL rects[2] = {{10, 20, 30, 40}, {50, 20, 70, 40}};
  CLIPOBJ* clip = EngBld_ClipFromRects(rects, 2);
  ASSERT_NE(clip, nullptr);
  ASSERT_EQ(clip->iDComplexity, DC_COMPLEX);
  CLIPOBJ* wrapped = XF_WrapClip(clip, device.pdev->pXform);
  ASSERT_NE(wrapped, nullptr);
  // Counted after the clip is wrapped and before the outline is made, so the later comparison
  // covers just the outline and what lies behind it.
  const ULONG objects = EngCtl_LiveObjectCount();
  PATHOBJ* outline = XF_CLIPOBJ_ppoGetPath(wrapped);
  ASSERT_NE(outline, nullptr);
  std::vector<POINTFIX> points;
  XF_PATHOBJ_vEnumStart(outline);
  PATHDATA pd{};
  for (BOOL more = TRUE; more;) {
    more = XF_PATHOBJ_bEnum(outline, &pd);
    // Added before more is tested, as the final batch may still carry points.
    points.insert(points.end(), pd.pptfx, pd.pptfx + pd.count);
  }
  // (x, y) turned by a quarter on the 1000 x 2000 page is (y, 2000 - x).
  ASSERT_EQ(points.size(), 8u);
  // The first corner is (10, 20) on the page, so it comes out at (20, 1990), here in sixteenths.
  EXPECT_EQ(points[0].x, 20 * 16);
  EXPECT_EQ(points[0].y, (2000 - 10) * 16);
  RECTFX bounds{};
  XF_PATHOBJ_vGetBounds(outline, &bounds);
  // The page's y range of 20 to 40 becomes the x range. The x range of 10 to 70 is subtracted from
  // 2000, so its far end, 70, gives the top.
  EXPECT_EQ(bounds.xLeft, 20 * 16);
  EXPECT_EQ(bounds.xRight, 40 * 16);
  EXPECT_EQ(bounds.yTop, (2000 - 70) * 16);
  EXPECT_EQ(bounds.yBottom, (2000 - 10) * 16);
  XF_EngDeletePath(outline);
  EXPECT_EQ(EngCtl_LiveObjectCount(), objects);
  // Unwrapping leaves the engine's clip alive, so it is deleted separately.
  XF_UnwrapClip(wrapped);
  EngDeleteClip(clip);
}

// A converter that hands out one batch of five rectangles.
RECTL g_batch[5] = {{0, 0, 1, 1}, {1, 0, 2, 1}, {2, 0, 3, 1}, {3, 0, 4, 1}, {4, 0, 5, 1}};
// Batches still to hand out: FakeStart sets it to one and FakeNext counts it down, failing once it
// is zero.
int g_batches = 0;
BOOL FakeStart(ScanConversionObject*, PATHOBJ*, CLIPOBJ*, FLONG, DWORD) {
  g_batches = 1;
  return TRUE;
}
BOOL FakeNext(ScanConversionObject*, ScanRectRecord* pRecord, DWORD* pbMore) {
  if (g_batches == 0) return FALSE;
  --g_batches;
  pRecord->cRects = 5;
  // The record points at the rectangles instead of holding them, so they must stay valid while the
  // enumeration deals them out over several calls. A static array does that.
  pRecord->prcl = g_batch;
  *pbMore = 0;
  return TRUE;
}

TEST(WrappedObjects, TurnedClipEnumerationDealsABatchOutAsTheBufferAllows) {
  TransformedDevice device(90, false, 1000, 2000);
  ScanConversionObject converter{};
  converter.entries.pfnStart = FakeStart;
  converter.entries.pfnNext = FakeNext;
  device.pdev->pXformInfo = &converter;
  CLIPOBJ clip{};
  clip.iDComplexity = DC_COMPLEX;
  CLIPOBJ* wrapped = XF_WrapClip(&clip, device.pdev->pXform);
  ASSERT_NE(wrapped, nullptr);
  EXPECT_TRUE(XF_CLIPOBJ_cEnumStart(wrapped, FALSE, CT_RECTANGLES, CD_ANY, 0));
  // Laid out as the enumeration writes it, a count followed by rectangles, with room for two.
  struct {
    ULONG c;
    RECTL arcl[2];
  } buffer{};
  // 4 bytes of count and twice 16 of rectangle; with padding, the size passed below could let in a
  // different number.
  static_assert(sizeof(buffer) == 36);
  std::vector<ULONG> counts;
  std::vector<LONG> lefts;
  BOOL more;
  do {
    more = XF_CLIPOBJ_bEnum(wrapped, sizeof(buffer), reinterpret_cast<ULONG*>(&buffer));
    counts.push_back(buffer.c);
    // Only the first c entries belong to this call; the third round fills one and leaves an old
    // one behind it.
    for (ULONG i = 0; i < buffer.c; ++i) lefts.push_back(buffer.arcl[i].left);
  } while (more);
  // Five rectangles in a buffer for two take three calls, and the last returns FALSE while still
  // delivering one.
  EXPECT_EQ(counts, (std::vector<ULONG>{2, 2, 1}));
  // None is lost or repeated at a buffer boundary, and they come through unchanged although the
  // page is turned: the converter's rectangles are not mapped again.
  EXPECT_EQ(lefts, (std::vector<LONG>{0, 1, 2, 3, 4}));
  XF_UnwrapClip(wrapped);
  // The converter is destroyed before the device, so the device must let go of it first.
  device.pdev->pXformInfo = nullptr;
}

TEST(WrappedObjects, ArgumentTransformsKeepRectanglesAndScalePens) {
  // The given rectangle is 2 wide but its mapped form has left and right both at 1. It is widened
  // to one pixel, so right becomes 2 and a thin shape does not vanish.
  RECTL given = {1, 5, 3, 9}, mapped = {1, 5, 1, 9};
  XF_KeepNonEmpty(&mapped, &given);
  EXPECT_EQ(mapped.right, 2);
  TransformedDevice device(0, false, 1000, 2000, 200.0f);
  LINEATTRS geometric{};
  // This flag says which member of the width is in use: the float e for a geometric pen, the
  // integer l for a cosmetic one.
  geometric.fl = LA_GEOMETRIC;
  geometric.elWidth.e = 2.5f;
  LINEATTRS out{};
  ASSERT_TRUE(XF_MapLineAttrs(device.pdev.get(), &out, &geometric, nullptr, nullptr));
  EXPECT_FLOAT_EQ(out.elWidth.e, 5.0f);
  LINEATTRS cosmetic{};
  cosmetic.elWidth.l = 3;
  ASSERT_TRUE(XF_MapLineAttrs(device.pdev.get(), &out, &cosmetic, nullptr, nullptr));
  // A cosmetic width is counted in device pixels, so the 200 percent scale leaves it at 3.
  EXPECT_EQ(out.elWidth.l, 3);
  EXPECT_FALSE(XF_MapLineAttrs(device.pdev.get(), nullptr, &cosmetic, nullptr, nullptr));
}

}  // namespace
