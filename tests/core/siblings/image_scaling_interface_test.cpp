/*
 * Checks image scaling through its two interfaces: a step-wise one, where the caller feeds source
 * lines and collects destination lines, and one that scales a whole 24-bit bitmap in a single
 * call. Nearest-pixel results are compared with exact bytes, interpolated ones with a
 * floating-point reference. Other tests swap in a function table that never finishes, make an
 * allocation fail, or take away the module or the page width. Every bitmap is freed through the
 * object that made it before that object is released, and the fixture's heap block count shows
 * whether anything was kept.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runtime/driver_state.h"
#include "core/siblings/image_scaling_interface.h"
#include "contracts/services/service_objects.h"
#include "plat/engine_types.h"
#include "plat/kernel_control.h"
#include "support/core/sibling_device.h"
#include "core/services/service_functions.h"
#include "core/services/service_providers.h"

namespace {

// Half-pixel-centre linear interpolation with the edges held, in floating point: the textbook
// form the module's fixed-point steps must agree with to within one level.
double LinearReference(const std::vector<BYTE>& src, LONG sw, LONG sh, LONG bpp, LONG dw, LONG dh, LONG x, LONG y,
                       LONG c) {
  // Maps a destination index to a source position and holds it inside the image. From 2 to 4
  // pixels the raw positions are -0.25, 0.25, 0.75 and 1.25; the outer two become 0 and 1.
  auto pos = [](LONG i, LONG s, LONG d) {
    double p = (i + 0.5) * s / d - 0.5;
    return p < 0 ? 0.0 : (p > s - 1 ? s - 1.0 : p);
  };
  const double px = pos(x, sw, dw), py = pos(y, sh, dh);
  const LONG x0 = static_cast<LONG>(px), y0 = static_cast<LONG>(py);
  // At the last column or row the second neighbour is the pixel itself, so nothing is read beyond
  // the source and a 1 x 1 image works.
  const LONG x1 = x0 + 1 < sw ? x0 + 1 : x0, y1 = y0 + 1 < sh ? y0 + 1 : y0;
  const double fx = px - x0, fy = py - y0;
  auto at = [&](LONG xx, LONG yy) { return static_cast<double>(src[(yy * sw + xx) * bpp + c]); };
  const double top = at(x0, y0) * (1 - fx) + at(x1, y0) * fx;
  const double bottom = at(x0, y1) * (1 - fx) + at(x1, y1) * fx;
  return top * (1 - fy) + bottom * fy;
}

class ImageScalingTest : public ::testing::Test {
 protected:
  void SetUp() override { blocks_ = XlHeapLiveBlocks(QIF_DriverHeap()); }
  void TearDown() override {
    EXPECT_EQ(XlHeapLiveBlocks(QIF_DriverHeap()), blocks_) << "a driver heap block was left behind";
  }

  ImageScalingObject* Query(ULONG number) {
    PVOID object = nullptr;
    EXPECT_TRUE(SVC_QueryInterface(device_.get(), number, &object)) << number;
    return static_cast<ImageScalingObject*>(object);
  }
  // The same apfnMethod storage is read as one of two tables. Steps fits an object queried with
  // QIF_IMAGE_SCALING and Scaler one queried with QIF_IMAGE_SCALING2; the cast does not check
  // which it was given.
  static const ImageScalingSteps* Steps(ImageScalingObject* o) {
    return reinterpret_cast<const ImageScalingSteps*>(o->apfnMethod);
  }
  static const BitmapScaler* Scaler(ImageScalingObject* o) { return reinterpret_cast<const BitmapScaler*>(o->apfnMethod); }

  // Runs a whole job through the steps as a rendering module would.
  static std::vector<BYTE> RunSteps(ImageScalingObject* o, const std::vector<BYTE>& src, SIZEL s, SIZEL d, ULONG bpp,
                                    ULONG filter) {
    const ImageScalingSteps* m = Steps(o);
    // Filled with 0xEE so that a pixel the steps never write stands out in the comparison.
    std::vector<BYTE> dst(static_cast<size_t>(d.cx) * d.cy * bpp, 0xEE);
    EXPECT_EQ(m->pfnBegin(o, &s, &d, bpp, bpp * 8, 0, filter), 0);
    size_t si = 0, di = 0;
    ULONG flags = VARIT_STEP_CONSUMED;
    // The bound ends the loop if the steps make no progress; the row count checked afterwards then
    // fails the test.
    for (int guard = 0; guard < 10000; ++guard) {
      const BYTE* line = (flags & VARIT_STEP_CONSUMED) != 0 ? &src[si * s.cx * bpp] : nullptr;
      flags = m->pfnStep(o, line, &dst[di * d.cx * bpp]);
      if (flags == VARIT_STEP_FINISHED) break;
      if ((flags & VARIT_STEP_CONSUMED) != 0) ++si;
      if ((flags & VARIT_STEP_WRITTEN) != 0) ++di;
      EXPECT_LE(si, static_cast<size_t>(s.cy));
      // After the last row one more step must report the end. It gets null for both lines, as
      // there is no row left to write.
      if (di == static_cast<size_t>(d.cy)) {
        EXPECT_EQ(m->pfnStep(o, nullptr, nullptr), VARIT_STEP_FINISHED);
        break;
      }
    }
    EXPECT_EQ(di, static_cast<size_t>(d.cy));
    EXPECT_EQ(m->pfnEnd(o), 0);
    return dst;
  }

  SiblingDevice device_;
  SIZE_T blocks_ = 0;
};

TEST_F(ImageScalingTest, NearestStepsRepeatAndPickPixelCentres) {
  ImageScalingObject* o = Query(QIF_IMAGE_SCALING);
  ASSERT_NE(o, nullptr);
  // 2 x 2 to 4 x 4: every pixel becomes a 2 x 2 block.
  const std::vector<BYTE> src = {10, 20, 30, 40};
  const auto up = RunSteps(o, src, {2, 2}, {4, 4}, 1, VARIT_FILTER_NEAREST);
  const std::vector<BYTE> expectUp = {10, 10, 20, 20, 10, 10, 20, 20, 30, 30, 40, 40, 30, 30, 40, 40};
  EXPECT_EQ(up, expectUp);
  // 4 x 4 to 2 x 2: the pixels whose centres the destination centres fall on (1 and 3).
  std::vector<BYTE> big(16);
  for (int i = 0; i < 16; ++i) big[i] = static_cast<BYTE>(i);
  // Destination centre 0 falls at 0.5 * 4 / 2 = 1 and centre 1 at 3. The value at row r, column c
  // is 4r + c, so the picks are 5, 7, 13 and 15.
  const auto down = RunSteps(o, big, {4, 4}, {2, 2}, 1, VARIT_FILTER_NEAREST);
  EXPECT_EQ(down, (std::vector<BYTE>{5, 7, 13, 15}));

  POINTL a{0, 0}, b{2, 2}, c{}, d{};
  SIZEL s{2, 2}, t{6, 4};
  // The query depends on a begun job, from which it takes both sizes: the far corner (2, 2) of the
  // source maps to the far corner (6, 4) of the destination.
  ASSERT_EQ(Steps(o)->pfnBegin(o, &s, &t, 1, 8, 0, VARIT_FILTER_NEAREST), 0);
  EXPECT_EQ(Steps(o)->pfnQuery(o, &a, &b, &c, &d), 0);
  EXPECT_EQ(d.x, 6);
  EXPECT_EQ(d.y, 4);
  Steps(o)->pfnEnd(o);
  Steps(o)->pfnRelease(o);
}

TEST_F(ImageScalingTest, BitmapScalingInterpolatesBetweenPixelCentres) {
  ImageScalingObject* o = Query(QIF_IMAGE_SCALING2);
  ASSERT_NE(o, nullptr);
  struct Case {
    LONG sw, sh, dw, dh;
  };
  // The cases widen a single row, enlarge both ways by uneven ratios, shrink both ways, and
  // stretch one pixel that has no neighbours.
  for (const Case& k : {Case{2, 1, 4, 1}, Case{3, 3, 7, 5}, Case{5, 4, 2, 3}, Case{1, 1, 10, 2}}) {
    std::vector<BYTE> src(static_cast<size_t>(k.sw) * k.sh * 3);
    // Gives 13, 110, 207, 48 and so on. Neighbouring bytes lie far apart, so interpolating from a
    // wrong pixel or channel shows up beyond the tolerance of one level.
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<BYTE>((i * 97 + 13) % 256);
    // Source rows are not padded: five pixels take 15 bytes, which is no multiple of 4. The scaler
    // therefore has to step by lDelta and not by a stride it works out itself.
    const LONG srcStride = k.sw * 3;
    SURFOBJ so{};
    so.sizlBitmap = {k.sw, k.sh};
    so.pvScan0 = src.data();
    so.pvBits = src.data();
    so.lDelta = srcStride;
    so.iBitmapFormat = BMF_24BPP;
    const SIZEL dst{k.dw, k.dh};
    SURFOBJ* out = Scaler(o)->pfnScaleBitmap24(o, &so, &dst);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->iBitmapFormat, BMF_24BPP);
    EXPECT_EQ(out->fjBitmap, BMF_TOPDOWN);
    EXPECT_EQ(out->lDelta, VSCL_Stride(k.dw));
    EXPECT_EQ(out->cjBits, static_cast<ULONG>(out->lDelta * k.dh));
    EXPECT_EQ(out->pvBits, out->pvScan0);
    const auto* bits = static_cast<const BYTE*>(out->pvScan0);
    for (LONG y = 0; y < k.dh; ++y) {
      for (LONG x = 0; x < k.dw; ++x) {
        for (LONG c = 0; c < 3; ++c) {
          const double want = LinearReference(src, k.sw, k.sh, 3, k.dw, k.dh, x, y, c);
          EXPECT_NEAR(bits[y * out->lDelta + x * 3 + c], want, 1.0)
              << k.sw << "x" << k.sh << " to " << k.dw << "x" << k.dh << " at " << x << "," << y;
        }
      }
    }
    Scaler(o)->pfnFreeBitmap(o, out);
  }
  Scaler(o)->pfnRelease(o);
}

TEST_F(ImageScalingTest, BitmapGeometryAndRefusals) {
  ImageScalingObject* o = Query(QIF_IMAGE_SCALING2);
  ASSERT_NE(o, nullptr);
  BYTE pixel[4] = {1, 2, 3, 4};
  SURFOBJ so{};
  so.sizlBitmap = {1, 1};
  so.pvScan0 = pixel;
  so.lDelta = 4;
  so.iBitmapFormat = BMF_32BPP;
  const SIZEL ten{10, 3};
  // Size, stride and bits suit a one-pixel image, and the same surface is accepted below once its
  // format changes, so the format alone causes this refusal.
  EXPECT_EQ(Scaler(o)->pfnScaleBitmap24(o, &so, &ten), nullptr) << "only 24-bit sources";
  so.iBitmapFormat = BMF_24BPP;
  SURFOBJ* out = Scaler(o)->pfnScaleBitmap24(o, &so, &ten);
  ASSERT_NE(out, nullptr);
  // Ten pixels need 30 bytes, so the 32-byte stride still holds a full row.
  EXPECT_EQ(out->lDelta, 32) << "3 x 11 = 33, rounded down to a multiple of 4";
  EXPECT_EQ(out->sizlBitmap.cx, 10);
  Scaler(o)->pfnFreeBitmap(o, out);
  // The first allocation succeeds and the second fails, so the scaler must give the first back;
  // the block count in TearDown would show it. Passing 0 afterwards ends the forced failure before
  // later allocations.
  XlHeapFailNthAllocationAnywhere(2);
  EXPECT_EQ(Scaler(o)->pfnScaleBitmap24(o, &so, &ten), nullptr) << "no room for the bits";
  XlHeapFailNthAllocationAnywhere(0);
  Scaler(o)->pfnRelease(o);
}

// A module that never reports the end of the job: the scaling still stops within the bitmap.
struct EndlessModule {
  // Static because the table's functions are plain pointers without a place for test data; the
  // test therefore resets both fields before each run.
  static inline int steps = 0;
  static inline ULONG answer = 0;
  static LONG Begin(VaritHandle, LONG, LONG, LONG, LONG, ULONG, ULONG, ULONG, ULONG) { return 0; }
  static LONG End(VaritHandle) { return 0; }
  static LONG Query(VaritHandle, LONG, LONG, LONG, LONG, LONG*, LONG*, LONG*, LONG*) { return 0; }
  static ULONG Step(VaritHandle, const BYTE*, BYTE* dst) {
    ++steps;
    if (dst != nullptr && (answer & VARIT_STEP_WRITTEN) != 0) dst[0] = 0x77;
    return answer;
  }
};

TEST_F(ImageScalingTest, AStepLoopThatNeverFinishesIsBounded) {
  ImageScalingObject* o = Query(QIF_IMAGE_SCALING2);
  ASSERT_NE(o, nullptr);
  const VaritFunctionTable* real = o->pTable;
  // A copy, so the driver's own table is not changed. The object's pointer is put back before the
  // release, because endless is a local of this test.
  VaritFunctionTable endless = *real;
  endless.pfnBegin = EndlessModule::Begin;
  endless.pfnEnd = EndlessModule::End;
  endless.pfnQuery = EndlessModule::Query;
  endless.pfnStep = EndlessModule::Step;
  o->pTable = &endless;
  std::vector<BYTE> src(4 * 3 * 3);
  SURFOBJ so{};
  so.sizlBitmap = {4, 3};
  so.pvScan0 = src.data();
  so.lDelta = 12;
  so.iBitmapFormat = BMF_24BPP;
  const SIZEL dst{5, 6};
  // In turn the module claims to read and write on each step, only to read, and to do neither.
  // With the last answer no row counter moves, so only a limit on the number of steps can end the
  // loop.
  for (ULONG answer : {VARIT_STEP_CONSUMED | VARIT_STEP_WRITTEN, VARIT_STEP_CONSUMED, 0u}) {
    EndlessModule::answer = answer;
    EndlessModule::steps = 0;
    SURFOBJ* out = Scaler(o)->pfnScaleBitmap24(o, &so, &dst);
    ASSERT_NE(out, nullptr);
    // Three source rows, six destination rows and two spare steps allow 11 calls.
    EXPECT_LE(EndlessModule::steps, 3 + 6 + 2) << "answer " << answer;
    Scaler(o)->pfnFreeBitmap(o, out);
  }
  o->pTable = real;
  Scaler(o)->pfnRelease(o);
}

TEST_F(ImageScalingTest, NoModuleGivesNoObject) {
  DDI_SetDriverDirectory(u"C:\\nowhere\\libxldrv.so");
  // Starts as a non-null value so that the check below proves the failed query wrote null itself.
  PVOID object = reinterpret_cast<PVOID>(1);
  EXPECT_FALSE(SVC_QueryInterface(device_.get(), QIF_IMAGE_SCALING, &object));
  EXPECT_EQ(object, nullptr);
  // A device without a page refuses the scaler; the module is let go again.
  const std::u16string file = SiblingDevice_DriverDirectory() + u"\\libxldrv.so";
  // The real directory has to be back before the next query; otherwise the missing module would
  // cause the refusal instead of the zero width. It also leaves the setting right for later tests.
  DDI_SetDriverDirectory(file.c_str());
  device_->GdiInfo.ulHorzRes = 0;
  EXPECT_FALSE(SVC_QueryInterface(device_.get(), QIF_IMAGE_SCALING2, &object));
  EXPECT_EQ(object, nullptr);
}

}  // namespace
