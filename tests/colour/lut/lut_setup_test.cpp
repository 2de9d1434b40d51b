// The engine's set-up with a colour module that plays one case per model name: what is copied,
// when the instance may go, and what the engine keeps when the module gives less.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "plat/module.h"
#include "plat/path_translation.h"
#include "support/colour/module_directories.h"
#include "tests/colour/lut/lut_test_engine.h"

namespace {

using luttest::Engine;
using luttest::Rgb;

constexpr WORD kDoubleKind = 0xC000;
constexpr WORD kColour = CM_FLAG_COLOUR;

template <typename F>
F Export(const LutEngine* e, const char* name) {
  return reinterpret_cast<F>(GetProcAddress(e->ModuleHandle, name));
}

// An engine whose colour module is the test double, taken from the tests' own folder.
Engine Double(WORD flags, const char* model) {
  return Engine(flags, model, kDoubleKind, nullptr, luttest::Modules::TestDoubles);
}

DWORD Releases(const LutEngine* e) { return Export<DWORD (*)()>(e, "LutDouble_Releases")(); }
DWORD Builds(const LutEngine* e) { return Export<DWORD (*)()>(e, "LutDouble_Builds")(); }

TEST(LutSetup, TheModuleIsOpenedWithTheModelNameAndTheDriverDirectory) {
  Engine e = Double(kColour, "one table");
  ASSERT_NE(e->ModuleHandle, nullptr);
  EXPECT_STREQ(Export<const char* (*)()>(e.get(), "LutDouble_OpenedModel")(), "one table");
  // The directory the engine loaded the module from, in the form the module's own calls take.
  EXPECT_STREQ(Export<const char* (*)()>(e.get(), "LutDouble_OpenedDirectory")(),
               XlUtf8FromUtf16(XlWindowsPathFromUnix(colourtest::TestModuleDirectory())).c_str());
}

// The doubles are the tests' own: a printer whose PDL kind names a double's file finds no module
// in the driver directory and converts with the engine's defaults.
TEST(LutSetup, NoPrinterLoadsATestDouble) {
  Engine e(kColour, "one table", kDoubleKind);
  EXPECT_EQ(e->ModuleHandle, nullptr);
  EXPECT_EQ(e->TypeModes[0], CM_NO_MODE);
  for (const char* name : {"KyBSCM32.DLL", "KyMOCM32.DLL", "KyUYCM32.DLL"}) {
    const std::string path = colourtest::DriverDirectory() + "/" + name;
    EXPECT_NE(access(path.c_str(), F_OK), 0) << path;
  }
}

TEST(LutSetup, ATableLeftByAddressKeepsTheInstanceOpen) {
  for (const char* model : {"one table", "mode eight"}) {
    SCOPED_TRACE(model);
    Engine e = Double(kColour, model);
    ASSERT_NE(e->ModuleHandle, nullptr);
    const DWORD releasesBefore = Releases(e.get());
    // Nothing was copied for type 0, and the module's table is still the one in use.
    EXPECT_EQ(e->OwnedCopies[0][CM_OWNED_TABLE_A], 0u);
    EXPECT_EQ(e->TypeBlocks[0].TableA, Export<const BYTE* (*)()>(e.get(), "LutDouble_Table")());
    EXPECT_NE(e->ModuleRelease, nullptr);
    EXPECT_EQ(Releases(e.get()), releasesBefore);
  }
  // Mode 2 with only its variant-0 table converts from the module's nodes (C, M, Y, K = 10, 20,
  // 30, 40 everywhere) through the output curves, which the module left at zero.
  Engine e = Double(kColour, "one table");
  EXPECT_EQ(CM_ConvertColor(e.get(), Rgb(100, 50, 20), 0, 0), 0u);
  e->OutputCurves[CM_CH_C][10] = 11;
  e->OutputCurves[CM_CH_K][40] = 44;
  EXPECT_EQ(CM_ConvertColor(e.get(), Rgb(100, 51, 20), 0, 0), 11u | (44u << 24));
}

TEST(LutSetup, ACopiedGrayCurveLetsTheInstanceGoBeforeCreationEnds) {
  Engine gray = Double(0, "gray curve");
  ASSERT_NE(gray->ModuleHandle, nullptr);
  EXPECT_EQ(gray->OwnedCopies[1][CM_OWNED_GRAY_LUT], 1u);
  EXPECT_EQ(gray->ModuleRelease, nullptr);
  EXPECT_EQ(Export<const BYTE* (*)()>(gray.get(), "LutDouble_Table")(), nullptr);  // the module's tables are gone
  // The copy is the module's curve: ink 255 - level through 255 - i.
  EXPECT_EQ(CM_ConvertColor(gray.get(), Rgb(0, 0, 0), 0, 1), 0u);
  EXPECT_EQ(CM_ConvertColor(gray.get(), Rgb(0, 0, 0), 0, 0), 255u);
}

TEST(LutSetup, ALevel1ModuleWithoutAnInstanceIsNotAskedToBuild) {
  Engine e = Double(kColour, "no instance");
  ASSERT_NE(e->ModuleHandle, nullptr);
  const DWORD builds = Builds(e.get());
  Engine again = Double(kColour, "no instance");
  EXPECT_EQ(Builds(again.get()), builds);
  EXPECT_EQ(again->TypeModes[0], CM_NO_MODE);
}

TEST(LutSetup, Level0LeavesTheDefaultConversion) {
  Engine e = Double(kColour, "level zero");
  ASSERT_NE(e->ModuleHandle, nullptr);
  for (DWORD m : e->TypeModes) EXPECT_EQ(m, CM_NO_MODE);
  EXPECT_EQ(CM_ConvertColor(e.get(), Rgb(255, 0, 0), 0, 0), 255u << 8 | 255u << 16);
}

TEST(LutSetup, TheObjectTableHoldsAsManyRecordsAsTheCount) {
  Engine e = Double(kColour, "two records");
  ASSERT_NE(e->ObjectTable, nullptr);
  EXPECT_EQ(e->ObjectTable->Count, 2u);
  EXPECT_EQ(e->ObjectTable->Entries[0].Id, 0x8201u);
  EXPECT_EQ(e->ObjectTable->Entries[1].Id, 0x8301u);
  WORD value = 0;
  EXPECT_FALSE(CM_GetObjectValue(e.get(), 0x8401, 600, &value));
  // The first record has tables of its own (type 1's, in slot 1); the second none, so its
  // slot has no kernels.
  EXPECT_EQ(e->ObjectContext->ColourKernels[1], e->ColourKernels[1]);
  EXPECT_EQ(e->ObjectContext->ColourKernels[2], nullptr);
  EXPECT_EQ(CM_ConvertColor(e.get(), Rgb(0, 128, 255), 0, 0x8301), CM_ConvertColor(e.get(), Rgb(0, 128, 255), 0, 2));
}

}  // namespace
