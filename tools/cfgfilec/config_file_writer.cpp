/*
 * Lays out configuration file images in memory and writes them to disk. CFW_Build goes through the
 * items once, growing two buffers side by side, one of four-byte tokens and one of values, and
 * then joins them behind a header that records where they start. Tokens hold no offsets, so a
 * value is found by its place in the sequence, and both buffers must grow in the same order. The
 * caller's image is not touched until the items and the total size have been accepted.
 */
#include "tools/cfgfilec/config_file_writer.h"

#include <cstring>

#include "contracts/formats/config_file_format.h"
#include "plat/fileio.h"

namespace {

inline constexpr SIZE_T kLargestFile = 0x7FFFFFFF;

// Pads relative to the item's own start, not to the file: with an alignment of 4, an item of 6
// bytes gets two zeros and one of 8 gets none.
void Pad(std::vector<BYTE>& data, SIZE_T start, WORD alignment) {
  if (alignment <= 1) return;
  while ((data.size() - start) % alignment != 0) data.push_back(0);
}

void PutU32(std::vector<BYTE>& data, DWORD v) {
  BYTE b[4];
  QMD_PutU32(b, v);
  data.insert(data.end(), b, b + 4);
}

// The first zero unit must also be the last unit, which refuses both a missing terminator and a
// zero inside the text. Wide strings are tested in whole units: in 41 00 00 00 the zero at byte 1
// belongs to the letter, and the terminator is found at byte 2.
bool Terminated(const ConfigFileItemValue& item, DWORD unit) {
  if (item.size < unit || item.size % unit != 0) return false;
  const auto* p = static_cast<const BYTE*>(item.data);
  for (DWORD i = 0; i + unit <= item.size; i += unit) {
    const bool end = unit == 1 ? p[i] == 0 : (p[i] == 0 && p[i + 1] == 0);
    if (end) return i + unit == item.size;
  }
  return false;
}

}  // namespace

BOOL CFW_Build(PCSTR headerName, const ConfigFileItemValue* items, DWORD count, WORD alignment,
               std::vector<BYTE>* image) {
  if (image == nullptr || (count != 0 && items == nullptr)) return FALSE;
  if (alignment == 0) alignment = 1;
  bool seen[CFF_ITEM_COUNT] = {};
  std::vector<BYTE> tokens, data;
  for (DWORD i = 0; i < count; ++i) {
    const ConfigFileItemValue& item = items[i];
    // The range is tested first because the id then indexes seen.
    if (item.id < CFF_FIRST_ITEM || item.id > CFF_LAST_ITEM || seen[item.id - CFF_FIRST_ITEM]) return FALSE;
    if (item.size != 0 && item.data == nullptr) return FALSE;
    seen[item.id - CFF_FIRST_ITEM] = true;
    // Taken before the length prefix, so the prefix counts towards the padding: 3 bytes at an
    // alignment of 4 make 4 + 3 = 7 and get one zero.
    const SIZE_T start = data.size();
    const auto* bytes = static_cast<const BYTE*>(item.data);
    switch (item.type) {
      case CFF_TYPE_BYTES:
        PutU32(data, item.size);
        break;
      case CFF_TYPE_BYTES2:
        PutU32(data, item.size);
        // The second size is recorded as given; the number of bytes copied depends on size alone.
        PutU32(data, item.secondSize);
        break;
      case CFF_TYPE_ANSI:
        if (!Terminated(item, 1)) return FALSE;
        break;
      case CFF_TYPE_WIDE:
        if (!Terminated(item, 2)) return FALSE;
        break;
      case CFF_TYPE_DWORD:
        if (item.size != 4) return FALSE;
        break;
      default: return FALSE;
    }
    if (item.size != 0) data.insert(data.end(), bytes, bytes + item.size);
    // A wide string is padded only with zero units, which the reader tells from a next value.
    if (item.type != CFF_TYPE_DWORD) Pad(data, start, alignment);
    BYTE t[4];
    QMD_PutU16(t, item.id);
    QMD_PutU16(t + 2, item.type);
    tokens.insert(tokens.end(), t, t + 4);
  }
  const SIZE_T total = CFF_HEADER_SIZE + tokens.size() + data.size();
  if (total > kLargestFile || tokens.size() >= 65536) return FALSE;
  image->assign(CFF_HEADER_SIZE, 0);
  QMD_PutU32(image->data() + CFF_HDR_END_OFFSET, static_cast<DWORD>(total));
  QMD_PutU32(image->data() + CFF_HDR_TOKEN_OFFSET, CFF_HEADER_SIZE);
  QMD_PutU32(image->data() + CFF_HDR_DATA_OFFSET, static_cast<DWORD>(CFF_HEADER_SIZE + tokens.size()));
  QMD_PutU32(image->data() + CFF_HDR_END_MARK, CFF_END_MARK);
  if (headerName != nullptr) {
    // One byte less than the field at most, so the zero fill leaves a terminator; a longer name is
    // cut, not refused.
    const SIZE_T n = strnlen(headerName, CFF_HDR_NAME_BYTES - 1);
    std::memcpy(image->data() + CFF_HDR_NAME, headerName, n);
  }
  image->insert(image->end(), tokens.begin(), tokens.end());
  image->insert(image->end(), data.begin(), data.end());
  return TRUE;
}

BOOL CFW_WriteFile(PCWSTR path, const std::vector<BYTE>& image) {
  if (path == nullptr || image.size() > kLargestFile) return FALSE;
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  DWORD written = 0;
  // A short write counts as a failure, but the file created above is not removed.
  const BOOL ok = WriteFile(file, image.data(), static_cast<DWORD>(image.size()), &written, nullptr) &&
                  written == image.size();
  CloseHandle(file);
  return ok;
}
