// Spool output beyond the services block: the raw write every byte of a job ends in, the
// spooler write, the output-enabled test, the free-space test of an output volume and the
// output file's end. The services themselves (OUT_Write, OUT_FlushDocBuffer, ...) are declared
// with the services block.
#pragma once

#include "plat/basetypes.h"

struct PDEV;

inline constexpr DWORD OUT_DOC_BUFFER_SIZE = 4096;

// Destination codes: two ASCII letters in a word, low byte first.
inline constexpr DWORD OUT_CODE_NONE = 0x4E;     // "N"
inline constexpr DWORD OUT_CODE_SPOOLER = 0x53;  // "S"
inline constexpr DWORD OUT_CODE_FILE = 0x4600;   // "F" in the high byte
inline constexpr DWORD OUT_CODE_SPOOLER_FILE = 0x4653;
inline constexpr DWORD OUT_CODE_TEMP = 0x5400;  // "T" in the high byte
inline constexpr DWORD OUT_CODE_SPOOLER_TEMP = 0x5453;

// What the redirect owner finds in dwRedirectError after a file write failed.
inline constexpr DWORD OUT_REDIRECT_WRITE_ERROR = 17;

// Bit 0 of dwRedirectFlags: the page stream goes to hRedirectFile instead.
inline constexpr DWORD OUT_REDIRECT_ACTIVE = 0x1;

BOOL OUT_WriteRaw(PDEV* pdev, const void* pvBytes, DWORD cb, DWORD* pcbWritten);
BOOL OUT_WritePrinter(PDEV* pdev, const void* pvBytes, DWORD cb, DWORD* pcbWritten);
BOOL OUT_IsOutputEnabled(PDEV* pdev);
BOOL OUT_HasFreeSpace(LPCWSTR pszPath);

// Closes the output file when one is open (the name stays for the deletion).
void OUT_CloseOutputFile(PDEV* pdev);
// Deletes a temporary output file by its name and forgets the name; the file must be closed.
void OUT_DeleteTemporaryFile(PDEV* pdev);
// PDEV destruction: closes an open output file, deletes it when it is temporary, frees the name.
void OUT_ReleaseOutputFile(PDEV* pdev);

// The first error a failed write left, for the job's end to report: the configuration
// object's saved error, else 63. Used by DrvSendPage and DrvEndDoc once output was aborted.
DWORD OUT_AbortError(PDEV* pdev);
// Makes that error the thread's last error and keeps it saved.
void OUT_ReportAbortError(PDEV* pdev);
