#include "render/image/density_level.h"

#include "contracts/config/devmode_items.h"
#include "contracts/device/pdev.h"
#include "render/raster/raster_services.h"

namespace {

constexpr DWORD kStoreOutputValue = 3;  // the output-flags service's "store the value" operation

struct DensityStep {
  LONG setting;
  DWORD outputValue;
};

// The settings the dialog offers; any other gives the printer's own density (0).
constexpr DensityStep kDensitySteps[] = {{0, 62}, {50, 56}, {100, 48}, {150, 32}};

}  // namespace

void ApplyDensityLevel(PDEV* pdev) {
  LONG setting = -1;
  if (!RndSvc_GetDevmodeProperty(pdev, DM_Id(DevmodeItem::ImageProcessingLevel), &setting, sizeof(setting)))
    setting = -1;
  DWORD value = 0;
  for (const DensityStep& step : kDensitySteps)
    if (step.setting == setting) value = step.outputValue;
  RndSvc_SetOutputFlags(pdev, kStoreOutputValue, value);
}
