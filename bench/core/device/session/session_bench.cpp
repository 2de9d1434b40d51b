// What the device session adds to the work it passes on: the drawing gate around a slot that
// does nothing, and the output path from the services' write to its destination in 4096-byte
// blocks, as the page stream flushes them.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "contracts/device/call_record.h"
#include "contracts/services/gdi_services_interface.h"
#include "core/transform/page_transform_switch.h"
#include "contracts/device/pdev.h"
#include "core/output/spool_output.h"
#include "plat/engine.h"
#include "plat/kernel.h"
#include "plat/kernel_control.h"
#include "plat/spooler_control.h"
#include "support/core/test_pdev.h"
#include "core/services/service_functions.h"

namespace {

std::atomic<unsigned long long> g_allocations{0};

}  // namespace

// Counts every allocation of the process made through operator new, so that a call path can
// be shown to allocate nothing. The pair stays on malloc and free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

BOOL TrivialPaint(PDEV*, SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX) { return TRUE; }

struct GateDevice {
  TestPdev pdev;
  SURFOBJ surface{};
  explicit GateDevice(bool bRecordHooks) {
    pdev->slots.apfnSlot[14] = reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&TrivialPaint));
    if (bRecordHooks) {
      XF_Create(&pdev->pXform);
      XF_InitSwitch(pdev.get());
    }
    surface.iType = STYPE_DEVICE;
    surface.dhpdev = reinterpret_cast<DHPDEV>(pdev.get());
  }
  ~GateDevice() {
    if (pdev->pGdiServices != nullptr) pdev->pGdiServices->entries.pfnRelease(pdev->pGdiServices);
    if (pdev->pXform != nullptr) XF_Destroy(pdev->pXform);
  }
};

void RunGate(benchmark::State& state, bool bRecordHooks) {
  GateDevice device(bRecordHooks);
  const SIZE_T cBlocksBefore = XlHeapLiveBlocksAll();
  const unsigned long long cNewBefore = g_allocations.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(DrvPaint(&device.surface, nullptr, nullptr, nullptr, 0x0D0D));
  }
  state.counters["new_per_call"] =
      benchmark::Counter(static_cast<double>(g_allocations.load() - cNewBefore) / static_cast<double>(state.iterations()));
  state.counters["heap_blocks_left"] = static_cast<double>(XlHeapLiveBlocksAll() - cBlocksBefore);
}

// The gate alone: device checks, slot choice, the slot call.
void BM_DrawingGateTrivialSlot(benchmark::State& state) { RunGate(state, false); }
BENCHMARK(BM_DrawingGateTrivialSlot);

// The gate with the call record's pre- and post-hook as the transform switch installs them.
void BM_DrawingGateWithCallRecord(benchmark::State& state) { RunGate(state, true); }
BENCHMARK(BM_DrawingGateWithCallRecord);

// 4096-byte blocks through the services' write: the default write slot, then the destination.
struct OutputDevice {
  TestPdev pdev;
  BYTE block[4096];
  OutputDevice() {
    SVC_InitServices(pdev.get());
    pdev->slots.apfnSlot[73] = pdev->services.apfnDefault[73];
    pdev->hRedirectFile = INVALID_HANDLE_VALUE;
    for (DWORD i = 0; i < sizeof(block); ++i) block[i] = static_cast<BYTE>(i * 13);
  }
};

void SetBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4096);
}

void BM_OutputDiscarded(benchmark::State& state) {
  OutputDevice device;
  device.pdev->dwOutputMode = 0;
  for (auto _ : state) benchmark::DoNotOptimize(OUT_Write(device.pdev.get(), device.block, sizeof(device.block)));
  SetBytes(state);
}
BENCHMARK(BM_OutputDiscarded);

void BM_OutputToSpooler(benchmark::State& state) {
  OutputDevice device;
  XlSpoolerReset();
  XlPrinterSetup setup;
  setup.name = u"Bench Printer";
  XlSpoolerInstallPrinter(setup);
  HANDLE hPrinter = nullptr;
  OpenPrinterW(setup.name.c_str(), &hPrinter, nullptr);
  device.pdev->hPrinter = hPrinter;
  device.pdev->dwOutputMode = PDEV_OUTPUT_SPOOLER;
  DOC_INFO_1W info{const_cast<LPWSTR>(u"bench"), nullptr, const_cast<LPWSTR>(u"RAW")};
  StartDocPrinterW(hPrinter, 1, reinterpret_cast<LPBYTE>(&info));
  DWORD cBlocks = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(OUT_Write(device.pdev.get(), device.block, sizeof(device.block)));
    // The stand-in keeps every job in memory: start a new job every 64 MB.
    if (++cBlocks == 16384) {
      state.PauseTiming();
      EndDocPrinter(hPrinter);
      XlSpoolerReset();
      XlSpoolerInstallPrinter(setup);
      ClosePrinter(hPrinter);
      OpenPrinterW(setup.name.c_str(), &hPrinter, nullptr);
      device.pdev->hPrinter = hPrinter;
      StartDocPrinterW(hPrinter, 1, reinterpret_cast<LPBYTE>(&info));
      cBlocks = 0;
      state.ResumeTiming();
    }
  }
  EndDocPrinter(hPrinter);
  ClosePrinter(hPrinter);
  XlSpoolerReset();
  SetBytes(state);
}
BENCHMARK(BM_OutputToSpooler);

void BM_OutputToFile(benchmark::State& state) {
  OutputDevice device;
  WCHAR szFolder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, szFolder);
  std::u16string path = std::u16string(szFolder) + u"session_bench_output.prn";
  device.pdev->hOutputFile = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  device.pdev->dwOutputMode = PDEV_OUTPUT_FILE;
  DWORD cBlocks = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(OUT_Write(device.pdev.get(), device.block, sizeof(device.block)));
    if (++cBlocks == 16384) {
      state.PauseTiming();
      SetFilePointer(device.pdev->hOutputFile, 0, nullptr, FILE_BEGIN);
      cBlocks = 0;
      state.ResumeTiming();
    }
  }
  CloseHandle(device.pdev->hOutputFile);
  DeleteFileW(path.c_str());
  SetBytes(state);
}
BENCHMARK(BM_OutputToFile);

}  // namespace

BENCHMARK_MAIN();
