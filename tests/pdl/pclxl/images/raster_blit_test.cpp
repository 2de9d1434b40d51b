// The image blit entry: which calls it draws, the ROP and clip it sends first, and one image
// per clip rectangle of a complex clip, each decoded to the source pixels it must show.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "contracts/function_cast.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/session/session_resets.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/images/xl_raster_blit.h"
#include "pdl/pclxl/session/xl_session.h"
#include "plat/engine.h"
#include "plat/engine_builders.h"
#include "support/pdl/fake_core_device.h"
#include "support/xlstream/xl_job_view.h"

namespace {

using pdltest::FakeCoreDevice;
using xlstream::AttrInt;
using xlstream::AttrXY;
using xlstream::JobView;

class RasterBlit : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dev.EnableForJob());
    PDL_ResetGraphicsState(pdev());
    PDL_ResetPageState(pdev());
    dev.state()->modes.colorMode = 1;
    const BYTE rgb[] = {0xC0, 0x02, 0xF8, 0x03, 0x6A};  // the colour page's colour space
    XL_WriteData(pdev(), rgb, sizeof(rgb));
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<BYTE>(i * 29 + 3);
    hbm = EngCreateBitmap(SIZEL{16, 8}, 48, BMF_24BPP, BMF_TOPDOWN, bits.data());
    so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
  }
  void TearDown() override {
    EngUnlockSurface(so);
    EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
    PDL_EndDocReset(pdev());
    dev.Disable();
    EXPECT_TRUE(dev.heap.live.empty());
  }
  PDEV* pdev() { return dev.pdev(); }
  JobView Decode() {
    XL_FlushOutput(pdev());
    JobView view = JobView::Fragment(dev.output);
    EXPECT_TRUE(view.ok()) << view.errorText();
    return view;
  }
  BOOL Blit(CLIPOBJ* pco, DWORD ddi, DWORD rop4) {
    XlImageParams params{32, ddi, rop4, {0, 0}, 0, 0, 0};
    RECTL dst{200, 100, 216, 108}, src{0, 0, 16, 8};
    return PDL_BitBltImage(pdev(), nullptr, so, nullptr, pco, &colors, &dst, &src, nullptr, nullptr, nullptr, &params);
  }
  FakeCoreDevice dev;
  std::vector<BYTE> bits = std::vector<BYTE>(48 * 8);
  HBITMAP hbm = nullptr;
  SURFOBJ* so = nullptr;
  XlImageColourBlock colors{1, nullptr, nullptr};
};

// The vector layer's image sender as the default handler of its slot: what it was handed.
struct SentImage {
  int calls = 0;
  SURFOBJ* source = reinterpret_cast<SURFOBJ*>(1);
  DWORD rop4 = 0;
  BOOL answer = TRUE;
} g_sent;
BOOL RecordSentImage(PDEV*, SURFOBJ*, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ*, XlImageColourBlock*, RECTL*, RECTL*, POINTL*,
                     BRUSHOBJ*, POINTL*, XlImageParams* params) {
  ++g_sent.calls;
  g_sent.source = psoSrc;
  g_sent.rop4 = params != nullptr ? params->rop4 : 0;
  return g_sent.answer;
}

// One raster operation that reads no source goes to the vector layer's image sender with the
// call as it came, and its answer is the blit's; a call that needs a source and has none fails.
TEST_F(RasterBlit, CallsWithoutSourcePixelsGoToTheVectorLayersSender) {
  pdev()->services.apfnDefault[43] = AsEntry(&RecordSentImage);
  XlImageParams params{32, kDdiIndexBitBlt, 0xF0F0, {0, 0}, 0, 0, 0};
  RECTL dst{0, 0, 4, 4}, src{0, 0, 4, 4};
  for (DWORD rop4 : {0xF0F0u, 0x0000u, 0xAAAAu}) {
    for (BOOL answer : {TRUE, FALSE}) {
      g_sent = SentImage{};
      g_sent.answer = answer;
      params.rop4 = rop4;
      EXPECT_EQ(PDL_BitBltImage(pdev(), nullptr, nullptr, nullptr, nullptr, &colors, &dst, &src, nullptr, nullptr,
                                nullptr, &params),
                answer);
      EXPECT_EQ(g_sent.calls, 1) << std::hex << rop4;
      EXPECT_EQ(g_sent.source, nullptr);
      EXPECT_EQ(g_sent.rop4, rop4);
    }
  }
  g_sent = SentImage{};
  params.rop4 = 0xCCCC;
  EXPECT_FALSE(PDL_BitBltImage(pdev(), nullptr, nullptr, nullptr, nullptr, &colors, &dst, &src, nullptr, nullptr,
                               nullptr, &params));
  EXPECT_EQ(g_sent.calls, 0);
  EXPECT_EQ(Decode().count("BeginImage"), 0u);
  pdev()->services.apfnDefault[43] = nullptr;
}

// Foreground and background operations that both leave the source out fill the destination with
// the brush, no image.
TEST_F(RasterBlit, TwoOperationsWithoutSourceFillTheDestination) {
  XlImageParams params{32, kDdiIndexBitBlt, 0x00F0, {0, 0}, 0, 0, 0};  // pattern copy, then blackness
  RECTL dst{200, 100, 216, 108}, src{0, 0, 16, 8};
  ASSERT_TRUE(PDL_BitBltImage(pdev(), nullptr, nullptr, nullptr, nullptr, &colors, &dst, &src, nullptr, nullptr,
                              nullptr, &params));
  const JobView v = Decode();
  EXPECT_EQ(v.count("BeginImage"), 0u);
  EXPECT_EQ(v.count("PaintPath") + v.count("Rectangle"), 1u);
}

TEST_F(RasterBlit, MaskedRopWithSourceInTheBackgroundDrawsTheSource) {
  ASSERT_TRUE(Blit(nullptr, kDdiIndexStretchBltROP, 0xCCAA));
  const JobView v = Decode();
  EXPECT_EQ(v.count("BeginImage"), 1u);
  EXPECT_EQ(v.count("SetROP"), 0u);  // two different ROP3s: none is sent
}

TEST_F(RasterBlit, SourceCopySendsItsRopThenTheImage) {
  ASSERT_TRUE(Blit(nullptr, kDdiIndexBitBlt, 0xCCCC));
  const JobView v = Decode();
  ASSERT_TRUE(v.containsInOrder({"SetROP", "BeginImage", "ReadImage", "EndImage"}));
  EXPECT_EQ(AttrInt(*v.first("SetROP"), "ROP3"), 0xCC);
  const auto image = v.image();
  ASSERT_TRUE(image.ok) << image.error;
  EXPECT_EQ(image.rows[3], std::vector<uint8_t>(bits.begin() + 48 * 3, bits.begin() + 48 * 4));
}

TEST_F(RasterBlit, ComplexClipSendsOneImagePerRectangle) {
  const RECTL rects[] = {{200, 100, 204, 103}, {208, 100, 212, 103}, {202, 105, 215, 108}};
  CLIPOBJ* pco = EngBld_ClipFromRects(rects, 3);
  ASSERT_NE(pco, nullptr);
  ASSERT_EQ(pco->iDComplexity, DC_COMPLEX);
  ASSERT_TRUE(Blit(pco, kDdiIndexBitBlt, 0xCCCC));
  const JobView v = Decode();
  ASSERT_EQ(v.count("BeginImage"), 3u);
  size_t pixels = 0;
  for (size_t n = 0; n < 3; ++n) {
    const auto image = v.image(n);
    ASSERT_TRUE(image.ok) << image.error;
    const auto begin = v.all("BeginImage")[n];
    const auto at = AttrXY(*v.lastBefore("SetCursor", static_cast<size_t>(begin - v.operators().data())), "Point");
    EXPECT_EQ(AttrXY(*begin, "DestinationSize")->x, static_cast<double>(image.width));
    for (size_t r = 0; r < image.height; ++r)
      for (size_t c = 0; c < image.width; ++c) {
        const size_t sx = static_cast<size_t>(at->x) + c - 200, sy = static_cast<size_t>(at->y) + r - 100;
        for (int k = 0; k < 3; ++k) ASSERT_EQ(image.rows[r][3 * c + k], bits[sy * 48 + sx * 3 + k]);
        ++pixels;
      }
  }
  EXPECT_EQ(pixels, 4u * 3 + 4 * 3 + 13 * 3);
  EngDeleteClip(pco);
}

// A rectangle whose image cannot be drawn (here its row buffers cannot be had) leaves the other
// rectangles' images in the page, and the blit stands: the engine does not draw it again.
TEST_F(RasterBlit, ARectangleThatFailsLeavesTheOthersAndTheBlit) {
  const RECTL rects[] = {{200, 100, 204, 103}, {208, 100, 212, 103}, {202, 105, 215, 108}};
  CLIPOBJ* pco = EngBld_ClipFromRects(rects, 3);
  ASSERT_NE(pco, nullptr);
  // Each allocation of the blit fails in turn: the clip's polygon list fails the whole blit
  // before anything is drawn; an allocation of one rectangle's image loses that image only.
  bool oneFailed = false;
  for (int failAt = 1; failAt <= 16 && !oneFailed; ++failAt) {
    dev.output.clear();
    dev.heap.attempts = 0;
    dev.heap.failAt = failAt;
    const BOOL ok = Blit(pco, kDdiIndexBitBlt, 0xCCCC);
    dev.heap.failAt = 0;
    const size_t images = Decode().count("EndImage");
    if (!ok) {
      EXPECT_EQ(images, 0u) << "allocation " << failAt << ": a failed blit draws nothing";
    } else if (images < 3) {
      EXPECT_EQ(images, 2u) << "allocation " << failAt << ": one rectangle is lost, not the blit";
      oneFailed = true;
    }
  }
  EXPECT_TRUE(oneFailed);
  EngDeleteClip(pco);
}

// Rectangles that touch one below the other make one staircase polygon: out along the top,
// down the right side, back along the bottom and up the left side; the stack stops at 128 rows.
TEST(ClipPolygons, StacksOfTouchingRectanglesBecomeOnePolygon) {
  FakeCoreDevice dev;
  ASSERT_TRUE(dev.EnableForJob());
  const RECTL rects[] = {{0, 0, 100, 10}, {0, 10, 100, 20}, {50, 20, 150, 30}, {0, 30, 100, 140}, {300, 0, 310, 5}};
  XlClipPolygonList* list = PDL_BuildClipPolygons(dev.pdev(), rects, 5);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 3u);
  const PolygonClipRecord* first = list->polygons[0];
  const std::vector<POINTL> want = {{0, 0},   {100, 0}, {0, 20},  {50, 0},  {0, 10},
                                    {-100, 0}, {0, -10}, {-50, 0}, {0, -20}};
  ASSERT_EQ(first->count, want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(first->points[i].x, want[i].x) << i;
    EXPECT_EQ(first->points[i].y, want[i].y) << i;
  }
  const RECTL bounds = PDL_PolygonBounds(first);
  EXPECT_EQ(bounds.left, 0);
  EXPECT_EQ(bounds.top, 0);
  EXPECT_EQ(bounds.right, 150);
  EXPECT_EQ(bounds.bottom, 30);
  // The tall rectangle would make the stack 140 rows: it opens its own polygon, as does the
  // rectangle beside the stack.
  EXPECT_EQ(PDL_PolygonBounds(list->polygons[1]).top, 30);
  EXPECT_EQ(PDL_PolygonBounds(list->polygons[1]).bottom, 140);
  EXPECT_EQ(PDL_PolygonBounds(list->polygons[2]).left, 300);
  EXPECT_EQ(list->polygons[2]->count, 5u);
  PDL_FreePolygonList(dev.pdev(), list);
  PDL_EndDocReset(dev.pdev());
  dev.Disable();
  EXPECT_TRUE(dev.heap.live.empty());
}

// Under a complex clip each polygon becomes the clip path before its image; the image covers
// the polygon's bounds and the printer's clip path does the rest.
TEST_F(RasterBlit, ComplexClipReachesTheImageAsPolygons) {
  const RECTL rects[] = {{200, 100, 210, 102}, {200, 102, 210, 104}, {204, 104, 216, 108}};
  CLIPOBJ* pco = EngBld_ClipFromRects(rects, 3);
  ASSERT_NE(pco, nullptr);
  ASSERT_EQ(pco->iDComplexity, DC_COMPLEX);
  ASSERT_TRUE(Blit(pco, kDdiIndexBitBlt, 0xCCCC));
  const JobView v = Decode();
  ASSERT_EQ(v.count("BeginImage"), 1u);
  ASSERT_TRUE(v.containsInOrder({"NewPath", "LineRelPath", "CloseSubPath", "SetClipReplace", "BeginImage"}));
  EXPECT_EQ(dev.state()->vector.clipState, kXlClipPolygon);
  const auto image = v.image();
  ASSERT_TRUE(image.ok) << image.error;
  EXPECT_EQ(image.width, 16u);
  EXPECT_EQ(image.height, 8u);
  EXPECT_EQ(image.rows[7], std::vector<uint8_t>(bits.begin() + 48 * 7, bits.begin() + 48 * 8));
  EngDeleteClip(pco);
}

// Random banded clips, as the engine enumerates them (rows of rectangles top to bottom, each row
// left to right): the polygons cover exactly the rectangles, each pixel once.
TEST(ClipPolygons, PolygonsCoverExactlyTheRectangles) {
  FakeCoreDevice dev;
  ASSERT_TRUE(dev.EnableForJob());
  std::mt19937 g(17);
  for (int n = 0; n < 200; ++n) {
    std::vector<RECTL> rects;
    LONG y = 0;
    const int bands = 1 + static_cast<int>(g() % 8);
    for (int b = 0; b < bands; ++b) {
      const LONG h = 1 + static_cast<LONG>(g() % 60);
      LONG x = static_cast<LONG>(g() % 5);
      const int count = 1 + static_cast<int>(g() % 3);
      for (int k = 0; k < count; ++k) {
        const LONG w = 1 + static_cast<LONG>(g() % 6);
        rects.push_back({x, y, x + w, y + h});
        x += w + 1 + static_cast<LONG>(g() % 4);
      }
      y += h + (g() % 4 == 0 ? 1 : 0);
    }
    XlClipPolygonList* list = PDL_BuildClipPolygons(dev.pdev(), rects.data(), static_cast<DWORD>(rects.size()));
    ASSERT_NE(list, nullptr);
    // Vertical edges of every polygon; a pixel centre is inside when an odd number of them lie
    // to its left within its row.
    struct Edge {
      LONG x, y0, y1;
    };
    std::vector<std::vector<Edge>> edges(list->count);
    for (DWORD k = 0; k < list->count; ++k) {
      const PolygonClipRecord* poly = list->polygons[k];
      LONG px = poly->points[0].x, py = poly->points[0].y;
      for (DWORD i = 1; i < poly->count; ++i) {
        const LONG nx = px + poly->points[i].x, ny = py + poly->points[i].y;
        ASSERT_TRUE(px == nx || py == ny) << "moves are horizontal or vertical";
        if (px == nx) edges[k].push_back({px, std::min(py, ny), std::max(py, ny)});
        px = nx;
        py = ny;
      }
      ASSERT_EQ(px, poly->points[0].x) << "the outline closes";
      ASSERT_EQ(py, poly->points[0].y);
      const RECTL b = PDL_PolygonBounds(poly);
      ASSERT_LE(b.bottom - b.top, 128);
    }
    for (LONG py = 0; py < y + 1; ++py)
      for (LONG px = 0; px < 40; ++px) {
        bool inRect = false;
        for (const RECTL& r : rects) inRect |= px >= r.left && px < r.right && py >= r.top && py < r.bottom;
        int inside = 0;
        for (const auto& polygonEdges : edges) {
          int crossings = 0;
          for (const Edge& e : polygonEdges) crossings += e.x <= px && py >= e.y0 && py < e.y1;
          inside += crossings % 2;
        }
        ASSERT_EQ(inside, inRect ? 1 : 0) << "pixel " << px << "," << py << " case " << n;
      }
    PDL_FreePolygonList(dev.pdev(), list);
  }
  PDL_EndDocReset(dev.pdev());
  dev.Disable();
  EXPECT_TRUE(dev.heap.live.empty());
}

}  // namespace
