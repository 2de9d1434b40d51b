// Time, output bytes and peak heap of a full A4 600-dpi 24-bit page through the monochrome
// writers of a device that halftones its images (arg 0: halftoned 1-bit rows, arg 1: gray-palette
// rows at the destination's resolution under a clip that cuts the left margin).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/session/session_resets.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "pdl/pclxl/images/xl_image_geometry.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/images/xl_raster_image.h"
#include "pdl/pclxl/session/xl_session.h"
#include "plat/engine.h"
#include "support/image/halftone_double.h"
#include "support/pdl/a4_photo_page.h"
#include "support/pdl/fake_core_device.h"
#include "support/pdl/heap_meter.h"

namespace {

using pdltest::A4PhotoPage;
using pdltest::HeapMeter;

void BM_A4MonoPage24Bit(benchmark::State& state) {
  const bool grayPalette = state.range(0) != 0;
  pdltest::FakeCoreDevice dev(2045);
  dev.keepOutput = false;
  if (!dev.EnableForJob()) {
    state.SkipWithError("device enable failed");
    return;
  }
  PDL_ResetGraphicsState(dev.pdev());
  PDL_ResetPageState(dev.pdev());
  // These modes are set after the two resets, so the resets cannot overwrite them.
  dev.state()->modes.colorMode = 0;
  dev.state()->modes.isColor = 0;
  dev.state()->raster.deviceHalftoning = 1;
  // Installed after the early return, so every path that installs the meter also reaches Restore.
  HeapMeter::Install(&dev.heap.iface);
  imgtest::HalftoneDouble halftone(dev.pdev());
  const A4PhotoPage photo;
  const LONG width = A4PhotoPage::kWidth, height = A4PhotoPage::kHeight, stride = A4PhotoPage::kStride;
  SURFOBJ* so = photo.surface();
  XlImageColourBlock colors{1, nullptr, nullptr};
  const RECTL page{0, 0, width, height};
  // Only the gray-palette call gets this clip, through place; the other call is given page for all
  // three of its rectangles.
  const RECTL clip{100, 0, width, height};
  const XlImageSource source{so, 24, PAL_RGB, nullptr, nullptr, 0, 0};
  const XlImagePlacement place{page, page, clip, 0};
  unsigned long long out = 0;
  for (auto _ : state) {
    const unsigned long long before = dev.bytesWritten;
    // Subtracting this mark from the peak leaves out the heap already in use before the draw.
    const size_t base = HeapMeter::Mark();
    const BOOL drawn = grayPalette ? PDL_GrayPaletteImage(dev.pdev(), source, place)
                                   : PDL_DrawImage(dev.pdev(), so, &colors, nullptr, &page, &page, &page);
    if (!drawn) state.SkipWithError("image not drawn");
    // Pushes buffered output through, so that bytesWritten covers the whole image before the
    // difference is taken.
    XL_FlushOutput(dev.pdev());
    out = dev.bytesWritten - before;
    // Overwritten on every pass, so the report shows the last iteration, as it does for out.
    state.counters["peak_heap_bytes"] = static_cast<double>(HeapMeter::peak - base);
  }
  // Stride times height is the source size, so both arguments are rated on the same input however
  // many bytes they write.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * stride * height);
  state.counters["output_bytes"] = static_cast<double>(out);
  // The original interface goes back before the teardown calls, so they no longer run through the
  // meter.
  HeapMeter::Restore(&dev.heap.iface);
  PDL_EndDocReset(dev.pdev());
  dev.Disable();
}
BENCHMARK(BM_A4MonoPage24Bit)->ArgName("gray_palette")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
