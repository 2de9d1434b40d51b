// Services that answer from the PDEV's own fields and from the DDI call record.
#include <cstring>

#include "config/devmode/device_option_record.h"
#include "config/devmode/devmode_layout.h"
#include "config/qmd/qmd_names.h"
#include "contracts/device/driver_services.h"
#include "contracts/device/pdev.h"
#include "core/services/service_functions.h"

namespace {

// The driver's two-entry palette: black, white.
const DWORD kMonoPalette[2] = {0x000000, 0xFFFFFF};

// Also the answer for calls that have neither a pen nor text, so that 0 stays usable as a real
// measure.
constexpr ULONG kNoMeasure = 0xFFFFFFFF;

// dmPrintQuality of the driver devmode's public part, read here.
constexpr SIZE_T kDevmodePrintQuality = 90;

// Copies the bytes instead of casting the pointer, so the offset needs no alignment. The caller
// makes sure that pDevmode is not null.
SHORT ReadDevmodeShort(const PVOID pDevmode, SIZE_T offset) {
  SHORT value;
  std::memcpy(&value, static_cast<const BYTE*>(pDevmode) + offset, sizeof(value));
  return value;
}

}  // namespace

BOOL SVC_True(PDEV*) { return TRUE; }
const DWORD* SVC_GetMonoPalette(PDEV*) { return kMonoPalette; }
void SVC_Nop(PDEV*) {}

// Goes by entryIndex, while the fill mode and the line attributes below go by callIndex. When the
// two indices differ, these services answer for different calls.
ULONG SVC_GetCallMeasure(PDEV* pdev) {
  const DdiCallRecord& record = pdev->CallRecord;
  switch (record.entryIndex) {
    case INDEX_DrvStrokePath:
    case INDEX_DrvStrokeAndFillPath: return static_cast<ULONG>(record.penWidth);
    case INDEX_DrvTextOut: return static_cast<ULONG>(record.textPoints);
    default: return kNoMeasure;
  }
}

ULONG SVC_GetCallClass(PDEV* pdev) { return pdev->CallRecord.objectClass; }
ULONG SVC_GetCallIndex(PDEV* pdev) { return pdev->CallRecord.callIndex; }
ULONG SVC_GetTopCallIndex(PDEV* pdev) { return pdev->CallRecord.entryIndex; }
// The live record inside the PDEV, not a copy: it changes with later calls and must not outlive
// the PDEV.
DdiCallRecord* SVC_GetCallRecord(PDEV* pdev) { return &pdev->CallRecord; }

// The index is the parameter's position in the DDI function, counted from 0 at the surface:
// flOptions is number 6 of DrvFillPath and number 9 of DrvStrokeAndFillPath. Other calls have no
// fill mode and give 0.
FLONG SVC_GetFillMode(PDEV* pdev) {
  const DdiCallRecord& record = pdev->CallRecord;
  if (record.callIndex == INDEX_DrvFillPath) return static_cast<FLONG>(record.args[6]);
  if (record.callIndex == INDEX_DrvStrokeAndFillPath) return static_cast<FLONG>(record.args[9]);
  return 0;
}

// The pointer is the one the current call was given, so it is good only while that call runs. It
// is parameter 6 of DrvStrokePath but 5 of DrvStrokeAndFillPath.
LINEATTRS* SVC_GetLineAttrs(PDEV* pdev) {
  const DdiCallRecord& record = pdev->CallRecord;
  if (record.callIndex == INDEX_DrvStrokePath) return reinterpret_cast<LINEATTRS*>(record.args[6]);
  if (record.callIndex == INDEX_DrvStrokeAndFillPath) return reinterpret_cast<LINEATTRS*>(record.args[5]);
  return nullptr;
}

LONG SVC_GetCopies(PDEV* pdev) { return pdev->cCopies; }
BOOL SVC_SetCopies(PDEV* pdev, LONG lCopies) {
  pdev->cCopies = lCopies;
  return TRUE;
}
HMODULE SVC_GetModuleHandle(PDEV* pdev) { return pdev->hModule; }
HMODULE SVC_GetModuleHandle2(PDEV* pdev) { return pdev->hModule2; }
ULONG SVC_GetStateFlags(PDEV* pdev) { return pdev->dwState; }
// The device's own devmode; a change made through it also shows in SVC_GetPrivateSettings and
// SVC_SetResolution.
PVOID SVC_GetDevmode(PDEV* pdev) { return pdev->pDevmode; }
LPCWSTR SVC_GetDocumentName(PDEV* pdev) { return pdev->pszDocName; }
LPCWSTR SVC_GetDriverPath(PDEV* pdev) { return pdev->szDriverPath; }
LPCWSTR SVC_GetPrinterName(PDEV* pdev) { return pdev->pszPrinterName; }
ULONG SVC_GetRenderPath(PDEV* pdev) { return pdev->wRenderPath; }
DWORD SVC_GetJobId(PDEV* pdev) { return pdev->dwJobId; }
LPCWSTR SVC_GetModelName(PDEV* pdev) { return pdev->pszDeviceName; }
// Gives 0 when there is no device or no name to compute the checksum from.
ULONG SVC_GetModelNameCrc(PDEV* pdev) {
  return pdev != nullptr && pdev->pszDeviceName != nullptr ? CFG_Crc16W(pdev->pszDeviceName) : 0;
}
ULONG SVC_GetPageCount(PDEV* pdev) { return pdev->cPages; }
ULONG SVC_GetPathPass(PDEV* pdev) { return pdev->dwPathPass; }
LPCWSTR SVC_GetDataFilePath(PDEV* pdev) { return pdev->szDataFile; }
LPCWSTR SVC_GetDriverDirectory(PDEV* pdev) { return pdev->pszDriverDir; }
HANDLE SVC_GetPrinterHandle(PDEV* pdev) { return pdev->hPrinter; }
DWORD SVC_GetModelId(PDEV* pdev) { return pdev->dwDescProp1; }
ULONG SVC_GetOutputBitsPerPixel(PDEV* pdev) { return pdev->wOutputBpp; }
BOOL SVC_IsColourJob(PDEV* pdev) { return pdev->bColor; }
ULONG SVC_GetJobFlags(PDEV* pdev) { return pdev->dwJobFlags; }

PVOID SVC_GetPrivateSettings(PDEV* pdev) { return DM_SettingsBlockOfDevmode(pdev->pDevmode); }

PVOID SVC_GetDeviceOptionBlock(PDEV* pdev) { return DOPT_PrivateBlockOfRecord(pdev->pDeviceOptions); }

// Returns the state after the change, not before: 0x7 with mask 0x2 leaves and returns 0x5.
ULONG SVC_ClearStateFlags(PDEV* pdev, ULONG flMask) {
  pdev->dwState &= ~flMask;
  return pdev->dwState;
}

// Bits outside the mask stay as they are: 0x5 with mask 0x2 becomes 0x7.
ULONG SVC_SetStateFlags(PDEV* pdev, ULONG flMask) {
  pdev->dwState |= flMask;
  return pdev->dwState;
}

BOOL SVC_SetModeWords(PDEV* pdev, ULONG ulValue, ULONG flFlags) {
  pdev->dwModeValue = ulValue;
  pdev->dwModeFlags = flFlags;
  return TRUE;
}

// Operations 1 and 2 set and clear bits of flOutput, operation 3 replaces a separate word, and
// operation 0 succeeds without a change. Any other operation returns FALSE and changes nothing.
BOOL SVC_SetOutputFlags(PDEV* pdev, DWORD dwOperation, DWORD dwValue) {
  switch (dwOperation) {
    case 0: return TRUE;
    case 1: pdev->Drawing.flOutput |= dwValue; return TRUE;
    case 2: pdev->Drawing.flOutput &= ~dwValue; return TRUE;
    case 3: pdev->Drawing.dwOutputValue = dwValue; return TRUE;
    default: return FALSE;
  }
}

BOOL SVC_SetResolution(PDEV* pdev, DWORD dwOperation, DWORD dwValue) {
  switch (dwOperation) {
    case 1:
    case 2:
      // Operations 1 and 2 ignore dwValue and go back to the devmode's print quality, or to 0
      // without a devmode. The SHORT is sign-extended, so a symbolic quality such as -4 becomes
      // 0xFFFFFFFC.
      pdev->Drawing.dwWorkResolution =
          pdev->pDevmode != nullptr ? static_cast<DWORD>(ReadDevmodeShort(pdev->pDevmode, kDevmodePrintQuality)) : 0;
      return TRUE;
    case 3: pdev->Drawing.dwWorkResolution = dwValue; return TRUE;
    default: return FALSE;
  }
}

BOOL SVC_SetCapsPoint(PDEV* pdev, const POINTL* pptl) {
  if (pptl == nullptr) return FALSE;
  // The signed coordinates keep their bit pattern in the DWORD array: -1 is stored as 0xFFFFFFFF
  // and reads back as -1 through a LONG.
  pdev->Caps[PDEV_CAPS_OFFSET_X] = static_cast<DWORD>(pptl->x);
  pdev->Caps[PDEV_CAPS_OFFSET_Y] = static_cast<DWORD>(pptl->y);
  return TRUE;
}

// Without bXformMode the answer is FALSE whatever bSameClip holds, so the caller then treats the
// clip as a different one.
BOOL SVC_IsSameClip(PDEV* pdev) { return pdev->bXformMode ? pdev->Clip.bSameClip : FALSE; }
