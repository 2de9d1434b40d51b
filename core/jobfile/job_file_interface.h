// The job-file interface (interface 5 of the service registry): for one device, the settings of
// the form-overlay feature (registration of a job into a job file, overlay selection, the
// overlay files by entry) and the operations on the job file. The PDL module is its user; the
// same object answers the private escapes 0x2106 to 0x2109.
//
// Job files live in the user's own job-file folder and are named by a bare name: every name the
// object takes (from the devmode, an escape or a caller) is checked to be one, and every path it
// opens is that folder and the name.
#pragma once

#include "core/jobfile/job_file_header.h"
#include "plat/basetypes.h"
#include "plat/ddi.h"

struct PDEV;
struct JobFileInterface;

inline constexpr DWORD kJobFileNameBytes = 260;
inline constexpr DWORD kJobFileMaxEntries = 256;
inline constexpr DWORD kJobFileQueryEntries = 8;  // the entry escape addresses eight entries

// Escapes the object answers.
inline constexpr DWORD kEscJobFileMode = 0x2106;
inline constexpr DWORD kEscOverlaySelection = 0x2107;
inline constexpr DWORD kEscJobFileName = 0x2108;
inline constexpr DWORD kEscOverlayEntryName = 0x2109;

// Slots of the object's entry table, in table order.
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
  JF_SlotCount
};

// Results of JobFile_CheckFile.
inline constexpr DWORD kJobFileOk = 0;
inline constexpr DWORD kJobFileCannotOpen = 1;
inline constexpr DWORD kJobFileTooShort = 2;
inline constexpr DWORD kJobFileNotJobFile = 4;
// Results of JobFile_CheckSpace.
inline constexpr DWORD kJobSpaceOk = 0;
inline constexpr DWORD kJobSpaceDiskFull = 1;
inline constexpr DWORD kJobSpaceExists = 2;
inline constexpr DWORD kJobSpaceBadPath = 4;

struct JobFileEntry {
  char name[kJobFileNameBytes];  // a bare job-file name, empty when the entry is free
  DWORD value;                   // 1 once the overlay was sent to the printer in this job
};

struct JobFileState {
  WORD kind;              // 0 none, 1 registration, 2 overlay mode; 2..256 as an application sets it
  DWORD registering;
  DWORD singleEntry;
  char name[kJobFileNameBytes];
  WORD savedKind;
  DWORD entryCount;
  BYTE* workArea;
  JobFileEntry* entries;
  // The job file this object created and has not finished: its handle, its full path, and the
  // output routing it replaced.
  HANDLE file;
  DWORD fileOpen;
  char createdPath[kJobFileNameBytes];
  DWORD savedOutputMode;
  HANDLE savedOutputFile;
};

// The application's new overlay selection while a job runs (device, object, value, device state
// flags): applied by the object's user; FALSE refuses the escape.
using JobFileSelectionCallback = BOOL (*)(PDEV*, JobFileInterface*, WORD, DWORD);

struct JobFileInterface {
  PFN apfnEntry[JF_SlotCount];
  PDEV* pdev;
  JobFileState* state;
  const BYTE* settingsBlock;  // the devmode's job-file settings block, not owned
};

// The registry's provider of interface 5.
BOOL JobFile_CreateInterface(PDEV* pdev, PVOID* ppObject);

void JobFile_Release(JobFileInterface* self);
BOOL JobFile_Init(JobFileInterface* self, DWORD entryCount, DWORD workAreaBytes);
PVOID JobFile_GetWorkArea(JobFileInterface* self);
WORD JobFile_GetKind(JobFileInterface* self);
BOOL JobFile_SetKind(JobFileInterface* self, WORD kind);
DWORD JobFile_GetSingleEntry(JobFileInterface* self);
BOOL JobFile_SetSingleEntry(JobFileInterface* self, DWORD value);
DWORD JobFile_GetRegistering(JobFileInterface* self);
BOOL JobFile_SetRegistering(JobFileInterface* self, DWORD value);
const char* JobFile_GetName(JobFileInterface* self);
BOOL JobFile_SetName(JobFileInterface* self, const char* name);
const char* JobFile_GetEntry(JobFileInterface* self, DWORD entry);
BOOL JobFile_SetEntryName(JobFileInterface* self, DWORD entry, const char* name);
DWORD JobFile_GetEntryValue(JobFileInterface* self, DWORD entry);
BOOL JobFile_SetEntryValue(JobFileInterface* self, DWORD entry, DWORD value);
BOOL JobFile_CopyFrom(JobFileInterface* self, JobFileInterface* source);
BOOL JobFile_BuildHeader(JobFileInterface* self, jobfile::Header* header);
DWORD JobFile_CheckSpace(JobFileInterface* self);
DWORD JobFile_CheckFile(JobFileInterface* self, DWORD entry);
BOOL JobFile_Reset(JobFileInterface* self);
BOOL JobFile_Query(JobFileInterface* self, PDEV* device, DWORD id, const void* in, DWORD inSize, void* out,
                   DWORD outSize, JobFileSelectionCallback callback);
DWORD JobFile_FinishHeader(JobFileInterface* self);
BOOL JobFile_CreateFile(JobFileInterface* self);
BOOL JobFile_SetOutputStatus(JobFileInterface* self, DWORD value);
DWORD JobFile_GetOutputStatus(JobFileInterface* self);
BOOL JobFile_SetOutputFailed(JobFileInterface* self, DWORD value);
DWORD JobFile_GetOutputFailed(JobFileInterface* self);
WORD JobFile_GetSavedKind(JobFileInterface* self);
BOOL JobFile_SetSavedKind(JobFileInterface* self, WORD kind);
