// The job-file interface (interface 5 of the service registry) as its holders see it: the entry
// table, its slots and what its entries answer. The core provides the object; the PDL module is
// its user, and reads finished job files for overlays only through these entries.
#pragma once

#include "plat/basetypes.h"
#include "contracts/function_cast.h"

struct PDEV;
struct JobFileState;

inline constexpr DWORD kJobFileNameBytes = 260;
inline constexpr DWORD kJobFileMaxEntries = 256;
inline constexpr DWORD kJobFileQueryEntries = 8;  // the entry escape addresses eight entries

// Escapes the object answers.
inline constexpr DWORD kEscJobFileMode = 0x2106;
inline constexpr DWORD kEscOverlaySelection = 0x2107;
inline constexpr DWORD kEscJobFileName = 0x2108;
inline constexpr DWORD kEscOverlayEntryName = 0x2109;

// Slots of the object's entry table, in table order. The last four read an entry's finished job
// file back for an overlay.
enum JobFileSlot : DWORD {
  JF_Release = 0,
  JF_Init,
  JF_GetWorkArea,
  JF_GetKind,
  JF_SetKind,
  JF_GetSingleEntry,
  JF_SetSingleEntry,
  JF_GetRegistering,
  JF_SetRegistering,
  JF_GetName,
  JF_SetName,
  JF_GetEntry,
  JF_SetEntryName,
  JF_GetEntryValue,
  JF_SetEntryValue,
  JF_CopyFrom,
  JF_BuildHeader,
  JF_CheckSpace,
  JF_CheckFile,
  JF_Reset,
  JF_Query,
  JF_FinishHeader,
  JF_CreateFile,
  JF_SetOutputStatus,
  JF_GetOutputStatus,
  JF_SetOutputFailed,
  JF_GetOutputFailed,
  JF_GetSavedKind,
  JF_SetSavedKind,
  JF_ReadEntryHeader,
  JF_OpenEntryData,
  JF_ReadData,
  JF_CloseData,
  JF_SlotCount
};

// Results of the file check and of the entry-header read.
inline constexpr DWORD kJobFileOk = 0;
inline constexpr DWORD kJobFileCannotOpen = 1;
inline constexpr DWORD kJobFileTooShort = 2;
inline constexpr DWORD kJobFileNotJobFile = 4;
// Results of the space check.
inline constexpr DWORD kJobSpaceOk = 0;
inline constexpr DWORD kJobSpaceDiskFull = 1;
inline constexpr DWORD kJobSpaceExists = 2;
inline constexpr DWORD kJobSpaceBadPath = 4;

// A finished job file's page stream, open for reading from its first byte.
struct JobFileData {
  HANDLE file;
  DWORD length;  // bytes of the page stream: the file's size less the stream's offset
};

struct JobFileInterface;

// The application's new overlay selection while a job runs (device, object, value, device state
// flags): applied by the object's user; FALSE refuses the escape.
using JobFileSelectionCallback = BOOL (*)(PDEV*, JobFileInterface*, WORD, DWORD);

struct JobFileInterface {
  PFN apfnEntry[JF_SlotCount];
  PDEV* pdev;
  JobFileState* state;        // the provider's own
  const BYTE* settingsBlock;  // the devmode's job-file settings block, not owned
};
