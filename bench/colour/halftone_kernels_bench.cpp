// An A4 page of 8-bit gray at 600 dpi (4960 x 7016 pixels) through each kernel of the halftoning
// engine: ordered dither to 1, 2 and 4 bits, and both error diffusions. Reports rows a second and
// gray bytes a second (bytes_per_second).
#include <benchmark/benchmark.h>

#include <vector>

#include "colour/halftone/halftone_engine.h"
#include "support/core/test_pdev.h"

namespace {

// Times whole gray pages through one halftone kernel for each benchmark. The BM_ functions differ
// only in the selector they give to Page, which creates the engine, selects kernels for the page
// width and prepares the source rows before timing starts. Each iteration then sends 7016 rows
// through the engine into a single output row that is overwritten every time.
constexpr DWORD kWidth = 4960;
constexpr DWORD kHeight = 7016;
constexpr DWORD kPageRows = 64;  // distinct source rows, repeated down the page

std::vector<BYTE> PhotoRows() {
  std::vector<BYTE> rows(static_cast<size_t>(kWidth) * kPageRows);
  unsigned seed = 12345;
  BYTE level = 128;
  for (BYTE& v : rows) {
    seed = seed * 1103515245u + 12345u;
    // The step is -3 to 3, so neighbouring pixels stay close as in a photograph. The cast wraps at
    // the ends: 254 plus 3 becomes 1. The fixed seed gives every run the same rows.
    level = static_cast<BYTE>(level + static_cast<int>((seed >> 16) % 7) - 3);
    v = level;
  }
  return rows;
}

void Page(benchmark::State& state, WORD selector) {
  CoreTest_EnsureDriverHeap();
  ColourEngineParams params{};
  // All object types get the same selector, so the kernel under test does not hang on one entry.
  for (WORD& s : params.ObjectTypeSelectors) s = selector;
  HalftoneEngine* engine = HT_Create(&params, "Kyrel vD C4000 series PCL5c", 0);
  if (engine == nullptr) {
    state.SkipWithError("no engine");
    return;
  }
  HT_SelectKernels(engine, 0, 0, kWidth, 0, 0);
  const std::vector<BYTE> rows = PhotoRows();
  // Sized for the deepest output, 4 bits a pixel: 4960 pixels take 2480 bytes, while 1-bit output
  // needs only 620.
  std::vector<BYTE> out((kWidth * 4 + 7) / 8);
  for (auto _ : state) {
    for (DWORD y = 0; y < kHeight; ++y) {
      // The source row repeats every 64 rows, but the kernel gets the true page row: y = 64 reads
      // source row 0 again and is still passed as 64.
      HT_CallKernel(engine, rows.data() + static_cast<size_t>(y % kPageRows) * kWidth, out.data(), 0,
                    static_cast<LONG>(y), 2);
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight);
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kHeight, benchmark::Counter::kIsRate);
  HT_Delete(engine);
}

void BM_Ordered1Bit(benchmark::State& state) { Page(state, 0x0000); }
void BM_Ordered2Bit(benchmark::State& state) { Page(state, 0x0080); }
void BM_Ordered4Bit(benchmark::State& state) { Page(state, 0x0010); }
void BM_DiffusionSixteenLevels(benchmark::State& state) { Page(state, 0x2000); }
void BM_DiffusionSerpentine(benchmark::State& state) { Page(state, 0x1000); }

BENCHMARK(BM_Ordered1Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ordered2Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ordered4Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiffusionSixteenLevels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiffusionSerpentine)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
