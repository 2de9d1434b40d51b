// Typed printer data, kept per printer.
#include <cstring>

#include "platform/spooler/spooler_state.h"

using namespace xlspl;

namespace {

// Reads, stores and deletes named values in a printer's data map. The three entry points take the
// spooler lock, then go through Check, which turns the handle into a Printer or gives the status
// to return. Names pass through Fold before they reach the map, so set, get and delete agree on
// the key. Results are returned as error codes, not through SetLastError, and the Printer pointer
// may be used only while the lock is held.
DWORD Check(HANDLE h, XlSpoolerCall call, LPCWSTR name, Printer** printer) {
  DWORD error = 0;
  if (InjectedFailure(call, &error)) return error;
  Handle* handle = FindHandle(h);
  // A handle with an empty printer name was opened on the server and has no printer data.
  if (handle == nullptr || handle->printer.empty()) return ERROR_INVALID_HANDLE;
  *printer = FindPrinter(handle->printer);
  if (*printer == nullptr) return ERROR_INVALID_HANDLE;
  if (name == nullptr) return ERROR_INVALID_PARAMETER;
  return ERROR_SUCCESS;
}

}  // namespace

DWORD GetPrinterDataW(HANDLE hPrinter, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                      LPDWORD pcbNeeded) {
  std::lock_guard<std::recursive_mutex> g(Spooler().lock);
  Printer* p = nullptr;
  const DWORD status = Check(hPrinter, XL_SPL_GET_PRINTER_DATA, pValueName, &p);
  if (status != ERROR_SUCCESS) return status;
  if (pcbNeeded == nullptr) return ERROR_INVALID_PARAMETER;
  auto it = p->data.find(Fold(pValueName));
  if (it == p->data.end()) return ERROR_FILE_NOT_FOUND;
  const PrinterDataValue& v = it->second;
  // Type and size are reported before the buffer is judged, so a caller can ask with a null buffer
  // and retry. A 6-byte value with nSize 4 gives 6 and ERROR_MORE_DATA, with nothing copied.
  if (pType != nullptr) *pType = v.type;
  *pcbNeeded = static_cast<DWORD>(v.bytes.size());
  if (pData == nullptr || nSize < v.bytes.size()) return ERROR_MORE_DATA;
  if (!v.bytes.empty()) std::memcpy(pData, v.bytes.data(), v.bytes.size());
  return ERROR_SUCCESS;
}

DWORD SetPrinterDataW(HANDLE hPrinter, LPCWSTR pValueName, DWORD Type, const BYTE* pData, DWORD cbData) {
  std::lock_guard<std::recursive_mutex> g(Spooler().lock);
  Printer* p = nullptr;
  const DWORD status = Check(hPrinter, XL_SPL_SET_PRINTER_DATA, pValueName, &p);
  if (status != ERROR_SUCCESS) return status;
  // A null pointer with length 0 is accepted and stores an empty value.
  if (pData == nullptr && cbData != 0) return ERROR_INVALID_PARAMETER;
  PrinterDataValue v;
  v.type = Type;
  if (cbData != 0) v.bytes.assign(pData, pData + cbData);
  // Replaces the type and bytes of an existing value together.
  p->data[Fold(pValueName)] = std::move(v);
  return ERROR_SUCCESS;
}

DWORD DeletePrinterDataW(HANDLE hPrinter, LPCWSTR pValueName) {
  std::lock_guard<std::recursive_mutex> g(Spooler().lock);
  Printer* p = nullptr;
  const DWORD status = Check(hPrinter, XL_SPL_DELETE_PRINTER_DATA, pValueName, &p);
  if (status != ERROR_SUCCESS) return status;
  return p->data.erase(Fold(pValueName)) != 0 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}
