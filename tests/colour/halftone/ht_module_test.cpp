// The family's halftone module as the engine loads it from the driver directory: its screens
// replace the built-in ones of the gray ordered screens, diffusion and colour screens keep
// theirs, and its object entries come with a screen of their own where they ask for one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "colour/halftone/module/module_screens.h"
#include "colour/halftone/ht_diffusion.h"
#include "colour/halftone/ht_tables.h"
#include "plat/module.h"
#include "runtime/driver_state.h"
#include "plat/path_translation.h"
#include "tests/colour/halftone/ht_test_support.h"
#include "support/colour/module_directories.h"

namespace {

using httest::Bytes;
using httest::Engine;

constexpr const char* kMonoModel = "Kyrel XL Driver";
constexpr WORD kMonoPdlKind = 0x200;

class HtModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    colourtest::EnsureDriverHeap();
    // The test needs XL_DRIVER_DIR in the environment; when an assertion fails here, gtest skips
    // the test body but still runs TearDown.
    const char* dir = std::getenv("XL_DRIVER_DIR");
    ASSERT_NE(dir, nullptr);
    const std::u16string driver = XlWindowsPathFromUnix(dir) + u"\\libxldrv.so";
    ASSERT_TRUE(DDI_SetDriverDirectory(driver.c_str()));
  }
  // The driver directory outlives the test, so it is set to a bare file name for whatever runs
  // next.
  void TearDown() override { DDI_SetDriverDirectory(u"libxldrv.so"); }

  // Builds an engine for the model and PDL kind the module serves, with one selector for each of
  // object types 0 to 2. The tests check the result for null before they use it.
  static Engine Make(WORD s0, WORD s1, WORD s2, WORD flags = 0) {
    ColourEngineParams p{};
    p.Flags = flags;
    p.ObjectTypeSelectors[0] = s0;
    p.ObjectTypeSelectors[1] = s1;
    p.ObjectTypeSelectors[2] = s2;
    return Engine(HT_Create(&p, kMonoModel, kMonoPdlKind));
  }
};

// Reads MatrixSize squared single bytes, so it fits a loaded screen with one 8-bit plane and one
// layer. A screen with a size for each plane has MatrixSize -1, and just one byte would come back.
Bytes Thresholds(const HtScreen* s) {
  const auto* d = static_cast<const BYTE*>(s->MatrixData);
  return Bytes(d, d + s->MatrixSize * s->MatrixSize);
}

TEST_F(HtModuleTest, GrayScreensTakeTheModulesScreens) {
  // Selector 0 receives the module's dot screen and 0x200 its line screen; 0x2000 is diffusion,
  // which has no matrix to replace.
  Engine e = Make(0x0, 0x200, 0x2000);
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->ModuleHandle, nullptr) << "the module is in the driver directory";
  ASSERT_EQ(e->Screens[0]->MatrixSize, static_cast<LONG>(HTM_DOT_SIZE));
  EXPECT_EQ(Thresholds(e->Screens[0]), Bytes(kHtmDotScreen.begin(), kHtmDotScreen.end()));
  ASSERT_EQ(e->Screens[1]->MatrixSize, static_cast<LONG>(HTM_LINE_SIZE));
  EXPECT_EQ(Thresholds(e->Screens[1]), Bytes(kHtmLineScreen.begin(), kHtmLineScreen.end()));
  EXPECT_NE(e->Screens[2]->DiffusionA, nullptr) << "a diffusion screen is set up for its tone table";
  // Level 3: the instance stays open until the engine goes.
  EXPECT_NE(e->ModuleInstance, 0u);
  EXPECT_NE(e->ModuleRelease, nullptr);
  // The module's screen is what the gray rows receive.
  const LONG size = HT_ExportMatrix(e.get(), nullptr, 0, 1);
  ASSERT_EQ(size, static_cast<LONG>(6 + HTM_LINE_SIZE * HTM_LINE_SIZE));
  Bytes record(static_cast<size_t>(size));
  ASSERT_EQ(HT_ExportMatrix(e.get(), record.data(), 0, 1), 0);
  // Mode 0 writes inverted thresholds behind the 6-byte header, so a module threshold of 10 would
  // appear as 244.
  for (DWORD i = 0; i < HTM_LINE_SIZE * HTM_LINE_SIZE; ++i) EXPECT_EQ(record[6 + i], 254 - kHtmLineScreen[i]) << i;
}

TEST_F(HtModuleTest, ObjectEntriesAndTheirOwnScreens) {
  // The 0x2 in the first selector also decides which resolution column the level lookup below
  // uses, here 600 dpi.
  Engine e = Make(0x2, 0x2, 0x2);
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->ObjectTable, nullptr);
  ASSERT_EQ(e->ObjectTable->Count, 2);
  const HtObjectEntry& own = e->ObjectTable->Entries[0];
  EXPECT_EQ(own.Id, 0x8102u);
  ASSERT_NE(own.OwnScreen, nullptr);
  EXPECT_NE(own.OwnScreen, e->Screens[2]);
  EXPECT_EQ(Thresholds(own.OwnScreen), Bytes(kHtmDotScreen.begin(), kHtmDotScreen.end()));
  EXPECT_EQ(e->ObjectTable->Entries[1].OwnScreen, nullptr);
  EXPECT_EQ(HT_ScreenOfObject(e.get(), 0x8102), own.OwnScreen);
  // Type 1 at level 5: the 600-dpi column holds 6, the only value above 5.
  EXPECT_EQ(HT_FindObjectEntry(e.get(), 0x0501), &e->ObjectTable->Entries[1]);
  WORD value = 0;
  EXPECT_TRUE(HT_GetObjectValue(e.get(), 0x0201, 1200, &value));
  EXPECT_EQ(value, 8);
}

TEST_F(HtModuleTest, ScreensTheModuleDoesNotServeKeepTheBuiltInOnes) {
  Engine colour = Make(0x0, 0x0, 0x0, 0x1);
  ASSERT_NE(colour, nullptr);
  // Screens the module left alone are not loaded by HT_Create. Selecting a kernel loads the
  // built-in thresholds, which must happen before MatrixData is read.
  PFN_HtKernel k = HT_SelectScreenKernel(colour->Screens[0], 0, 0, 1, 0, 0);
  ASSERT_NE(k, nullptr);
  const HtBuiltInTable& table = HT_BuiltInTable(4, 1);
  const auto* d = static_cast<const BYTE*>(colour->Screens[0]->MatrixData);
  EXPECT_EQ(Bytes(d, d + table.elements), Bytes(table.data8, table.data8 + table.elements));
  Engine fourBit = Make(0x10, 0x10, 0x10);
  ASSERT_NE(fourBit, nullptr);
  EXPECT_EQ(fourBit->Screens[0]->State, 0u) << "not offered a screen, not loaded yet";
}

constexpr WORD kLevelTestPdlKind = 0x7000;  // the family of the level test module

// The level test module is a double: its engines take their module from the tests' own folder.
class HtLevelModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    colourtest::EnsureDriverHeap();
    ASSERT_TRUE(colourtest::LoadModulesFrom(colourtest::TestModuleDirectory()));
  }
  void TearDown() override { DDI_SetDriverDirectory(u"libxldrv.so"); }
};

// Like HtModuleTest::Make, but the model is a parameter, since the test module's behaviour depends
// on it.
Engine MakeFor(const char* model, WORD s0, WORD s1, WORD s2, WORD flags = 0) {
  ColourEngineParams p{};
  p.Flags = flags;
  p.ObjectTypeSelectors[0] = s0;
  p.ObjectTypeSelectors[1] = s1;
  p.ObjectTypeSelectors[2] = s2;
  return Engine(HT_Create(&p, model, kLevelTestPdlKind));
}

// Asks the module for its running count of released instances. A missing export gives -1, which
// fails the callers' checks instead of calling through a null pointer.
int Releases(HMODULE module) {
  auto count = reinterpret_cast<int (*)()>(GetProcAddress(module, "HtLevelModule_Releases"));
  return count != nullptr ? count() : -1;
}

TEST_F(HtLevelModuleTest, LevelOneInstallsOnePlaneTurnedAsTheModuleSays) {
  Engine e = MakeFor("Level 1 Test", 0x0, 0x80, 0x0);
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->ModuleHandle, nullptr);
  EXPECT_EQ(e->ModuleRelease, nullptr) << "level 1 opens no instance";
  ASSERT_EQ(e->Screens[0]->MatrixSize, 4);
  // A quarter turn: row 0 of the installed matrix is column 0 of the module's, bottom to top.
  const auto* m = static_cast<const BYTE*>(e->Screens[0]->MatrixData);
  // The module's column 0 is 10, 50, 90, 130 from the top; read from the bottom it becomes row 0.
  EXPECT_EQ((Bytes{m[0], m[1], m[2], m[3]}), (Bytes{130, 90, 50, 10}));
  EXPECT_EQ(e->Screens[1]->State, 0u) << "the module answers no 2-bit screen";
}

TEST_F(HtLevelModuleTest, LevelTwoInstallsScreensAndTonesAndReleasesAtOnce) {
  Engine e = MakeFor("Level 2 Test", 0x0, 0x2000, 0x2004, 0x0);
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->ModuleHandle, nullptr);
  const int released = Releases(e->ModuleHandle);
  // The count is a total over engines, so earlier ones may have raised it and a lower bound is all
  // that holds here; the later check compares with this value.
  EXPECT_GE(released, 1);
  EXPECT_EQ(e->ModuleRelease, nullptr) << "the instance is released at the end of the set-up";
  ASSERT_EQ(e->Screens[0]->MatrixSize, 2);
  EXPECT_EQ(static_cast<const BYTE*>(e->Screens[0]->MatrixData)[3], 4);
  EXPECT_EQ(HT_DiffusionToneTable(e->Screens[1])[0], 255) << "the module's tones";
  EXPECT_EQ(HT_DiffusionToneTable(e->Screens[2])[0], 0) << "answer 0: the built-in tones again";
  // Entry 1 tells the built-in table from a cleared one, as both start with 0.
  EXPECT_EQ(HT_DiffusionToneTable(e->Screens[2])[1], 5);
  Engine colour = MakeFor("Level 2 Test", 0x0, 0x0, 0x0, 0x1);
  ASSERT_NE(colour, nullptr);
  const HtScreen* s = colour->Screens[0];
  EXPECT_EQ(s->MatrixSize, -1) << "one matrix a plane";
  EXPECT_EQ(s->OutputBits, 10u);
  EXPECT_EQ(s->PlaneMatrices[3].Width, 4u);
  // 12 is the least common multiple of the four sides, so the size is 6 + 4 * 144 = 582.
  EXPECT_EQ(HT_ExportMatrix(colour.get(), nullptr, 1, 0), 6 + 4 * 12 * 12) << "the common tile of 1, 2, 3 and 4";
  // The first engine is still alive, so the difference of one comes from the colour engine's own
  // set-up.
  EXPECT_EQ(Releases(colour->ModuleHandle), released + 1);
  // The temporary engine lives until the end of the full expression, so its screen can still be
  // read here.
  EXPECT_EQ(MakeFor("Level 9 Test", 0, 0, 0)->Screens[0]->State, 0u) << "a printer the module does not serve";
}

}  // namespace
