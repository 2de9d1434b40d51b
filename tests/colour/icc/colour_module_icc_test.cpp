// The colour models' module at the ICC engine's level: served to the colour class (and at level 2
// to the monochrome printers it gives the curves form), its tone tables, and its colour cube
// handed only to a class of colour output that asked for table 3.
#include <gtest/gtest.h>

#include <cmath>

#include "colour/colour_module_interface.h"
#include "plat/module.h"
#include "runtime/driver_state.h"
#include "tests/colour/icc/icc_test_support.h"

namespace {

constexpr DWORD kPclXl = 0x200;
constexpr DWORD kColourClassFlag = 0x8;
constexpr const char* kModel = "Kyrel XL Driver";
constexpr SHORT kMono = 1, kColour = 2;
// Level-3 slots of the ICC kind.
constexpr DWORD kSlotProfile = 3, kSlotTable = 5, kSlotForm = 6, kSlotCube = 9;

using PFN_Profile = const char* (*)(DWORD*, const char*, DWORD, SHORT, SHORT, SHORT, signed char, DWORD, char*);
using PFN_Table = const BYTE* (*)(DWORD*, const char*, DWORD, SHORT, DWORD, DWORD);
using PFN_Query = DWORD (*)(DWORD*, const char*, DWORD);

class ColourModuleIcc : public ::testing::Test {
 protected:
  void SetUp() override {
    DDI_SetDriverDirectory((icctest::WindowsPath(icctest::DriverDir()) + u"\\libxldrv.so").c_str());
    module_ = DDI_LoadDriverDirLibrary(u"KyGECM32.DLL");
    ASSERT_NE(module_, nullptr);
    level_ = reinterpret_cast<PFN_CMI_GetLevelInfo>(GetProcAddress(module_, CMI_GET_LEVEL_INFO));
    entry_ = reinterpret_cast<PFN_CMI_GetEntryPoint>(GetProcAddress(module_, CMI_GET_ENTRY_POINT));
    ASSERT_NE(level_, nullptr);
    ASSERT_NE(entry_, nullptr);
  }
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  HMODULE module_ = nullptr;
  PFN_CMI_GetLevelInfo level_ = nullptr;
  PFN_CMI_GetEntryPoint entry_ = nullptr;
};

TEST_F(ColourModuleIcc, ServedToTheColourClassAndTheNamedMonochromePrinters) {
  // An output form changes every class of monochrome output: the monochrome models keep the
  // engine's own set-up, except the printer served the curves form at level 2.
  EXPECT_EQ(level_(kModel, kPclXl | kColourClassFlag, CMI_KIND_ICC, ""), 3);
  EXPECT_EQ(level_(kModel, kPclXl, CMI_KIND_ICC, ""), 0);
  EXPECT_EQ(level_(nullptr, kPclXl | kColourClassFlag, CMI_KIND_ICC, ""), 0);
  EXPECT_EQ(level_("Kyrel vD 2077", kPclXl, CMI_KIND_ICC, ""), 2);
  EXPECT_EQ(level_("Kyrel vD 2077", kPclXl, CMI_KIND_LUT, ""), 0);
  EXPECT_NE(entry_(CMI_KIND_ICC, 3), nullptr);
  EXPECT_NE(entry_(CMI_KIND_ICC, 2), nullptr);
  EXPECT_EQ(entry_(CMI_KIND_ICC, 1), nullptr);
}

TEST_F(ColourModuleIcc, TheCubeGoesOnlyToAColourClassThatAskedForTableThree) {
  const ColourModuleEntryTable* t = entry_(CMI_KIND_ICC, 3);
  ASSERT_NE(t, nullptr);
  const DWORD kind = kPclXl | kColourClassFlag;
  DWORD instance = 0;
  ASSERT_TRUE(CMI_SlotAs<PFN_CMI_Open>(t, CMI_SLOT_OPEN)(&instance, kModel, ""));
  ASSERT_NE(instance, 0u);
  auto table = CMI_SlotAs<PFN_Table>(t, kSlotTable);
  auto cube = CMI_SlotAs<PFN_Table>(t, kSlotCube);
  EXPECT_EQ(CMI_SlotAs<PFN_Query>(t, kSlotForm)(&instance, kModel, kind), 2u);
  // Tables 0 to 2 are the curves 255 (x / 255)^g, g 1, 1.4, 1.8; table 3 is plain in front of
  // the cube. Each class asks for its own.
  const double kGamma[4] = {1.0, 1.4, 1.8, 1.0};
  for (DWORD index = 0; index < 4; ++index) {
    SCOPED_TRACE(index);
    const BYTE* curve = table(&instance, kModel, kind, kColour, index, index % 3);
    ASSERT_NE(curve, nullptr);
    for (int x : {0, 1, 64, 128, 200, 255})
      EXPECT_EQ(curve[x], std::lround(255.0 * std::pow(x / 255.0, kGamma[index]))) << x;
  }
  EXPECT_EQ(table(&instance, kModel, kind, kColour, 4, 0), nullptr);
  // Class 0 asked for table 3 last, classes 1 and 2 for tables 1 and 2.
  const struct {
    SHORT output;
    DWORD objectClass;
    bool cube;
  } kCases[] = {{kColour, 0, true}, {kColour, 1, false}, {kColour, 2, false}, {kMono, 0, false}, {kColour, 7, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.objectClass);
    const BYTE* got = cube(&instance, kModel, kind, c.output, 0, c.objectClass);
    EXPECT_EQ(got != nullptr, c.cube) << c.output;
    // The cube's corners: black and white are the printer's own.
    if (got != nullptr) {
      EXPECT_LT(got[0] + got[1] + got[2], 3 * 64);
      const BYTE* white = got + 4 * 4095;
      EXPECT_GT(white[0] + white[1] + white[2], 3 * 200);
    }
  }
  char name[260] = {};
  auto profile = CMI_SlotAs<PFN_Profile>(t, kSlotProfile);
  EXPECT_STREQ(profile(&instance, kModel, kind, kColour, 0, 0, 0, 0, name), "KYN808B.icc");
  EXPECT_STREQ(profile(&instance, kModel, kind, kMono, 0, 0, 0, 0, name), "KYQT.PRF");
  CMI_SlotAs<void (*)(DWORD*)>(t, CMI_SLOT_RELEASE)(&instance);
  EXPECT_EQ(instance, 0u);
  // A released instance answers nothing.
  DWORD gone = 1;
  EXPECT_EQ(cube(&gone, kModel, kind, kColour, 0, 0), nullptr);
}

}  // namespace
