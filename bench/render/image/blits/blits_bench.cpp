// A 1200 x 800 24-bit photograph blended (constant alpha 128) or keyed (one colour transparent)
// onto a colour page at its own size (arg 1) and at twice its size (arg 2): source megabytes per
// second and the bytes the page receives.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "contracts/services/gdi_services_interface.h"
#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/session/session_resets.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/images/xl_raster_blit.h"
#include "pdl/pclxl/session/xl_session.h"
#include "plat/engine.h"
#include "plat/kernel.h"
#include "render/image/image_filter_chain.h"
#include "render/image/vec_blits.h"
#include "support/pdl/fake_core_device.h"
#include "core/transform/gdi_services_provider.h"

namespace {

constexpr LONG kWidth = 1200, kHeight = 800;

// Owns a device enabled for a job, the photograph as a locked source surface and a locked
// page-sized target. When enabling fails, the constructor stops with ok false and the destructor
// does nothing, so a user must test ok before touching the surfaces.
struct Page {
  Page() : dev(2045) {
    dev.keepOutput = false;
    ok = dev.EnableForJob();
    if (!ok) return;
    PDEV* p = dev.pdev();
    PDL_ResetGraphicsState(p);
    PDL_ResetPageState(p);
    dev.state()->modes.colorMode = 1;
    p->hHeap = HeapCreate(0, 8192, 0);
    p->pGdiServices = new GdiServicesInterface{*GDIIF_Template(), p};
    p->slots.apfnSlot[43] = AsEntry(&PDL_BitBltImage);
    p->slots.apfnSlot[44] = AsEntry(&PDL_PrepareBlit);
    p->slots.apfnSlot[45] = AsEntry(&Vec_OutputImage);
    p->Drawing.flOutput = 0xFFFFFFFF;  // no image-processing level: every stage
    ImgFilter_SetupChain(p);
    // A row is 3600 bytes, already a multiple of 4, so it needs no padding. The bitmap below is
    // made over this buffer, so bits must not be resized while hbm exists.
    bits.resize(static_cast<size_t>(kWidth) * 3 * kHeight);
    std::mt19937 g(5);
    int v = 128;
    // A random walk with steps of -4 to 4: from 128, a draw of 0 gives 124 and a draw of 8 gives
    // 132. The cast to int keeps the sum signed, so a step below zero is clamped instead of
    // wrapping.
    for (BYTE& b : bits) b = static_cast<BYTE>(v = std::clamp(v + int(g() % 9) - 4, 0, 255));
    hbm = EngCreateBitmap(SIZEL{kWidth, kHeight}, kWidth * 3, BMF_24BPP, BMF_TOPDOWN, bits.data());
    so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
    target = EngCreateBitmap(SIZEL{4960, 7016}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
    psoTarget = EngLockSurface(reinterpret_cast<HSURF>(target));
  }
  ~Page() {
    if (!ok) return;
    EngUnlockSurface(so);
    EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
    EngUnlockSurface(psoTarget);
    EngDeleteSurface(reinterpret_cast<HSURF>(target));
    PDEV* p = dev.pdev();
    delete p->pGdiServices;
    p->pGdiServices = nullptr;
    PDL_EndDocReset(p);
    dev.Disable();
    // The heap goes last, after the reset and Disable, which may still use it.
    HeapDestroy(p->hHeap);
  }
  pdltest::FakeCoreDevice dev;
  bool ok = false;
  std::vector<BYTE> bits;
  HBITMAP hbm = nullptr, target = nullptr;
  SURFOBJ* so = nullptr;
  SURFOBJ* psoTarget = nullptr;
};

template <bool kBlend>
void BM_MaskedBlit(benchmark::State& state) {
  Page page;
  if (!page.ok) {
    state.SkipWithError("device enable failed");
    return;
  }
  const LONG scale = static_cast<LONG>(state.range(0));
  PDEV* pdev = page.dev.pdev();
  // The key is the first pixel's own colour, lowest byte first, so at least one pixel matches it:
  // bytes 0x80, 0x7E, 0x81 would give 0x817E80.
  const ULONG key = page.bits[0] | (page.bits[1] << 8) | (static_cast<ULONG>(page.bits[2]) << 16);
  unsigned long long out = 0;
  for (auto _ : state) {
    // Rebuilt each time because the calls take non-const pointers. At scale 2 the destination ends
    // at (2500, 1700), still inside the 4960 x 7016 target.
    RECTL dst{100, 100, 100 + kWidth * scale, 100 + kHeight * scale}, src{0, 0, kWidth, kHeight};
    const unsigned long long before = page.dev.bytesWritten;
    BOOL drawn;
    if constexpr (kBlend) {
      BLENDOBJ blend{{AC_SRC_OVER, 0, 128, 0}};
      drawn = Vec_AlphaBlend(pdev, page.psoTarget, page.so, nullptr, nullptr, &dst, &src, &blend);
    } else {
      drawn = Vec_TransparentBlt(pdev, page.psoTarget, page.so, nullptr, nullptr, &dst, &src, key, 0);
    }
    if (!drawn) state.SkipWithError("blit not drawn");
    // Without the flush, bytes still buffered would be missing from this iteration's count and
    // turn up in a later one.
    XL_FlushOutput(pdev);
    out = page.dev.bytesWritten - before;
  }
  // Counts source bytes, 2,880,000 an iteration at either scale.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * 3 * kHeight);
  state.counters["output_bytes"] = static_cast<double>(out);
}
BENCHMARK_TEMPLATE(BM_MaskedBlit, true)->Name("BM_AlphaBlend")->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_MaskedBlit, false)->Name("BM_TransparentBlt")->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
