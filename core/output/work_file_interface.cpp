/*
 * Diverts a device's output into a temporary file and later replays that file to the printer.
 * Create points the PDEV's hRedirectFile at the new handle; Close and ReadAll end that diversion,
 * and ReadAll then copies the file to OUT_WritePrinter. The handle belongs to a counted share, not
 * to one object: Adopt adds an owner, and the handle closes when the last owner leaves through
 * Delete. An object's own hFile only marks whether it holds the file as open, so a closed object
 * can still replay.
 */
#include "core/output/work_file_interface.h"

#include "config/util/ut_last_error.h"
#include "contracts/device/pdev.h"
#include "contracts/services/service_objects.h"
#include "core/output/spool_output.h"
#include "plat/fileio.h"
#include "plat/heap.h"
#include "plat/sync.h"
#include "plat/wstring.h"
#include "core/services/service_providers.h"

namespace {

constexpr DWORD kFolderChars = 260;
constexpr DWORD kNameExtraChars = 16;

void EndRedirection(PDEV* pdev) {
  pdev->dwRedirectFlags = 0;
  pdev->hRedirectFile = INVALID_HANDLE_VALUE;
}

// Compares handles rather than flags, so that an object does not end a redirection that goes into
// another file.
bool RedirectsInto(const WorkFileObject* self) {
  return self->pShare != nullptr && self->pdev != nullptr && self->pdev->hRedirectFile == self->pShare->hFile;
}

void FreeName(WorkFileObject* self) {
  HeapFree(QIF_DriverHeap(), 0, self->pszName);
  self->pszName = nullptr;
  self->cchName = 0;
}

// Lets go of the shared file; the last owner closes the handle, which removes the file.
void LeaveShare(WorkFileObject* self) {
  WorkFileShare* share = self->pShare;
  // Cleared before the count drops, so this object no longer points at a share that another owner
  // may free.
  self->pShare = nullptr;
  self->hFile = INVALID_HANDLE_VALUE;
  if (share == nullptr) return;
  if (InterlockedDecrement(&share->cOwners) > 0) return;
  // The PDEV must stop naming the handle before it is closed, or hRedirectFile would be left with
  // a dead handle.
  if (self->pdev != nullptr && self->pdev->hRedirectFile == share->hFile) EndRedirection(self->pdev);
  if (share->hFile != INVALID_HANDLE_VALUE) CloseHandle(share->hFile);
  HeapFree(QIF_DriverHeap(), 0, share);
}

void TMP_Delete(WorkFileObject* self, BOOL bDelete) {
  if (self == nullptr) return;
  if (bDelete && RedirectsInto(self)) EndRedirection(self->pdev);
  LeaveShare(self);
  FreeName(self);
  HeapFree(QIF_DriverHeap(), 0, self->pTransfer);
  HeapFree(QIF_DriverHeap(), 0, self);
}

BOOL TMP_Create(WorkFileObject* self) {
  if (self == nullptr || self->pszName != nullptr || self->pShare != nullptr) return FALSE;
  WCHAR folder[kFolderChars];
  const DWORD folderChars = UT_GetUserTempPath(kFolderChars, folder);
  if (folderChars == 0) return FALSE;
  // GetTempFileNameW appends a separator, the three-letter prefix, up to four hex digits, .TMP and
  // the terminator: 13 of the 16 extra characters. A folder length of 30 gives a buffer of 46.
  const DWORD cchName = folderChars + kNameExtraChars;
  self->pszName = static_cast<LPWSTR>(HeapAlloc(QIF_DriverHeap(), HEAP_ZERO_MEMORY, cchName * sizeof(WCHAR)));
  if (self->pszName == nullptr) {
    self->cchName = 0;
    return FALSE;
  }
  self->cchName = cchName;
  auto* share = static_cast<WorkFileShare*>(HeapAlloc(QIF_DriverHeap(), HEAP_ZERO_MEMORY, sizeof(WorkFileShare)));
  WCHAR name[MAX_PATH] = {};
  // With 0 as its number GetTempFileNameW also creates the empty file, so each failure after it
  // deletes the file as well as freeing share and name.
  if (share == nullptr || GetTempFileNameW(folder, TMP_FILE_PREFIX, 0, name) == 0 ||
      lstrlenW(name) >= static_cast<int>(cchName)) {
    if (name[0] != 0) DeleteFileW(name);
    HeapFree(QIF_DriverHeap(), 0, share);
    FreeName(self);
    return FALSE;
  }
  lstrcpynW(self->pszName, name, static_cast<int>(cchName));
  if (!OUT_HasFreeSpace(folder)) {
    DeleteFileW(self->pszName);
    HeapFree(QIF_DriverHeap(), 0, share);
    FreeName(self);
    return FALSE;
  }
  // Read access as well, so that the replay reads the same handle: the file goes away with its
  // last handle, so it is never reopened by name.
  HANDLE file = CreateFileW(self->pszName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    self->pdev->dwRedirectError = TMP_CREATE_ERROR;
    DeleteFileW(self->pszName);
    HeapFree(QIF_DriverHeap(), 0, share);
    FreeName(self);
    return FALSE;
  }
  share->cOwners = 1;
  share->hFile = file;
  self->pShare = share;
  self->hFile = file;
  // Set last, when nothing can fail any more, so a failed Create starts no redirection.
  self->pdev->dwRedirectFlags = TMP_REDIRECT_FLAGS;
  self->pdev->hRedirectFile = file;
  return TRUE;
}

// Leaves the shared handle open, because closing it would delete the file before ReadAll could
// replay it.
BOOL TMP_Close(WorkFileObject* self) {
  if (self == nullptr) return TRUE;
  if (RedirectsInto(self)) EndRedirection(self->pdev);
  self->hFile = INVALID_HANDLE_VALUE;
  return TRUE;
}

BOOL TMP_ReadAll(WorkFileObject* self) {
  if (self == nullptr || self->pszName == nullptr || self->pszName[0] == 0) return FALSE;
  // Ends before the rewind: writing and replay use one handle with one file position, which a
  // diverted write would move.
  if (RedirectsInto(self)) EndRedirection(self->pdev);
  if (self->pShare == nullptr || self->pShare->hFile == INVALID_HANDLE_VALUE) return FALSE;
  const HANDLE file = self->pShare->hFile;
  self->hFile = INVALID_HANDLE_VALUE;
  if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return FALSE;
  if (self->pTransfer == nullptr) {
    self->pTransfer = static_cast<BYTE*>(HeapAlloc(QIF_DriverHeap(), 0, TMP_TRANSFER_BYTES));
    if (self->pTransfer == nullptr) return FALSE;
  }
  // A read that fails part way has sent the printer a cut job: that is a failed replay, however
  // many blocks went before it.
  BOOL result = FALSE;
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file, self->pTransfer, TMP_TRANSFER_BYTES, &read, nullptr)) {
      result = FALSE;
      break;
    }
    // Zero bytes read is the end of the file, so an empty file counts as a successful replay. A
    // file of 10000 bytes goes out as 4096, 4096 and 1808.
    if (read == 0) {
      result = TRUE;
      break;
    }
    DWORD written = 0;
    if (!OUT_WritePrinter(self->pdev, self->pTransfer, read, &written) || written != read) {
      result = FALSE;
      break;
    }
  }
  return result;
}

// Self must still be without share and name. The name is copied because each object frees its own,
// while the share is only counted. The open or closed state comes from other, and no PDEV is
// redirected here.
BOOL TMP_Adopt(WorkFileObject* self, WorkFileObject* other) {
  if (self == nullptr || other == nullptr || other->pShare == nullptr || other->pszName == nullptr) return FALSE;
  if (self->pShare != nullptr || self->pszName != nullptr) return FALSE;
  const DWORD cchName = other->cchName;
  auto* name = static_cast<LPWSTR>(HeapAlloc(QIF_DriverHeap(), HEAP_ZERO_MEMORY, cchName * sizeof(WCHAR)));
  if (name == nullptr) return FALSE;
  lstrcpynW(name, other->pszName, static_cast<int>(cchName));
  InterlockedIncrement(&other->pShare->cOwners);
  self->pShare = other->pShare;
  self->hFile = other->hFile;
  self->pszName = name;
  self->cchName = cchName;
  return TRUE;
}

const WorkFileMethods kMethods = {TMP_Delete, TMP_Create, TMP_Close, TMP_ReadAll, TMP_Adopt};

}  // namespace

BOOL QIF_CreateWorkFile(PDEV* pdev, PVOID* ppObject) {
  if (ppObject == nullptr) return FALSE;
  *ppObject = nullptr;
  if (pdev == nullptr) return FALSE;
  auto* object = static_cast<WorkFileObject*>(HeapAlloc(QIF_DriverHeap(), HEAP_ZERO_MEMORY, sizeof(WorkFileObject)));
  if (object == nullptr) return FALSE;
  object->methods = kMethods;
  object->pdev = pdev;
  object->hFile = INVALID_HANDLE_VALUE;
  *ppObject = object;
  return TRUE;
}
