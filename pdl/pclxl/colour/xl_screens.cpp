// Halftone screens by kind of drawn object. A model that halftones each object class with its
// own screen takes it from one of three tables, chosen by the model and the print quality, at
// the row of the screen selector the user set; every other model uses the screen of its
// resolution for everything.
#include "pdl/pclxl/colour/xl_screens.h"
#include "pdl/pclxl/state/module_blocks.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/state/pdl_general.h"
#include "pdl/pclxl/state/pdl_state.h"

namespace {

constexpr DWORD kProfileAlternateScreens = 0x2000;

struct ScreenRow {
  BYTE selector;
  DWORD screen[kXlObjectClassCount];
};

using ScreenTable = ScreenRow[5];

constexpr ScreenTable kScreensA = {
    {11, {10011, 10002, 10012}}, {12, {10001, 10012, 10012}}, {13, {10002, 10002, 10002}},
    {14, {10011, 10011, 10002}}, {15, {10012, 10012, 10012}},
};
constexpr ScreenTable kScreensB = {
    {11, {10001, 10002, 10012}}, {12, {10001, 10012, 10012}}, {13, {10002, 10002, 10002}},
    {14, {10001, 10001, 10002}}, {15, {10012, 10012, 10012}},
};
// 1200 dpi.
constexpr ScreenTable kScreensC = {
    {11, {10015, 10006, 10016}}, {12, {10005, 10016, 10016}}, {13, {10006, 10006, 10006}},
    {14, {10015, 10015, 10006}}, {15, {10016, 10016, 10016}},
};

}  // namespace

DWORD PDL_CurrentObjectClass(PDEV* pdev) {
  auto objectClass = PDL_Svc(pdev).pfnGetCallClass;
  return objectClass != nullptr ? objectClass(pdev) : 1;
}

DWORD PDL_GetScreenForClass(PDEV* pdev, DWORD objectClass) {
  PdlModuleState* s = PDL_State(pdev);
  if (objectClass >= kXlObjectClassCount) return s->modes.resolutionValue;
  const ScreenRow* table = kScreensA;
  if ((PDL_ProfileFlags(PDL_State(pdev)) & kProfileAlternateScreens) != 0) {
    table = kScreensB;
  } else if (PDL_PrintQuality(pdev) == 1200) {
    table = kScreensC;
  }
  const DWORD selector = PDL_SettingsValue(pdev, settings_field::PresetCode);
  const ScreenRow* row = &table[0];  // a selector the tables do not know takes the first row
  for (DWORD i = 0; i < 5; ++i) {
    if (table[i].selector == selector) row = &table[i];
  }
  return row->screen[objectClass];
}

DWORD PDL_HalftoneScreenFor(PDEV* pdev, DWORD objectClass) {
  if ((PDL_ProfileFlags(PDL_State(pdev)) & kProfileScreenPerClass) != 0)
    return PDL_GetScreenForClass(pdev, objectClass);
  return PDL_State(pdev)->modes.resolutionValue;
}
