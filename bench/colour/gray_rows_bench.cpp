// Gray conversion and halftoning of one A4 row at 600 dpi (4960 pixels), as the PDL module drives
// it for monochrome images: indexed 8-bit rows with a palette and direct 24-bit rows, each into
// 1-bit rows through the ordered dither, and the 24-bit row through error diffusion.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "colour/gray_rows.h"
#include "support/core/test_pdev.h"

namespace {

constexpr LONG kA4Pixels600 = 4960;

std::vector<BYTE> Photo(DWORD bytesPerPixel) {
  std::vector<BYTE> row(static_cast<size_t>(kA4Pixels600) * bytesPerPixel);
  unsigned seed = 12345;
  BYTE level = 128;
  for (size_t i = 0; i < row.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    level = static_cast<BYTE>(level + static_cast<int>((seed >> 16) % 7) - 3);
    row[i] = level;
  }
  return row;
}

void ConvertRows(benchmark::State& state, DWORD kind, DWORD depth) {
  CoreTest_EnsureDriverHeap();
  GrayRowContext* c = GRY_Create(kind, 0, 3, 2 * kA4Pixels600, 0, "Office 2048", 0);
  std::vector<BYTE> palette(4 * 256);
  for (DWORD i = 0; i < 256; ++i) {
    palette[4 * i] = static_cast<BYTE>(i);
    palette[4 * i + 1] = static_cast<BYTE>(255 - i);
    palette[4 * i + 2] = static_cast<BYTE>(i / 2);
  }
  const GrayColourTable table{1, static_cast<WORD>(depth <= 8 ? 1 : 4), 0, palette.data(), 256};
  const std::vector<BYTE> row = Photo(depth / 8);
  std::vector<BYTE> out((kA4Pixels600 + 7) / 8);
  if (c == nullptr || !GRY_PrepareRows(c, &table, depth, kA4Pixels600, kA4Pixels600, 0)) {
    state.SkipWithError("the context cannot be prepared");
    GRY_Destroy(c);
    return;
  }
  srand(1);
  LONG y = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(GRY_ConvertRowA(c, row.data(), nullptr, out.data(), 0, y++));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(row.size()));
  state.SetLabel("items = rows of 4960 pixels");
  GRY_FreeRows(c);
  GRY_Destroy(c);
}

void BM_Dither8BitIndexedRow(benchmark::State& state) { ConvertRows(state, GRY_KIND_DITHER, 8); }
void BM_Dither24BitRow(benchmark::State& state) { ConvertRows(state, GRY_KIND_DITHER, 24); }
void BM_Diffuse24BitRow(benchmark::State& state) { ConvertRows(state, GRY_KIND_DIFFUSION, 24); }

BENCHMARK(BM_Dither8BitIndexedRow);
BENCHMARK(BM_Dither24BitRow);
BENCHMARK(BM_Diffuse24BitRow);

}  // namespace

BENCHMARK_MAIN();
