// Bounds-checked reads of the module settings block and the module private block by their
// layout tables, for every module that reads them (the PDL module, the packet sections, the
// job tickets, the model profiles, the configuration library). A read outside the block, of a
// missing block or of a field on the unplaced list gives 0 or an empty text (a test's
// UnplacedFieldSource may stand in for the latter).
#pragma once

#include <cstddef>

#include "config/options/private_block_layout.h"
#include "config/options/settings_block_layout.h"
#include "config/options/unplaced_fields.h"
#include "plat/basetypes.h"

namespace block_read_detail {
inline DWORD LoadLe(const BYTE* p, DWORD width) {
  DWORD v = 0;
  for (DWORD i = 0; i < width; ++i) v |= static_cast<DWORD>(p[i]) << (8 * i);
  return v;
}
inline DWORD Mask(DWORD width) { return width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1; }
// Whether `width` bytes at element `index` of a field at `offset` lie inside the block.
inline bool Inside(const BYTE* block, DWORD blockSize, WORD offset, DWORD width, std::size_t index) {
  if (block == nullptr || offset == kFieldUnplaced || width == 0) return false;
  const unsigned long long at = static_cast<unsigned long long>(offset) + 1ULL * index * width;
  return at + width <= blockSize;
}
}  // namespace block_read_detail

// One element of a settings field as stored, zero-extended (a signed field's reader casts it);
// 0 past the field's element count.
inline DWORD ReadSettingsValue(const BYTE* block, DWORD blockSize, const SettingsField& field, std::size_t index = 0) {
  const DWORD w = SettingsTypeWidth(field.typeCode);
  if (index >= field.count) return 0;
  if (FieldIsUnplaced(field))
    return UnplacedFieldValue(block, UnplacedIndex(field), index) & block_read_detail::Mask(w);
  if (!block_read_detail::Inside(block, blockSize, field.offset, w, index)) return 0;
  return block_read_detail::LoadLe(block + field.offset + w * index, w);
}

// A wide text field copied into out (outChars characters with the terminator), bounded by the
// field's element count and always terminated; the characters copied.
inline DWORD ReadSettingsText(const BYTE* block, DWORD blockSize, const SettingsField& field, WCHAR* out,
                              DWORD outChars) {
  if (out == nullptr || outChars == 0) return 0;
  DWORD n = 0;
  const DWORD limit = field.count > 0 ? field.count - 1 : 0;
  for (; n + 1 < outChars && n < limit; ++n) {
    const WCHAR c = static_cast<WCHAR>(ReadSettingsValue(block, blockSize, field, n));
    if (c == 0) break;
    out[n] = c;
  }
  out[n] = 0;
  return n;
}

inline DWORD ReadPrivateValue(const BYTE* block, DWORD blockSize, const PrivateField& field, std::size_t index = 0) {
  if (index >= field.count) return 0;
  if (FieldIsUnplaced(field))
    return UnplacedFieldValue(block, UnplacedIndex(field), index) & block_read_detail::Mask(field.width);
  if (!block_read_detail::Inside(block, blockSize, field.offset, field.width, index)) return 0;
  return block_read_detail::LoadLe(block + field.offset + field.width * index, field.width);
}

inline DWORD ReadPrivateText(const BYTE* block, DWORD blockSize, const PrivateField& field, WCHAR* out,
                             DWORD outChars) {
  if (out == nullptr || outChars == 0) return 0;
  DWORD n = 0;
  const DWORD limit = field.count > 0 ? field.count - 1 : 0;
  for (; n + 1 < outChars && n < limit; ++n) {
    const WCHAR c = static_cast<WCHAR>(ReadPrivateValue(block, blockSize, field, n));
    if (c == 0) break;
    out[n] = c;
  }
  out[n] = 0;
  return n;
}

// Whether the private block's paper-source entries, up to the first unused one (source id 0),
// hold one whose paper id is -3 (named custom sizes), 4327 (8K) or 4328 (16K); `paperWanted`
// 0 accepts any of the three.
inline bool PrivateSourcesHavePaper(const BYTE* block, DWORD blockSize, SHORT paperWanted) {
  const PrivateField& entries = private_field::SourceEntries;
  for (DWORD i = 0; i < PrivateSourceEntry::kCount; ++i) {
    const DWORD base = i * PrivateSourceEntry::kBytes;
    const auto id =
        static_cast<WORD>(ReadPrivateValue(block, blockSize, entries, base + PrivateSourceEntry::kSourceId) |
                          ReadPrivateValue(block, blockSize, entries, base + PrivateSourceEntry::kSourceId + 1) << 8);
    if (id == 0) break;
    const auto paper =
        static_cast<SHORT>(ReadPrivateValue(block, blockSize, entries, base + PrivateSourceEntry::kPaperId) |
                           ReadPrivateValue(block, blockSize, entries, base + PrivateSourceEntry::kPaperId + 1) << 8);
    const bool listed = paper == -3 || paper == 4327 || paper == 4328;
    if (listed && (paperWanted == 0 || paper == paperWanted)) return true;
  }
  return false;
}
