// The built-in sample job printed 100 times in one process, each time from loading the driver to
// the job's last byte: pages per second and bytes per page.
//
// The driver file is loaded from the build's driver directory each time, as the command line
// does; the figures cover the whole print path the driver has today.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/tools/xlprint/driver_print_loop.h"
#include "tools/xlprint/print_job.h"
#include "tools/xlprint/sample_job.h"

namespace {

void BM_PrintSampleJob(benchmark::State& state, const char16_t* dataFile) {
  PrintRequest request = BenchPrintRequest(dataFile);
  request.play.skipRefused = true;
  std::size_t pages = 0, bytes = 0;
  PrintEachIteration(state, SampleJobText(), "sample", request, [&](const PrintOutcome& outcome) {
    pages += outcome.pages;
    bytes += outcome.byteCount;
  });
  state.counters["pages_per_second"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
  state.counters["bytes_per_page"] = pages != 0 ? static_cast<double>(bytes) / static_cast<double>(pages) : 0.0;
}

BENCHMARK_CAPTURE(BM_PrintSampleJob, mono_pjl_2048, u"KYQ2048.QMD")->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PrintSampleJob, colour_pjl_2081, u"KYQ2081.QMD")->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PrintSampleJob, colour_packet_2065, u"KYQ2065.QMD")->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
