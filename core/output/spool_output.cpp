// Every byte of a job leaves the driver here. The first failed write aborts the output: the
// rest of the job is dropped while the writes keep succeeding, so the job still ends in order,
// and the page and job ends then report the failure.
#include "core/output/spool_output.h"

#include <cstring>
#include <utility>

#include "contracts/config/driver_config_interface.h"
#include "config/util/ut_last_error.h"
#include "contracts/device/driver_services.h"
#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "plat/kernel.h"
#include "plat/spooler.h"
#include "core/services/service_functions.h"

namespace {

using PFN_OutputWrite = BOOL (*)(PDEV*, const void*, DWORD, DWORD*);

bool IsOpen(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

bool IsAborted(const PDEV* pdev) { return (pdev->dwState & PDEV_STATE_OUTPUT_ABORTED) != 0; }

// Keeps the error of the write that failed as the device's saved error (unless an earlier one
// is kept already), so that the job's end reports why the output stopped.
void AbortOutput(PDEV* pdev) {
  // Later failures are often consequences of the first, so only the first error is kept.
  if (IsAborted(pdev)) return;
  // The error is read before any other call can change it. StoreLastError is handed no code, so
  // the thread's last error is set first, with a cancelled print standing in when the failed call
  // left none.
  const DWORD dwError = GetLastError();
  SetLastError(dwError != 0 ? dwError : ERROR_PRINT_CANCELLED);
  DriverConfigInterface* config = pdev->pConfig;
  if (config != nullptr && config->StoreLastError != nullptr) config->StoreLastError(config);
  pdev->dwState |= PDEV_STATE_OUTPUT_ABORTED;
}

// The common way out for direct and buffered bytes. A failure of whichever handler ran aborts the
// output here, even if the handler did not do so itself.
BOOL WriteThroughSlot(PDEV* pdev, const void* pvBytes, DWORD cb) {
  // An empty slot takes the device's default handler, which offers the bytes to the add-ins'
  // stream filter first; a device without its services block has no add-ins to offer them to.
  auto write = EntryAs<PFN_OutputWrite>(pdev->slots.apfnSlot[GFX_OUTPUTWRITE]);
  if (write == nullptr) write = EntryAs<PFN_OutputWrite>(pdev->services.apfnDefault[GFX_OUTPUTWRITE]);
  DWORD cbWritten = 0;
  BOOL bResult = write != nullptr ? write(pdev, pvBytes, cb, &cbWritten) : OUT_WriteRaw(pdev, pvBytes, cb, &cbWritten);
  if (!bResult) AbortOutput(pdev);
  return bResult;
}

// Makes a single WriteFile call, which can succeed with fewer bytes, so the caller has to compare
// the count with cb.
BOOL WriteFileFully(HANDLE hFile, const void* pvBytes, DWORD cb, DWORD* pcbWritten) {
  *pcbWritten = 0;
  return WriteFile(hFile, pvBytes, cb, pcbWritten, nullptr);
}

// A null source leaves the block for the caller to fill. A copy that does not fit releases the
// block, so null is the one sign of failure.
DeviceHeapBlock<WCHAR> HeapCopy(PDEV* pdev, LPCWSTR psz, SIZE_T cchCapacity) {
  auto copy = DeviceHeapBlock<WCHAR>::Allocate(pdev->hHeap, cchCapacity * sizeof(WCHAR));
  if (copy != nullptr && psz != nullptr && StringCchCopyW(copy, cchCapacity, psz) < 0) copy.Reset();
  return copy;
}

// A named file's directory must exist when the name carries one.
bool DirectoryOfPathExists(LPCWSTR pszPath) {
  const WCHAR* pLastSlash = nullptr;
  // The search starts at the second character, so the path must not be empty, and a slash in first
  // place alone does not count as a directory.
  for (const WCHAR* p = pszPath + 1; *p != 0; ++p) {
    if (*p == u'\\') pLastSlash = p;
  }
  if (pLastSlash == nullptr) return true;
  WCHAR szDir[MAX_PATH];
  SIZE_T cch = static_cast<SIZE_T>(pLastSlash - pszPath) + 1;
  if (cch >= MAX_PATH) return false;
  std::memcpy(szDir, pszPath, cch * sizeof(WCHAR));
  szDir[cch] = 0;
  DWORD dwAttributes = GetFileAttributesW(szDir);
  return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Leaves the device printing to the spooler after a failed choice, instead of in a file mode with
// no file behind it.
BOOL FailSelection(PDEV* pdev) {
  pdev->dwOutputMode = PDEV_OUTPUT_SPOOLER;
  return FALSE;
}

}  // namespace

BOOL OUT_IsOutputEnabled(PDEV* pdev) { return pdev != nullptr && !IsAborted(pdev) ? 1 : 0; }

BOOL OUT_Write(PDEV* pdev, const void* pvBytes, DWORD cb) {
  if (pdev == nullptr) return FALSE;
  // After an abort the bytes are dropped before the slot is reached, so the add-ins do not see
  // them either.
  if (IsAborted(pdev)) return TRUE;
  return WriteThroughSlot(pdev, pvBytes, cb);
}

BOOL OUT_WriteByte(PDEV* pdev, BYTE b) { return OUT_Write(pdev, &b, 1); }

BOOL OUT_WriteString(PDEV* pdev, LPCSTR psz) {
  if (psz == nullptr) return FALSE;
  return OUT_Write(pdev, psz, static_cast<DWORD>(std::strlen(psz)));
}

// Sends the collected bytes in one write. Bytes passed straight to OUT_Write do not go through
// this buffer, so it has to be flushed before them to keep the order.
BOOL OUT_FlushDocBuffer(PDEV* pdev) {
  if (pdev == nullptr) return FALSE;
  if (pdev->pDocBuffer == nullptr || pdev->cbDocBuffer == 0) return TRUE;
  BOOL bResult = IsAborted(pdev) ? TRUE : WriteThroughSlot(pdev, pdev->pDocBuffer, pdev->cbDocBuffer);
  // The buffer is emptied even when the write failed, so the same bytes are not sent again.
  pdev->cbDocBuffer = 0;
  pdev->pDocWrite = pdev->pDocBuffer;
  return bResult;
}

DWORD OUT_GetBytesWritten(PDEV* pdev) { return pdev->cbOutput; }

BOOL OUT_WritePrinter(PDEV* pdev, const void* pvBytes, DWORD cb, DWORD* pcbWritten) {
  return WritePrinter(pdev->hPrinter, const_cast<void*>(pvBytes), cb, pcbWritten);
}

// The end of the chain, where the bytes reach a redirect file, the spooler, the output file or
// nothing. An output handler that passes bytes on must call this and not OUT_Write, which would
// enter the slot again.
BOOL OUT_WriteRaw(PDEV* pdev, const void* pvBytes, DWORD cb, DWORD* pcbWritten) {
  if (pdev == nullptr || pvBytes == nullptr || pcbWritten == nullptr) return FALSE;
  // A handler may still arrive here after the abort; it is told that everything was written so
  // that it carries on normally.
  if (IsAborted(pdev)) {
    *pcbWritten = cb;
    return TRUE;
  }

  const bool bRedirect = (pdev->dwRedirectFlags & OUT_REDIRECT_ACTIVE) != 0;
  BOOL bResult = TRUE;
  DWORD cbWritten = 0;
  // An active redirect takes the bytes alone; the spooler and the output file get nothing.
  if (bRedirect) {
    bResult = WriteFileFully(pdev->hRedirectFile, pvBytes, cb, &cbWritten);
  } else {
    bool bWrote = false;
    if (pdev->dwOutputMode & PDEV_OUTPUT_SPOOLER) {
      bResult = OUT_WritePrinter(pdev, pvBytes, cb, &cbWritten);
      if (bResult && cbWritten != cb) {
        // A short write carries no error of its own.
        SetLastError(ERROR_PRINT_CANCELLED);
        bResult = FALSE;
      }
      bWrote = true;
    }
    // The file is written only after the spooler took its bytes. Both writes share cbWritten, so
    // at the end it holds the count of the last one made.
    if (bResult && (pdev->dwOutputMode & PDEV_OUTPUT_FILE) && IsOpen(pdev->hOutputFile)) {
      bResult = WriteFileFully(pdev->hOutputFile, pvBytes, cb, &cbWritten);
      if (bResult && cbWritten != cb) {
        SetLastError(ERROR_PRINT_CANCELLED);
        bResult = FALSE;
      }
      if (!bResult) {
        // The file output ends here for the rest of the job.
        CloseHandle(pdev->hOutputFile);
        // The cleared handle prevents a second close, and the job file's finish recognises the
        // broken recording by it.
        pdev->hOutputFile = nullptr;
      }
      bWrote = true;
    }
    // With neither destination chosen the bytes are discarded but count as written. In file mode
    // with a closed handle the count stays 0, so the check below turns the write into a failure.
    if (!bWrote && (pdev->dwOutputMode & (PDEV_OUTPUT_SPOOLER | PDEV_OUTPUT_FILE)) == 0) cbWritten = cb;
  }
  *pcbWritten = cbWritten;

  // This also catches a short write to the redirect file, which has no check of its own above.
  if (cbWritten != cb) bResult = FALSE;
  if (bResult) {
    // Each byte counts once, even when it went to both the spooler and the file.
    pdev->cbOutput += cbWritten;
  } else if (bRedirect || (pdev->dwOutputMode & PDEV_OUTPUT_FILE)) {
    // Only file and redirect failures set these fields. A failure in pure spooler mode is returned
    // as it is, and WriteThroughSlot aborts the output for it.
    AbortOutput(pdev);
    pdev->dwRedirectError = OUT_REDIRECT_WRITE_ERROR;
    pdev->bRedirectFailed = 1;
  }
  return bResult;
}

// Answers only whether any space is left, without a minimum. A path that is neither a share nor
// begins with a drive letter is refused.
BOOL OUT_HasFreeSpace(LPCWSTR pszPath) {
  if (pszPath == nullptr || pszPath[0] == 0) return FALSE;
  if (pszPath[0] == u'\\' && pszPath[1] == u'\\') {
    // \\server\share[\...]: ask for the share.
    const WCHAR* p = pszPath + 2;
    while (*p != 0 && *p != u'\\') ++p;
    if (*p == 0 || p[1] == 0) return FALSE;
    const WCHAR* pShareEnd = p + 1;
    while (*pShareEnd != 0 && *pShareEnd != u'\\') ++pShareEnd;
    SIZE_T cch = static_cast<SIZE_T>(pShareEnd - pszPath);
    // Two more characters are needed, for the closing backslash and the terminator.
    if (cch + 2 > MAX_PATH) return FALSE;
    WCHAR szShare[MAX_PATH];
    std::memcpy(szShare, pszPath, cch * sizeof(WCHAR));
    szShare[cch] = u'\\';
    szShare[cch + 1] = 0;
    ULARGE_INTEGER cbAvailable{}, cbTotal{}, cbFree{};
    if (!GetDiskFreeSpaceExW(szShare, &cbAvailable, &cbTotal, &cbFree)) return FALSE;
    return cbAvailable.QuadPart != 0 && cbFree.QuadPart != 0;
  }
  const WCHAR c = pszPath[0];
  if (((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) && pszPath[1] == u':') {
    const WCHAR szRoot[4] = {c, u':', u'\\', 0};
    DWORD dwSectorsPerCluster = 0, dwBytesPerSector = 0, dwFreeClusters = 0, dwTotalClusters = 0;
    if (!GetDiskFreeSpaceW(szRoot, &dwSectorsPerCluster, &dwBytesPerSector, &dwFreeClusters, &dwTotalClusters)) {
      return FALSE;
    }
    return dwSectorsPerCluster != 0 && dwBytesPerSector != 0 && dwFreeClusters != 0;
  }
  return FALSE;
}

// Chooses where the job goes and opens the file at once, so a bad path shows before printing
// starts. On success the device owns both the handle and the name until OUT_ReleaseOutputFile.
BOOL OUT_SetOutputFile(PDEV* pdev, DWORD dwCode, ULONG_PTR, LPCWSTR pszPath) {
  if (pdev == nullptr) return FALSE;
  // The choice is fixed once the document has started, and an earlier file has to be released
  // first, or its handle and name would be lost.
  if ((pdev->dwState & PDEV_STATE_DOC_STARTED) || IsOpen(pdev->hOutputFile) || pdev->pszOutputFile != nullptr) {
    return FALSE;
  }
  const bool bHasPath = pszPath != nullptr && pszPath[0] != 0;
  DWORD dwMode = 0;
  if (dwCode == OUT_CODE_SPOOLER || dwCode == OUT_CODE_SPOOLER_FILE || dwCode == OUT_CODE_SPOOLER_TEMP) {
    dwMode |= PDEV_OUTPUT_SPOOLER;
  }
  // Without a path the combined code falls back to the spooler alone.
  if ((dwCode == OUT_CODE_FILE || dwCode == OUT_CODE_SPOOLER_FILE) && bHasPath) dwMode |= PDEV_OUTPUT_FILE;
  if (dwCode == OUT_CODE_TEMP || dwCode == OUT_CODE_SPOOLER_TEMP) dwMode |= PDEV_OUTPUT_FILE | PDEV_OUTPUT_TEMPORARY;
  pdev->dwOutputMode = dwMode;
  if ((dwMode & PDEV_OUTPUT_FILE) == 0) return TRUE;

  DeviceHeapBlock<WCHAR> name;
  if (dwMode & PDEV_OUTPUT_TEMPORARY) {
    WCHAR szFolder[MAX_PATH] = {};
    // The user's own folder: a spooler process would otherwise put the job where its service writes.
    DWORD cchFolder = UT_GetUserTempPath(MAX_PATH, szFolder);
    if (cchFolder == 0 || cchFolder >= MAX_PATH) return FailSelection(pdev);
    // The temporary-name call writes up to MAX_PATH characters whatever the folder's length.
    name = HeapCopy(pdev, nullptr, MAX_PATH);
    // A unique number of 0 makes GetTempFileNameW create the file as well, so the later failure
    // paths have to delete it.
    if (name == nullptr || GetTempFileNameW(szFolder, u"CFO", 0, name) == 0) return FailSelection(pdev);
  } else {
    SIZE_T cchPath = static_cast<SIZE_T>(lstrlenW(pszPath)) + 1;
    name = HeapCopy(pdev, pszPath, cchPath);
    if (name == nullptr || !DirectoryOfPathExists(name)) return FailSelection(pdev);
  }
  if (!OUT_HasFreeSpace(name)) {
    if (dwMode & PDEV_OUTPUT_TEMPORARY) DeleteFileW(name);
    return FailSelection(pdev);
  }
  // CREATE_ALWAYS is needed because the temporary file exists already; a named file that exists is
  // overwritten.
  HANDLE hFile = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (!IsOpen(hFile)) {
    if (dwMode & PDEV_OUTPUT_TEMPORARY) DeleteFileW(name);
    return FailSelection(pdev);
  }
  pdev->hOutputFile = hFile;
  // The name is handed over only after the open succeeded, so a failed choice leaves no name that
  // would block the next attempt.
  pdev->pszOutputFile = std::move(name);
  return TRUE;
}

BOOL OUT_GetOutputFile(PDEV* pdev, DWORD* pdwCode, ULONG_PTR, ULONG_PTR, LPWSTR pszBuffer, DWORD* pcchBuffer) {
  if (pdev == nullptr) return TRUE;
  const DWORD dwMode = pdev->dwOutputMode;
  if (pdwCode != nullptr) {
    DWORD dwCode = 0;
    if ((dwMode & (PDEV_OUTPUT_SPOOLER | PDEV_OUTPUT_FILE)) == 0) {
      dwCode = OUT_CODE_NONE;
    } else {
      if (dwMode & PDEV_OUTPUT_SPOOLER) dwCode |= OUT_CODE_SPOOLER;
      if (dwMode & PDEV_OUTPUT_FILE) dwCode |= (dwMode & PDEV_OUTPUT_TEMPORARY) ? OUT_CODE_TEMP : OUT_CODE_FILE;
    }
    *pdwCode = dwCode;
  }
  const DWORD cchName = pdev->pszOutputFile != nullptr ? static_cast<DWORD>(lstrlenW(pdev->pszOutputFile)) : 0;
  // A name of 8 characters needs a buffer of 9: with 9 it is copied, with 8 nothing is copied and
  // 9 is returned as the size needed. Without a file the size returned is 0.
  if (pszBuffer != nullptr && pcchBuffer != nullptr && *pcchBuffer > cchName) {
    if (pdev->pszOutputFile != nullptr) {
      std::memcpy(pszBuffer, pdev->pszOutputFile, (cchName + 1) * sizeof(WCHAR));
    } else {
      pszBuffer[0] = 0;
    }
  } else if (pcchBuffer != nullptr) {
    *pcchBuffer = pdev->pszOutputFile != nullptr ? cchName + 1 : 0;
  }
  return TRUE;
}

// The name is kept, since the deletion of a temporary file and OUT_GetOutputFile still use it.
void OUT_CloseOutputFile(PDEV* pdev) {
  if (pdev == nullptr || !IsOpen(pdev->hOutputFile)) return;
  CloseHandle(pdev->hOutputFile);
  pdev->hOutputFile = nullptr;
}

// The file was opened without sharing, so its handle has to be closed before this call.
void OUT_DeleteTemporaryFile(PDEV* pdev) {
  if (pdev == nullptr || (pdev->dwOutputMode & PDEV_OUTPUT_TEMPORARY) == 0 || pdev->pszOutputFile == nullptr) return;
  DeleteFileW(pdev->pszOutputFile);
  pdev->pszOutputFile.Reset();
}

void OUT_ReleaseOutputFile(PDEV* pdev) {
  if (pdev == nullptr) return;
  OUT_CloseOutputFile(pdev);
  OUT_DeleteTemporaryFile(pdev);
  // For a named file this frees only the name and leaves the file on disk; the device can then
  // take a new choice.
  pdev->pszOutputFile.Reset();
}

// Falls back to a cancelled print, so a stopped job does not report success for want of a saved
// error.
DWORD OUT_AbortError(PDEV* pdev) {
  DWORD dwError = SVC_GetLastError(pdev);
  return dwError != 0 ? dwError : ERROR_PRINT_CANCELLED;
}

void OUT_ReportAbortError(PDEV* pdev) {
  // Set as the saved error again, so that every later refusal of the job reports it too.
  SVC_SetLastError(pdev, OUT_AbortError(pdev));
}
