// The scan converter on a 64-point star and on a 1,000-segment random polygon over an A4 page
// at 600 dpi, beside a plain even-odd scanline fill written here (crossings of every edge on
// every line, sorted, paired); and the widener on a 10,000-segment dashed polyline with round
// joins. Counters: rectangles (or pieces) per second; the time per call is the benchmark's own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "plat/engine.h"
#include "render/geometry/path_widener.h"
#include "render/geometry/scan_converter.h"
#include "support/core/test_pdev.h"

namespace {

constexpr LONG kWidth = 4960, kHeight = 7016;  // A4 at 600 dpi

using Polygon = std::vector<POINTFIX>;

// Coordinates are 28.4 fixed point, 16 units to a pixel, so kWidth * 8 is the middle of the page.
// The 64 angles step by pi/32 through one full turn and alternate between the two radii, giving 32
// spikes; point 0 lands at x = 39680 + 37200 = 76880, pixel 4805.
Polygon Star64() {
  Polygon p;
  const double cx = kWidth * 8.0, cy = kHeight * 8.0, outer = kWidth * 7.5, inner = kWidth * 3.0;
  for (int i = 0; i < 64; ++i) {
    const double a = M_PI * i / 32, r = i % 2 == 0 ? outer : inner;
    p.push_back({static_cast<LONG>(cx + r * std::cos(a)), static_cast<LONG>(cy + r * std::sin(a))});
  }
  return p;
}

// The fixed seed repeats the polygon on every run. Both bounds are inclusive, so a vertex may lie
// exactly on the page's right or bottom edge, and the braces at push_back guarantee that x is
// drawn before y.
Polygon Random1000() {
  std::mt19937 rng(1000);
  std::uniform_int_distribution<LONG> x(0, kWidth * 16), y(0, kHeight * 16);
  Polygon p;
  for (int i = 0; i < 1000; ++i) p.push_back({x(rng), y(rng)});
  return p;
}

// The caller owns the path and must release it with EngDeletePath. The polygon needs at least one
// point, as p[0] opens the figure; the remaining points are copied because the engine call takes a
// non-const pointer.
PATHOBJ* PathOf(const Polygon& p) {
  PATHOBJ* ppo = EngCreatePath();
  PATHOBJ_bMoveTo(ppo, p[0]);
  std::vector<POINTFIX> rest(p.begin() + 1, p.end());
  PATHOBJ_bPolyLineTo(ppo, rest.data(), static_cast<ULONG>(rest.size()));
  PATHOBJ_bCloseFigure(ppo);
  return ppo;
}

// The plain reference: for every pixel row, the x of every crossing edge at the row's sample
// height, sorted and paired; each span counts as a rectangle.
int64_t ReferenceFill(const Polygon& p) {
  int64_t spans = 0;
  std::vector<double> xs;
  for (LONG y = 0; y < kHeight; ++y) {
    const double sy = 16.0 * y;
    xs.clear();
    for (size_t i = 0; i < p.size(); ++i) {
      POINTFIX a = p[i], b = p[(i + 1) % p.size()];
      if (a.y == b.y) continue;
      // Putting the upper end first lets the next test be half-open: an edge owns its top but not
      // its bottom. A vertex between two descending edges then counts once, a peak twice and a low
      // point not at all, so a closed polygon yields an even number of crossings.
      if (b.y < a.y) std::swap(a, b);
      if (sy < a.y || sy >= b.y) continue;
      xs.push_back(a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y));
    }
    std::sort(xs.begin(), xs.end());
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      // Rounding both ends up keeps the pixels whose left edge lies from the first crossing up to,
      // but not at, the second: crossings 8 and 40 give 1 and 3, so pixels 1 and 2. Crossings 2
      // and 10 both give 1, and such an empty span is not counted.
      const LONG x0 = std::max<LONG>(0, static_cast<LONG>(std::ceil(xs[i] / 16)));
      const LONG x1 = std::min<LONG>(kWidth, static_cast<LONG>(std::ceil(xs[i + 1] / 16)));
      if (x0 < x1) ++spans;
    }
  }
  return spans;
}

// Follows the chain from the caller's head and stops at its end or at the first record without
// rectangles, so a head that is still zeroed counts as 0.
int64_t CountRects(const ScanRecordHead& first) {
  int64_t n = 0;
  for (const ScanRecordHead* h = &first; h != nullptr && h->cRects != 0; h = h->pNext ? &h->pNext->head : nullptr) {
    n += h->cRects;
  }
  return n;
}

void RunConverter(benchmark::State& state, const Polygon& polygon, DWORD grouping) {
  CoreTest_EnsureDriverHeap();
  ScanConverter* conv = ScanConv_Create(nullptr, 0, 0, kWidth, kHeight, 0);
  PATHOBJ* ppo = PathOf(polygon);
  int64_t rects = 0;
  for (auto _ : state) {
    ScanRecordHead first{};
    DWORD more = 0;
    if (!ScanConv_Convert(conv, ppo, nullptr, &first, FP_ALTERNATEMODE, grouping, &more)) {
      state.SkipWithError("conversion failed");
      // SkipWithError does not end a range-for over state by itself, so the loop has to be left
      // here.
      break;
    }
    rects += CountRects(first);
  }
  state.counters["rects/s"] = benchmark::Counter(static_cast<double>(rects), benchmark::Counter::kIsRate);
  state.counters["rects/call"] = static_cast<double>(rects) / std::max<int64_t>(1, state.iterations());
  EngDeletePath(ppo);
  ScanConv_Delete(conv);
}

void RunReference(benchmark::State& state, const Polygon& polygon) {
  int64_t rects = 0;
  for (auto _ : state) {
    rects += ReferenceFill(polygon);
    benchmark::ClobberMemory();
  }
  state.counters["rects/s"] = benchmark::Counter(static_cast<double>(rects), benchmark::Counter::kIsRate);
  state.counters["rects/call"] = static_cast<double>(rects) / std::max<int64_t>(1, state.iterations());
}

void BM_ScanStar64(benchmark::State& s) { RunConverter(s, Star64(), 0); }
void BM_ScanStar64Grouped(benchmark::State& s) { RunConverter(s, Star64(), SCAN_GROUP_CONNECTED); }
void BM_ReferenceStar64(benchmark::State& s) { RunReference(s, Star64()); }
void BM_ScanRandom1000(benchmark::State& s) { RunConverter(s, Random1000(), 0); }
void BM_ScanRandom1000Grouped(benchmark::State& s) { RunConverter(s, Random1000(), SCAN_GROUP_CONNECTED); }
void BM_ReferenceRandom1000(benchmark::State& s) { RunReference(s, Random1000()); }

void BM_WidenDashed10000RoundJoins(benchmark::State& state) {
  CoreTest_EnsureDriverHeap();
  std::mt19937 rng(10000);
  std::uniform_real_distribution<double> step(-120, 120);
  std::vector<POINTFIX> pts;
  double x = kWidth / 2.0, y = kHeight / 2.0;
  for (int i = 0; i <= 10000; ++i) {
    pts.push_back({static_cast<LONG>(x * 16), static_cast<LONG>(y * 16)});
    x = std::clamp(x + step(rng), 100.0, kWidth - 100.0);
    y = std::clamp(y + step(rng), 100.0, kHeight - 100.0);
  }
  PATHOBJ* ppo = EngCreatePath();
  PATHOBJ_bMoveTo(ppo, pts[0]);
  PATHOBJ_bPolyLineTo(ppo, pts.data() + 1, static_cast<ULONG>(pts.size() - 1));
  FLOAT_LONG style[2];
  // Geometric pens keep their width and dash lengths in the float member e. The array must outlive
  // the loop because la only points to it.
  style[0].e = 60;
  style[1].e = 30;
  LINEATTRS la{};
  la.fl = LA_GEOMETRIC;
  la.iJoin = JOIN_ROUND;
  la.iEndCap = ENDCAP_ROUND;
  la.elWidth.e = 12;
  la.cstyle = 2;
  la.pstyle = style;
  int64_t pieces = 0, points = 0;
  for (auto _ : state) {
    // The widener is created, drained and deleted within the iteration, so the time covers all
    // three steps.
    PathWidener* w = PathWiden_Create(nullptr, nullptr, ppo, &la, nullptr);
    for (;;) {
      POINTFIX* l = nullptr;
      POINTFIX* r = nullptr;
      ULONG cl = 0, cr = 0;
      DWORD closed = 0;
      const BOOL more = PathWiden_Enum(w, &l, &cl, &r, &cr, &closed);
      // The call that returns FALSE may still carry points, so they are counted before more is
      // tested.
      if (cl + cr != 0) ++pieces;
      points += cl + cr;
      if (!more) break;
    }
    PathWiden_Delete(w);
  }
  state.counters["pieces/s"] = benchmark::Counter(static_cast<double>(pieces), benchmark::Counter::kIsRate);
  state.counters["points/call"] = static_cast<double>(points) / std::max<int64_t>(1, state.iterations());
  EngDeletePath(ppo);
}

BENCHMARK(BM_ScanStar64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanStar64Grouped)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceStar64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanRandom1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanRandom1000Grouped)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceRandom1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WidenDashed10000RoundJoins)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
