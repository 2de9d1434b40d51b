// Throughput and compression ratio of the run-length and delta-row encoders on blank,
// halftoned-text, photographic and alternating rows, a colour photograph's rows (each near the row
// above, so the delta rows are mostly replacement runs split by single unchanged bytes) and a
// screened photograph's 1-bit rows, and a whole A4 page at 600 dpi in 24 bits
// (4960 x 7016 pixels) drawn through the image writer: time, the writer's peak heap and the
// bytes that leave for the printer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/session/session_resets.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/images/xl_raster_compress.h"
#include "pdl/pclxl/images/xl_raster_blit.h"
#include "pdl/pclxl/images/xl_raster_image.h"
#include "pdl/pclxl/session/xl_session.h"
#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "plat/engine.h"
#include "render/image/image_filter_chain.h"
#include "support/pdl/a4_photo_page.h"
#include "support/pdl/fake_core_device.h"
#include "support/pdl/heap_meter.h"

namespace {

using pdltest::A4PhotoPage;
using pdltest::HeapMeter;

using Bytes = std::vector<BYTE>;
constexpr size_t kRowBytes = 4960 * 3;  // one A4 row at 600 dpi, 24 bits
constexpr int kRows = 64;

// kind 0 blank, 1 halftoned text, 2 photographic, 3 alternating, 4 colour photograph, 5 screened
// photograph
std::vector<Bytes> MakeRows(int kind) {
  std::mt19937 g(7);
  std::vector<Bytes> rows(kRows, Bytes(kRowBytes, 0));
  int v = 128;
  for (int r = 0; r < kRows; ++r) {
    Bytes& row = rows[r];
    switch (kind) {
      case 4:
        // About one byte in 25 equals the byte above, as on the colour photograph page.
        for (size_t i = 0; i < kRowBytes; ++i) {
          const int above = r > 0 ? rows[r - 1][i] : static_cast<int>(i * 7 % 256);
          row[i] = static_cast<BYTE>(std::clamp(above + static_cast<int>(g() % 25) - 12, 0, 255));
        }
        break;
      case 5: {
        // A noisy gradient through an 8 x 8 ordered screen, eight pixels a byte.
        static const int kScreen[8] = {0, 32, 8, 40, 2, 34, 10, 42};
        for (size_t i = 0; i < kRowBytes; ++i) {
          int byte = 0;
          for (int bit = 0; bit < 8; ++bit) {
            const int gray = static_cast<int>((i * 8 + static_cast<size_t>(bit)) * 64 / (kRowBytes * 8)) +
                             static_cast<int>(g() % 5) - 2;
            byte = byte << 1 | (gray > kScreen[(bit + r) % 8] + (r % 2) * 16 ? 1 : 0);
          }
          row[i] = static_cast<BYTE>(byte);
        }
        break;
      }
      case 1:
        for (size_t i = 0; i < kRowBytes;) {
          i += g() % 60;
          for (size_t k = g() % 10; k > 0 && i < kRowBytes; --k, ++i) row[i] = (g() & 1) ? 0xFF : 0xAA;
        }
        break;
      case 2:
        for (auto& b : row) {
          v = std::clamp(v + static_cast<int>(g() % 9) - 4, 0, 255);
          b = static_cast<BYTE>(v);
        }
        break;
      case 3:
        for (size_t i = 0; i < kRowBytes; ++i) row[i] = ((i + r) % 2) ? 0x55 : 0xAA;
        break;
      default:
        break;
    }
  }
  return rows;
}

void SetRatio(benchmark::State& state, unsigned long long in, unsigned long long out) {
  state.SetBytesProcessed(static_cast<int64_t>(in));
  state.counters["ratio"] = out ? static_cast<double>(in) / static_cast<double>(out) : 0.0;
}

void BM_RleRows(benchmark::State& state) {
  const auto rows = MakeRows(static_cast<int>(state.range(0)));
  Bytes out(RLE_MaxEncodedSize(kRowBytes));
  unsigned long long in = 0, written = 0;
  for (auto _ : state) {
    for (const Bytes& row : rows) {
      written += RLE_EncodeRow(row.data(), kRowBytes, kRowBytes, out.data());
      in += kRowBytes;
    }
    benchmark::DoNotOptimize(out.data());
  }
  SetRatio(state, in, written);
}
BENCHMARK(BM_RleRows)->ArgName("kind")->DenseRange(0, 5);

void BM_DeltaRows(benchmark::State& state) {
  const auto rows = MakeRows(static_cast<int>(state.range(0)));
  Bytes out(DeltaRow_MaxEncodedSize(kRowBytes));
  unsigned long long in = 0, written = 0;
  for (auto _ : state) {
    Bytes seed(kRowBytes, 0);
    for (const Bytes& row : rows) {
      written += 2 + DeltaRow_EncodeRow(row.data(), kRowBytes, seed.data(), out.data());
      seed = row;
      in += kRowBytes;
    }
    benchmark::DoNotOptimize(out.data());
  }
  SetRatio(state, in, written);
}
BENCHMARK(BM_DeltaRows)->ArgName("kind")->DenseRange(0, 5);

// The page through the image writer alone (arg 0), or as a stretch through the default chain of
// image stages (arg 1: every stage flag set, as without the image-processing level setting).
void BM_A4Page24Bit(benchmark::State& state) {
  const bool chain = state.range(0) != 0;
  pdltest::FakeCoreDevice dev(2045);
  dev.keepOutput = false;
  if (!dev.EnableForJob()) {
    state.SkipWithError("device enable failed");
    return;
  }
  PDL_ResetGraphicsState(dev.pdev());
  PDL_ResetPageState(dev.pdev());
  dev.state()->modes.colorMode = 1;
  HeapMeter::Install(&dev.heap.iface);
  const A4PhotoPage photo;
  const LONG width = A4PhotoPage::kWidth, height = A4PhotoPage::kHeight, stride = A4PhotoPage::kStride;
  SURFOBJ* so = photo.surface();
  XlImageColourBlock colors{1, nullptr, nullptr};
  RECTL r{0, 0, width, height};
  RECTL src = r;
  PDEV* pdev = dev.pdev();
  XlImageParams params{32, kDdiIndexStretchBlt, 0xCCCC, {0, 0}, 0, 0, 0};
  if (chain) {
    pdev->slots.apfnSlot[43] = AsEntry(&PDL_BitBltImage);
    pdev->slots.apfnSlot[45] = AsEntry(&Vec_OutputImage);
    pdev->Drawing.flOutput = 0xFFFFFFFF;
    ImgFilter_SetupChain(pdev);
  }
  unsigned long long out = 0;
  for (auto _ : state) {
    const unsigned long long before = dev.bytesWritten;
    const size_t base = HeapMeter::Mark();
    BOOL drawn;
    if (chain) {
      const ImageFilterStage& first = pdev->Drawing.aFilterStages[0];
      drawn = Vec_OutputImage(pdev, nullptr, so, nullptr, nullptr, &colors, &r, &src, nullptr, nullptr, nullptr,
                              reinterpret_cast<VecImageParams*>(&params), first.iKind, first.pfnNext);
    } else {
      drawn = PDL_DrawImage(pdev, so, &colors, nullptr, &r, &r, &r);
    }
    if (!drawn) state.SkipWithError("image not drawn");
    XL_FlushOutput(dev.pdev());
    out = dev.bytesWritten - before;
    state.counters["peak_heap_bytes"] = static_cast<double>(HeapMeter::peak - base);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * stride * height);
  state.counters["output_bytes"] = static_cast<double>(out);
  state.counters["ratio"] = static_cast<double>(stride) * height / static_cast<double>(out);
  HeapMeter::Restore(&dev.heap.iface);
  PDL_EndDocReset(dev.pdev());
  dev.Disable();
}
BENCHMARK(BM_A4Page24Bit)->ArgName("chain")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
