// Cost of a device's profile build and release, and of the page-origin entry run on every page.
#include <benchmark/benchmark.h>

#include "contracts/config/devmode_items.h"
#include "model/profiles/model_profile.h"
#include "model/profiles/op_bindings.h"
#include "support/profiles/fake_profile_device.h"

namespace {

void BM_BuildAndFreeProfile(benchmark::State& state) {
  profiles_test::FakeDevice dev;
  dev.view.modelId = static_cast<DWORD>(state.range(0));
  dev.SetDeviceLevel(5);
  for (auto _ : state) {
    benchmark::DoNotOptimize(PRF_InitModelProfile(dev.pdev()));
    PRF_FreeModelProfile(dev.pdev());
  }
}
BENCHMARK(BM_BuildAndFreeProfile)->Arg(2003)->Arg(2047)->Arg(2069);

void BM_PageOriginWithBindingShift(benchmark::State& state) {
  profiles_test::FakeDevice dev;
  dev.SetProperty(DMPROP_BindingEdge_301, 0, 1);
  dev.SetProperty(DMPROP_BindingMargin_302, 5, 1);
  dev.SetProperty(DMPROP_PageOptionFlags_110, 1, 4);
  // The variant by its name, as the catalogue installs it.
  const MopBinding* origin = PRF_FindBinding("MOP_XLPageOrigin_C07", MOPE_MOP_XLPageOrigin);
  if (origin == nullptr) {
    state.SkipWithError("MOP_XLPageOrigin_C07 is not bound");
    return;
  }
  const auto writeOrigin = reinterpret_cast<MOP_XLPageOrigin_Fn>(origin->proc);
  DWORD page = 0;
  for (auto _ : state) {
    dev.page.pageNumber = page++;
    writeOrigin(dev.pdev());
    dev.xl.clear();
  }
}
BENCHMARK(BM_PageOriginWithBindingShift);

}  // namespace

BENCHMARK_MAIN();
