// Scanline matching of the A4 photograph page of the image benchmarks (2480 x 3508 RGB pixels at
// 300 dpi), row by row: through the ICC engine (a profile-mode class, source sRGB, the printer's
// CMYK device profile, expressed back in sRGB) and through littleCMS's own transform on the same
// profiles and intent, in one run. Rows go in the engine's formats 0 (RGB) and 2 (four-byte
// BGRX), and as gray rows (format 3). Items are pixels.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/tools/xlprint/image_pages/a4_pages.h"
#include "colour/icc/icc_engine.h"
#include "runtime/driver_state.h"
#include "plat/module.h"
#include "plat/path_translation.h"
#include "support/core/test_pdev.h"

#include <lcms2.h>

namespace {

constexpr long kWidth = imagebench::kPageWidth, kHeight = imagebench::kPageHeight;

const std::vector<unsigned char>& Rgb() {
  static const std::vector<unsigned char> page = imagebench::MakePageRgb(imagebench::PageKind::Photograph);
  return page;
}

const std::vector<unsigned char>& Bgrx() {
  static const std::vector<unsigned char> page = [] {
    const std::vector<unsigned char>& rgb = Rgb();
    std::vector<unsigned char> out(imagebench::kPagePixels * 4);
    for (size_t i = 0; i < imagebench::kPagePixels; ++i) {
      out[4 * i] = rgb[3 * i + 2];
      out[4 * i + 1] = rgb[3 * i + 1];
      out[4 * i + 2] = rgb[3 * i];
    }
    return out;
  }();
  return page;
}

std::string DriverDir() {
  setenv("XL_DRIVER_DIR", XL_BUILD_DRIVER_DIR, 0);
  return std::getenv("XL_DRIVER_DIR");
}

std::vector<unsigned char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Engine {
  HMODULE beside = nullptr;
  IccContext* ctx = nullptr;
  Engine() {
    CoreTest_EnsureDriverHeap();
    const std::u16string dir = XlWindowsPathFromUnix(DriverDir());
    // The engine loads the library from the driver file's folder: a module of that folder
    // stands in for the driver file.
    beside = LoadLibraryW((dir + u"\\TRV32P.DLL").c_str());
    DDI_State()->hModule = beside;
    DDI_SetDriverDirectory((dir + u"\\libxldrv.so").c_str());
    BYTE selection[ICC_SELECTION_BYTES] = {};
    selection[ICC_SELECTION_LAYOUT_OFFSET + 1] = 2;
    selection[ICC_RECORD_LAYOUT_A.mode] = 1;
    selection[ICC_RECORD_LAYOUT_A.intent] = 1;  // relative colorimetric
    std::strcpy(reinterpret_cast<char*>(selection + ICC_RECORD_LAYOUT_A.name), "\\SRGBCO~1.ICM");
    IccEngineParams p{};
    p.Words[ICC_PARAM_OUTPUT_MODE] = 2;
    const std::u16string colour = dir + u"\\color";
    ctx = ICC_Create(&p, selection, colour.c_str(), colour.c_str(), nullptr, "Kyrel XL Driver", 0x200);
  }
  ~Engine() {
    ICC_Delete(ctx);
    DDI_State()->hModule = nullptr;
    if (beside != nullptr) FreeLibrary(beside);
  }
};

void BM_Engine(benchmark::State& state) {
  const DWORD format = static_cast<DWORD>(state.range(0));
  Engine e;
  if (e.ctx == nullptr) {
    state.SkipWithError("no ICC engine");
    return;
  }
  const bool four = format == 2;
  const std::vector<unsigned char>& page = four ? Bgrx() : Rgb();
  const size_t stride = static_cast<size_t>(kWidth) * (four ? 4 : 3);
  std::vector<unsigned char> out(stride);
  for (auto _ : state) {
    for (long y = 0; y < kHeight; ++y)
      ICC_MatchScanline(e.ctx, page.data() + static_cast<size_t>(y) * stride, out.data(), kWidth, 0, format);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(imagebench::kPagePixels));
}

void BM_LittleCms(benchmark::State& state) {
  const bool four = state.range(0) == 2;
  const std::string dir = DriverDir();
  const std::vector<unsigned char> source = ReadFile(dir + "/color/SRGBCO~1.ICM");
  const std::vector<unsigned char> device = ReadFile(dir + "/color/KYN808B.icc");
  cmsHPROFILE chain[4] = {cmsOpenProfileFromMem(source.data(), static_cast<cmsUInt32Number>(source.size())),
                          cmsOpenProfileFromMem(device.data(), static_cast<cmsUInt32Number>(device.size())),
                          cmsOpenProfileFromMem(device.data(), static_cast<cmsUInt32Number>(device.size())),
                          cmsCreate_sRGBProfile()};
  const cmsUInt32Number format = four ? TYPE_BGRA_8 : TYPE_RGB_8;
  cmsHTRANSFORM xf = cmsCreateMultiprofileTransform(chain, 4, format, format, INTENT_RELATIVE_COLORIMETRIC,
                                                    four ? cmsFLAGS_COPY_ALPHA : 0);
  if (xf == nullptr) {
    state.SkipWithError("no littleCMS transform");
  } else {
    const std::vector<unsigned char>& page = four ? Bgrx() : Rgb();
    const size_t stride = static_cast<size_t>(kWidth) * (four ? 4 : 3);
    std::vector<unsigned char> out(stride);
    for (auto _ : state) {
      for (long y = 0; y < kHeight; ++y) cmsDoTransform(xf, page.data() + static_cast<size_t>(y) * stride, out.data(), kWidth);
      benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(imagebench::kPagePixels));
    cmsDeleteTransform(xf);
  }
  for (cmsHPROFILE p : chain)
    if (p != nullptr) cmsCloseProfile(p);
}

// Argument: the engine's row format (0 RGB, 2 BGRX, 3 gray from RGB); littleCMS has the packed
// layouts of formats 0 and 2.
BENCHMARK(BM_Engine)->ArgName("format")->Arg(0)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LittleCms)->ArgName("format")->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
