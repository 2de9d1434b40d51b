// The engine with the colour module of the colour models: what each level hands over, who owns
// what afterwards, the object table, and the conversion against littleCMS on the same profiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "colour/colour_module_interface.h"
#include "colour/lut/lut_kernels.h"
#include "plat/heap.h"
#include "plat/module.h"
#include "plat/kernel_control.h"
#include "tests/colour/lut/lut_test_engine.h"

// After the platform types, whose TRUE and FALSE it would otherwise define first.
#include <lcms2.h>

namespace {

using luttest::Engine;
using luttest::kLevel4Model;
using luttest::kLevel7Model;
using luttest::kPclXl;
using luttest::Rgb;

constexpr WORD kColour = CM_FLAG_COLOUR;

// A scan looks a run of one colour up once; every pixel must still come out as the colour entry
// gives it when the same pixels are asked for one by one on a fresh engine (the caches then see
// the same colours in the same order), for the kernels each level's module chooses, every
// object type and variant, rows of runs and of colours seen once.
TEST(LutModule, ScansGiveEachPixelWhatTheColourEntryGivesIt) {
  std::mt19937 g(17);
  for (const char* model : {kLevel4Model, kLevel7Model}) {
    for (DWORD object : {0u, 1u, 2u}) {
      for (DWORD variant : {0u, 1u}) {
        for (DWORD pixels : {1u, 2u, 7u, 64u, 333u}) {
          SCOPED_TRACE(std::string(model) + ", object " + std::to_string(object) + ", variant " +
                       std::to_string(variant) + ", " + std::to_string(pixels) + " pixels");
          std::vector<BYTE> row(3 * static_cast<size_t>(pixels));
          for (size_t i = 0; i < pixels;) {
            const BYTE c[3] = {static_cast<BYTE>(g()), static_cast<BYTE>(g() % 2 ? 255 : g()), static_cast<BYTE>(g())};
            for (size_t k = 0, run = 1 + g() % 6; k < run && i < pixels; ++k, ++i) std::copy(c, c + 3, &row[3 * i]);
          }
          Engine scanned(kColour, model, kPclXl), oneByOne(kColour, model, kPclXl);
          ASSERT_NE(scanned.get(), nullptr);
          std::vector<BYTE> out(4 * static_cast<size_t>(pixels) + 8, 0xEE);
          ASSERT_EQ(CM_ConvertScanline(scanned.get(), row.data(), out.data(), 0, pixels, 0, CM_FORMAT_RGB, variant, object), 0);
          for (size_t i = 0; i < pixels; ++i) {
            const DWORD packed = CM_ConvertColor(oneByOne.get(), Rgb(row[3 * i], row[3 * i + 1], row[3 * i + 2]), variant, object);
            const BYTE kymc[4] = {static_cast<BYTE>(packed >> 24), static_cast<BYTE>(packed >> 16),
                                  static_cast<BYTE>(packed >> 8), static_cast<BYTE>(packed)};
            ASSERT_EQ(std::vector<BYTE>(out.begin() + 4 * i, out.begin() + 4 * i + 4), std::vector<BYTE>(kymc, kymc + 4))
                << "pixel " << i;
          }
          ASSERT_EQ(std::vector<BYTE>(out.end() - 8, out.end()), std::vector<BYTE>(8, 0xEE));
        }
      }
    }
  }
}

TEST(LutModule, ServesEveryLevelOfKindTwoAndTheModelsItKnows) {
  luttest::UseBuildDriverDirectory();
  HMODULE m = DDI_LoadDriverDirLibrary(u"KyGECM32.DLL");
  ASSERT_NE(m, nullptr);
  auto level = reinterpret_cast<PFN_CMI_GetLevelInfo>(GetProcAddress(m, CMI_GET_LEVEL_INFO));
  auto entry = reinterpret_cast<PFN_CMI_GetEntryPoint>(GetProcAddress(m, CMI_GET_ENTRY_POINT));
  ASSERT_NE(level, nullptr);
  ASSERT_NE(entry, nullptr);
  // Each colour sample model, installed under its own name, is served at its own level, so that
  // every level prints a real job.
  const std::pair<const char*, LONG> kServed[] = {
      {kLevel4Model, 4},     {"Kyrel QL 2101c", 1}, {"Kyrel QL 2102c", 2}, {"Kyrel QL 2103c", 3},
      {"Kyrel QL 2081c", 4}, {"Kyrel QL 2105c", 5}, {"Kyrel QL 2106c", 6}, {kLevel7Model, 7},
  };
  for (const auto& [model, served] : kServed) EXPECT_EQ(level(model, kPclXl, CMI_KIND_LUT, ""), served) << model;
  EXPECT_EQ(level("Kyrel XL Drive", kPclXl, CMI_KIND_LUT, ""), 0);
  // The same file answers the halftoning engine for its part.
  EXPECT_EQ(level(kLevel4Model, kPclXl, CMI_KIND_HALFTONE, ""), 3);
  EXPECT_NE(entry(CMI_KIND_HALFTONE, 3), nullptr);
  EXPECT_EQ(level(kLevel4Model, kPclXl, CMI_KIND_ICC, ""), 0);
  for (LONG l = 1; l <= 7; ++l) {
    const ColourModuleEntryTable* t = entry(CMI_KIND_LUT, l);
    ASSERT_NE(t, nullptr) << l;
    EXPECT_NE(t->Slots[CMI_SLOT_OPEN], nullptr) << l;
    EXPECT_NE(t->Slots[l <= 5 ? CM_SLOT_BUILD : CM_SLOT_BUILD_FULL], nullptr) << l;
  }
  EXPECT_EQ(entry(CMI_KIND_LUT, 0), nullptr);
  EXPECT_EQ(entry(CMI_KIND_LUT, 8), nullptr);
  FreeLibrary(m);
}

TEST(LutModule, Level4TablesAreCopiedAndTheInstanceReleasedAtOnce) {
  Engine e(kColour, kLevel4Model, kPclXl);
  ASSERT_NE(e.get(), nullptr);
  EXPECT_EQ(e->TypeModes[0], 4u);
  EXPECT_EQ(e->TypeModes[2], 3u);
  for (DWORD t = 0; t < CM_TYPE_COUNT; ++t) {
    EXPECT_EQ(e->OwnedCopies[t][CM_OWNED_TABLE_A], 1u) << t;
    EXPECT_EQ(e->OwnedCopies[t][CM_OWNED_TABLE_B], 1u) << t;
  }
  EXPECT_EQ(e->ModuleRelease, nullptr);  // released: the engine reads only its copies
  EXPECT_NE(e->ModuleHandle, nullptr);
  // A second engine opens its own instance and converts the same.
  Engine other(kColour, kLevel4Model, kPclXl);
  for (DWORD c : {Rgb(12, 200, 99), Rgb(255, 0, 0), Rgb(40, 40, 40)})
    EXPECT_EQ(CM_ConvertColor(e.get(), c, 0, 0), CM_ConvertColor(other.get(), c, 0, 0));
}

// The module hands types 0 and 1, both variants, one table: the engine holds one copy of it,
// which every pointer reads, and frees it once.
TEST(LutModule, Level4TypesOfOneModuleTableShareOneCopy) {
  colourtest::EnsureDriverHeap();
  const SIZE_T before = XlHeapLiveBlocks(DDI_DriverHeap());
  {
    Engine e(kColour, kLevel4Model, kPclXl);
    ASSERT_NE(e.get(), nullptr);
    const BYTE* shared = e->TypeBlocks[0].TableA;
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(e->TypeBlocks[0].TableB, shared);
    EXPECT_EQ(e->TypeBlocks[1].TableA, shared);
    EXPECT_EQ(e->TypeBlocks[1].TableB, shared);
    // Type 2 reads another table of the module (its mode's 16-point grid).
    EXPECT_NE(e->TypeBlocks[2].TableA, shared);
    EXPECT_EQ(e->TypeBlocks[2].TableB, e->TypeBlocks[2].TableA);
  }
  EXPECT_EQ(XlHeapLiveBlocks(DDI_DriverHeap()), before);
}

TEST(LutModule, Level7KeepsItsInstanceAndFreesOnlyWhatTheEngineMade) {
  colourtest::EnsureDriverHeap();
  const SIZE_T before = XlHeapLiveBlocks(DDI_DriverHeap());
  {
    const DWORD limits[4] = {100, 50, 0, 75};
    Engine e(kColour, kLevel7Model, kPclXl, limits);
    ASSERT_NE(e.get(), nullptr);
    EXPECT_EQ((std::vector<WORD>(e->InkLimits, e->InkLimits + 4)), (std::vector<WORD>{4080, 2040, 0, 3060}));
    EXPECT_NE(e->ModuleRelease, nullptr);
    EXPECT_EQ(e->TypeModes[0], 6u);
    // Cyan may not print at all, magenta at most half.
    for (DWORD r = 0; r < 256; r += 15)
      for (DWORD g = 0; g < 256; g += 15)
        for (DWORD b = 0; b < 256; b += 15) {
          const DWORD p = CM_ConvertColor(e.get(), Rgb(r, g, b), 0, 0);
          ASSERT_EQ(luttest::Cyan(p), 0u) << r << "," << g << "," << b;
          ASSERT_LE(luttest::Magenta(p), 128u) << r << "," << g << "," << b;
        }
    // A module may put its own curve in place of the engine's: that one is not the engine's
    // to free.
    static WORD moduleCurve[CM_DENSITY_ENTRIES];
    e->WideLuts[1][CM_CH_K] = moduleCurve;
    static WORD moduleBoost[CM_BOOST_ENTRIES];
    e->BoostTables[1][CM_CH_Y] = moduleBoost;
  }
  EXPECT_EQ(XlHeapLiveBlocks(DDI_DriverHeap()), before);
}

TEST(LutModule, Level7ObjectTable) {
  Engine e(kColour, kLevel7Model, kPclXl);
  ASSERT_NE(e->ObjectTable, nullptr);
  ASSERT_NE(e->ObjectContext, nullptr);
  ASSERT_EQ(e->ObjectTable->Count, 3u);
  WORD value = 0;
  const struct {
    DWORD id, resolution;
    BOOL found;
    WORD value;
  } values[] = {{0x8101, 300, TRUE, 8},  {0x8101, 600, TRUE, 12}, {0x8101, 1200, TRUE, 24},
                {0x8101, 400, TRUE, 16}, {0x8201, 600, TRUE, 6},  {0x8301, 600, FALSE, 0}};
  for (const auto& v : values) {
    EXPECT_EQ(CM_GetObjectValue(e.get(), v.id, v.resolution, &value), v.found) << std::hex << v.id;
    EXPECT_EQ(value, v.value) << std::hex << v.id << " at " << std::dec << v.resolution;
  }
  DWORD passes = 9;
  EXPECT_TRUE(CM_TestObjectProperty(e.get(), 0x8101, 0, &passes));  // class 0 passes test 1
  EXPECT_EQ(passes, 1u);
  EXPECT_TRUE(CM_TestObjectProperty(e.get(), 0x8201, 6, &passes));  // class 1 fails test 6
  EXPECT_EQ(passes, 0u);
  // The special object converts in the object context with type 0's tables; the size class
  // entry (type 0, 600-dpi threshold 20) takes sizes below 20 to slot 2, with type 2's tables.
  const DWORD colour = Rgb(30, 90, 200);
  e->TypeModes[2] = 0;  // make type 2 tell itself apart
  CM_SelectKernels(e.get());
  e->ObjectContext->ColourKernels[2] = e->ColourKernels[2];
  EXPECT_EQ(CM_ConvertColor(e.get(), colour, 0, 0x8101), CM_ConvertColor(e.get(), colour, 0, 0));
  EXPECT_EQ(CM_ConvertColor(e.get(), colour, 0, 0x0A00), CM_ConvertColor(e.get(), colour, 0, 2));
  EXPECT_EQ(CM_ConvertColor(e.get(), colour, 0, 0x1400), CM_ConvertColor(e.get(), colour, 0, 0));
  EXPECT_NE(CM_ConvertColor(e.get(), colour, 0, 0), CM_ConvertColor(e.get(), colour, 0, 2));
  // Without its own tables the entry converts as its type does.
  EXPECT_EQ(CM_ConvertColor(e.get(), colour, 0, 0x8201), CM_ConvertColor(e.get(), colour, 0, 1));
}

TEST(LutModule, TenBitLevel7WritesFourValuesOfTenBits) {
  Engine e(kColour | CM_FLAG_TEN_BIT, kLevel7Model, kPclXl);
  EXPECT_EQ(e->TypeModes[2], 8u);
  for (DWORD id : {0u, 2u}) {
    DWORD k = 0, y = 0, m = 0, c = 0;
    ASSERT_TRUE(CM_ConvertColorCMYK(e.get(), 0, 0, 0, &k, &y, &m, &c, 0, id));
    EXPECT_GT(k, 900u) << id;
    EXPECT_LE(std::max({k, y, m, c}), 1020u) << id;
    ASSERT_TRUE(CM_ConvertColorCMYK(e.get(), 255, 255, 255, &k, &y, &m, &c, 0, id));
    EXPECT_EQ(k + y + m + c, 0u) << id;
  }
}

// littleCMS's own sRGB -> printer transform on the profiles the module's tables come from.
class AgainstLittleCms : public ::testing::Test {
 protected:
  void SetUp() override {
    srgb_ = cmsCreate_sRGBProfile();
    printer_ = cmsOpenProfileFromFile(XL_PRINTER_CMYK_PROFILE, "r");
    ASSERT_NE(printer_, nullptr) << XL_PRINTER_CMYK_PROFILE;
    lab_ = cmsCreateLab4Profile(nullptr);
    toCmyk_ = cmsCreateTransform(srgb_, TYPE_RGB_8, printer_, TYPE_CMYK_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    toLab_ = cmsCreateTransform(printer_, TYPE_CMYK_8, lab_, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    ASSERT_NE(toCmyk_, nullptr);
    ASSERT_NE(toLab_, nullptr);
  }
  void TearDown() override {
    if (toCmyk_) cmsDeleteTransform(toCmyk_);
    if (toLab_) cmsDeleteTransform(toLab_);
    cmsCloseProfile(srgb_);
    if (printer_) cmsCloseProfile(printer_);
    cmsCloseProfile(lab_);
  }

  double DeltaE(const BYTE a[4], const BYTE b[4]) {
    cmsCIELab la, lb;
    cmsDoTransform(toLab_, a, &la, 1);
    cmsDoTransform(toLab_, b, &lb, 1);
    return cmsDeltaE(&la, &lb);
  }

  cmsHPROFILE srgb_ = nullptr, printer_ = nullptr, lab_ = nullptr;
  cmsHTRANSFORM toCmyk_ = nullptr, toLab_ = nullptr;
};

// On a 17-step grid of RGB inputs the engine's colour is, as printed, within ΔE76 3 of
// littleCMS's on average and within 8 at worst. Both interpolate (the engine in its 32- or
// 16-point tables, littleCMS in its own optimised grid), and a 16-point cell is 17 levels
// wide, so single colours may differ by a few units where the printer's gamut folds. Every
// level that hands over tables (each with its own table modes) is held to it through the model
// served at that level.
class AgainstLittleCmsAtLevel : public AgainstLittleCms, public ::testing::WithParamInterface<const char*> {};

TEST_P(AgainstLittleCmsAtLevel, TheEngineWithTheModulePrintsWhatLittleCmsPrints) {
  Engine e(kColour, GetParam(), kPclXl);
  ASSERT_NE(e.get(), nullptr);
  for (DWORD type : {0u, 2u}) {
    double sum = 0, worst = 0;
    int n = 0;
    for (int r = 0; r < 17; ++r)
      for (int g = 0; g < 17; ++g)
        for (int b = 0; b < 17; ++b) {
          const BYTE rgb[3] = {static_cast<BYTE>(std::lround(r * 255.0 / 16)), static_cast<BYTE>(std::lround(g * 255.0 / 16)),
                               static_cast<BYTE>(std::lround(b * 255.0 / 16))};
          BYTE theirs[4];
          cmsDoTransform(toCmyk_, rgb, theirs, 1);
          const DWORD p = CM_ConvertColor(e.get(), Rgb(rgb[0], rgb[1], rgb[2]), 0, type);
          const BYTE ours[4] = {static_cast<BYTE>(luttest::Cyan(p)), static_cast<BYTE>(luttest::Magenta(p)),
                                static_cast<BYTE>(luttest::Yellow(p)), static_cast<BYTE>(luttest::Black(p))};
          const double d = DeltaE(ours, theirs);
          sum += d;
          worst = std::max(worst, d);
          ++n;
        }
    const double mean = sum / n;
    RecordProperty(type == 0 ? "mean_dE_type0" : "mean_dE_type2", std::to_string(mean));
    EXPECT_LE(mean, 3.0) << "type " << type;
    EXPECT_LE(worst, 8.0) << "type " << type;
    std::printf("%s type %u: mean dE76 %.3f, max %.3f\n", GetParam(), type, mean, worst);
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, AgainstLittleCmsAtLevel,
                         ::testing::Values("Kyrel QL 2102c", "Kyrel QL 2103c", kLevel4Model, "Kyrel QL 2105c",
                                           "Kyrel QL 2106c", kLevel7Model),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return "Level" + std::to_string(info.index + 2);
                         });

}  // namespace
