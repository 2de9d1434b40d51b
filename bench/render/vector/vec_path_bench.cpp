// Rectangles and 100-point polygons through the vector path's fill and stroke entries and the
// PDL module's primitives into a counting output: paths per second and bytes per path.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "contracts/function_cast.h"
#include "contracts/device/slot_table.h"
#include "render/rendering_interface.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/session/session_resets.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/session/xl_session.h"
#include "plat/engine_builders.h"
#include "plat/heap.h"
#include "render/vector/vec_layer.h"
#include "support/pdl/fake_core_device.h"
#include "core/device/slot_loading.h"
#include "core/transform/gdi_services_provider.h"

namespace {

// A device whose vector entries and primitives come from the modules' own function tables.
// pGdiServices points into this object, so it must not be moved or copied while in use, and the
// destructor clears the pointer before teardown.
struct BenchDevice {
  pdltest::FakeCoreDevice dev;
  GdiServicesInterface gdi{};
  BenchDevice() {
    dev.keepOutput = false;
    dev.EnableForJob();
    PDEV* p = dev.pdev();
    p->hHeap = HeapCreate(0, 8192, 0);
    gdi = GdiServicesInterface{*GDIIF_Template(), p};
    p->pGdiServices = &gdi;
    p->Drawing.flVectorCaps = VEC_MODULE_CAPS;
    FunctionTableRecord record{};
    PDL_QueryInterface(nullptr, PDL_TABLE_PRIMITIVES, FUNCTION_TABLE_VERSION, sizeof(record), &record);
    // Pairs carry interface indices; those that map to no primitive give GFX_NO_SLOT and are
    // skipped, as that value is no position in the array.
    for (DWORD i = 0; i < record.cPairs; ++i) {
      const DWORD primitive = SLOT_PrimitiveOfIndex(record.pPairs[i].iIndex);
      if (primitive != GFX_NO_SLOT) p->slots.apfnPrimitive[primitive] = record.pPairs[i].pfn;
    }
    // Reuses record, so the primitives must have been copied out by now.
    Vec_GetFunctionTable(&record);
    Vec_InstallFunctions(p, &record);
    PDL_ResetGraphicsState(p);
    PDL_ResetPageState(p);
  }
  ~BenchDevice() {
    PDEV* p = dev.pdev();
    p->pGdiServices = nullptr;
    PDL_EndDocReset(p);
    dev.Disable();
    // Destroyed after the reset and Disable, which may still use the heap.
    HeapDestroy(p->hHeap);
  }
};

constexpr int kRectangles = 100000;

void BM_FillRectangles(benchmark::State& state) {
  BenchDevice d;
  BRUSHOBJ* brush = EngBld_SolidBrush(0);
  std::vector<PATHOBJ*> paths;
  // Built outside the timed loop. Widths grow from 40 to 103 while the height stays 30: i = 63
  // gives (441, 315) to (544, 345).
  for (int i = 0; i < 64; ++i) {
    const RECTL r{i * 7, i * 5, i * 7 + 40 + i, i * 5 + 30};
    paths.push_back(EngBld_PathFromRect(&r));
  }
  const unsigned long long before = d.dev.bytesWritten;
  long long drawn = 0;
  for (auto _ : state) {
    for (int i = 0; i < kRectangles; ++i) {
      Vec_FillPath(d.dev.pdev(), nullptr, paths[i % 64], nullptr, brush, nullptr, 0x0D0D, FP_ALTERNATEMODE);
    }
    drawn += kRectangles;
  }
  // Bytes still buffered must reach the output before bytes/path is worked out.
  XL_FlushOutput(d.dev.pdev());
  state.counters["paths/s"] = benchmark::Counter(static_cast<double>(drawn), benchmark::Counter::kIsRate);
  state.counters["bytes/path"] = static_cast<double>(d.dev.bytesWritten - before) / static_cast<double>(drawn);
  for (PATHOBJ* p : paths) EngDeletePath(p);
  EngBld_DeleteBrush(brush);
}
BENCHMARK(BM_FillRectangles)->Unit(benchmark::kMillisecond);

void BM_StrokePolygons(benchmark::State& state) {
  BenchDevice d;
  BRUSHOBJ* brush = EngBld_SolidBrush(0);
  std::vector<POINTL> points;
  for (int i = 0; i < 100; ++i) {
    // Steps of 3.6 degrees trace an ellipse with radii 400 and 300 about (1000, 1000), starting at
    // (1400, 1000); the casts drop fractions.
    const double a = 6.283185307179586 * i / 100.0;
    points.push_back({static_cast<LONG>(1000 + 400 * std::cos(a)), static_cast<LONG>(1000 + 300 * std::sin(a))});
  }
  // The builder takes an array of point counts, one per polygon, so a single count is passed by
  // address.
  const ULONG count = 100;
  PATHOBJ* polygon = EngBld_PathFromPolygons(points.data(), &count, 1);
  LINEATTRS la{};
  la.iJoin = JOIN_MITER;
  la.iEndCap = ENDCAP_BUTT;
  // fl stays zero, so this is not a geometric pen and its width goes in the integer member l.
  la.elWidth.l = 2;
  la.eMiterLimit = 10.0f;
  const unsigned long long before = d.dev.bytesWritten;
  long long drawn = 0;
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) {
      Vec_StrokePath(d.dev.pdev(), nullptr, polygon, nullptr, nullptr, brush, nullptr, &la, 0x0D0D);
    }
    // Counts strokes, not segments: one stroke covers the whole 100-point outline.
    drawn += 10000;
  }
  XL_FlushOutput(d.dev.pdev());
  state.counters["paths/s"] = benchmark::Counter(static_cast<double>(drawn), benchmark::Counter::kIsRate);
  state.counters["bytes/path"] = static_cast<double>(d.dev.bytesWritten - before) / static_cast<double>(drawn);
  EngDeletePath(polygon);
  EngBld_DeleteBrush(brush);
}
BENCHMARK(BM_StrokePolygons)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
