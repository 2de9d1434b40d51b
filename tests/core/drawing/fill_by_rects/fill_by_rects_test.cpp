/*
 * Fills a clipped star path through the driver's fill-path entry on a device set to have no vector
 * clipping, then parses the finished job to check that rectangles alone reproduce the star. The
 * fixture starts the page and changes the capability word before anything is drawn. The test
 * draws, ends the page, turns the job's operators back into device rectangles and compares their
 * coverage with a geometric oracle on a grid of sample pixels.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/device/device_enable.h"
#include "contracts/device/pdev.h"
#include "plat/engine_builders.h"
#include "plat/kernel.h"
#include "plat/spooler_control.h"
#include "render/vector/vec_layer.h"
#include "support/geometry/geometry_oracle.h"
#include "support/session/session_host.h"
#include "support/session/started_page.h"
#include "support/xlstream/xl_attribute_readers.h"
#include "support/xlstream/xl_job_view.h"

namespace {

using PFN_FillPath = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG);
// A MIX holds the foreground mix in its low byte and the background mix in the next one, so
// R2_COPYPEN (13) gives 0x0D0D.
constexpr MIX kCopyPen = (R2_COPYPEN << 8) | R2_COPYPEN;

class FillByRects : public ::testing::Test {
 protected:
  FillByRects() : host(u"KYQ2048.QMD", u"Rect Fill Printer") {}
  void SetUp() override {
    // A fatal failure inside the helper returns from the helper alone; this wrapper also stops
    // SetUp before the PDEV is touched.
    ASSERT_NO_FATAL_FAILURE(sessiontest::StartPageOnBuiltInModule(host));
    // A page-description module that can neither clip nor take paths: fills go by rectangles.
    host.pdev()->Drawing.flVectorCaps2 = VEC_CAP2_NO_VECTOR_CLIP;
  }
  xlstream::JobView Finish() {
    return sessiontest::FinishPage(host);
  }
  SessionHost host;
};

// The filled rectangles of the page as the printer reads them: Rectangle operators, or closed
// four-sided line paths of 16-bit points (the form this model's profile uses).
std::vector<RECTL> FilledRectangles(const xlstream::JobView& job, size_t* others) {
  std::vector<RECTL> out;
  *others = 0;
  for (const auto* op : job.all("Rectangle")) {
    const auto box = xlstream::AttrBox(*op, "BoundingBox");
    if (!box) continue;
    out.push_back({static_cast<LONG>(box->left), static_cast<LONG>(box->top), static_cast<LONG>(box->right),
                   static_cast<LONG>(box->bottom)});
  }
  for (const auto* op : job.all("LinePath")) {
    const auto& d = op->data.bytes;
    // Five points of two 16-bit coordinates make 5 * 2 * 2 = 20 bytes; another count or size means
    // the path is no plain box.
    if (xlstream::AttrInt(*op, "NumberOfPoints") != 5 || d.size() != 20) {
      ++*others;
      continue;
    }
    std::vector<POINTL> pts;
    for (size_t i = 0; i < 20; i += 4) {
      // Coordinates are little-endian and signed: bytes 2C 01 give 300, FF FF give -1.
      pts.push_back({static_cast<int16_t>(d[i] | d[i + 1] << 8), static_cast<int16_t>(d[i + 2] | d[i + 3] << 8)});
    }
    // The sides must run horizontal, vertical, horizontal, vertical and end at the start: (10,20)
    // (110,20) (110,70) (10,70) (10,20) passes and becomes {10,20,110,70}.
    const bool box = pts[0].y == pts[1].y && pts[1].x == pts[2].x && pts[2].y == pts[3].y && pts[3].x == pts[0].x &&
                     pts[4].x == pts[0].x && pts[4].y == pts[0].y;
    if (!box) {
      ++*others;
      continue;
    }
    // Points 0 and 2 are opposite corners, and min and max order them whichever way the path was
    // traced.
    out.push_back({std::min(pts[0].x, pts[2].x), std::min(pts[0].y, pts[2].y), std::max(pts[0].x, pts[2].x),
                   std::max(pts[0].y, pts[2].y)});
  }
  return out;
}

TEST_F(FillByRects, APathFillGoesOutAsTheRectanglesOfItsPixels) {
  auto fill = host.Ddi<PFN_FillPath>(INDEX_DrvFillPath);
  ASSERT_NE(fill, nullptr);
  // Path coordinates are 28.4 fixed point, so 600 * 16 stands for pixel 600.
  const geomtest::Polygon star = geomtest::StarPolygon(7, 3, 600 * 16, 500 * 16, 300 * 16);
  PATHOBJ* ppo = EngCreatePath();
  PATHOBJ_bMoveTo(ppo, star[0]);
  std::vector<POINTFIX> rest(star.begin() + 1, star.end());
  PATHOBJ_bPolyLineTo(ppo, rest.data(), static_cast<ULONG>(rest.size()));
  PATHOBJ_bCloseFigure(ppo);
  const std::vector<RECTL> clipRects{{250, 150, 700, 600}, {500, 600, 950, 900}};
  CLIPOBJ* clip = EngBld_ClipFromRects(clipRects.data(), static_cast<ULONG>(clipRects.size()));
  BRUSHOBJ* black = EngBld_SolidBrush(0);
  SetLastError(0);
  ASSERT_TRUE(fill(host.Surface(), ppo, clip, black, nullptr, kCopyPen, FP_WINDINGMODE)) << GetLastError();
  const auto job = Finish();
  ASSERT_TRUE(job.ok()) << job.errorText();
  size_t others = 0;
  const std::vector<RECTL> rects = FilledRectangles(job, &others);
  EXPECT_EQ(others, 0u) << "only rectangles went to the printer";
  EXPECT_EQ(job.count("PaintPath"), rects.size()) << "each rectangle painted once";
  ASSERT_FALSE(rects.empty());
  geomtest::Coverage cover({0, 0, 1300, 1100});
  for (const RECTL& r : rects) cover.Add(r);
  EXPECT_EQ(cover.outside, 0);
  int wrong = 0;
  for (LONG y = 0; y < 1100; y += 3) {
    for (LONG x = 0; x < 1300; x += 3) {
      // Right and bottom edges are exclusive, so row 600 belongs to the second clip rectangle
      // alone.
      const bool inClip = (x >= 250 && x < 700 && y >= 150 && y < 600) || (x >= 500 && x < 950 && y >= 600 && y < 900);
      const int want = inClip && geomtest::PixelInside({star}, x, y, true) ? 1 : 0;
      // The counter rises for each mismatch, but only the first five are printed.
      if (cover.At(x, y) != want && ++wrong <= 5) ADD_FAILURE() << "pixel " << x << "," << y;
    }
  }
  EXPECT_EQ(wrong, 0);
  EngDeletePath(ppo);
  EngDeleteClip(clip);
  EngBld_DeleteBrush(black);
}

}  // namespace
