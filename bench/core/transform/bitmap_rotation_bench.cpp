// Turning a page-sized bitmap: the quarter turn (a transpose) of an A4 page at 600 dpi in one and
// eight bits a pixel, and the half turn (a reverse) in 24 bits, as a turned page's images go.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/transform/bitmap_rotation.h"

namespace {

constexpr LONG kWidth = 4960, kHeight = 7014;  // A4 at 600 dpi

LONG Stride(LONG cx, ULONG bpp) { return static_cast<LONG>(((static_cast<LONGLONG>(cx) * bpp + 7) / 8 + 3) & ~3); }

void Turn(benchmark::State& state, DWORD move, ULONG bpp, LONG cx, LONG cy) {
  const LONG srcStride = Stride(cx, bpp);
  std::vector<BYTE> src(static_cast<size_t>(srcStride) * cy);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<BYTE>(i * 2654435761u >> 24);
  const bool transposing = move == XF_MOVE_TRANSPOSE || move == XF_MOVE_REV_TRANSPOSE;
  const LONG dstStride = Stride(transposing ? cy : cx, bpp);
  std::vector<BYTE> dst(static_cast<size_t>(dstStride) * (transposing ? cx : cy));
  const RotationSource source = {src.data(), srcStride, cx, cy};
  const PFN_RotationKernel kernel = XF_RotationKernel(move, bpp);
  for (auto _ : state) {
    benchmark::DoNotOptimize(kernel(&source, dstStride, dst.data(), FALSE));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size()));
}

void BM_Transpose1(benchmark::State& state) { Turn(state, XF_MOVE_TRANSPOSE, 1, kWidth, kHeight); }
void BM_Transpose8(benchmark::State& state) { Turn(state, XF_MOVE_TRANSPOSE, 8, kWidth, kHeight); }
void BM_Reverse24(benchmark::State& state) { Turn(state, XF_MOVE_REVERSE, 24, kWidth / 2, kHeight / 2); }

BENCHMARK(BM_Transpose1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Transpose8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reverse24)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
