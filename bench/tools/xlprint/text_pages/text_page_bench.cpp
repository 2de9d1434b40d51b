// Text and vector pages end to end: the xlprint program printing each job on a monochrome model
// at 600 dpi, and, when the `gs` program is installed, the same pages drawn by PostScript and
// written by it as PCL XL (pxlmono, 600 dpi), run alternately in one process run:
//
//   truetype_text     3,000 lines of about 70 characters in a TrueType face, 10 pt, 50 Letter
//                     pages (gs: the same lines in its own sans serif);
//   device_font_text  the same lines in a printer-resident face (gs: its own Courier);
//   vector            50 pages of 1,000 hairlines and 300 filled rectangles.
//
// Reported for each: the medians of the processor time (user and system) of each program, their
// ratio (xlprint over gs; the goal for the TrueType and vector jobs is at most 1), the output
// sizes and their ratio, and the peak resident memory of each program. XL_BENCH_XLPRINT names
// another xlprint program to measure (an earlier build, say) in place of this build's.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/tools/xlprint/side_by_side.h"
#include "bench/tools/xlprint/text_pages/letter_jobs.h"

namespace {

using letterjobs::JobKind;
using sidebyside::Run;

constexpr int kRuns = 5;  // of each program, alternating

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Figures {
  std::vector<double> cpu, wall;
  double peakMiB = 0;
  long long bytes = 0;
  void Add(const Run& run) {
    cpu.push_back(run.cpuSeconds);
    wall.push_back(run.seconds);
    peakMiB = std::max(peakMiB, run.peakMiB);
    bytes = run.outputBytes;
  }
};

void BM_BesideGs(benchmark::State& state, JobKind kind) {
  const std::string name = letterjobs::JobName(kind);
  const std::string dir = sidebyside::ScratchFolder("text_pages_" + name);
  const std::string job = dir + "/pages.job", ps = dir + "/pages.ps", ours = dir + "/xlprint.prn",
                    theirs = dir + "/gs.prn";
  const std::string gs = sidebyside::FindProgram("gs");
  if (mkdir(dir.c_str(), 0700) != 0 || !sidebyside::WriteFile(job, letterjobs::XlprintJob(kind)) ||
      !sidebyside::WriteFile(ps, letterjobs::PostScriptJob(kind))) {
    state.SkipWithError("cannot write the job's files");
    return;
  }
  const char* otherBuild = std::getenv("XL_BENCH_XLPRINT");
  const std::string program = otherBuild != nullptr && otherBuild[0] != 0 ? otherBuild : XLPRINT_PATH;
  const std::vector<std::string> xlprint = {program, "--model", "2048", "--paper", "Letter", job, "-o", ours};
  const std::vector<std::string> other = {gs, "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pxlmono", "-r600",
                                          "-sOutputFile=" + theirs, ps};
  Figures mine, peer;
  for (auto _ : state) {
    for (int i = 0; i < kRuns; ++i) {
      const Run run = sidebyside::RunProgram(xlprint, ours);
      if (!run.ok) {
        state.SkipWithError("xlprint failed on the job");
        break;
      }
      mine.Add(run);
      if (gs.empty()) continue;
      const Run runOther = sidebyside::RunProgram(other, theirs);
      if (!runOther.ok) {
        state.SkipWithError("gs failed on the job");
        break;
      }
      peer.Add(runOther);
    }
  }
  state.counters["xlprint_cpu_ms"] = Median(mine.cpu) * 1e3;
  state.counters["xlprint_wall_ms"] = Median(mine.wall) * 1e3;
  state.counters["xlprint_bytes"] = static_cast<double>(mine.bytes);
  state.counters["xlprint_peak_MiB"] = mine.peakMiB;
  if (!peer.cpu.empty()) {
    state.counters["gs_cpu_ms"] = Median(peer.cpu) * 1e3;
    state.counters["gs_bytes"] = static_cast<double>(peer.bytes);
    state.counters["gs_peak_MiB"] = peer.peakMiB;
    state.counters["cpu_ratio"] = Median(mine.cpu) / std::max(Median(peer.cpu), 1e-6);
    state.counters["size_ratio"] = static_cast<double>(mine.bytes) / static_cast<double>(std::max(peer.bytes, 1LL));
  } else {
    state.SetLabel("gs not installed: xlprint alone");
  }
  for (const std::string& f : {job, ps, ours, theirs}) std::remove(f.c_str());
  rmdir(dir.c_str());
}

BENCHMARK_CAPTURE(BM_BesideGs, truetype_text, JobKind::TrueTypeText)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BesideGs, device_font_text, JobKind::DeviceFontText)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BesideGs, vector, JobKind::Vector)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return sidebyside::BenchmarkMain(argc, argv); }
