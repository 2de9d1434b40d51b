// The file side of a description load: reading the image, the memory it lives in, and the report
// of a file that cannot be used.
#include "config/qmd/qmd_error.h"
#include "config/qmd/qmd_memory.h"
#include "config/qmd/qmd_parser.h"
#include "config/qmd/qmd_reader.h"
#include "plat/kernel.h"

namespace {

// No description comes near this size; a larger file is not one.
constexpr DWORD kMaxDescriptionBytes = 64u << 20;

constexpr DWORD kLoadFailureEventId = 0xC0000002;
constexpr DWORD kReadFault = 30;  // the platform's ERROR_READ_FAULT

}  // namespace

// Returns NULL when the heap is exhausted, as HeapAlloc raises no exception without a flag asking
// for it. The block comes zeroed, and QMD_ReadFileImage relies on that for the byte after the
// file's data.
void* QMD_Alloc(SIZE_T size) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size); }

void QMD_Free(void* block) {
  if (block != nullptr) HeapFree(GetProcessHeap(), 0, block);
}

// Both outputs are cleared first and set only once the whole file is in memory, so on failure the
// caller holds nothing to free. On success the caller owns the image and releases it with
// QMD_Free. openError is written only when the open itself fails.
QmdError QMD_ReadFileImage(const WCHAR* path, BYTE** image, SIZE_T* size, DWORD* openError) {
  *image = nullptr;
  *size = 0;
  HANDLE file =
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // Read at once, before another platform call can replace the last error.
    if (openError != nullptr) *openError = GetLastError();
    return QMD_E_OPEN;
  }
  QmdError status = QMD_OK;
  DWORD high = 0;
  const DWORD low = GetFileSize(file, &high);
  // 0xFFFFFFFF can also be the true low half of a large file's size, so only the last error tells
  // a failure from a size.
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) {
    status = QMD_E_READ;
  } else if (high != 0 || low > kMaxDescriptionBytes) {
    status = QMD_E_TOO_BIG;
  } else {
    // The extra byte stays 0 and is not counted in *size, so text at the very end of the image is
    // still terminated. It also gives an empty file a real, one-byte block. The size limit above
    // keeps low + 1 from wrapping.
    BYTE* buffer = static_cast<BYTE*>(QMD_Alloc(low + 1));
    DWORD read = 0;
    if (buffer == nullptr) {
      status = QMD_E_MEMORY;
    } else if (low != 0 && (!ReadFile(file, buffer, low, &read, nullptr) || read != low)) {
      // A read can succeed and still deliver fewer bytes than asked. The buffer has not been
      // handed out yet, so it is freed here.
      QMD_Free(buffer);
      status = QMD_E_READ;
    } else {
      *image = buffer;
      *size = low;
    }
  }
  CloseHandle(file);
  return status;
}

DWORD QMD_ErrorToWin32(QmdError error, DWORD openError) {
  switch (error) {
    case QMD_OK: return ERROR_SUCCESS;
    case QMD_E_NO_NAME: return ERROR_INVALID_PARAMETER;
    // An open error of 0 would reach the caller as success, so it becomes 2, file not found.
    case QMD_E_OPEN: return openError != 0 ? openError : ERROR_FILE_NOT_FOUND;
    case QMD_E_MEMORY: return ERROR_NOT_ENOUGH_MEMORY;
    case QMD_E_READ: return kReadFault;
    default: return ERROR_INVALID_DATA;
  }
}

const char16_t* QMD_ErrorText(QmdError error) {
  switch (error) {
    case QMD_OK: return u"no error";
    case QMD_E_NO_NAME: return u"no printer description file is named";
    case QMD_E_OPEN: return u"the printer description file cannot be opened";
    case QMD_E_READ: return u"the printer description file cannot be read";
    case QMD_E_TOO_BIG: return u"the printer description file is too large";
    case QMD_E_HEADER: return u"the printer description file has no valid header";
    case QMD_E_OFFSETS: return u"the printer description file is damaged: its sections lie outside the file";
    case QMD_E_TRUNCATED: return u"the printer description file is damaged: it ends inside a block";
    case QMD_E_NESTING: return u"the printer description file is damaged: blocks nest too deep";
    case QMD_E_COUNTS: return u"the printer description file is damaged: its element counts are impossible";
    case QMD_E_MEMORY: return u"not enough memory to read the printer description";
  }
  return u"the printer description file is damaged";
}

// Best effort: without an event source the report is dropped and the caller learns nothing of it.
void QMD_ReportLoadFailure(const WCHAR* path, QmdError error) {
  HANDLE source = RegisterEventSourceW(nullptr, u"KyrelPrinterDriver3");
  if (source == nullptr) return;
  LPCWSTR strings[2] = {path != nullptr ? path : u"?", QMD_ErrorText(error)};
  ReportEventW(source, EVENTLOG_ERROR_TYPE, 0, kLoadFailureEventId, nullptr, 2, 0, strings, nullptr);
  DeregisterEventSource(source);
}
