// Lines of device-font text through the vector text entry, the PDL module's font selection and
// text primitives into a counting output: glyphs per second and bytes per glyph.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "contracts/device/slot_table.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/session/session_resets.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/session/xl_session.h"
#include "pdl/pclxl/text/xl_text.h"
#include "pdl/pclxl/state/xl_text_state.h"
#include "plat/engine_builders.h"
#include "plat/heap.h"
#include "render/text/vec_text.h"
#include "support/pdl/fake_core_device.h"
#include "support/text/device_font_list.h"
#include "core/device/slot_loading.h"

namespace {

void BM_DeviceFontText(benchmark::State& state) {
  // The fonts' metrics are the driver file's resources; without a directory named, the build's.
  setenv("XL_DRIVER_DIR", XL_BUILD_DRIVER_DIR, 0);
  pdltest::FakeCoreDevice dev;
  dev.keepOutput = false;
  // Set before enabling, and equal to the 600 given to the fonts below.
  dev.devmode.dmPrintQuality = 600;
  dev.EnableForJob();
  PDEV* p = dev.pdev();
  p->hHeap = HeapCreate(0, 8192, 0);
  // SLOT_PrimitiveOfIndex turns an interface index into a position in apfnPrimitive. Three entries
  // are filled: text colour, font selection and drawing.
  p->slots.apfnPrimitive[SLOT_PrimitiveOfIndex(30)] = AsEntry(&PDL_SetTextColor);
  p->slots.apfnPrimitive[SLOT_PrimitiveOfIndex(31)] = AsEntry(&PDL_SelectDeviceFont);
  p->slots.apfnPrimitive[SLOT_PrimitiveOfIndex(32)] = AsEntry(&PDL_DrawText);
  PDL_ResetGraphicsState(p);
  PDL_ResetPageState(p);
  {
    // The inner block ends the font list's life before the text state and the heap are released,
    // yet keeps it alive until the fonts made from its metrics have been deleted.
    texttest::DeviceFontList fonts(p);
    if (!fonts.complete()) {
      state.SkipWithError("the driver file's font metrics were not found (XL_DRIVER_DIR)");
      return;
    }
    const DWORD faces[] = {1, 10, 37, 86};
    FONTOBJ* pfo[4];
    for (int i = 0; i < 4; ++i) pfo[i] = EngBld_CreateDeviceFont(faces[i], DeviceFontMetrics(fonts[faces[i]]), 50, nullptr, 600);
    const std::u16string line = u"The quick brown fox jumps over the lazy dog; 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ!";
    STROBJ* strings[4];
    // Each string is built with its own font, so strings[k] must be drawn with pfo[k]. The lines
    // start at y = 200, 260, 320 and 380.
    for (int i = 0; i < 4; ++i)
      strings[i] = EngBld_CreateString(pfo[i], line.c_str(), static_cast<ULONG>(line.size()), {100, 200 + 60 * i},
                                       nullptr, FALSE);
    const RECTL page{0, 0, 5000, 7000};
    CLIPOBJ* clip = EngBld_TrivialClip(&page);
    BRUSHOBJ* brush = EngBld_SolidBrush(0);
    const unsigned long long before = dev.bytesWritten;
    long long glyphs = 0;
    int i = 0;
    for (auto _ : state) {
      // The mask cycles 0, 1, 2, 3, 0 and depends on there being four fonts, a power of two.
      // Neighbouring calls thus use different fonts, which makes font selection part of the
      // measured cost.
      const int k = i++ & 3;
      benchmark::DoNotOptimize(
          Vec_TextOut(p, nullptr, strings[k], pfo[k], clip, nullptr, nullptr, brush, nullptr, nullptr, 0x0D0D));
      glyphs += static_cast<long long>(line.size());
    }
    // Flushed once after timing ends, so that buffered bytes are counted in bytes_per_glyph.
    XL_FlushOutput(p);
    state.SetItemsProcessed(glyphs);
    state.counters["bytes_per_glyph"] =
        glyphs ? static_cast<double>(dev.bytesWritten - before) / static_cast<double>(glyphs) : 0.0;
    for (int j = 0; j < 4; ++j) {
      // A string goes before the font it was built with.
      EngBld_DeleteString(strings[j]);
      EngBld_DeleteFont(pfo[j]);
    }
    EngDeleteClip(clip);
    EngBld_DeleteBrush(brush);
  }
  // The text state is released while the device and the heap still exist.
  PDL_ReleaseTextState(p);
  PDL_EndDocReset(p);
  dev.Disable();
  HeapDestroy(p->hHeap);
}
BENCHMARK(BM_DeviceFontText);

}  // namespace

BENCHMARK_MAIN();
