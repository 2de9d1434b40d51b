// Parse time of the largest sample description and the cost of a cached lookup.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "config/qmd/qmd_cache.h"
#include "config/qmd/qmd_parser.h"

namespace {

// Times three ways to obtain the same description: parsing an image already in memory, loading it
// by path, and acquiring it from the cache. The first two free each result with
// QMD_FreeDescription, while the cached one is handed back with QMD_ReleaseDescription between
// cache setup and teardown.
const char* const kLargest = XL_BENCH_DRIVER_DIR "/KYQ2065.QMD";

// A file that cannot be opened gives an empty vector, which the parse benchmark reports as a skip.
std::vector<std::uint8_t> ReadFile(const char* path) {
  std::vector<std::uint8_t> bytes;
  if (FILE* f = std::fopen(path, "rb")) {
    // An int keeps EOF apart from a data byte of 0xFF.
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<std::uint8_t>(c));
    std::fclose(f);
  }
  return bytes;
}

// Widens char by char without decoding, so the path has to be plain ASCII.
std::u16string Wide(const char* s) {
  std::string n(s);
  return std::u16string(n.begin(), n.end());
}

void BM_ParseLargestSampleFromMemory(benchmark::State& state) {
  const std::vector<std::uint8_t> image = ReadFile(kLargest);
  if (image.empty()) {
    state.SkipWithError("sample description missing");
    return;
  }
  for (auto _ : state) {
    PrinterDescription* d = QMD_ParseDescriptionImage(image.data(), image.size());
    benchmark::DoNotOptimize(d);
    QMD_FreeDescription(d);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(image.size()));
}
BENCHMARK(BM_ParseLargestSampleFromMemory);

void BM_LoadLargestSampleFromFile(benchmark::State& state) {
  const std::u16string path = Wide(kLargest);
  for (auto _ : state) {
    PrinterDescription* d = QMD_LoadDescription(path.c_str());
    benchmark::DoNotOptimize(d);
    QMD_FreeDescription(d);
  }
}
BENCHMARK(BM_LoadLargestSampleFromFile);

void BM_CachedAcquireRelease(benchmark::State& state) {
  const std::u16string path = Wide(kLargest);
  QMD_CacheInit();
  // One acquire and release before the loop keeps the first load out of the timing.
  QMD_ReleaseDescription(QMD_AcquireDescription(path.c_str()));
  for (auto _ : state) {
    PrinterDescription* d = QMD_AcquireDescription(path.c_str());
    benchmark::DoNotOptimize(d);
    QMD_ReleaseDescription(d);
  }
  QMD_CacheTerm();
}
BENCHMARK(BM_CachedAcquireRelease);

}  // namespace

BENCHMARK_MAIN();
