// A long job through the command line: 200 pages, printed by the xlprint program as a user runs
// it, with its peak memory (the child's maximum resident set) against the size of what it wrote.
// Memory that follows the job's size shows as a peak that grows with the output.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr int kPages = 200;

std::string Scratch(const std::string& name) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr ? tmp : "/tmp") + "/xlprint_load_" + std::to_string(getpid()) + "_" + name;
}

// Every page drawn with many short lines (a long job text and many operators), or with one
// large generated image (few items, many bytes).
void WriteJob(const std::string& path, bool image) {
  std::ofstream job(path);
  job << "document \"load\"\n";
  for (int p = 0; p < kPages; ++p) {
    job << "page\ntext 600,700 size=14 \"Page " << p + 1 << " of the load job\"\n";
    if (image) {
      job << "image file=builtin:gradient 300,1000 size=3000x2000\n";
      continue;
    }
    for (int i = 0; i < 2000; ++i)
      job << "line " << 600 + i << "," << 1000 + i << " " << 4200 - i << "," << 1300 + i << " pen=4 color=red\n";
  }
}

void BM_PrintLongJob(benchmark::State& state, bool image) {
  const std::string job = Scratch(image ? "image.job" : "lines.job");
  const std::string out = Scratch("out.prn");
  WriteJob(job, image);
  struct stat jobInfo {};
  stat(job.c_str(), &jobInfo);
  long peakKiB = 0;
  long long outBytes = 0;
  for (auto _ : state) {
    const pid_t child = fork();
    if (child == 0) {
      execl(XLPRINT_PATH, XLPRINT_PATH, job.c_str(), "-o", out.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("xlprint failed on the load job");
      break;
    }
    peakKiB = usage.ru_maxrss;
    struct stat outInfo {};
    stat(out.c_str(), &outInfo);
    outBytes = static_cast<long long>(outInfo.st_size);
  }
  constexpr double kMiB = 1024.0 * 1024.0;
  state.counters["pages"] = kPages;
  state.counters["job_text_MiB"] = static_cast<double>(jobInfo.st_size) / kMiB;
  state.counters["output_MiB"] = static_cast<double>(outBytes) / kMiB;
  state.counters["peak_rss_MiB"] = static_cast<double>(peakKiB) / 1024.0;
  std::remove(job.c_str());
  std::remove(out.c_str());
}

BENCHMARK_CAPTURE(BM_PrintLongJob, lines_200_pages, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PrintLongJob, images_200_pages, true)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
