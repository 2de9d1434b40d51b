// Paths whose point lists pass what one list operator carries (16-bit NumberOfPoints), filled,
// stroked and used as clips: every stream must decode cleanly, and the points it draws, followed
// from the cursor through every list, must be the figure's own, in one unbroken figure.
#include <gtest/gtest.h>

#include "contracts/services/gdi_services_interface.h"
#include "contracts/device/pdev.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/state/pdl_heap.h"
#include "pdl/pclxl/vector/xl_graphics.h"
#include "plat/engine_builders.h"
#include "plat/engine_control.h"
#include "tests/pdl/pclxl/vector/xl_path_reader.h"
#include "tests/render/vector/vec_test_device.h"

namespace {

using vectest::Figure;
using vectest::PathFromFigures;
using vectest::VecDevice;

constexpr MIX kCopyPen = 0x0D0D;
using PFN_Stroke = BOOL (*)(PDEV*, SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX);
using PFN_Fill = BOOL (*)(PDEV*, SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG);

enum class Kind { Lines, Beziers };
enum class Use { Fill, Stroke, Clip };

// The figure: a start point and `n` points after it on a zigzag, so that no two steps in a row
// run the same way (nothing merges) and no curve is flat. Curves take whole triples, so their
// count is n rounded up to a multiple of 3.
std::vector<POINTL> Zigzag(DWORD n) {
  std::vector<POINTL> points{{1000, 1000}};
  for (DWORD i = 1; i <= n; ++i) {
    points.push_back({static_cast<LONG>(1000 + (i % 1000) * 3), static_cast<LONG>(1000 + (i / 1000) * 7 + (i % 2) * 5)});
  }
  return points;
}

// The figure's points after its start as the stream draws them: each line's end, each curve's
// two control points and end.
std::vector<POINTL> DrawnPoints(const pathtest::DrawnFigure& f) {
  std::vector<POINTL> points;
  auto add = [&](pathtest::Point p) { points.push_back({static_cast<LONG>(p.x), static_cast<LONG>(p.y)}); };
  for (const auto& seg : f.segments) {
    if (seg.curve) {
      add(seg.c1);
      add(seg.c2);
    }
    add(seg.to);
  }
  return points;
}

bool SamePoints(const std::vector<POINTL>& a, const std::vector<POINTL>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  }
  return true;
}

// The engine's clip path, for a clip whose outline is the figure (the engine's own clip objects
// are unions of rectangles).
PATHOBJ* g_clipPath = nullptr;
PATHOBJ* ClipPathOfFigure(GDIIF, CLIPOBJ*) {
  PATHOBJ* p = g_clipPath;
  g_clipPath = nullptr;
  return p;
}

struct LongPathCase {
  DWORD points;
  Kind kind;
  Use use;
};

std::string CaseText(const LongPathCase& c) {
  return std::to_string(c.points) + (c.kind == Kind::Lines ? "Lines" : "Beziers") +
         (c.use == Use::Fill ? "Fill" : c.use == Use::Stroke ? "Stroke" : "Clip");
}
void PrintTo(const LongPathCase& c, std::ostream* os) { *os << CaseText(c); }

class LongPaths : public ::testing::TestWithParam<LongPathCase> {
 protected:
  // Every point in one enumeration record, as an engine that does not batch hands them over.
  void SetUp() override { EngCtl_SetPathBatchLimit(0x7FFFFFF); }
  void TearDown() override {
    EngCtl_SetPathBatchLimit(0);
    EngBld_DeleteBrush(black);
  }
  VecDevice d;
  BRUSHOBJ* black = EngBld_SolidBrush(0x000000);
};

TEST_P(LongPaths, GoOutWholeInListsTheProtocolCarries) {
  const LongPathCase c = GetParam();
  const bool curves = c.kind == Kind::Beziers;
  const DWORD n = curves ? (c.points + 2) / 3 * 3 : c.points;
  const bool closed = c.use != Use::Stroke;
  std::vector<POINTL> figure = Zigzag(n);
  // A closed figure of lines comes back to its start itself, so no closing point is added.
  if (closed && !curves) figure.back() = figure.front();
  PDEV* pdev = d.pdev();
  d.Discard();
  if (c.use == Use::Clip && !curves) {
    // The raster blit's polygon clip: the count, five words, then relative points.
    std::vector<LONG> words(6 + 2 * figure.size());
    words[0] = static_cast<LONG>(figure.size());
    words[6] = figure[0].x;
    words[7] = figure[0].y;
    for (size_t i = 1; i < figure.size(); ++i) {
      words[6 + 2 * i] = figure[i].x - figure[i - 1].x;
      words[7 + 2 * i] = figure[i].y - figure[i - 1].y;
    }
    PolygonClipRecord* records[1] = {reinterpret_cast<PolygonClipRecord*>(words.data())};
    PolygonClipCursor cursor{{nullptr, nullptr}, records};
    ASSERT_TRUE(PDL_ClipToPolygon(pdev, &cursor, 0));
  } else {
    PATHOBJ* ppo = PathFromFigures({Figure{figure, closed, curves}});
    ASSERT_NE(ppo, nullptr);
    if (c.use == Use::Clip) {
      const RECTL bounds{0, 0, 5000, 5000};
      CLIPOBJ* clip = EngBld_ClipFromRects(&bounds, 1);
      g_clipPath = ppo;
      pdev->pGdiServices->entries.pfnCLIPOBJ_ppoGetPath = &ClipPathOfFigure;
      BOOL visible = FALSE;
      ASSERT_TRUE(PDL_ClipToPath(pdev, clip, nullptr, nullptr, &visible));
      EXPECT_TRUE(visible);
      EngDeleteClip(clip);
    } else if (c.use == Use::Fill) {
      auto fill = Vec_Slot<PFN_Fill>(pdev, GFX_FILLPATH);
      ASSERT_TRUE(fill(pdev, nullptr, ppo, nullptr, black, nullptr, kCopyPen, FP_ALTERNATEMODE));
      EngDeletePath(ppo);
    } else {
      LINEATTRS la{};
      la.iJoin = JOIN_MITER;
      la.elWidth.l = 1;
      la.eMiterLimit = 10.0f;
      auto stroke = Vec_Slot<PFN_Stroke>(pdev, GFX_STROKEPATH);
      ASSERT_TRUE(stroke(pdev, nullptr, ppo, nullptr, nullptr, black, nullptr, &la, kCopyPen));
      EngDeletePath(ppo);
    }
  }
  const auto v = d.Take();
  ASSERT_TRUE(v.ok()) << v.errorText();
  // One figure from its start, its points in order across every list.
  const auto figures = pathtest::ReadFigures(v);
  ASSERT_EQ(figures.size(), 1u);
  const pathtest::DrawnFigure& f = figures[0];
  EXPECT_EQ(v.count("SetCursor"), 1u);
  EXPECT_EQ(f.start.x, figure[0].x);
  EXPECT_EQ(f.start.y, figure[0].y);
  const std::vector<POINTL> drawn = DrawnPoints(f);
  EXPECT_TRUE(SamePoints(drawn, std::vector<POINTL>(figure.begin() + 1, figure.end())))
      << drawn.size() << " points drawn of " << figure.size() - 1;
  EXPECT_TRUE(f.leadingZeroSteps);
  // More points than one list holds take more lists, never fewer.
  const size_t perList = curves ? 65535 : 65534;
  EXPECT_EQ(f.lists, (n + perList - 1) / perList);
  // A filled or clipping figure closes once, after its last list.
  EXPECT_EQ(f.closed, closed);
  EXPECT_EQ(v.count("CloseSubPath"), closed ? 1u : 0u);
  EXPECT_EQ(v.count("SetClipReplace"), c.use == Use::Clip ? 1u : 0u);
  EXPECT_EQ(v.count("PaintPath"), c.use == Use::Clip ? 0u : 1u);
}

std::vector<LongPathCase> AllCases() {
  std::vector<LongPathCase> cases;
  for (DWORD points : {65534u, 65535u, 65536u, 100000u}) {
    for (Kind kind : {Kind::Lines, Kind::Beziers}) {
      for (Use use : {Use::Fill, Use::Stroke, Use::Clip}) cases.push_back({points, kind, use});
    }
  }
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<LongPathCase>& info) { return CaseText(info.param); }

INSTANTIATE_TEST_SUITE_P(PointCounts, LongPaths, ::testing::ValuesIn(AllCases()), CaseName);

// A model with point limits refuses a path over them and says why.
TEST(LongPathLimits, RefusalsCarryTheirErrorCode) {
  VecDevice d(false, 2086);
  const std::vector<POINTL> figure = Zigzag(5000);
  EXPECT_FALSE(PDL_DrawPolyline(d.pdev(), figure.data(), static_cast<DWORD>(figure.size()), 0, 1));
  EXPECT_EQ(d.dev.lastError, 87u);
  d.dev.lastError = 0;
  PATHOBJ* ppo = PathFromFigures({Figure{figure, false, false}, Figure{{{0, 0}, {5, 5}}, false, false}});
  EXPECT_FALSE(PDL_SendPath(d.pdev(), ppo, 1));
  EXPECT_EQ(d.dev.lastError, 87u);
  EngDeletePath(ppo);
  EXPECT_EQ(d.Take().operators().size(), 0u);
}

}  // namespace
