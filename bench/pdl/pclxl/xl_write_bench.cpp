// XL_WriteData with small writes, as the operator writer makes them, and the typed emitter
// writing a typical attribute with its operator. Reports bytes per second and how many core writes leave per megabyte of stream
// (one per 4075 bytes: every block but the last is full).
#include <benchmark/benchmark.h>

#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/session/session_resets.h"
#include "encoding/pclxl/xl_emitter.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "support/pdl/fake_core_device.h"

namespace {

void Report(benchmark::State& state, const pdltest::FakeCoreDevice& dev, unsigned long long bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  if (dev.bytesWritten != 0) {
    state.counters["core_writes_per_MB"] =
        static_cast<double>(dev.writeCount) * (1024.0 * 1024.0) / static_cast<double>(dev.bytesWritten);
    state.counters["bytes_per_core_write"] = static_cast<double>(dev.bytesWritten) / static_cast<double>(dev.writeCount);
  }
}

void BM_WriteData(benchmark::State& state) {
  pdltest::FakeCoreDevice dev(1008);
  dev.keepOutput = false;
  if (!dev.EnableForJob()) {
    state.SkipWithError("device enable failed");
    return;
  }
  const DWORD size = static_cast<DWORD>(state.range(0));
  BYTE data[64] = {0xC0, 0x01, 0xF8, 0x26};
  unsigned long long bytes = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1024; ++i) XL_WriteData(dev.pdev(), data, size);
    bytes += 1024ULL * size;
  }
  Report(state, dev, bytes);
  PDL_EndDocReset(dev.pdev());
  dev.Disable();
}
BENCHMARK(BM_WriteData)->Arg(1)->Arg(4)->Arg(5)->Arg(16)->Arg(64);

void BM_EmitAttribute(benchmark::State& state) {
  pdltest::FakeCoreDevice dev(1008);
  dev.keepOutput = false;
  if (!dev.EnableForJob()) {
    state.SkipWithError("device enable failed");
    return;
  }
  unsigned long long bytes = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1024; ++i) {
      XlEmitter(dev.pdev()).UInt16XY(WORD(i), WORD(i + 1)).Attr(XlAttr::Point).Op(XlOp::SetCursor);
    }
    bytes += 1024ULL * 8;
  }
  Report(state, dev, bytes);
  PDL_EndDocReset(dev.pdev());
  dev.Disable();
}
BENCHMARK(BM_EmitAttribute);

}  // namespace

BENCHMARK_MAIN();
