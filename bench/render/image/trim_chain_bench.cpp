// A full A4 600-dpi 24-bit page (a photograph in the middle of white paper) as a StretchBlt
// through the default chain of image stages on a colour page: time, output bytes and peak heap,
// without (arg 0) and with (arg 1) the capability to trim margins, which sends a white fill and
// the photograph alone instead of the whole page.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/session/session_resets.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/images/xl_raster_blit.h"
#include "pdl/pclxl/session/xl_session.h"
#include "plat/engine.h"
#include "render/image/image_filter_chain.h"
#include "support/pdl/a4_photo_page.h"
#include "support/pdl/fake_core_device.h"
#include "support/pdl/heap_meter.h"

namespace {

using pdltest::A4PhotoPage;
using pdltest::HeapMeter;

// The vector layer's solid fill stands in as a rectangle the page would get; its bytes are few.
unsigned g_fills = 0;
BOOL FillSolid(PDEV*, CLIPOBJ*, RECTL*, ULONG, PVOID, LONG) {
  ++g_fills;
  return TRUE;
}

void BM_A4PageThroughTheChain(benchmark::State& state) {
  const bool trim = state.range(0) != 0;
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
  PDEV* pdev = dev.pdev();
  pdev->slots.apfnSlot[40] = AsEntry(&FillSolid);
  pdev->slots.apfnSlot[43] = AsEntry(&PDL_BitBltImage);
  pdev->slots.apfnSlot[45] = AsEntry(&Vec_OutputImage);
  pdev->Caps[PDEV_CAPS_FLCAPS] = trim ? 0x40000 : 0;
  pdev->Drawing.flOutput = 0xFFFFFFFF;  // no image-processing level: every stage
  ImgFilter_SetupChain(pdev);
  XlImageParams params{32, kDdiIndexStretchBlt, 0xCCCC, {0, 0}, 0, 0, 0};
  unsigned long long out = 0;
  for (auto _ : state) {
    RECTL dst{0, 0, width, height}, src{0, 0, width, height};
    const unsigned long long before = dev.bytesWritten;
    const size_t base = HeapMeter::Mark();
    const ImageFilterStage& first = pdev->Drawing.aFilterStages[0];
    if (!Vec_OutputImage(pdev, nullptr, so, nullptr, nullptr, &colors, &dst, &src, nullptr, nullptr, nullptr,
                         reinterpret_cast<VecImageParams*>(&params), first.iKind, first.pfnNext))
      state.SkipWithError("image not drawn");
    XL_FlushOutput(pdev);
    out = dev.bytesWritten - before;
    state.counters["peak_heap_bytes"] = static_cast<double>(HeapMeter::peak - base);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * stride * height);
  state.counters["output_bytes"] = static_cast<double>(out);
  HeapMeter::Restore(&dev.heap.iface);
  PDL_EndDocReset(dev.pdev());
  dev.Disable();
}
BENCHMARK(BM_A4PageThroughTheChain)->ArgName("trim")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
