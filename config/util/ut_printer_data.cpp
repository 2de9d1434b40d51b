// Printer data of a spooler printer handle, plain and chunked.
#include "config/util/ut_printer_data.h"

#include "config/util/ut_strings.h"
#include "plat/kernel.h"
#include "plat/spooler.h"

namespace {

// "<name>NN" for chunk n (1..99); FALSE when the name is too long.
BOOL ChunkName(LPCWSTR pszName, DWORD n, WCHAR (&szChunk)[UT_MAX_CHUNK_NAME + 3]) {
  // 64 characters, two digits and the terminator exactly fill the 67 of szChunk.
  if (pszName == nullptr || lstrlenW(pszName) > static_cast<int>(UT_MAX_CHUNK_NAME)) return FALSE;
  // Tens and units are printed separately to keep the leading zero: chunk 7 of "Data" is "Data07".
  return StringCchPrintfW(szChunk, UT_MAX_CHUNK_NAME + 3, u"%s%d%d", pszName, n / 10, n % 10) == S_OK;
}

// The terminator of a text just read into a buffer of cbBuffer bytes, cbRead of them used.
void Terminate(LPWSTR pszBuffer, DWORD cbBuffer, DWORD cbRead) {
  DWORD cch = cbBuffer / sizeof(WCHAR);
  if (cch == 0) return;
  DWORD used = cbRead / sizeof(WCHAR);
  if (used < cch) {
    // With 20 bytes of buffer and 6 read, used is 3: the NUL goes to index 3 unless index 2
    // already holds one. Testing used == 0 first avoids reading before the buffer.
    if (used == 0 || pszBuffer[used - 1] != 0) pszBuffer[used] = 0;
  } else {
    // The buffer is full, so the terminator takes the place of the last character.
    pszBuffer[cch - 1] = 0;
  }
}

}  // namespace

BOOL UT_GetPrinterDataRaw(HANDLE hPrinter, PVOID, LPCWSTR pszName, LPBYTE pBuffer, LPDWORD pcbSize) {
  if (pcbSize == nullptr) return FALSE;
  DWORD dwType = 0, cbNeeded = 0;
  // The size is overwritten on failure too, so a caller learns the bytes needed but must keep its
  // own copy of the capacity. The value's type is not checked.
  DWORD status = GetPrinterDataW(hPrinter, pszName, &dwType, pBuffer, *pcbSize, &cbNeeded);
  *pcbSize = cbNeeded;
  return status == ERROR_SUCCESS;
}

DWORD UT_GetPrinterDataDword(HANDLE hPrinter, PVOID pReserved, LPCWSTR pszName, DWORD dwDefault) {
  DWORD dwValue = 0, cb = sizeof(dwValue);
  // A value longer than 4 bytes does not fit and yields the default; a shorter one leaves the
  // upper bytes 0.
  if (UT_GetPrinterDataRaw(hPrinter, pReserved, pszName, reinterpret_cast<LPBYTE>(&dwValue), &cb)) return dwValue;
  return dwDefault;
}

BOOL UT_GetPrinterDataString(HANDLE hPrinter, PVOID pReserved, LPCWSTR pszName, LPCWSTR pszDefault, LPWSTR pszBuffer,
                             LPDWORD pcbSize) {
  if (pszBuffer == nullptr || pcbSize == nullptr) return FALSE;
  // Saved because the read replaces *pcbSize, while both the terminator and the default need the
  // capacity.
  DWORD cbBuffer = *pcbSize;
  if (UT_GetPrinterDataRaw(hPrinter, pReserved, pszName, reinterpret_cast<LPBYTE>(pszBuffer), pcbSize)) {
    Terminate(pszBuffer, cbBuffer, *pcbSize);
    return TRUE;
  }
  UT_CopyStringW(pszBuffer, pszDefault != nullptr ? pszDefault : u"", cbBuffer / sizeof(WCHAR));
  return FALSE;
}

BOOL UT_SetPrinterDataDword(HANDLE hPrinter, PVOID, LPCWSTR pszName, DWORD dwValue) {
  return SetPrinterDataW(hPrinter, pszName, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue), sizeof(dwValue)) ==
         ERROR_SUCCESS;
}

BOOL UT_SetPrinterDataBinary(HANDLE hPrinter, PVOID, LPCWSTR pszName, const BYTE* pData, DWORD cbData) {
  return SetPrinterDataW(hPrinter, pszName, REG_BINARY, pData, cbData) == ERROR_SUCCESS;
}

BOOL UT_WriteChunkedPrinterData(HANDLE hPrinter, PVOID, LPCWSTR pszName, const BYTE* pData, DWORD cbData) {
  // The last chunk is always shorter than 1024 bytes, possibly empty: 2500 bytes become 1024, 1024
  // and 452, and 2048 become 1024, 1024 and 0. The limit of 99 chunks therefore allows at most
  // 101375 bytes.
  DWORD cChunks = cbData / UT_CHUNK_BYTES + 1;
  if (cChunks > UT_MAX_CHUNKS || (pData == nullptr && cbData != 0)) return FALSE;
  DWORD cbDone = 0;
  for (DWORD n = 1; n <= cChunks; ++n) {
    WCHAR szChunk[UT_MAX_CHUNK_NAME + 3];
    if (!ChunkName(pszName, n, szChunk)) return FALSE;
    DWORD cbChunk = cbData - cbDone < UT_CHUNK_BYTES ? cbData - cbDone : UT_CHUNK_BYTES;
    if (SetPrinterDataW(hPrinter, szChunk, REG_BINARY, pData + cbDone, cbChunk) != ERROR_SUCCESS) return FALSE;
    cbDone += cbChunk;
  }
  return TRUE;
}

BOOL UT_ReadChunkedPrinterData(HANDLE hPrinter, PVOID, LPCWSTR pszName, LPBYTE pBuffer, LPDWORD pcbSize) {
  if (pcbSize == nullptr || (pBuffer == nullptr && *pcbSize != 0)) return FALSE;
  DWORD cbBuffer = *pcbSize;
  // Must match the writer's formula, since the buffer size alone decides how many chunks are
  // expected. A buffer of 2500 bytes asks for three, and an absent third makes the read fail.
  DWORD cChunks = cbBuffer / UT_CHUNK_BYTES + 1;
  if (cChunks > UT_MAX_CHUNKS) return FALSE;
  DWORD cbRead = 0;
  BOOL bComplete = TRUE;
  for (DWORD n = 1; n <= cChunks; ++n) {
    WCHAR szChunk[UT_MAX_CHUNK_NAME + 3];
    if (!ChunkName(pszName, n, szChunk)) return FALSE;
    // The place follows from the chunk number, not from the bytes read so far, so a skipped chunk
    // does not shift the later ones.
    DWORD offset = (n - 1) * UT_CHUNK_BYTES;
    DWORD cbChunk = cbBuffer - offset < UT_CHUNK_BYTES ? cbBuffer - offset : UT_CHUNK_BYTES;
    DWORD dwType = 0, cbNeeded = 0;
    if (GetPrinterDataW(hPrinter, szChunk, &dwType, pBuffer + offset, cbChunk, &cbNeeded) != ERROR_SUCCESS) {
      // No size reported means there is no such chunk to pass over; *pcbSize then keeps its input
      // value.
      if (cbNeeded == 0) return FALSE;
      // A chunk that does not fit its place is passed over so the others are still read, but
      // its bytes were not read: the value as a whole was not.
      bComplete = FALSE;
      continue;
    }
    cbRead += cbNeeded;
  }
  *pcbSize = cbRead;
  return bComplete;
}

DWORD UT_GetChunkedPrinterDataSize(HANDLE hPrinter, PVOID, LPCWSTR pszName) {
  BYTE scratch[UT_CHUNK_BYTES];
  DWORD cbTotal = 0;
  for (DWORD n = 1; n <= UT_SIZE_QUERY_CHUNKS; ++n) {
    WCHAR szChunk[UT_MAX_CHUNK_NAME + 3];
    if (!ChunkName(pszName, n, szChunk)) return 0;
    DWORD dwType = 0, cbNeeded = 0;
    // The data itself is dropped and only its size counts. The first failure is taken as the end,
    // so a value without chunks has size 0.
    if (GetPrinterDataW(hPrinter, szChunk, &dwType, scratch, sizeof scratch, &cbNeeded) != ERROR_SUCCESS) break;
    cbTotal += cbNeeded;
  }
  return cbTotal;
}

BOOL UT_DeleteChunkedPrinterData(HANDLE hPrinter, LPCWSTR pszName) {
  for (DWORD n = 1; n <= UT_MAX_CHUNKS; ++n) {
    WCHAR szChunk[UT_MAX_CHUNK_NAME + 3];
    if (!ChunkName(pszName, n, szChunk)) return FALSE;
    // Chunks are numbered without gaps, so the first failed delete ends the run; the result is
    // TRUE even when nothing was stored.
    if (DeletePrinterDataW(hPrinter, szChunk) != ERROR_SUCCESS) break;
  }
  return TRUE;
}
