/*
 * Checks how a model name and kind bits select a colour module's file name and a colour class.
 * Both lookups are driven by tables of cases that include a model with a row of its own, near
 * misses of its name, and a null model. A last test covers the output buffer's size limits.
 */
#include "colour/colour_module_naming.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr const char* kTableModel = "Kyrel vD C4000 series PCL5c";

std::string ModuleName(const char* model, WORD kind) {
  char buffer[CMN_MODULE_NAME_BYTES];
  // A null result becomes "(none)", so refusals can stand in the same table as file names. The
  // returned string is copied before the local buffer goes away.
  const char* name = CMN_GetModuleFileName(model, kind, buffer, sizeof(buffer));
  return name != nullptr ? name : "(none)";
}

TEST(ColourModuleNaming, ModuleFileNameFollowsThePdlKind) {
  // "(FAX)" changes the name only for kind 0 here: with 0x110 the result is the same as without
  // it. The last row lacks the final "c" of kTableModel and so falls back to the kind.
  const struct {
    const char* model;
    WORD kind;
    const char* expected;
  } cases[] = {
      {"Office 2048", 0, "KyQVCM32.DLL"},         {"Office 2048 (FAX) unit", 0, "KyWZCM32.DLL"},
      {nullptr, 0, "KyQVCM32.DLL"},               {"Office", 0xC0, "KyJTCM32.DLL"},
      {"Office", 0x100, "KyGECM32.DLL"},          {"Office", 0x200, "KyGECM32.DLL"},
      {"Office", 0x110, "KyHNCM32.DLL"},          {"Office", 0x6000, "KyUYCM32.DLL"},
      {"Office", 0x7000, "KyMOCM32.DLL"},         {"Office", 0xC000, "KyBSCM32.DLL"},
      {"Office", 0x4000, "KyDKCM32.DLL"},         {"Office (FAX)", 0x110, "KyHNCM32.DLL"},
      {kTableModel, 0x110, "(none)"},             {kTableModel, 0, "(none)"},
      {"Kyrel vD C4000 series PCL5", 0, "KyQVCM32.DLL"},
  };
  for (const auto& c : cases) EXPECT_EQ(ModuleName(c.model, c.kind), c.expected) << (c.model ? c.model : "null");
}

// The row match is exact: a trailing space or a lower-case "k" turns 200 into 38, the class of
// kind 0.
TEST(ColourModuleNaming, ColourClassOfTheRowElseOfTheKindBits) {
  const struct {
    const char* model;
    WORD kind;
    WORD expected;
  } cases[] = {
      {kTableModel, 0, 200},    {kTableModel, 0x110, 200}, {"Kyrel vD C4000 series PCL5c ", 0, 38},
      {"kyrel vD C4000 series PCL5c", 0, 38}, {nullptr, 0x110, 23}, {"x", 0x7000, 23},
      {"x", 0x4000, 38},        {"x", 0, 38},              {"x", 0xC0, 9},
      {"x", 0x100, 100},        {"x", 0x200, 100},         {"x", 0x1000, 23},
      {"x", 0x8040, 23},        {"x", 0x40, 9},
  };
  for (const auto& c : cases) EXPECT_EQ(CMN_GetColourClass(c.model, c.kind), c.expected) << std::hex << c.kind;
  EXPECT_EQ(CMN_GetModelColourClass(kTableModel), 200);
  EXPECT_EQ(CMN_GetModelColourClass(nullptr), 0);
}

TEST(ColourModuleNaming, ANameThatDoesNotFitIsRefused) {
  char small[12];  // "KyQVCM32.DLL" needs 13 bytes with its terminator
  EXPECT_EQ(CMN_GetModuleFileName("x", 0, small, sizeof(small)), nullptr);
  // Exactly 13 bytes is the smallest size that succeeds, which pins the terminator being counted.
  char exact[13];
  EXPECT_STREQ(CMN_GetModuleFileName("x", 0, exact, sizeof(exact)), "KyQVCM32.DLL");
  EXPECT_EQ(CMN_GetModuleFileName("x", 0, nullptr, 32), nullptr);
}

}  // namespace
