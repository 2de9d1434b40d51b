// The module's calls into the driver core. The core is never called by address: every call goes
// through the slot of the driver services block at the head of the PDEV, with the PDEV first.
// These wrappers give each slot the name the module's code reads best with.
#pragma once

#include "contracts/device/pdev.h"
#include "plat/basetypes.h"

struct DEVMODEW;

// Device flags asked for with PDL_QueryPdevFlag.
inline constexpr DWORD kPdevFlagColourOutput = 2;
inline constexpr DWORD kPdevFlagCopiesForced = 11;

// Job-state bits of the core (its own names are in contracts/device/pdev.h).
inline constexpr ULONG kJobDocStarted = PDEV_STATE_DOC_STARTED;
inline constexpr ULONG kJobOutputFailed = PDEV_STATE_OUTPUT_ABORTED;
inline constexpr ULONG kJobOpened = PDEV_STATE_JOB_HEADER_SENT;
inline constexpr ULONG kJobDeviceReset = PDEV_STATE_DOC_CONTINUED;

inline DriverServiceTable& PDL_Svc(PDEV* pdev) { return pdev->services.svc; }

// A devmode setting in the width the caller asks for. The buffer keeps its preset default when
// the setting cannot be read, so the callers preset it and ignore the result.
BOOL PDL_GetSetting(PDEV* pdev, DWORD setting, void* buffer, DWORD size);
BYTE PDL_GetSettingByte(PDEV* pdev, DWORD setting, BYTE preset = 0);
WORD PDL_GetSettingWord(PDEV* pdev, DWORD setting, WORD preset = 0);
DWORD PDL_GetSettingDword(PDEV* pdev, DWORD setting, DWORD preset = 0);

const DEVMODEW* PDL_GetPublicDevmode(PDEV* pdev);
// dmPrintQuality as signed 16-bit; 600 when the device has no devmode.
SHORT PDL_PrintQuality(PDEV* pdev);
SHORT PDL_Orientation(PDEV* pdev);

// The model option module's settings block and the private block of the current devmode.
const BYTE* PDL_GetSettingsBlock(PDEV* pdev);
const BYTE* PDL_GetPrivateBlock(PDEV* pdev);

DWORD PDL_GetPrinterModelId(PDEV* pdev);
DWORD PDL_IsColourDevice(PDEV* pdev);
// 1 when the device flag is set, else 0.
DWORD PDL_QueryPdevFlag(PDEV* pdev, DWORD flag);
// A configuration value of the current devmode; `preset` when the core cannot answer.
DWORD PDL_GetConfigValue(PDEV* pdev, DWORD id, DWORD preset = 0);
// A 32-bit printer-description item; `preset` when it cannot be read.
DWORD PDL_GetDescriptionDword(PDEV* pdev, DWORD item, DWORD preset = 0);
BOOL PDL_GetInterface(PDEV* pdev, ULONG number, PVOID* object);

ULONG PDL_GetJobStateFlags(PDEV* pdev);
ULONG PDL_SetJobStateFlags(PDEV* pdev, ULONG bits);
BOOL PDL_CoreWriteOutput(PDEV* pdev, const void* data, DWORD size);
BOOL PDL_CoreFlushOutput(PDEV* pdev);
LONG PDL_GetCopyCount(PDEV* pdev);
ULONG PDL_GetPageCount(PDEV* pdev);
void PDL_SetOutputMode(PDEV* pdev, ULONG mode, ULONG flags);
void PDL_SetLastError(PDEV* pdev, DWORD code);
