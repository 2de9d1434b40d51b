// Printer data of a real printer handle: typed reads with defaults and chunked binary values.
#include "config/spooler/spl_printer_data.h"

#include "plat/kernel.h"
#include "plat/spooler.h"

namespace {

constexpr DWORD kChunkBytes = 1024;
// Chunk names end in two decimal digits, so 99 is the highest number they can carry.
constexpr DWORD kMaxChunks = 99;
constexpr DWORD kMaxNameChars = 64;
// Caps the size query at 30 chunks, so SPL_RealChunkedSize reports at most 30 * 1024 = 30720
// bytes.
constexpr DWORD kSizeProbeChunks = 30;

SIZE_T Length(LPCWSTR s) {
  SIZE_T n = 0;
  while (s[n] != u'\0') ++n;
  return n;
}

// "<name>NN" for chunk n (1-based); FALSE for a missing or too long name.
BOOL ChunkName(LPCWSTR name, DWORD n, WCHAR (&out)[kMaxNameChars + 3]) {
  if (name == nullptr) return FALSE;
  const SIZE_T length = Length(name);
  if (length > kMaxNameChars) return FALSE;
  for (SIZE_T i = 0; i < length; ++i) out[i] = name[i];
  // Chunk 7 becomes "07" and chunk 12 becomes "12"; a number above 99 would no longer give a digit
  // here.
  out[length] = static_cast<WCHAR>(u'0' + n / 10);
  out[length + 1] = static_cast<WCHAR>(u'0' + n % 10);
  out[length + 2] = u'\0';
  return TRUE;
}

void CopyDefault(LPCWSTR defaultValue, WCHAR* buffer, DWORD sizeBytes) {
  const DWORD chars = sizeBytes / 2;
  if (buffer == nullptr || chars == 0) return;
  DWORD i = 0;
  for (; defaultValue != nullptr && i + 1 < chars && defaultValue[i] != u'\0'; ++i) buffer[i] = defaultValue[i];
  buffer[i] = u'\0';
}

}  // namespace

BOOL SPL_RealGetString(HANDLE printer, LPCWSTR name, LPCWSTR defaultValue, WCHAR* buffer, DWORD* size) {
  if (size == nullptr) return FALSE;
  DWORD type = 0, needed = 0;
  const DWORD status = GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE*>(buffer), *size, &needed);
  if (status == ERROR_SUCCESS) {
    // A stored string without its terminator still ends inside the buffer.
    const DWORD chars = *size / 2;
    // With a 20-byte buffer, 8 returned bytes put the terminator at index 4; 20 returned bytes put
    // it at index 9, over the last character.
    if (buffer != nullptr && chars != 0) buffer[needed / 2 < chars ? needed / 2 : chars - 1] = u'\0';
    *size = needed;
    return TRUE;
  }
  // The size is left as passed on this path; only a successful read changes it.
  CopyDefault(defaultValue, buffer, *size);
  return FALSE;
}

DWORD SPL_RealGetDword(HANDLE printer, LPCWSTR name, DWORD defaultValue) {
  DWORD value = 0, type = 0, needed = 0;
  BYTE bytes[4] = {};
  // A value longer than 4 bytes makes the call fail and so yields the default. A shorter one
  // leaves its upper bytes zero. The stored type is not checked.
  if (GetPrinterDataW(printer, name, &type, bytes, sizeof(bytes), &needed) != ERROR_SUCCESS) return defaultValue;
  value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<DWORD>(bytes[3]) << 24);
  return value;
}

BOOL SPL_RealSetDword(HANDLE printer, LPCWSTR name, DWORD value) {
  const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                         static_cast<BYTE>(value >> 24)};
  return SetPrinterDataW(printer, name, REG_DWORD, bytes, 4) == ERROR_SUCCESS;
}

BOOL SPL_RealWriteChunked(HANDLE printer, LPCWSTR name, const BYTE* data, DWORD size) {
  // The count is one more than the full chunks: 2500 bytes go out as 1024, 1024 and 452, while
  // 2048 bytes end with an empty third chunk. The limit of 99 chunks allows up to 101375 bytes.
  const DWORD chunks = size / kChunkBytes + 1;
  if (chunks > kMaxChunks || (data == nullptr && size != 0)) return FALSE;
  DWORD done = 0;
  for (DWORD n = 1; n <= chunks; ++n) {
    WCHAR chunkName[kMaxNameChars + 3];
    if (!ChunkName(name, n, chunkName)) return FALSE;
    const DWORD part = size - done < kChunkBytes ? size - done : kChunkBytes;
    // A failure returns at once and leaves the chunks already written in place.
    if (SetPrinterDataW(printer, chunkName, REG_BINARY, data != nullptr ? data + done : nullptr, part) != ERROR_SUCCESS)
      return FALSE;
    done += part;
  }
  return TRUE;
}

BOOL SPL_RealReadChunked(HANDLE printer, LPCWSTR name, BYTE* buffer, DWORD* size) {
  if (size == nullptr || (buffer == nullptr && *size != 0)) return FALSE;
  const DWORD total = *size;
  // Uses the writer's formula, so the caller has to pass the size that was written for the chunk
  // boundaries to match.
  const DWORD chunks = total / kChunkBytes + 1;
  if (chunks > kMaxChunks) return FALSE;
  DWORD offset = 0;
  for (DWORD n = 1; n <= chunks; ++n) {
    WCHAR chunkName[kMaxNameChars + 3];
    if (!ChunkName(name, n, chunkName)) return FALSE;
    const DWORD part = total - offset < kChunkBytes ? total - offset : kChunkBytes;
    DWORD type = 0, needed = 0;
    const DWORD status = GetPrinterDataW(printer, chunkName, &type, buffer + offset, part, &needed);
    // A chunk that does not fit its part is passed over; a missing one ends the read.
    if (status != ERROR_SUCCESS && needed == 0) return FALSE;
    // Moves on by the planned part, not by the bytes received, so each chunk keeps its fixed place
    // in the buffer.
    offset += part;
  }
  return TRUE;
}

DWORD SPL_RealChunkedSize(HANDLE printer, LPCWSTR name) {
  BYTE scratch[kChunkBytes];
  DWORD total = 0;
  for (DWORD n = 1; n <= kSizeProbeChunks; ++n) {
    WCHAR chunkName[kMaxNameChars + 3];
    if (!ChunkName(name, n, chunkName)) return total;
    DWORD type = 0, needed = 0;
    // The scratch buffer holds one full chunk, so whatever the writer stored fits. The first chunk
    // that cannot be read ends the sum.
    if (GetPrinterDataW(printer, chunkName, &type, scratch, sizeof(scratch), &needed) != ERROR_SUCCESS) break;
    total += needed;
  }
  return total;
}

BOOL SPL_RealDeleteChunked(HANDLE printer, LPCWSTR name) {
  for (DWORD n = 1; n <= kMaxChunks; ++n) {
    WCHAR chunkName[kMaxNameChars + 3];
    if (!ChunkName(name, n, chunkName)) break;
    // Deletes upwards from 01 until a deletion fails, which normally means the chunks have run
    // out. The result is TRUE even if there were none.
    if (DeletePrinterDataW(printer, chunkName) != ERROR_SUCCESS) break;
  }
  return TRUE;
}
