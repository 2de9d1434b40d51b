// The calling convention of the job-extension module: its export hands out one of two interface
// tables, chosen by an identifier string. Table 9 takes the job's identity record when the job
// opens and answers with a reply record and a job handle, then takes the end-of-job summary with
// that handle; table 8 answers the module's own identity for a printer. The driver side
// (job_extension_interface.cpp) and the module (platform/modules/job_extension) build on this.
#pragma once

#include "plat/basetypes.h"

inline constexpr WCHAR BEMX_MODULE_NAME[] = u"BEMXDRV.DLL";
inline constexpr char BEMX_INTERFACE_EXPORT[] = "BmGetInterface";
// Identifiers of the two tables: the textual form of a GUID, lower case, no braces.
inline constexpr char BEMX_IID_PRINTER_IDENTITY[] = "3f6b2a90-51c4-4e27-9d0a-8c1e7b54f2d3";  // number 8
inline constexpr char BEMX_IID_JOB_IDENTITY[] = "a4d1c7e2-0b93-46f8-b5e1-2f9a6c30d8b7";      // number 9
inline constexpr size_t BEMX_IID_LENGTH = 36;

inline constexpr DWORD BEMX_TABLE_VERSION = 1;

struct BemxInterfaceTable {
  DWORD (*pfnVersion)();
  // Number 9: (printer, identity record, reply record) -> job handle, 0 when the record is refused.
  // Number 8: (printer, capacity in bytes, out text) -> length of the module's printer identity.
  DWORD (*pfnInvoke1)(const char* pszPrinter, PVOID a, PVOID b);
  // Number 9: (printer, job handle, end-of-job summary) -> 1 when the handle is one of this
  // module's. Number 8: (printer, 0, null) -> the number of printer identities answered so far.
  DWORD (*pfnInvoke2)(const char* pszPrinter, DWORD a, PVOID b);
};

using PFN_BmGetInterface = const BemxInterfaceTable* (*)(const char* pszInterfaceId);
