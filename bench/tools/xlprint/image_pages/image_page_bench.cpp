// Image throughput on whole pages: a flat vector-art page and a photograph, both A4 at 300 dpi
// (2480 x 3508 24-bit pixels, made by the benchmark), printed two ways.
//
// Driver stage: the page drawn with DrvStretchBlt through the driver's DDI table, on a colour and
// a monochrome model, as the host does for a job image; the time is that of the call alone (the
// driver converting, compressing and writing the image to the spooler). Reported: Mpixel/s of
// source pixels and the page's bytes a pixel.
//
// Side by side: the xlprint program printing the page from a PNG file on the colour model, end to
// end (its wall time, its peak memory against the image's own size plus 20 MiB), and, when the
// `gs` program is installed, the same raw pixels written by it as a PCL XL colour page with
// delta-row compression; the ratios of the two times and sizes (xlprint over gs). The host's PNG
// decompression of the page is timed apart: on the photograph it is most of xlprint's run.
#include <benchmark/benchmark.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/tools/xlprint/image_pages/a4_pages.h"
#include "bench/tools/xlprint/side_by_side.h"
#include "plat/ddi.h"
#include "plat/engine.h"
#include "plat/engine_builders.h"
#include "plat/spooler_control.h"
#include "tools/xlprint/driver_host.h"
#include "tools/xlprint/png_image.h"
#include "tools/xlprint/print_settings.h"

namespace {

using imagebench::kPageHeight;
using imagebench::kPagePixels;
using imagebench::kPageWidth;
using imagebench::PageKind;
using Clock = std::chrono::steady_clock;
using sidebyside::FindProgram;
using sidebyside::Run;
using sidebyside::RunProgram;
using sidebyside::WriteFile;

constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kImageBytes = static_cast<double>(kPagePixels) * 3;
constexpr double kMemoryAllowance = 20 * kMiB;  // peak memory goal: the image plus this

const std::vector<unsigned char>& PageRgb(PageKind kind) {
  static const std::vector<unsigned char> vectorArt = imagebench::MakePageRgb(PageKind::VectorArt);
  static const std::vector<unsigned char> photograph = imagebench::MakePageRgb(PageKind::Photograph);
  return kind == PageKind::VectorArt ? vectorArt : photograph;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// ---- Driver stage ----------------------------------------------------------------------------

// A 24-bit top-down engine bitmap of the page, stored blue, green, red as the host loads images.
class PageBitmap {
 public:
  explicit PageBitmap(const std::vector<unsigned char>& rgb) {
    hbm_ = EngCreateBitmap(SIZEL{kPageWidth, kPageHeight}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
    so_ = hbm_ != nullptr ? EngLockSurface(reinterpret_cast<HSURF>(hbm_)) : nullptr;
    if (so_ == nullptr) return;
    for (long y = 0; y < kPageHeight; ++y) {
      auto* row = static_cast<unsigned char*>(so_->pvScan0) + static_cast<std::ptrdiff_t>(y) * so_->lDelta;
      const unsigned char* from = &rgb[static_cast<std::size_t>(y) * kPageWidth * 3];
      for (long x = 0; x < kPageWidth; ++x) {
        row[3 * x] = from[3 * x + 2];
        row[3 * x + 1] = from[3 * x + 1];
        row[3 * x + 2] = from[3 * x];
      }
    }
  }
  ~PageBitmap() {
    if (so_ != nullptr) EngUnlockSurface(so_);
    if (hbm_ != nullptr) EngDeleteSurface(reinterpret_cast<HSURF>(hbm_));
  }
  PageBitmap(const PageBitmap&) = delete;
  PageBitmap& operator=(const PageBitmap&) = delete;
  SURFOBJ* surface() const { return so_; }

 private:
  HBITMAP hbm_ = nullptr;
  SURFOBJ* so_ = nullptr;
};

// Counts the job's bytes as the spooler takes them, keeping none.
struct CountingSpooler {
  CountingSpooler() {
    XlSpoolerStreamJobsTo([this](const BYTE*, SIZE_T size) {
      bytes += size;
      return true;
    });
  }
  ~CountingSpooler() { XlSpoolerStreamJobsTo(nullptr); }
  CountingSpooler(const CountingSpooler&) = delete;
  CountingSpooler& operator=(const CountingSpooler&) = delete;
  unsigned long long bytes = 0;
};

using PFN_StretchBlt = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                                RECTL*, POINTL*, ULONG);

void BM_DriverStage(benchmark::State& state, PageKind kind, const char16_t* dataFile) {
  const PageBitmap page(PageRgb(kind));
  CountingSpooler spooler;
  DriverHost host;
  std::string error;
  std::vector<unsigned char> devmode;
  JobIdentity identity;
  const DriverHostSetup setup{DefaultDriverDirectory(), u"bench printer", dataFile};
  if (page.surface() == nullptr || !host.Open(setup, &error) ||
      !BuildDevmode(host, {{"paper", "A4"}, {"resolution", "300"}}, &devmode, &identity, &error) ||
      !host.EnableDevice(reinterpret_cast<DEVMODEW*>(devmode.data()), &error) ||
      !host.StartDocument(u"image page", &error)) {
    state.SkipWithError(error.empty() ? "no page bitmap" : error.c_str());
    return;
  }
  auto stretchBlt = host.Ddi<PFN_StretchBlt>(INDEX_DrvStretchBlt);
  XLATEOBJ* xlate = EngBld_XlateForSurfaces(page.surface(), host.surface());
  RECTL target{0, 0, kPageWidth, kPageHeight};
  RECTL source = target;
  CLIPOBJ* clip = EngBld_TrivialClip(&target);
  POINTL halftoneOrigin{0, 0};
  unsigned long long pageBytes = 0;
  double fastest = 1e9;
  for (auto _ : state) {
    const unsigned long long before = spooler.bytes;
    if (!host.StartPage(&error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    const auto start = Clock::now();
    const BOOL drawn = stretchBlt(host.surface(), page.surface(), nullptr, clip, xlate, nullptr, &halftoneOrigin,
                                  &target, &source, nullptr, COLORONCOLOR);
    const double seconds = Seconds(Clock::now() - start);
    state.SetIterationTime(seconds);
    fastest = std::min(fastest, seconds);
    if (!drawn || !host.SendPage(&error)) {
      state.SkipWithError(drawn ? error.c_str() : "DrvStretchBlt failed");
      break;
    }
    pageBytes = spooler.bytes - before;
  }
  state.counters["Mpixel_per_s"] = benchmark::Counter(static_cast<double>(kPagePixels) / 1e6,
                                                      benchmark::Counter::kIsIterationInvariantRate);
  // On a shared machine the fastest page is the nearest to what one core does alone.
  state.counters["best_Mpixel_per_s"] = static_cast<double>(kPagePixels) / 1e6 / fastest;
  state.counters["bytes_per_pixel"] = static_cast<double>(pageBytes) / static_cast<double>(kPagePixels);
  EngDeleteClip(clip);
  EngBld_DeleteXlate(xlate);
  host.EndDocument(false, &error);
}

BENCHMARK_CAPTURE(BM_DriverStage, vector_art_colour_2081, PageKind::VectorArt, u"KYQ2081.QMD")
    ->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DriverStage, photograph_colour_2081, PageKind::Photograph, u"KYQ2081.QMD")
    ->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DriverStage, vector_art_mono_2048, PageKind::VectorArt, u"KYQ2048.QMD")
    ->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DriverStage, photograph_mono_2048, PageKind::Photograph, u"KYQ2048.QMD")
    ->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// ---- Side by side ----------------------------------------------------------------------------

bool WritePng(const std::string& path, const std::vector<unsigned char>& rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(kPageWidth);
  image.height = static_cast<png_uint_32>(kPageHeight);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

// The page as a PostScript program that paints the raw pixels over the whole A4 page.
std::string PostScriptPage(const std::string& rawFile) {
  const std::string w = std::to_string(kPageWidth), h = std::to_string(kPageHeight);
  return "%!PS\n<< /PageSize [595.2756 841.8898] >> setpagedevice\n595.2756 841.8898 scale\n/DeviceRGB setcolorspace\n"
         "<< /ImageType 1 /Width " + w + " /Height " + h + " /BitsPerComponent 8 /Decode [0 1 0 1 0 1]"
         " /ImageMatrix [" + w + " 0 0 -" + h + " 0 " + h + "] /DataSource (" + rawFile + ") (r) file >> image\n"
         "showpage\n";
}

void BM_SideBySide(benchmark::State& state, PageKind kind) {
  const std::vector<unsigned char>& rgb = PageRgb(kind);
  const std::string name = imagebench::PageName(kind);
  const std::string dir = sidebyside::ScratchFolder("image_page_" + name);
  const std::string png = dir + "/page.png", job = dir + "/page.job", ours = dir + "/xlprint.prn";
  const std::string raw = dir + "/page.rgb", ps = dir + "/page.ps", theirs = dir + "/gs.prn";
  const std::string gs = FindProgram("gs");
  const std::string jobText = "document \"" + name + "\"\npage\nimage file=page.png 0,0 size=" +
                              std::to_string(kPageWidth * 2) + "x" + std::to_string(kPageHeight * 2) + "\n";
  if (mkdir(dir.c_str(), 0700) != 0 || !WritePng(png, rgb) || !WriteFile(job, jobText.data(), jobText.size()) ||
      (!gs.empty() && (!WriteFile(raw, rgb.data(), rgb.size()) || !WriteFile(ps, PostScriptPage(raw).data(),
                                                                               PostScriptPage(raw).size())))) {
    state.SkipWithError("cannot write the page's files");
    return;
  }
  // The host's own PNG loader, timed apart.
  double decodeSeconds = 1e9;
  for (int i = 0; i < 3; ++i) {
    SIZEL size{};
    std::string error;
    const auto start = Clock::now();
    HBITMAP bitmap = LoadJobImage(png, &size, &error);
    decodeSeconds = std::min(decodeSeconds, Seconds(Clock::now() - start));
    if (bitmap != nullptr) EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
  }
  const std::vector<std::string> xlprint = {XLPRINT_PATH, "--model", "2081", "--paper", "A4", "--resolution", "300",
                                            job, "-o", ours};
  const std::vector<std::string> other = {gs, "-q", "-dSAFER", "--permit-file-read=" + dir + "/", "-dBATCH",
                                          "-dNOPAUSE", "-sDEVICE=pxlcolor", "-r300", "-dCompressMode=3",
                                          "-sOutputFile=" + theirs, ps};
  // The best of the runs by processor time: on a busy machine wall time is mostly waiting.
  Run best, bestOther;
  for (auto _ : state) {
    const Run run = RunProgram(xlprint, ours);
    if (!run.ok) {
      state.SkipWithError("xlprint failed on the page");
      break;
    }
    const double peak = std::max(best.peakMiB, run.peakMiB);
    if (!best.ok || run.cpuSeconds < best.cpuSeconds) best = run;
    best.peakMiB = peak;
    if (gs.empty()) continue;
    const Run runOther = RunProgram(other, theirs);
    if (!runOther.ok) {
      state.SkipWithError("gs failed on the page");
      break;
    }
    if (!bestOther.ok || runOther.cpuSeconds < bestOther.cpuSeconds) bestOther = runOther;
  }
  state.counters["xlprint_ms"] = best.seconds * 1e3;
  state.counters["xlprint_cpu_ms"] = best.cpuSeconds * 1e3;
  state.counters["png_decode_ms"] = decodeSeconds * 1e3;
  state.counters["xlprint_cpu_without_png_ms"] = (best.cpuSeconds - decodeSeconds) * 1e3;
  state.counters["xlprint_bytes_per_pixel"] = static_cast<double>(best.outputBytes) / kPagePixels;
  state.counters["xlprint_peak_MiB"] = best.peakMiB;
  state.counters["peak_limit_MiB"] = (kImageBytes + kMemoryAllowance) / kMiB;
  if (bestOther.ok) {
    state.counters["gs_ms"] = bestOther.seconds * 1e3;
    state.counters["gs_cpu_ms"] = bestOther.cpuSeconds * 1e3;
    state.counters["gs_bytes_per_pixel"] = static_cast<double>(bestOther.outputBytes) / kPagePixels;
    state.counters["time_ratio"] = best.seconds / bestOther.seconds;
    state.counters["cpu_ratio"] = best.cpuSeconds / bestOther.cpuSeconds;
    state.counters["size_ratio"] = static_cast<double>(best.outputBytes) / static_cast<double>(bestOther.outputBytes);
  } else if (gs.empty()) {
    state.SetLabel("gs not installed: xlprint alone");
  }
  for (const std::string& f : {png, job, ours, raw, ps, theirs}) std::remove(f.c_str());
  rmdir(dir.c_str());
}

BENCHMARK_CAPTURE(BM_SideBySide, vector_art, PageKind::VectorArt)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SideBySide, photograph, PageKind::Photograph)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return sidebyside::BenchmarkMain(argc, argv); }
