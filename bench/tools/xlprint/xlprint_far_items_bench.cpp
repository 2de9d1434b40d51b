// Items far past the page or past one operator's reach, printed through the driver by the host:
// an image stretched to a million dots on a monochrome model (only the page's part is scaled and
// halftoned) and a polygon of 100,000 points (sent in lists the stream carries). Milliseconds a
// job and the job's bytes.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/tools/xlprint/driver_print_loop.h"
#include "tools/xlprint/print_job.h"

namespace {

std::string StretchedImage() { return "page\nimage file=builtin:gradient 600,600 size=1000000x2000\n"; }

std::string LongPolygon() {
  std::string text = "page\npolygon";
  for (int i = 0; i < 100000; ++i) {
    text += " " + std::to_string(600 + (i % 1000) * 3) + "," + std::to_string(600 + (i / 1000) * 7 + (i % 2) * 5);
  }
  return text + " fill=solid:black\n";
}

void BM_PrintFarItem(benchmark::State& state, std::string (*jobText)(), const char16_t* dataFile) {
  std::size_t bytes = 0, jobs = 0;
  PrintEachIteration(state, jobText(), "bench", BenchPrintRequest(dataFile), [&](const PrintOutcome& outcome) {
    bytes += outcome.bytes.size();
    ++jobs;
  });
  state.counters["bytes_per_job"] = jobs != 0 ? static_cast<double>(bytes) / static_cast<double>(jobs) : 0.0;
}

BENCHMARK_CAPTURE(BM_PrintFarItem, stretched_image_mono_2048, &StretchedImage, u"KYQ2048.QMD")
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PrintFarItem, polygon_100000_points_2048, &LongPolygon, u"KYQ2048.QMD")
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
