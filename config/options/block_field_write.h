// Bounds-checked writes of one field of the module settings block or the module private block
// by the module's layout tables: the module's own writer for a single value, also what test
// fixtures use to set a field in a block the module built. A field on the unplaced list, an
// element past the field's count or a write outside the block stores nothing and gives FALSE.
#pragma once

#include <cstddef>

#include "config/options/block_field_read.h"
#include "plat/basetypes.h"

namespace block_write_detail {
inline void StoreLe(BYTE* p, DWORD value, DWORD width) {
  for (DWORD i = 0; i < width; ++i) p[i] = static_cast<BYTE>(value >> (8 * i));
}
}  // namespace block_write_detail

inline BOOL WriteSettingsValue(BYTE* block, DWORD blockSize, const SettingsField& field, DWORD value,
                               std::size_t index = 0) {
  const DWORD w = SettingsTypeWidth(field.typeCode);
  if (index >= field.count || !block_read_detail::Inside(block, blockSize, field.offset, w, index)) return FALSE;
  block_write_detail::StoreLe(block + field.offset + w * index, value, w);
  return TRUE;
}

// A text cut to the field's element count less one and terminated.
inline BOOL WriteSettingsText(BYTE* block, DWORD blockSize, const SettingsField& field, const WCHAR* text) {
  if (FieldIsUnplaced(field) || field.count == 0 || text == nullptr) return FALSE;
  std::size_t n = 0;
  for (; n + 1 < field.count && text[n] != 0; ++n)
    if (!WriteSettingsValue(block, blockSize, field, text[n], n)) return FALSE;
  return WriteSettingsValue(block, blockSize, field, 0, n);
}

inline BOOL WritePrivateValue(BYTE* block, DWORD blockSize, const PrivateField& field, DWORD value,
                              std::size_t index = 0) {
  if (index >= field.count || !block_read_detail::Inside(block, blockSize, field.offset, field.width, index))
    return FALSE;
  block_write_detail::StoreLe(block + field.offset + field.width * index, value, field.width);
  return TRUE;
}
