/*
 * Forwards the module's requests to function slots in the services block of the PDEV and supplies
 * a neutral answer when a slot is empty. Each wrapper loads its slot, tests it for null and only
 * then calls it, so a partly filled table still gives defined results. Nothing is cached here: a
 * repeated question goes back to the core each time.
 */
#include "pdl/pclxl/state/pdl_core.h"

#include "plat/spooler.h"

BOOL PDL_GetSetting(PDEV* pdev, DWORD setting, void* buffer, DWORD size) {
  auto get = PDL_Svc(pdev).pfnGetDevmodeProperty;
  return get != nullptr ? get(pdev, setting, buffer, size) : FALSE;
}

BYTE PDL_GetSettingByte(PDEV* pdev, DWORD setting, BYTE preset) {
  BYTE value = preset;
  // The size passed is that of the variable, so the core is asked for exactly one byte; the word
  // and dword variants work the same way with 2 and 4.
  PDL_GetSetting(pdev, setting, &value, sizeof(value));
  return value;
}

WORD PDL_GetSettingWord(PDEV* pdev, DWORD setting, WORD preset) {
  WORD value = preset;
  PDL_GetSetting(pdev, setting, &value, sizeof(value));
  return value;
}

DWORD PDL_GetSettingDword(PDEV* pdev, DWORD setting, DWORD preset) {
  DWORD value = preset;
  PDL_GetSetting(pdev, setting, &value, sizeof(value));
  return value;
}

const DEVMODEW* PDL_GetPublicDevmode(PDEV* pdev) {
  auto get = PDL_Svc(pdev).pfnGetDevmode;
  return get != nullptr ? static_cast<const DEVMODEW*>(get(pdev)) : nullptr;
}

SHORT PDL_PrintQuality(PDEV* pdev) {
  const DEVMODEW* dm = PDL_GetPublicDevmode(pdev);
  // The devmode value passes through unchanged, so a caller must expect the negative DMRES_ codes
  // Windows allows here as well as dots per inch.
  return dm != nullptr ? dm->dmPrintQuality : 600;
}

SHORT PDL_Orientation(PDEV* pdev) {
  const DEVMODEW* dm = PDL_GetPublicDevmode(pdev);
  // 1 is DMORIENT_PORTRAIT, so a device without a devmode counts as upright.
  return dm != nullptr ? dm->dmOrientation : 1;
}

const BYTE* PDL_GetSettingsBlock(PDEV* pdev) {
  auto get = PDL_Svc(pdev).pfnGetPrivateSettings;
  return get != nullptr ? static_cast<const BYTE*>(get(pdev)) : nullptr;
}

const BYTE* PDL_GetPrivateBlock(PDEV* pdev) {
  auto get = PDL_Svc(pdev).pfnGetDeviceOptionBlock;
  return get != nullptr ? static_cast<const BYTE*>(get(pdev)) : nullptr;
}

DWORD PDL_GetPrinterModelId(PDEV* pdev) {
  auto get = PDL_Svc(pdev).pfnGetModelId;
  // Only the low 16 bits are the id: 0x00021234 gives 0x1234.
  return get != nullptr ? (get(pdev) & 0xFFFF) : 0;
}

DWORD PDL_IsColourDevice(PDEV* pdev) {
  auto get = PDL_Svc(pdev).pfnIsColourJob;
  return (get != nullptr && get(pdev)) ? 1 : 0;
}

// The device flags are the printer description's feature flags (1 to 32). Colour output is the
// core's colour-job answer, which already weighs the description against the devmode.
DWORD PDL_QueryPdevFlag(PDEV* pdev, DWORD flag) {
  // This must come before the description lookup, or flag 2 would be answered from the description
  // alone.
  if (flag == kPdevFlagColourOutput) return PDL_IsColourDevice(pdev);
  auto get = PDL_Svc(pdev).pfnGetDescriptionFlag;
  DWORD value = 0;
  // The range is tested before the call, so flag 0 or 33 reads as not set without reaching the
  // core.
  if (get == nullptr || flag < 1 || flag > 32 || !get(pdev, flag, &value)) return 0;
  return value != 0 ? 1 : 0;
}

DWORD PDL_GetConfigValue(PDEV* /*pdev*/, DWORD /*id*/, DWORD preset) { return preset; }

DWORD PDL_GetDescriptionDword(PDEV* pdev, DWORD item, DWORD preset) {
  auto get = PDL_Svc(pdev).pfnGetDescriptionValue;
  DWORD value = preset;
  DWORD needed = 0;
  // Returns preset and not value, so anything a failed call left in value is dropped.
  if (get == nullptr || !get(pdev, item, &value, sizeof(value), &needed)) return preset;
  return value;
}

BOOL PDL_GetInterface(PDEV* pdev, ULONG number, PVOID* object) {
  *object = nullptr;
  auto query = PDL_Svc(pdev).pfnQueryInterface;
  // A query that succeeds but hands back no object counts as failed, so TRUE guarantees a usable
  // pointer and FALSE a null one.
  if (query == nullptr || !query(pdev, number, object) || *object == nullptr) {
    *object = nullptr;
    return FALSE;
  }
  return TRUE;
}

ULONG PDL_GetJobStateFlags(PDEV* pdev) {
  auto get = PDL_Svc(pdev).pfnGetStateFlags;
  // An empty slot reads as no state bits set, the same as a job that has not started.
  return get != nullptr ? get(pdev) : 0;
}

ULONG PDL_SetJobStateFlags(PDEV* pdev, ULONG bits) {
  auto set = PDL_Svc(pdev).pfnSetStateFlags;
  return set != nullptr ? set(pdev, bits) : 0;
}

BOOL PDL_CoreWriteOutput(PDEV* pdev, const void* data, DWORD size) {
  auto write = PDL_Svc(pdev).pfnWrite;
  // With no write slot the data counts as not written, so the caller sees a failure and not a
  // silent loss.
  return write != nullptr ? write(pdev, data, size) : FALSE;
}

BOOL PDL_CoreFlushOutput(PDEV* pdev) {
  auto flush = PDL_Svc(pdev).pfnFlushDocBuffer;
  return flush != nullptr ? flush(pdev) : FALSE;
}

LONG PDL_GetCopyCount(PDEV* pdev) {
  auto get = PDL_Svc(pdev).pfnGetCopies;
  LONG copies = get != nullptr ? get(pdev) : 1;
  // Zero and negative counts become 1, so callers can rely on at least one copy.
  return copies < 1 ? 1 : copies;
}

ULONG PDL_GetPageCount(PDEV* pdev) {
  auto get = PDL_Svc(pdev).pfnGetPageCount;
  return get != nullptr ? get(pdev) : 0;
}

void PDL_SetOutputMode(PDEV* pdev, ULONG mode, ULONG flags) {
  auto set = PDL_Svc(pdev).pfnSetModeWords;
  if (set != nullptr) set(pdev, mode, flags);
}

void PDL_SetLastError(PDEV* pdev, DWORD code) {
  auto set = PDL_Svc(pdev).pfnSetLastError;
  if (set != nullptr) set(pdev, code);
}
