#include "core/jobfile/job_file_settings.h"

#include <cstring>

#include "contracts/config/devmode_items.h"
#include "contracts/config/driver_config_interface.h"
#include "core/services/service_functions.h"
#include "contracts/device/pdev.h"

namespace {

// Devmode properties of the job-file block.
constexpr DWORD kPropMode = 312;
constexpr DWORD kPropNoDefault = 313;
constexpr DWORD kPropFileName = 176;
constexpr DWORD kPropText1 = 177;
constexpr DWORD kPropText2 = 178;

void ReadText(PDEV* pdev, DWORD id, char* out, DWORD capacity, DWORD fieldBytes) {
  // The devmode field is read whole into a buffer of its own size and cut to ours, terminated.
  char field[129] = {};
  if (fieldBytes > sizeof(field)) fieldBytes = sizeof(field);
  if (!SVC_GetDevmodeProperty(pdev, id, field, fieldBytes)) field[0] = 0;
  field[sizeof(field) - 1] = 0;
  const size_t n = strnlen(field, capacity - 1);
  std::memcpy(out, field, n);
  std::memset(out + n, 0, capacity - n);
}

}  // namespace

const BYTE* JobFile_FindSettingsBlock(PDEV* pdev) {
  if (pdev == nullptr) return nullptr;
  DriverConfigInterface* config = pdev->pConfig;
  if (config == nullptr || config->FindDevmodeBlock == nullptr) return nullptr;
  return config->FindDevmodeBlock(config, static_cast<DEVMODEW*>(pdev->pDevmode), DM_Id(DevmodeBlock::JobFile));
}

void JobFile_ReadDevmodeSettings(PDEV* pdev, JobFileDevmodeSettings* out) {
  std::memset(out, 0, sizeof(*out));
  if (pdev == nullptr) return;
  if (!SVC_GetDevmodeProperty(pdev, kPropMode, &out->mode, 1)) out->mode = 0;
  if (!SVC_GetDevmodeProperty(pdev, kPropNoDefault, &out->noDefault, 1)) out->noDefault = 0;
  ReadText(pdev, kPropFileName, out->fileName, sizeof(out->fileName), 128);
  ReadText(pdev, kPropText1, out->text1, sizeof(out->text1), 64);
  ReadText(pdev, kPropText2, out->text2, sizeof(out->text2), 64);
}
