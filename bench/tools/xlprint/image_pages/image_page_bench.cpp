// Image throughput on whole pages: a flat vector-art page and a photograph, both A4 at 300 dpi
// (2480 x 3508 24-bit pixels, made by the benchmark), printed two ways.
//
// Driver stage: the page drawn with DrvStretchBlt through the driver's DDI table, on a colour and
// a monochrome model, with the default settings and with the printer's ICC matching on (`icm`),
// as the host does for a job image; the time is that of the call alone (the driver converting,
// screening, compressing and writing the image to the spooler). Reported: Mpixel/s of source
// pixels, the page's bytes a pixel, and the share of the call's time in each step of
// the image path (conversion, screening, encoding, writing), from stack samples of pages drawn
// after the timed ones.
//
// Side by side: the xlprint program printing the page from a PNG file on each model, end to end
// (its processor time, its peak memory against the image's own size plus 12 MiB), and, when the
// `gs` program is installed, the same raw pixels written by it as a PCL XL colour or monochrome
// page with delta-row compression; the ratios of the two processor times and sizes (xlprint over
// gs), at 300 dpi and at the models' own 600 dpi. The host's PNG decoding of the
// page is timed apart, and its share of the decoding and the driver stage together is reported
// beside the driver's steps.
#include <benchmark/benchmark.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/tools/xlprint/image_pages/a4_pages.h"
#include "bench/tools/xlprint/image_pages/stage_sampler.h"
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
using imagebench::Stage;
using imagebench::StageName;
using imagebench::StageSampler;
using Clock = std::chrono::steady_clock;

constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kImageBytes = static_cast<double>(kPagePixels) * 3;
constexpr double kMemoryAllowance = 12 * kMiB;  // peak memory goal: the image plus this

const std::vector<unsigned char>& PageRgb(PageKind kind) {
  static const std::vector<unsigned char> vectorArt = imagebench::MakePageRgb(PageKind::VectorArt);
  static const std::vector<unsigned char> photograph = imagebench::MakePageRgb(PageKind::Photograph);
  return kind == PageKind::VectorArt ? vectorArt : photograph;
}

std::string Scratch(const std::string& name) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr && tmp[0] != 0 ? tmp : "/tmp") + "/xl_image_page_" + std::to_string(getpid()) +
         "_" + name;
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

using StageShares = std::array<double, static_cast<int>(Stage::Count)>;

void ReportShares(benchmark::State& state, const StageShares& shares, double decodeShare) {
  for (int i = 0; i < static_cast<int>(Stage::Count); ++i)
    state.counters[std::string("share_") + StageName(static_cast<Stage>(i))] = shares[i] * (1 - decodeShare);
  if (decodeShare > 0) state.counters["share_decode"] = decodeShare;
}

// A printer driven through the DDI table with one page image drawn per page.
class DriverStagePrinter {
 public:
  DriverStagePrinter(PageKind kind, const char16_t* dataFile, bool icm) : page_(PageRgb(kind)) {
    const DriverHostSetup setup{DefaultDriverDirectory(), u"bench printer", dataFile};
    std::vector<PrintSetting> settings = {{"paper", "A4"}, {"resolution", "300"}};
    if (icm) settings.push_back({"icm", "on"});
    std::vector<unsigned char> devmode;
    JobIdentity identity;
    if (page_.surface() == nullptr) {
      error_ = "no page bitmap";
      return;
    }
    if (!host_.Open(setup, &error_) || !BuildDevmode(host_, settings, &devmode, &identity, &error_) ||
        !host_.EnableDevice(reinterpret_cast<DEVMODEW*>(devmode.data()), &error_) ||
        !host_.StartDocument(u"image page", &error_)) {
      return;
    }
    stretchBlt_ = host_.Ddi<PFN_StretchBlt>(INDEX_DrvStretchBlt);
    xlate_ = EngBld_XlateForSurfaces(page_.surface(), host_.surface());
    clip_ = EngBld_TrivialClip(&target_);
    ready_ = stretchBlt_ != nullptr;
  }
  ~DriverStagePrinter() {
    if (clip_ != nullptr) EngDeleteClip(clip_);
    if (xlate_ != nullptr) EngBld_DeleteXlate(xlate_);
    if (ready_) host_.EndDocument(false, &error_);
  }
  DriverStagePrinter(const DriverStagePrinter&) = delete;
  DriverStagePrinter& operator=(const DriverStagePrinter&) = delete;

  const std::string& error() const { return error_; }
  bool ready() const { return ready_; }
  unsigned long long pageBytes() const { return pageBytes_; }

  // One page; the seconds of the DrvStretchBlt call alone, or a negative number on failure.
  // With a sampler the call's stack is sampled (which slows it: sampled pages are not timed).
  double PrintPage(StageSampler* sampler) {
    if (!ready_) return -1;
    const unsigned long long before = spooler_.bytes;
    if (!host_.StartPage(&error_)) return -1;
    RECTL source = target_;
    POINTL halftoneOrigin{0, 0};
    const auto start = Clock::now();
    if (sampler != nullptr) sampler->Begin();
    const BOOL drawn = stretchBlt_(host_.surface(), page_.surface(), nullptr, clip_, xlate_, nullptr, &halftoneOrigin,
                                   &target_, &source, nullptr, COLORONCOLOR);
    if (sampler != nullptr) sampler->End();
    const double seconds = Seconds(Clock::now() - start);
    if (!drawn) {
      error_ = "DrvStretchBlt failed";
      return -1;
    }
    if (!host_.SendPage(&error_)) return -1;
    pageBytes_ = spooler_.bytes - before;
    return seconds;
  }

 private:
  const PageBitmap page_;
  CountingSpooler spooler_;
  DriverHost host_;
  std::string error_;
  PFN_StretchBlt stretchBlt_ = nullptr;
  XLATEOBJ* xlate_ = nullptr;
  RECTL target_{0, 0, kPageWidth, kPageHeight};
  CLIPOBJ* clip_ = nullptr;
  bool ready_ = false;
  unsigned long long pageBytes_ = 0;
};

void BM_DriverStage(benchmark::State& state, PageKind kind, const char16_t* dataFile, bool icm) {
  DriverStagePrinter printer(kind, dataFile, icm);
  if (!printer.ready()) {
    state.SkipWithError(printer.error().c_str());
    return;
  }
  double fastest = 1e9;
  for (auto _ : state) {
    const double seconds = printer.PrintPage(nullptr);
    if (seconds < 0) {
      state.SkipWithError(printer.error().c_str());
      break;
    }
    state.SetIterationTime(seconds);
    fastest = std::min(fastest, seconds);
  }
  StageSampler sampler;
  constexpr int kSampledPages = 3;
  for (int i = 0; i < kSampledPages && printer.PrintPage(&sampler) >= 0; ++i) {
  }
  state.counters["Mpixel_per_s"] = benchmark::Counter(static_cast<double>(kPagePixels) / 1e6,
                                                      benchmark::Counter::kIsIterationInvariantRate);
  // On a shared machine the fastest page is the nearest to what one core does alone.
  state.counters["best_Mpixel_per_s"] = static_cast<double>(kPagePixels) / 1e6 / fastest;
  state.counters["bytes_per_pixel"] = static_cast<double>(printer.pageBytes()) / static_cast<double>(kPagePixels);
  ReportShares(state, sampler.Shares(), 0);
}

// The shares of the driver's steps on a page of a model, and the seconds of a page; the shares
// are read while the driver is loaded, for its symbols. Negative seconds when it failed.
double DriverStageShares(PageKind kind, const char16_t* dataFile, StageShares* shares) {
  StageSampler sampler;
  DriverStagePrinter printer(kind, dataFile, false);
  double total = 0;
  constexpr int kPages = 3;
  for (int i = 0; i < kPages; ++i) {
    const double seconds = printer.PrintPage(nullptr);
    if (seconds < 0 || printer.PrintPage(&sampler) < 0) return -1;
    total += seconds;
  }
  *shares = sampler.Shares();
  return total / kPages;
}

#define XL_DRIVER_STAGE(name, kind, file, icm) \
  BENCHMARK_CAPTURE(BM_DriverStage, name, kind, file, icm)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond)
XL_DRIVER_STAGE(vector_art_colour_2081, PageKind::VectorArt, u"KYQ2081.QMD", false);
XL_DRIVER_STAGE(photograph_colour_2081, PageKind::Photograph, u"KYQ2081.QMD", false);
XL_DRIVER_STAGE(vector_art_mono_2048, PageKind::VectorArt, u"KYQ2048.QMD", false);
XL_DRIVER_STAGE(photograph_mono_2048, PageKind::Photograph, u"KYQ2048.QMD", false);
XL_DRIVER_STAGE(vector_art_colour_2081_icm, PageKind::VectorArt, u"KYQ2081.QMD", true);
XL_DRIVER_STAGE(photograph_colour_2081_icm, PageKind::Photograph, u"KYQ2081.QMD", true);
XL_DRIVER_STAGE(vector_art_mono_2048_icm, PageKind::VectorArt, u"KYQ2048.QMD", true);
XL_DRIVER_STAGE(photograph_mono_2048_icm, PageKind::Photograph, u"KYQ2048.QMD", true);
#undef XL_DRIVER_STAGE

// ---- Side by side ----------------------------------------------------------------------------

using sidebyside::FindProgram;
using sidebyside::Run;
using sidebyside::RunProgram;
using sidebyside::WriteFile;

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

void BM_SideBySide(benchmark::State& state, PageKind kind, const char* model, const char* gsDevice, int dpi) {
  const std::vector<unsigned char>& rgb = PageRgb(kind);
  const std::string name = std::string(imagebench::PageName(kind)) + "_" + model + "_" + std::to_string(dpi);
  const std::string dir = Scratch(name);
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
  const std::string resolution = std::to_string(dpi);
  const std::vector<std::string> xlprint = {XLPRINT_PATH, "--model", model, "--paper", "A4", "--resolution",
                                            resolution, job, "-o", ours};
  const std::vector<std::string> other = {gs, "-q", "-dSAFER", "--permit-file-read=" + dir + "/", "-dBATCH",
                                          "-dNOPAUSE", std::string("-sDEVICE=") + gsDevice, "-r" + resolution,
                                          "-dCompressMode=3", "-sOutputFile=" + theirs, ps};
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
  // The steps of the host's work on the page: its decoding, then the driver's steps, sampled
  // (on the driver stage's pages, which are at 300 dpi).
  if (dpi == 300) {
    const std::u16string file = std::string(model) == "2048" ? u"KYQ2048.QMD" : u"KYQ2081.QMD";
    StageShares shares{};
    const double driverSeconds = DriverStageShares(kind, file.c_str(), &shares);
    if (driverSeconds > 0) ReportShares(state, shares, decodeSeconds / (decodeSeconds + driverSeconds));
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

// The host's PNG loading of each page alone, as xlprint loads its job image.
void BM_PngDecode(benchmark::State& state, PageKind kind) {
  const std::string dir = Scratch(std::string("decode_") + imagebench::PageName(kind));
  const std::string png = dir + "/page.png";
  if (mkdir(dir.c_str(), 0700) != 0 || !WritePng(png, PageRgb(kind))) {
    state.SkipWithError("cannot write the page's files");
    return;
  }
  for (auto _ : state) {
    SIZEL size{};
    std::string error;
    HBITMAP bitmap = LoadJobImage(png, &size, &error);
    if (bitmap == nullptr) {
      state.SkipWithError("the page's PNG does not load");
      break;
    }
    EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
  }
  struct stat file {};
  if (stat(png.c_str(), &file) == 0) state.counters["png_MiB"] = static_cast<double>(file.st_size) / kMiB;
  state.counters["Mpixel_per_s"] =
      benchmark::Counter(static_cast<double>(kPagePixels) * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
  std::remove(png.c_str());
  rmdir(dir.c_str());
}

BENCHMARK_CAPTURE(BM_PngDecode, vector_art, PageKind::VectorArt)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PngDecode, photograph, PageKind::Photograph)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_SideBySide, vector_art_colour_2081, PageKind::VectorArt, "2081", "pxlcolor", 300)
    ->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SideBySide, photograph_colour_2081, PageKind::Photograph, "2081", "pxlcolor", 300)
    ->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SideBySide, vector_art_mono_2048, PageKind::VectorArt, "2048", "pxlmono", 300)
    ->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SideBySide, photograph_mono_2048, PageKind::Photograph, "2048", "pxlmono", 300)
    ->Iterations(5)->Unit(benchmark::kMillisecond);
// At 600 dpi, the models' own resolution: a monochrome page is screened at four times the
// pixels, a colour page's image goes out as it is.
BENCHMARK_CAPTURE(BM_SideBySide, vector_art_colour_2081_600dpi, PageKind::VectorArt, "2081", "pxlcolor", 600)
    ->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SideBySide, photograph_colour_2081_600dpi, PageKind::Photograph, "2081", "pxlcolor", 600)
    ->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SideBySide, vector_art_mono_2048_600dpi, PageKind::VectorArt, "2048", "pxlmono", 600)
    ->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SideBySide, photograph_mono_2048_600dpi, PageKind::Photograph, "2048", "pxlmono", 600)
    ->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return sidebyside::BenchmarkMain(argc, argv); }
