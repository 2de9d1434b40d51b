/*
 * Reads the job-file settings out of the device's devmode into a plain structure. Each property is
 * fetched separately through the service functions, and one that cannot be read becomes zero or an
 * empty text, so callers get no error to handle.
 */
#include "core/jobfile/job_file_settings.h"

#include <cstring>

#include "contracts/config/devmode_items.h"
#include "contracts/config/driver_config_interface.h"
#include "core/services/service_functions.h"
#include "contracts/device/pdev.h"

namespace {

void ReadText(PDEV* pdev, DWORD id, char* out, DWORD capacity, DWORD fieldBytes) {
  // The devmode field is read whole into a buffer of its own size and cut to ours, terminated.
  char field[129] = {};
  if (fieldBytes > sizeof(field)) fieldBytes = sizeof(field);
  if (!SVC_GetDevmodeProperty(pdev, id, field, fieldBytes)) field[0] = 0;
  field[sizeof(field) - 1] = 0;
  // A capacity of 65 takes at most 64 characters plus the terminator; capacity must be at least 1.
  // The rest of the output is zeroed, so whole-array copies carry no leftover bytes.
  const size_t n = strnlen(field, capacity - 1);
  std::memcpy(out, field, n);
  std::memset(out + n, 0, capacity - n);
}

}  // namespace

// The block is looked up in place, so the pointer is not the caller's to free.
const BYTE* JobFile_FindSettingsBlock(PDEV* pdev) {
  if (pdev == nullptr) return nullptr;
  DriverConfigInterface* config = pdev->pConfig;
  if (config == nullptr || config->FindDevmodeBlock == nullptr) return nullptr;
  return config->FindDevmodeBlock(config, static_cast<DEVMODEW*>(pdev->pDevmode), DM_Id(DevmodeBlock::JobFile));
}

void JobFile_ReadDevmodeSettings(PDEV* pdev, JobFileDevmodeSettings* out) {
  std::memset(out, 0, sizeof(*out));
  if (pdev == nullptr) return;
  if (!SVC_GetDevmodeProperty(pdev, DMPROP_JobFileMode_312, &out->mode, 1)) out->mode = 0;
  if (!SVC_GetDevmodeProperty(pdev, DMPROP_JobFileNoDefault_313, &out->noDefault, 1)) out->noDefault = 0;
  ReadText(pdev, DMPROP_JobFileName_176, out->fileName, sizeof(out->fileName), 128);
  ReadText(pdev, DMPROP_JobFileText1_177, out->text1, sizeof(out->text1), 64);
  ReadText(pdev, DMPROP_JobFileText2_178, out->text2, sizeof(out->text2), 64);
}
