/*
 * Reads and writes elements of the settings block at the descriptor's offset plus index times type
 * width; callers keep the index below the field's count.
 */
#include "config/options/settings_block_layout.h"

#include "config/options/little_endian.h"

LONG GetSettingsField(const BYTE* block, const SettingsField& field, std::size_t index) {
  const DWORD w = SettingsTypeWidth(field.typeCode);
  const BYTE* p = block + field.offset + w * index;
  switch (field.typeCode) {
    // The SHORT cast keeps the sign: stored 0xFFFF returns -1 here but 65535 under codes 6 and 8.
    case 1: return static_cast<SHORT>(LoadLe16(p));
    case 2: return p[0];
    case 3: return static_cast<LONG>(LoadLe32(p));
    default: return LoadLe16(p);
  }
}

void SetSettingsField(BYTE* block, const SettingsField& field, LONG value, std::size_t index) {
  const DWORD w = SettingsTypeWidth(field.typeCode);
  BYTE* p = block + field.offset + w * index;
  StoreLe(p, static_cast<DWORD>(value), w);
}

const BYTE* SettingsFieldBytes(const BYTE* block, const SettingsField& field) { return block + field.offset; }
BYTE* SettingsFieldBytes(BYTE* block, const SettingsField& field) { return block + field.offset; }
// Bytes, not characters: DestinationName gives 2 * 25 = 50, terminator included.
DWORD SettingsFieldSize(const SettingsField& field) { return SettingsTypeWidth(field.typeCode) * field.count; }
