// An A4 page at 300 dpi (2480 x 3508 RGB pixels) converted to CMYK 8-bit, row by row: through the
// LUT engine with the colour module of the colour models, and through littleCMS with the same
// profiles (sRGB to the printer's CMYK profile, relative colorimetric). Two pages: the photograph
// page of the image benchmarks (white paper with a random walk in its middle, drawn at this
// resolution) and a page of flat colour blocks. Items are pixels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "colour/lut/lut_engine.h"
#include "runtime/driver_state.h"
#include "plat/path_translation.h"
#include "support/core/test_pdev.h"

#include <lcms2.h>

namespace {

constexpr int kWidth = 2480, kHeight = 3508, kStride = kWidth * 3;
constexpr DWORD kImageObject = 2;  // images
constexpr DWORD kGraphicsObject = 1;

std::vector<BYTE> PhotoPage() {
  std::vector<BYTE> bits(static_cast<size_t>(kStride) * kHeight, 0xFF);
  std::mt19937 g(3);
  int v = 128;
  for (int y = 500; y < 2500; ++y) {
    BYTE* row = bits.data() + static_cast<size_t>(y) * kStride;
    for (int x = 300 * 3; x < 2200 * 3; ++x) row[x] = static_cast<BYTE>(v = std::clamp(v + int(g() % 9) - 4, 0, 255));
  }
  return bits;
}

std::vector<BYTE> FlatPage() {
  static const BYTE kColours[][3] = {{255, 255, 255}, {192, 0, 0}, {32, 128, 224}, {250, 220, 40}, {40, 40, 40}};
  std::vector<BYTE> bits(static_cast<size_t>(kStride) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const BYTE* c = kColours[((y / 400) + (x / 500)) % 5];
      std::copy(c, c + 3, bits.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(y) * kStride + 3 * x));
    }
  return bits;
}

const std::vector<BYTE>& Page(int which) {
  static const std::vector<BYTE> photo = PhotoPage(), flat = FlatPage();
  return which == 0 ? photo : flat;
}

LutEngine* MakeEngine() {
  CoreTest_EnsureDriverHeap();
  setenv("XL_DRIVER_DIR", XL_BUILD_DRIVER_DIR, 0);
  DDI_SetDriverDirectory((XlWindowsPathFromUnix(std::getenv("XL_DRIVER_DIR")) + u"\\libxldrv.so").c_str());
  static const DWORD kZeros[3] = {0, 0, 0};
  ColourEngineParams p{};
  p.Flags = CM_FLAG_COLOUR;
  p.CallerBlock = kZeros;
  for (DWORD& limit : p.InkLimitPercent) limit = 100;
  return CM_Create(&p, "Kyrel XL Driver", 0x200);
}

void Engine(benchmark::State& state) {
  const std::vector<BYTE>& page = Page(static_cast<int>(state.range(0)));
  const DWORD object = static_cast<DWORD>(state.range(1));
  LutEngine* engine = MakeEngine();
  std::vector<BYTE> out(static_cast<size_t>(kWidth) * 4);
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y)
      CM_ConvertScanline(engine, page.data() + static_cast<size_t>(y) * kStride, out.data(), 0, kWidth, 0,
                         CM_FORMAT_RGB, 0, object);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kWidth) * kHeight);
  CM_Delete(engine);
}

void LittleCms(benchmark::State& state) {
  const std::vector<BYTE>& page = Page(static_cast<int>(state.range(0)));
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE printer = cmsOpenProfileFromFile(XL_PRINTER_CMYK_PROFILE, "r");
  if (printer == nullptr) {
    state.SkipWithError("no printer profile");
    cmsCloseProfile(srgb);
    return;
  }
  cmsHTRANSFORM xf = cmsCreateTransform(srgb, TYPE_RGB_8, printer, TYPE_CMYK_8, INTENT_RELATIVE_COLORIMETRIC, 0);
  std::vector<BYTE> out(static_cast<size_t>(kWidth) * 4);
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y) cmsDoTransform(xf, page.data() + static_cast<size_t>(y) * kStride, out.data(), kWidth);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kWidth) * kHeight);
  cmsDeleteTransform(xf);
  cmsCloseProfile(printer);
  cmsCloseProfile(srgb);
}

// Arguments: page (0 photograph, 1 flat colour), object type (2 images: 16-point tables of
// 16-bit nodes; 1 graphics: 32-point tables).
BENCHMARK(Engine)->ArgNames({"page", "object"})->Args({0, kImageObject})->Args({1, kImageObject})
    ->Args({0, kGraphicsObject})->Args({1, kGraphicsObject})->Unit(benchmark::kMillisecond);
BENCHMARK(LittleCms)->ArgNames({"page"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
