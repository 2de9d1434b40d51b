// The spooler-handle layer: real handles go to the spooler, emulated handles are answered from
// their block.
#include "config/spooler/spl_layer.h"

#include <cstring>

#include "config/spooler/spl_printer_data.h"
#include "plat/kernel.h"

namespace {

// Reads the first DWORD behind the handle, so a non-null handle must point at readable memory. A
// null result tells the wrappers below to hand the call to the spooler.
EmulatedPrinterHandle* Emulated(HANDLE handle) {
  if (handle == nullptr) return nullptr;
  EmulatedPrinterHandle* block = static_cast<EmulatedPrinterHandle*>(handle);
  return block->signature == SPL_EMULATED_SIGNATURE ? block : nullptr;
}

// Length in characters of a block string read with the block's limit; reaching it counts as empty.
SIZE_T BlockLength(const WCHAR* s, SIZE_T capacity) {
  // The array's own size can be the tighter limit: string1 with 32 characters is scanned to 32,
  // driverName with 260 only to 130.
  const SIZE_T limit = capacity < SPL_EMULATED_STRING_LIMIT ? capacity : SPL_EMULATED_STRING_LIMIT;
  SIZE_T n = 0;
  while (n < limit && s[n] != u'\0') ++n;
  // A string needs its terminator inside the limit to count. In a 32-character array 31 characters
  // give 31, while 32 without a terminator give 0; in a 260-character array 129 is the longest
  // accepted length.
  return n >= SPL_EMULATED_STRING_LIMIT || n >= capacity ? 0 : n;
}

// Takes the capacity from the array type, so pass the block's array member itself; a plain pointer
// such as dependentFiles needs the two-argument form.
template <SIZE_T N>
SIZE_T BlockLength(const WCHAR (&s)[N]) {
  return BlockLength(s, N);
}

}  // namespace

BOOL SPL_OpenPrinter(LPCWSTR name, HANDLE* handle, PRINTER_DEFAULTSW* defaults) {
  return OpenPrinterW(name, handle, defaults);
}

BOOL SPL_IsEmulatedHandle(HANDLE handle) { return Emulated(handle) != nullptr; }

// A handle that is not emulated gives 0, the same answer as a block whose kind is 0.
DWORD SPL_GetEmulatedKind(HANDLE handle) {
  const EmulatedPrinterHandle* e = Emulated(handle);
  return e != nullptr ? e->kind : 0;
}

BOOL SPL_ClosePrinter(HANDLE handle) { return Emulated(handle) != nullptr ? TRUE : ClosePrinter(handle); }

// An emulated handle has no spooler object to change, so the request is refused with FALSE and the
// last error is left untouched.
BOOL SPL_SetPrinter(HANDLE handle, DWORD level, BYTE* data, DWORD command) {
  return Emulated(handle) != nullptr ? FALSE : SetPrinterW(handle, level, data, command);
}

BOOL SPL_GetPrinter(HANDLE handle, DWORD level, BYTE* buffer, DWORD size, DWORD* needed) {
  return Emulated(handle) != nullptr ? FALSE : GetPrinterW(handle, level, buffer, size, needed);
}

BYTE* SPL_GetPrinterAlloc(HANDLE handle, DWORD level) {
  if (Emulated(handle) != nullptr) return nullptr;
  DWORD needed = 0;
  // The call without a buffer is expected to fail with ERROR_INSUFFICIENT_BUFFER and report the
  // size. Success, another error or a zero size leaves nothing to allocate for, so all of them
  // give null.
  if (GetPrinterW(handle, level, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)
    return nullptr;
  BYTE* buffer = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, needed));
  if (buffer == nullptr) return nullptr;
  // The printer's data can grow between the two calls; the second one then fails, and the block is
  // released here because the caller only gets null.
  if (!GetPrinterW(handle, level, buffer, needed, &needed)) {
    HeapFree(GetProcessHeap(), 0, buffer);
    return nullptr;
  }
  return buffer;
}

void SPL_FreeBuffer(void* buffer) {
  if (buffer != nullptr) HeapFree(GetProcessHeap(), 0, buffer);
}

namespace {

// GetPrinterDriverW answered from the block, levels 1 .. 6.
BOOL EmulatedDriver(const EmulatedPrinterHandle& e, DWORD level, BYTE* buffer, DWORD size, DWORD* needed) {
  // Indexed directly by level, so entry 0 is a filler that the level check below keeps out of
  // reach.
  static constexpr DWORD kHeader[7] = {0,
                                       sizeof(DRIVER_INFO_1W),
                                       sizeof(DRIVER_INFO_2W),
                                       sizeof(DRIVER_INFO_3W),
                                       sizeof(DRIVER_INFO_4W),
                                       sizeof(DRIVER_INFO_5W),
                                       sizeof(DRIVER_INFO_6W)};
  if (level < 1 || level > 6) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  // Levels 3, 4 and 6 also carry the help file, dependent files, monitor name and default data
  // type. Level 5 does not, although its number is higher than 4.
  const bool full = level == 3 || level == 4 || level == 6;
  // The strings in their order; an empty placeholder takes 4 bytes.
  struct Piece {
    // A null text marks a placeholder: nothing is copied for it and its bytes stay zero from the
    // memset.
    const WCHAR* text;
    SIZE_T chars;
    DWORD bytes;
  };
  Piece pieces[8 + 64];
  int n = 0;
  auto add = [&](const WCHAR* text, SIZE_T chars) {
    // Two bytes per character plus the terminator, so a 10-character name takes 22 bytes. A string
    // that counts as empty still takes 2.
    pieces[n++] = Piece{text, chars, static_cast<DWORD>(2 * chars + 2)};
  };
  auto empty4 = [&] { pieces[n++] = Piece{nullptr, 0, 4}; };
  int dependentFirst = -1, dependentEnd = -1;
  add(e.driverName, BlockLength(e.driverName));  // 0 name
  if (level >= 2) {
    empty4();                                      // 1 environment
    add(e.driverPath, BlockLength(e.driverPath));  // 2 driver path
    add(e.dataFile, BlockLength(e.dataFile));      // 3 data file
    empty4();                                      // 4 configuration file
  }
  if (full) {
    add(e.helpFile, BlockLength(e.helpFile));  // 5 help file
    // Remembers where the list starts, because the number of dependent files varies and the pieces
    // after it have no fixed index.
    dependentFirst = n;
    for (const WCHAR* f = e.dependentFiles; f != nullptr && *f != u'\0' && n < 8 + 62;) {
      const SIZE_T len = BlockLength(f, SPL_EMULATED_STRING_LIMIT);
      // The step to the next name uses the real length, since BlockLength gives 0 for a name of
      // 130 characters or more and would leave the walk inside that name.
      SIZE_T real = 0;
      while (f[real] != u'\0') ++real;
      add(f, len);
      f += real + 1;
    }
    // These 2 zero bytes follow the last name's terminator and close the list. With no dependent
    // files, pDependentFiles points straight at them and reads as an empty list.
    pieces[n++] = Piece{nullptr, 0, 2};  // end of the list
    dependentEnd = n;
    add(e.monitorName, BlockLength(e.monitorName));
    empty4();  // default data type
  }
  DWORD total = kHeader[level];
  for (int i = 0; i < n; ++i) total += pieces[i].bytes;
  // Set before the size check, so a caller can pass a null buffer, receive FALSE with the required
  // size, and call again. At level 1 a 10-character driver name needs the header plus 22 bytes.
  if (needed != nullptr) *needed = total;
  if (buffer == nullptr || size < total) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // Clears all size bytes, not just total. The copies below leave out terminators and
  // placeholders, so they depend on these zeros.
  std::memset(buffer, 0, size);
  LPWSTR at[8 + 64] = {};
  DWORD offset = kHeader[level];
  // Packs the strings right behind the header in the order they were added. The recorded addresses
  // point into the caller's buffer, so the result is only valid while that buffer stays in place.
  for (int i = 0; i < n; ++i) {
    at[i] = reinterpret_cast<LPWSTR>(buffer + offset);
    if (pieces[i].text != nullptr) std::memcpy(buffer + offset, pieces[i].text, 2 * pieces[i].chars);
    offset += pieces[i].bytes;
  }
  if (level == 1) {
    DRIVER_INFO_1W one = {at[0]};
    std::memcpy(buffer, &one, sizeof(one));
  } else {
    // Levels 2, 3, 4 and 6 share the same leading fields, so one level 6 record serves them all
    // and only the first kHeader[level] bytes are copied out. Fields not set here, such as
    // cVersion, stay zero.
    DRIVER_INFO_6W info = {};
    info.pName = at[0];
    info.pEnvironment = at[1];
    info.pDriverPath = at[2];
    info.pDataFile = at[3];
    info.pConfigFile = at[4];
    if (full) {
      info.pHelpFile = at[5];
      info.pDependentFiles = at[dependentFirst];
      info.pMonitorName = at[dependentEnd];
      info.pDefaultDataType = at[dependentEnd + 1];
    }
    // Level 5 continues with driver attributes and versions where the others have pHelpFile, so it
    // gets a record of its own.
    if (level == 5) {
      DRIVER_INFO_5W five = {};
      five.pName = info.pName;
      five.pEnvironment = info.pEnvironment;
      five.pDriverPath = info.pDriverPath;
      five.pDataFile = info.pDataFile;
      five.pConfigFile = info.pConfigFile;
      std::memcpy(buffer, &five, sizeof(five));
    } else {
      std::memcpy(buffer, &info, kHeader[level]);
    }
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace

// The environment matters only to the spooler; an emulated handle answers from its block whatever
// is asked for.
BOOL SPL_GetPrinterDriver(HANDLE handle, LPCWSTR environment, DWORD level, BYTE* buffer, DWORD size, DWORD* needed) {
  const EmulatedPrinterHandle* e = Emulated(handle);
  if (e != nullptr) return EmulatedDriver(*e, level, buffer, size, needed);
  return GetPrinterDriverW(handle, environment, level, buffer, size, needed);
}

// Emulated handles report success but store nothing, and SPL_GetPrinterData answers
// ERROR_INVALID_DATA for them, so a value written here cannot be read back.
DWORD SPL_SetPrinterData(HANDLE handle, LPCWSTR name, DWORD type, const BYTE* data, DWORD size) {
  return Emulated(handle) != nullptr ? ERROR_SUCCESS : SetPrinterDataW(handle, name, type, data, size);
}

DWORD SPL_GetPrinterData(HANDLE handle, LPCWSTR name, DWORD* type, BYTE* buffer, DWORD size, DWORD* needed) {
  return Emulated(handle) != nullptr ? ERROR_INVALID_DATA : GetPrinterDataW(handle, name, type, buffer, size, needed);
}

DWORD SPL_DeletePrinterData(HANDLE handle, LPCWSTR name) {
  return Emulated(handle) != nullptr ? ERROR_SUCCESS : DeletePrinterDataW(handle, name);
}

BOOL SPL_EnumForms(HANDLE handle, DWORD level, BYTE* buffer, DWORD size, DWORD* needed, DWORD* count) {
  const EmulatedPrinterHandle* e = Emulated(handle);
  if (e == nullptr) return EnumFormsW(handle, level, buffer, size, needed, count);
  // For other kinds the call fails before needed and count are written, so the caller must not
  // read them after FALSE.
  if (e->kind != 4) return FALSE;
  HANDLE server = nullptr;
  // A null name opens the local print server, whose forms stand in for those of the absent
  // printer.
  if (!OpenPrinterW(nullptr, &server, nullptr)) return FALSE;
  const BOOL ok = EnumFormsW(server, level, buffer, size, needed, count);
  // Taken before ClosePrinter, which can overwrite it; callers need ERROR_INSUFFICIENT_BUFFER to
  // size their buffer.
  const DWORD error = GetLastError();
  ClosePrinter(server);
  SetLastError(error);  // the enumeration's error, not the close's
  return ok;
}

BOOL SPL_GetStringData(HANDLE handle, void*, LPCWSTR name, LPCWSTR defaultValue, WCHAR* buffer, DWORD* size,
                       DWORD code) {
  EmulatedPrinterHandle* e = Emulated(handle);
  if (e == nullptr) return SPL_RealGetString(handle, name, defaultValue, buffer, size);
  if (size == nullptr || buffer == nullptr) return FALSE;
  const DWORD chars = *size / 2;
  if (code == SPL_VALUE_CURRENT_PAPER) {
    DWORD i = 0;
    // Stops at 31 characters because the field holds 32, and one earlier than the buffer's end to
    // leave room for the terminator: a size of 20 bytes means 10 characters, so at most 9 are
    // copied.
    for (; i < 31 && i + 1 < chars && e->currentPaperName[i] != u'\0'; ++i) buffer[i] = e->currentPaperName[i];
    if (chars != 0) buffer[i] = u'\0';
    return TRUE;
  }
  DWORD i = 0;
  // Any other code has no string in the block, so the default is copied, cut to fit, and FALSE
  // tells the caller that it is one. A null default gives an empty string.
  for (; defaultValue != nullptr && i + 1 < chars && defaultValue[i] != u'\0'; ++i) buffer[i] = defaultValue[i];
  if (chars != 0) buffer[i] = u'\0';
  return FALSE;
}

BOOL SPL_SetDwordData(HANDLE handle, void*, LPCWSTR name, DWORD value, DWORD code) {
  EmulatedPrinterHandle* e = Emulated(handle);
  if (e == nullptr) return SPL_RealSetDword(handle, name, value);
  // A zero size is ignored and the earlier one stays; the size returns to 0 only through
  // SPL_WriteBinaryData.
  if (code == SPL_VALUE_DEVICE_OPTION_SIZE && value != 0) e->deviceOptionSize = value;
  if (code == SPL_VALUE_PERMIT_SELECT) e->permitSelect = value;
  if (code == SPL_VALUE_CODE7) e->value7 = value;
  return TRUE;
}

DWORD SPL_GetDwordData(HANDLE handle, void*, LPCWSTR name, DWORD defaultValue, DWORD code) {
  const EmulatedPrinterHandle* e = Emulated(handle);
  if (e == nullptr) return SPL_RealGetDword(handle, name, defaultValue);
  switch (code) {
    case SPL_VALUE_DEVICE_OPTION_SIZE: return e->deviceOptionSize;
    case SPL_VALUE_PERMIT_SELECT: return e->permitSelect;
    case SPL_VALUE_CODE7: return e->value7;
    default: return defaultValue;
  }
}

BOOL SPL_WriteBinaryData(HANDLE handle, void*, LPCWSTR name, const BYTE* data, DWORD size, DWORD code) {
  EmulatedPrinterHandle* e = Emulated(handle);
  if (e == nullptr) return SPL_RealWriteChunked(handle, name, data, size);
  if (code != SPL_VALUE_DEVICE_OPTION) return TRUE;
  // The old block is released and both fields are cleared before the allocation, so a failed
  // allocation leaves no option stored instead of a pointer to freed memory.
  if (e->deviceOption != nullptr) GlobalFree(e->deviceOption);
  e->deviceOption = nullptr;
  e->deviceOptionSize = 0;
  // At least one byte is requested so that an empty option still has a non-null block, which
  // SPL_ReadBinaryData takes as the sign that one is stored. GPTR gives fixed, zeroed memory, so
  // the handle can be used as a pointer.
  HGLOBAL block = GlobalAlloc(GPTR, size != 0 ? size : 1);
  if (block == nullptr) return FALSE;
  if (size != 0 && data != nullptr) std::memcpy(block, data, size);
  e->deviceOption = block;
  e->deviceOptionSize = size;
  return TRUE;
}

BOOL SPL_ReadBinaryData(HANDLE handle, void*, LPCWSTR name, BYTE* buffer, DWORD* size, DWORD code) {
  EmulatedPrinterHandle* e = Emulated(handle);
  if (e == nullptr) return SPL_RealReadChunked(handle, name, buffer, size);
  if (code != SPL_VALUE_DEVICE_OPTION || e->deviceOption == nullptr || size == nullptr) return FALSE;
  // The blob goes only into a buffer that holds all of it.
  const DWORD capacity = *size;
  *size = e->deviceOptionSize;
  // The size has already been reported at this point, so a null or short buffer works as a size
  // probe even though the result is FALSE.
  if (buffer == nullptr || capacity < e->deviceOptionSize) return FALSE;
  std::memcpy(buffer, e->deviceOption, e->deviceOptionSize);
  return TRUE;
}

// Emulated handles give 0 even when a device option is stored; its size comes from
// SPL_GetDwordData with SPL_VALUE_DEVICE_OPTION_SIZE.
DWORD SPL_GetBinaryDataSize(HANDLE handle, void*, LPCWSTR name, DWORD) {
  return Emulated(handle) != nullptr ? 0 : SPL_RealChunkedSize(handle, name);
}

BOOL SPL_DeleteBinaryData(HANDLE handle, LPCWSTR name, DWORD) {
  return Emulated(handle) != nullptr ? FALSE : SPL_RealDeleteChunked(handle, name);
}

BOOL SPL_GetVersion(HANDLE handle, OSVERSIONINFOW* version) {
  const EmulatedPrinterHandle* e = Emulated(handle);
  if (e == nullptr) return GetVersionExW(version);
  if (version == nullptr) return FALSE;
  // The caller must set dwOSVersionInfoSize beforehand; it decides whether the extended fields are
  // written, and any other size is refused.
  const DWORD recordSize = version->dwOSVersionInfoSize;
  if (recordSize != sizeof(OSVERSIONINFOW) && recordSize != sizeof(OSVERSIONINFOEXW)) return FALSE;
  struct Row {
    DWORD major, minor, build, platform;
    BYTE productType;
  };
  // osKind is the index, with row 0 as a filler. An osKind of 3 gives version 5.1, build 2600,
  // platform 2, product type 1.
  static constexpr Row kRows[5] = {
      {0, 0, 0, 0, 0}, {4, 90, 0x045A0BB8, 1, 0}, {4, 0, 1381, 2, 1}, {5, 1, 2600, 2, 1}, {5, 2, 3790, 2, 3}};
  if (e->osKind < 1 || e->osKind > 4) return FALSE;
  const Row& row = kRows[e->osKind];
  version->dwMajorVersion = row.major;
  version->dwMinorVersion = row.minor;
  version->dwBuildNumber = row.build;
  version->dwPlatformId = row.platform;
  std::memset(version->szCSDVersion, 0, sizeof(version->szCSDVersion));
  if (recordSize == sizeof(OSVERSIONINFOEXW)) {
    OSVERSIONINFOEXW* ex = reinterpret_cast<OSVERSIONINFOEXW*>(version);
    ex->wServicePackMajor = 0;
    ex->wServicePackMinor = 0;
    ex->wSuiteMask = 0;
    ex->wProductType = row.productType;
  }
  return TRUE;
}

namespace {

// size is output only and is not read as a capacity, so the buffer must already hold blobSize
// bytes. A null buffer just asks for the size.
BOOL CopyBlob(const BYTE* blob, DWORD blobSize, void* buffer, DWORD* size) {
  if (blob == nullptr) return FALSE;
  if (buffer != nullptr) std::memcpy(buffer, blob, blobSize);
  if (size != nullptr) *size = blobSize;
  return TRUE;
}

BOOL CopyValue(DWORD value, void* buffer, DWORD* size) {
  if (buffer != nullptr) std::memcpy(buffer, &value, 4);
  if (size != nullptr) *size = 4;
  return TRUE;
}

// Copies the whole array but reports only the text's bytes without the terminator: a 5-character
// helpFile copies 520 bytes and reports 10. A text that counts as empty reports 0.
BOOL CopyText(const WCHAR* text, SIZE_T capacityChars, void* buffer, DWORD* size) {
  if (buffer != nullptr) std::memcpy(buffer, text, capacityChars * sizeof(WCHAR));
  if (size != nullptr) *size = static_cast<DWORD>(BlockLength(text, capacityChars) * sizeof(WCHAR));
  return TRUE;
}

}  // namespace

BOOL SPL_QueryEmulated(HANDLE handle, DWORD query, void* buffer, DWORD* size) {
  const EmulatedPrinterHandle* e = Emulated(handle);
  if (e == nullptr) return FALSE;
  switch (query) {
    case 1: return CopyBlob(e->blob1, e->blob1Size, buffer, size);
    // A zero blob size fails here and in queries 7 and 13, whereas the plain values of queries 3,
    // 8 and 9 succeed even when they are 0.
    case 2: return e->blob1Size != 0 ? CopyValue(e->blob1Size, buffer, size) : FALSE;
    case 3: return CopyValue(e->value1, buffer, size);
    case 4: return CopyText(e->string1, 32, buffer, size);
    case 5: return CopyText(e->string2, 256, buffer, size);
    case 6: return CopyBlob(e->blob2, e->blob2Size, buffer, size);
    case 7: return e->blob2Size != 0 ? CopyValue(e->blob2Size, buffer, size) : FALSE;
    case 8: return CopyValue(e->value2, buffer, size);
    case 9: return CopyValue(e->osKind, buffer, size);
    case 10: return CopyText(e->helpFile, 260, buffer, size);
    case 11: return CopyText(e->query11String, 260, buffer, size);
    case 12: return CopyBlob(e->blob3, e->blob3Size, buffer, size);
    case 13: return e->blob3Size != 0 ? CopyValue(e->blob3Size, buffer, size) : FALSE;
    default: return FALSE;
  }
}
