// What the core adds to every drawing call: the call record's pre-hook, a bracketed sub-call
// (push and pop), and an engine service reached through interface 17 instead of directly.
#include <benchmark/benchmark.h>

#include "contracts/device/call_record.h"
#include "contracts/services/gdi_services_interface.h"
#include "core/transform/page_transform_switch.h"
#include "contracts/device/pdev.h"
#include "plat/engine_builders.h"
#include "support/core/test_pdev.h"

namespace {

// Built afresh by the benchmarks that need a device, before their timed loops, so set-up and
// teardown stay out of the figures. The destructor body runs before the pdev member is destroyed,
// so both pointers it reads from pdev can still be reached.
struct Device {
  TestPdev pdev;
  Device() {
    XF_Create(&pdev->pXform);
    XF_InitSwitch(pdev.get());
  }
  ~Device() {
    pdev->pGdiServices->entries.pfnRelease(pdev->pGdiServices);
    XF_Destroy(pdev->pXform);
  }
};

void BM_RecordBitBlt(benchmark::State& state) {
  Device device;
  // These addresses have no surface behind them, so the record calls being timed must not follow
  // them.
  SURFOBJ* psoTrg = reinterpret_cast<SURFOBJ*>(0x100);
  SURFOBJ* psoSrc = reinterpret_cast<SURFOBJ*>(0x200);
  PVOID none = nullptr;
  ROP4 rop4 = 0xCCCC;
  // The array holds the address of each argument, not its value, in DrvBitBlt's order: target and
  // source first, eight null pointers, then the ROP4 as the eleventh.
  void* args[] = {&psoTrg, &psoSrc, &none, &none, &none, &none, &none, &none, &none, &none, &rop4};
  for (auto _ : state) {
    benchmark::DoNotOptimize(device.pdev->pfnCallRecordBegin(device.pdev.get(), INDEX_DrvBitBlt, args));
    device.pdev->pfnCallRecordEnd(device.pdev.get(), INDEX_DrvBitBlt, args);
  }
}
BENCHMARK(BM_RecordBitBlt);

void BM_PushPopSubCall(benchmark::State& state) {
  Device device;
  PDEV* pdev = device.pdev.get();
  for (auto _ : state) {
    // Push hands back the record that pop needs, so the two must stay paired within one iteration.
    // 0x0D0D is R2_COPYPEN for both foreground and background.
    DdiCallRecord* saved = pdev->services.svc.pfnDdiRecPush(pdev, INDEX_DrvPaint, DDIREC_PATH_VECTOR, nullptr,
                                                            nullptr, nullptr, nullptr, ULONG{0x0D0D});
    benchmark::DoNotOptimize(saved);
    pdev->services.svc.pfnDdiRecPop(pdev, saved);
  }
}
BENCHMARK(BM_PushPopSubCall);

void BM_XformThroughInterface17(benchmark::State& state) {
  Device device;
  GDIIF gdi = device.pdev->pGdiServices;
  XFORML m = {2, 0, 0, 2, 0, 0};
  XFORMOBJ* pxo = EngBld_CreateXform(&m);
  XFORML out;
  for (auto _ : state) benchmark::DoNotOptimize(gdi->entries.pfnXFORMOBJ_iGetXform(gdi, pxo, &out));
  EngBld_DeleteXform(pxo);
}
BENCHMARK(BM_XformThroughInterface17);

// Same matrix and query as BM_XformThroughInterface17 but with no table lookup, so the difference
// between the two times is the price of the indirection.
void BM_XformDirect(benchmark::State& state) {
  XFORML m = {2, 0, 0, 2, 0, 0};
  XFORMOBJ* pxo = EngBld_CreateXform(&m);
  XFORML out;
  for (auto _ : state) benchmark::DoNotOptimize(XFORMOBJ_iGetXform(pxo, &out));
  EngBld_DeleteXform(pxo);
}
BENCHMARK(BM_XformDirect);

}  // namespace

BENCHMARK_MAIN();
