/*
 * Turns a configuration container into an index of items whose values are fetched on demand.
 * CFR_Open checks the header, loads the token section and lets BuildIndex walk it, with the data
 * cursor moving through the data section in step with the tokens. That pass records type, position
 * and size; Load later copies a value into an owned block and keeps it for further calls. File and
 * memory mode share this path, since ReadAt picks the source of the bytes. The getters may change
 * the reader, so threads sharing one need outside locking.
 */
#include "config/cfgfile/config_file_reader.h"

#include <cstring>

#include "config/devmode/devmode_bytes.h"
#include "config/util/config_heap.h"
#include "plat/fileio.h"

namespace {

// Strings of the data section are read through a scratch buffer of the call in file mode.
inline constexpr DWORD kStringPiece = 512;
inline constexpr DWORD kTokenSectionModulus = 65536;

// Others may read but not write the file while it is open, and a missing file is an error rather
// than created.
HANDLE OpenForReading(PCWSTR path) {
  return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

// Reads exactly `bytes` at `position` of the file or image; FALSE when they are not all there.
bool ReadAt(const ConfigFileReader* r, HANDLE file, DWORD position, void* out, DWORD bytes) {
  // The sum is formed in 64 bits because it could wrap in 32: position 0xFFFFFFF0 plus 0x20 bytes
  // would come out as 0x10 and pass.
  if (static_cast<ULONGLONG>(position) + bytes > r->fileSize) return false;
  if (r->image != nullptr) {
    std::memcpy(out, r->image + position, bytes);
    return true;
  }
  if (file == INVALID_HANDLE_VALUE) return false;
  // The cast keeps its sign because CFR_Open refuses files above 0x7FFFFFFF bytes, which also
  // keeps the error value from being a real position.
  if (SetFilePointer(file, static_cast<LONG>(position), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
  DWORD got = 0;
  return ReadFile(file, out, bytes, &got, nullptr) && got == bytes;
}

// Bytes of a string at `position` up to and including its terminator (unit: 1 or 2 bytes);
// 0 when the file ends first.
DWORD TerminatedLength(const ConfigFileReader* r, HANDLE file, DWORD position, DWORD unit) {
  BYTE piece[kStringPiece];
  DWORD length = 0;
  while (position + length < r->fileSize) {
    DWORD take = r->fileSize - (position + length);
    if (take > kStringPiece) take = kStringPiece;
    // Whole units only, so a two-byte terminator is not split between pieces. With 5 bytes left
    // and unit 2, 4 are scanned; the last byte then gives take 0 and the string counts as
    // unterminated.
    take -= take % unit;
    if (take == 0 || !ReadAt(r, file, position + length, piece, take)) return 0;
    for (DWORD i = 0; i < take; i += unit) {
      const bool end = unit == 1 ? piece[i] == 0 : (piece[i] == 0 && piece[i + 1] == 0);
      if (end) return length + i + unit;
    }
    length += take;
  }
  return 0;
}

DWORD RoundUp(DWORD value, WORD alignment) {
  if (alignment <= 1) return value;
  // With alignment 4, 5 becomes 8 and 8 stays 8. A result beyond 32 bits is capped, as a wrapped
  // one would move the cursor too little.
  const ULONGLONG rounded = (static_cast<ULONGLONG>(value) + alignment - 1) / alignment * alignment;
  return rounded > 0xFFFFFFFFull ? 0xFFFFFFFF : static_cast<DWORD>(rounded);
}

// Records an item at the data cursor and moves the cursor past it; false for a value that runs
// past the end of the file.
bool IndexItem(ConfigFileReader* r, HANDLE file, WORD id, WORD type) {
  // The id must already lie between CFF_FIRST_ITEM and CFF_LAST_ITEM; BuildIndex checks that
  // before calling.
  ConfigFileItem& item = r->items[id - CFF_FIRST_ITEM];
  item.id = id;
  item.type = type;
  const DWORD at = r->dataCursor;
  DWORD size = 0, second = 0, valueAt = at, advance = 0;
  BYTE word[8];
  switch (type) {
    case CFF_TYPE_BYTES:
      if (!ReadAt(r, file, at, word, 4)) return false;
      size = second = DM_LoadU32(word);
      valueAt = at + 4;
      // Rounding applies to the item's length, not its file position: size 5 with alignment 4
      // advances by 12. The sum may wrap for a huge size, but the next line refuses such an item
      // before advance is used.
      advance = RoundUp(4 + size, r->alignment);
      if (size > r->fileSize || static_cast<ULONGLONG>(valueAt) + size > r->fileSize) return false;
      break;
    case CFF_TYPE_BYTES2:
      if (!ReadAt(r, file, at, word, 8)) return false;
      // Two length words precede the bytes; the first alone sizes the value and the step, the
      // second is just kept.
      size = DM_LoadU32(word);
      second = DM_LoadU32(word + 4);
      valueAt = at + 8;
      advance = RoundUp(8 + size, r->alignment);
      if (size > r->fileSize || static_cast<ULONGLONG>(valueAt) + size > r->fileSize) return false;
      break;
    case CFF_TYPE_ANSI:
      size = second = TerminatedLength(r, file, at, 1);
      if (size == 0) return false;
      advance = RoundUp(size, r->alignment);
      break;
    case CFF_TYPE_WIDE: {
      size = second = TerminatedLength(r, file, at, 2);
      if (size == 0) return false;
      const DWORD rounded = RoundUp(size, r->alignment);
      advance = size;
      BYTE after[2] = {1, 1};
      // Padding after wide text is skipped only if it starts with a zero character. With alignment
      // 4, a 6-byte text advances by 8 when two zero bytes follow, otherwise by 6, because the
      // next value starts right there.
      if (rounded != size && ReadAt(r, file, at + size, after, 2) && after[0] == 0 && after[1] == 0) advance = rounded;
      break;
    }
    case CFF_TYPE_DWORD:
      if (static_cast<ULONGLONG>(at) + 4 > r->fileSize) return false;
      size = second = 4;
      advance = 4;
      break;
    default: break;  // indexed with its position but no size; the cursor stays
  }
  item.position = valueAt;
  item.size = size;
  item.secondSize = second;
  const ULONGLONG next = static_cast<ULONGLONG>(r->dataCursor) + advance;
  // Padding of the last item may reach past the end, which is no error; the cursor stops at the
  // end, so later reads there fail.
  r->dataCursor = next > r->fileSize ? r->fileSize : static_cast<DWORD>(next);
  return true;
}

// Walks the tokens in order, since positions come solely from the lengths of the values before
// them: skipping one value would misplace all that follow. Running out of tokens or text ends the
// walk with success and keeps what was indexed; a repeated item or an unreadable value fails the
// file.
bool BuildIndex(ConfigFileReader* r, HANDLE file) {
  DWORD depth = 0;
  for (DWORD i = 0; i < r->tokenCount; ++i) {
    const WORD t = DM_LoadU16(r->tokens + 2 * i);
    if (t == 0) {
      if (depth > 0) --depth;
    } else if (t <= CFF_LAST_VALUE_TOKEN) {
      const DWORD length = TerminatedLength(r, file, r->dataCursor, 1);
      if (length == 0) return true;  // the data ends: nothing further can be indexed
      r->dataCursor += length;
    } else if (t < CFF_FIRST_ITEM) {
      if (depth < CFF_MAX_OPEN_BLOCKS) ++depth;
    } else if (t <= CFF_LAST_ITEM) {
      if (i + 1 >= r->tokenCount) return true;
      // The increment consumes the type token here, so the loop does not take it for a keyword.
      const WORD type = DM_LoadU16(r->tokens + 2 * ++i);
      // A second value for one item makes the whole file unusable: which one was meant?
      if (r->items[t - CFF_FIRST_ITEM].position != 0) return false;
      if (!IndexItem(r, file, t, type)) return false;
    } else {
      ++i;  // a keyword beyond the items carries one more token
    }
  }
  return true;
}

// Fetches a value on first use and reuses the block afterwards. The file is opened for this one
// read and closed again, so no handle stays with the reader. A failure stores nothing, and the
// next call tries again.
bool Load(ConfigFileReader* r, ConfigFileItem& item) {
  if (item.loaded) return true;
  if (item.position == 0) return false;
  // The extra byte keeps the request above zero even for an item without size.
  auto* block = static_cast<BYTE*>(CFG_Alloc(static_cast<SIZE_T>(item.size) + 1));
  if (block == nullptr) return false;
  HANDLE file = INVALID_HANDLE_VALUE;
  if (r->image == nullptr) file = OpenForReading(r->path);
  const bool ok = ReadAt(r, file, item.position, block, item.size);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  if (!ok) {
    CFG_HeapFree(block);
    return false;
  }
  item.value = block;
  item.loaded = 1;
  return true;
}

// The one gate from an id to its slot: ids out of range and slots with position 0 both give null.
ConfigFileItem* ItemOf(ConfigFileReader* r, DWORD id) {
  if (r == nullptr || id < CFF_FIRST_ITEM || id > CFF_LAST_ITEM) return nullptr;
  ConfigFileItem* item = &r->items[id - CFF_FIRST_ITEM];
  return item->position != 0 ? item : nullptr;
}

}  // namespace

// The path wins when both sources are given. Neither path nor image is copied, so the caller must
// keep the one used alive until CFR_Close; Load still needs it.
ConfigFileReader* CFR_Open(PCWSTR path, const BYTE* image, DWORD imageSize, WORD alignment) {
  if (path == nullptr && image == nullptr) return nullptr;
  // Only some fields are set below. Item positions, value pointers and the byte ending headerName
  // must start as zero, which is left to CFG_Alloc.
  auto* r = static_cast<ConfigFileReader*>(CFG_Alloc(sizeof(ConfigFileReader)));
  if (r == nullptr) return nullptr;
  r->alignment = alignment == 0 ? 1 : alignment;
  HANDLE file = INVALID_HANDLE_VALUE;
  if (path != nullptr) {
    file = OpenForReading(path);
    LARGE_INTEGER size{};
    if (file == INVALID_HANDLE_VALUE || !GetFileSizeEx(file, &size) || size.QuadPart < 0 ||
        size.QuadPart > 0x7FFFFFFF) {
      if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
      CFG_HeapFree(r);
      return nullptr;
    }
    r->fileSize = static_cast<DWORD>(size.QuadPart);
    r->path = path;
  } else {
    r->image = image;
    r->fileSize = imageSize;
  }
  bool ok = ReadAt(r, file, 0, r->header, CFF_HEADER_SIZE) &&
            DM_LoadU32(r->header + CFF_HDR_END_MARK) == CFF_END_MARK && DM_LoadU32(r->header + CFF_HDR_END_OFFSET) != 0;
  if (ok) {
    const DWORD tokenAt = DM_LoadU32(r->header + CFF_HDR_TOKEN_OFFSET);
    const DWORD dataAt = DM_LoadU32(r->header + CFF_HDR_DATA_OFFSET);
    // The section length is kept modulo 65536: a distance of 70000 bytes yields 4464. An odd last
    // byte is dropped by the count on the next line.
    r->tokenBytes = (dataAt - tokenAt) % kTokenSectionModulus;
    r->tokenCount = r->tokenBytes / 2;
    r->dataCursor = dataAt;
    std::memcpy(r->headerName, r->header + CFF_HDR_NAME, CFF_HDR_NAME_BYTES);
    // Values at offset 0 would read as absent items; the data lies behind the header.
    ok = dataAt >= CFF_HEADER_SIZE && dataAt <= r->fileSize;
    if (ok && r->tokenCount != 0) {
      r->tokens = static_cast<BYTE*>(CFG_Alloc(2 * static_cast<SIZE_T>(r->tokenCount)));
      ok = r->tokens != nullptr && ReadAt(r, file, tokenAt, r->tokens, 2 * r->tokenCount);
    }
  }
  // Must run before the file is closed, because lengths and terminators are read from the data
  // section.
  if (ok) ok = BuildIndex(r, file);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  if (!ok) {
    CFR_Close(r);
    return nullptr;
  }
  return r;
}

// Also takes a half-built reader from a failed CFR_Open. Pointers from CFR_GetHeaderName end here
// too.
void CFR_Close(ConfigFileReader* r) {
  if (r == nullptr) return;
  for (ConfigFileItem& item : r->items) CFG_HeapFree(item.value);
  CFG_HeapFree(r->tokens);
  CFG_HeapFree(r);
}

BOOL CFR_GetItemSize(ConfigFileReader* r, DWORD id, DWORD* size) {
  ConfigFileItem* item = ItemOf(r, id);
  if (item == nullptr || size == nullptr || item->size == 0) return FALSE;
  // For this type the size is reported only once the value has really been read; for the others
  // the index is enough.
  if (item->type == CFF_TYPE_BYTES2 && !Load(r, *item)) return FALSE;
  *size = item->size;
  return TRUE;
}

BOOL CFR_GetItemType(ConfigFileReader* r, DWORD id, WORD* type) {
  ConfigFileItem* item = ItemOf(r, id);
  if (item == nullptr || type == nullptr || item->size == 0) return FALSE;
  *type = item->type;
  return TRUE;
}

BOOL CFR_GetItem(ConfigFileReader* r, DWORD id, void* buffer, DWORD bufferSize) {
  DWORD size = 0;
  if (!CFR_GetItemSize(r, id, &size) || buffer == nullptr || bufferSize < size) return FALSE;
  // Needs no range check of its own, as CFR_GetItemSize succeeded for this id.
  ConfigFileItem& item = r->items[id - CFF_FIRST_ITEM];
  if (!Load(r, item)) return FALSE;
  std::memcpy(buffer, item.value, size);
  return TRUE;
}

// The result points into the reader and is not the caller's to free.
PCSTR CFR_GetHeaderName(ConfigFileReader* r) {
  if (r == nullptr || r->headerName[0] == 0) return nullptr;
  return r->headerName;
}
