// Blits and path fills on a full A4 page at 600 dpi (4960 x 7016), 1 and 24 bits per pixel.
// Rates are reported as megapixels and bytes of destination per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "plat/engine.h"
#include "plat/engine_builders.h"

namespace {

constexpr LONG kWidth = 4960, kHeight = 7016;

// Owns a target and a source of the same size and format, so the blits need no format conversion.
// The null bits pointer makes the engine allocate the pixels, and deleting the surfaces releases
// them.
struct Page {
  SURFOBJ* dst = nullptr;
  SURFOBJ* src = nullptr;
  explicit Page(ULONG fmt) {
    dst = EngLockSurface(reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{kWidth, kHeight}, 0, fmt, BMF_TOPDOWN, nullptr)));
    src = EngLockSurface(reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{kWidth, kHeight}, 0, fmt, BMF_TOPDOWN, nullptr)));
    // i * 131 alone repeats after 256 bytes; i >> 9 adds one more for each further 512 bytes, so
    // byte 0 is 0 and byte 512 is 1.
    for (ULONG i = 0; i < src->cjBits; ++i) static_cast<BYTE*>(src->pvBits)[i] = static_cast<BYTE>(i * 131 + (i >> 9));
  }
  ~Page() {
    EngDeleteSurface(dst->hsurf);
    EngDeleteSurface(src->hsurf);
  }
};

// One iteration counts 4960 * 7016 = 34,799,360 pixels whatever the format, while the byte count
// follows the surface, so 24 bits reports 24 times the bytes of 1 bit for the same pixels.
void Report(benchmark::State& state, SURFOBJ* dst) {
  double px = static_cast<double>(kWidth) * kHeight * state.iterations();
  state.counters["Mpx"] = benchmark::Counter(px / 1e6, benchmark::Counter::kIsRate);  // megapixels a second
  state.SetBytesProcessed(static_cast<int64_t>(dst->cjBits) * state.iterations());
}

void BM_BitBltSrcCopy(benchmark::State& state) {
  Page page(static_cast<ULONG>(state.range(0)));
  RECTL r{0, 0, kWidth, kHeight};
  POINTL p{0, 0};
  for (auto _ : state)
    benchmark::DoNotOptimize(
        EngBitBlt(page.dst, page.src, nullptr, nullptr, nullptr, &r, &p, nullptr, nullptr, nullptr, 0xCCCC));
  Report(state, page.dst);
}

void BM_BitBltPatternRop(benchmark::State& state) {
  ULONG fmt = static_cast<ULONG>(state.range(0));
  Page page(fmt);
  SURFOBJ* pat = EngLockSurface(reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{8, 8}, 0, fmt, BMF_TOPDOWN, nullptr)));
  // Even bytes become 0x55 and odd ones 0xAA. Rows start on a multiple of four bytes, so all eight
  // rows are alike: at 1 bit a pixel the brush is one-pixel vertical stripes, not a checkerboard.
  for (ULONG i = 0; i < pat->cjBits; ++i) static_cast<BYTE*>(pat->pvBits)[i] = static_cast<BYTE>(0x55 << (i & 1));
  BRUSHOBJ* brush = EngBld_PatternBrush(pat, nullptr, nullptr);
  RECTL r{0, 0, kWidth, kHeight};
  // An origin off the 8-pixel grid makes the blit shift the pattern instead of copying it aligned.
  POINTL org{3, 5};
  ROP4 rop = static_cast<ROP4>(state.range(1));
  POINTL p{0, 0};
  for (auto _ : state)
    benchmark::DoNotOptimize(
        EngBitBlt(page.dst, page.src, nullptr, nullptr, nullptr, &r, &p, nullptr, brush, &org, rop | (rop << 8)));
  Report(state, page.dst);
  EngBld_DeleteBrush(brush);
  EngDeleteSurface(pat->hsurf);
}

// A page-sized 64-point star, filled by the winding rule with a solid brush.
void BM_FillPath(benchmark::State& state) {
  Page page(static_cast<ULONG>(state.range(0)));
  std::vector<POINTFIX> pts;
  for (int i = 0; i < 64; ++i) {
    // 27 and 64 share no factor, so the steps reach all 64 points before repeating: 0, 27, 54,
    // then 81 - 64 = 17. The long chords cross many times, which gives the winding rule real work.
    double a = 2 * M_PI * i * 27 / 64;
    // FIX holds 28.4 fixed point, hence the factor 16. The first x is 2480 + 2380.8 = 4860.8
    // pixels, stored as 77772; the radius of 0.48 keeps the star inside the page.
    pts.push_back(POINTFIX{static_cast<FIX>((kWidth / 2 + kWidth * 0.48 * std::cos(a)) * 16),
                           static_cast<FIX>((kHeight / 2 + kHeight * 0.48 * std::sin(a)) * 16)});
  }
  PATHOBJ* ppo = EngBld_PathFromPoints(pts.data(), static_cast<ULONG>(pts.size()), TRUE);
  BRUSHOBJ* brush = EngBld_SolidBrush(1);
  for (auto _ : state)
    benchmark::DoNotOptimize(EngFillPath(page.dst, ppo, nullptr, brush, nullptr, R2_COPYPEN | (R2_COPYPEN << 8), FP_WINDINGMODE));
  Report(state, page.dst);
  EngBld_DeleteBrush(brush);
  EngDeletePath(ppo);
}

}  // namespace

BENCHMARK(BM_BitBltSrcCopy)->Arg(BMF_1BPP)->Arg(BMF_24BPP)->Unit(benchmark::kMillisecond);
// 0xF0 takes the pattern alone, 0x5A XORs it with the target, and 0xB8 combines pattern, source
// and target.
BENCHMARK(BM_BitBltPatternRop)
    ->Args({BMF_1BPP, 0xF0})
    ->Args({BMF_24BPP, 0xF0})
    ->Args({BMF_1BPP, 0x5A})
    ->Args({BMF_24BPP, 0x5A})
    ->Args({BMF_1BPP, 0xB8})
    ->Args({BMF_24BPP, 0xB8})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillPath)->Arg(BMF_1BPP)->Arg(BMF_24BPP)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
