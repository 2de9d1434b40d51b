// Fields that the other modules read from the module settings block but that the block's layout
// does not hold. What each holds is known from its readers; where it lies no document gives,
// and none of the block's own fields has a reading that matches it (the fields that did match,
// such as the ticket media type and the image shifts, are read where they lie: see the names at
// the end of settings_block_layout.h). The block has no room to add one: every field of the
// tagged settings stream is fixed by its section and id, a reader of the stream refuses an id
// its section does not define (so a devmode carrying a new field would fail to import into
// every driver of this generation), and the bytes between fields are carried neither by the
// stream nor by the merge, so a value put there would be lost at the first export or merge.
// A read of any of them gives 0 or an empty text, which keeps the path behind it closed in a
// real print. Each descriptor below must be named in the list (checked at compile time) and
// carries its index in the list.
//
// Tests of the paths behind these fields give them values through an UnplacedFieldSource, keyed
// by the block they stand for; no source is installed in a print.
#pragma once

#include <cstddef>

#include "config/options/private_block_layout.h"
#include "config/options/settings_block_layout.h"
#include "plat/basetypes.h"

inline constexpr WORD kFieldUnplaced = 0xFFFF;

struct UnplacedBlockField {
  const char* block;  // "settings"
  const char* name;
  const char* reason;
};

namespace unplaced_reason {
inline constexpr const char* kNoMatch =
    "no field of the block holds a value of this width and meaning (every candidate of the width "
    "has another reading or none that ties it to this one)";
inline constexpr const char* kNoRoom =
    "part of the duplex ranges (a switch word, two mode bytes, two lists of 32-bit page entries "
    "and their counts): the block's only list of 32-bit page entries is InsertPages (three 10-bit "
    "pages an entry, read by the inserted-sheet tickets), and a switch without its lists selects nothing";
inline constexpr const char* kNoReader =
    "read by no code yet (the media-cassette table); no field of the block holds a value of this "
    "width and meaning";
inline constexpr const char* kMediaWords =
    "the section-6 media words and brand-media ids are paired two ways by their readers (the media "
    "items pair TransparencyMediaType with Sec6Field42, the merge and the tickets MediaType1..4 with "
    "MediaBrand1..4), and the page media's default 4 is one of the special media this test looks "
    "for, so no reading ties these five pairs to those words";
inline constexpr const char* kEdge =
    "an 8-bit field whose bit 2 fixes the margins; ImageFlags bit 2 is set by default for three "
    "named printer descriptions, but its only reader (the per-model item 0x6D) gives it no "
    "margin meaning";
inline constexpr const char* kRotate =
    "the model operations read it as a 16-bit field of the block (1: page turned by 180 degrees); "
    "its readers' documents give no offset and none of the 0-or-1 fields has that reading";
}  // namespace unplaced_reason

inline constexpr UnplacedBlockField kUnplacedBlockFields[] = {
    {"settings", "SecureOption", unplaced_reason::kNoMatch},
    {"settings", "Billing", unplaced_reason::kNoMatch},
    {"settings", "CassetteSwitch", unplaced_reason::kNoReader},
    {"settings", "CassetteCode", unplaced_reason::kNoReader},
    {"settings", "DuplexSwitch", unplaced_reason::kNoRoom},
    {"settings", "DuplexRangeMode", unplaced_reason::kNoRoom},
    {"settings", "DuplexSecondMode", unplaced_reason::kNoRoom},
    {"settings", "DuplexListA", unplaced_reason::kNoRoom},
    {"settings", "DuplexListACount", unplaced_reason::kNoRoom},
    {"settings", "DuplexListB", unplaced_reason::kNoRoom},
    {"settings", "DuplexListBCount", unplaced_reason::kNoRoom},
    {"settings", "EdgeByte", unplaced_reason::kEdge},
    {"settings", "PageHeaderWord", unplaced_reason::kNoMatch},
    {"settings", "MediaWords", unplaced_reason::kMediaWords},
    {"settings", "Rotate180", unplaced_reason::kRotate},
};
inline constexpr std::size_t kUnplacedBlockFieldCount = sizeof(kUnplacedBlockFields) / sizeof(kUnplacedBlockFields[0]);

namespace unplaced_detail {
constexpr bool SameText(const char* a, const char* b) {
  for (; *a != 0 && *a == *b; ++a, ++b) {}
  return *a == *b;
}
constexpr bool Listed(const char* block, const char* name) {
  for (const UnplacedBlockField& f : kUnplacedBlockFields)
    if (SameText(f.block, block) && SameText(f.name, name)) return true;
  return false;
}
constexpr int IndexOf(const char* block, const char* name) {
  for (std::size_t i = 0; i < kUnplacedBlockFieldCount; ++i)
    if (SameText(kUnplacedBlockFields[i].block, block) && SameText(kUnplacedBlockFields[i].name, name))
      return static_cast<int>(i);
  return -1;
}
// Ill-formed in a constant expression (and so a compile error) for a name not on the list.
constexpr SettingsField Setting(const char* name, BYTE typeCode, WORD count) {
  return IndexOf("settings", name) >= 0
             ? SettingsField{0, static_cast<BYTE>(IndexOf("settings", name)), typeCode, kFieldUnplaced, count}
             : throw "an unplaced settings field must be on the list";
}
}  // namespace unplaced_detail
static_assert(kUnplacedBlockFieldCount < 256);

constexpr bool FieldIsUnplaced(const SettingsField& f) { return f.offset == kFieldUnplaced; }
constexpr bool FieldIsUnplaced(const PrivateField& f) { return f.offset == kFieldUnplaced; }
// The field's entry in kUnplacedBlockFields.
constexpr std::size_t UnplacedIndex(const SettingsField& f) { return f.id; }
constexpr std::size_t UnplacedIndex(const PrivateField& f) { return f.unplacedIndex; }

// Element `element` of unplaced field `listIndex` of the block at `block`: TRUE with *value when
// the source holds one.
using UnplacedFieldSource = BOOL (*)(const BYTE* block, std::size_t listIndex, std::size_t element, DWORD* value);
inline UnplacedFieldSource g_unplacedFieldSource = nullptr;
inline void SetUnplacedFieldSource(UnplacedFieldSource source) { g_unplacedFieldSource = source; }
inline DWORD UnplacedFieldValue(const BYTE* block, std::size_t listIndex, std::size_t element) {
  DWORD value = 0;
  if (block == nullptr || g_unplacedFieldSource == nullptr || !g_unplacedFieldSource(block, listIndex, element, &value))
    return 0;
  return value;
}

namespace settings_field {
// Type codes as in the block: 1 s16, 2 u8, 3 u32, 6 u16, 8 wide text (count with terminator).
inline constexpr SettingsField SecureOption = unplaced_detail::Setting("SecureOption", 2, 1);
inline constexpr SettingsField Billing = unplaced_detail::Setting("Billing", 2, 1);
inline constexpr SettingsField CassetteSwitch = unplaced_detail::Setting("CassetteSwitch", 6, 1);
inline constexpr SettingsField CassetteCode = unplaced_detail::Setting("CassetteCode", 3, 1);
inline constexpr SettingsField DuplexSwitch = unplaced_detail::Setting("DuplexSwitch", 6, 1);
inline constexpr SettingsField DuplexRangeMode = unplaced_detail::Setting("DuplexRangeMode", 2, 1);
inline constexpr SettingsField DuplexSecondMode = unplaced_detail::Setting("DuplexSecondMode", 2, 1);
inline constexpr SettingsField DuplexListA = unplaced_detail::Setting("DuplexListA", 3, 32);
inline constexpr SettingsField DuplexListACount = unplaced_detail::Setting("DuplexListACount", 2, 1);
inline constexpr SettingsField DuplexListB = unplaced_detail::Setting("DuplexListB", 3, 32);
inline constexpr SettingsField DuplexListBCount = unplaced_detail::Setting("DuplexListBCount", 2, 1);
inline constexpr SettingsField EdgeByte = unplaced_detail::Setting("EdgeByte", 2, 1);  // bit 2: fixed margins of 4.2 mm
inline constexpr SettingsField PageHeaderWord = unplaced_detail::Setting("PageHeaderWord", 6, 1);
// Main, cover A, cover B, insert A, insert B media, then their five brand-media words.
inline constexpr SettingsField MediaWords = unplaced_detail::Setting("MediaWords", 6, 10);
inline constexpr SettingsField Rotate180 = unplaced_detail::Setting("Rotate180", 6, 1);
}  // namespace settings_field

// Every unplaced descriptor, for the checks below and for the tests.
inline constexpr const SettingsField* kUnplacedSettingsFields[] = {
    &settings_field::SecureOption,     &settings_field::Billing,          &settings_field::CassetteSwitch,
    &settings_field::CassetteCode,     &settings_field::DuplexSwitch,     &settings_field::DuplexRangeMode,
    &settings_field::DuplexSecondMode, &settings_field::DuplexListA,      &settings_field::DuplexListACount,
    &settings_field::DuplexListB,      &settings_field::DuplexListBCount, &settings_field::EdgeByte,
    &settings_field::PageHeaderWord,   &settings_field::MediaWords,       &settings_field::Rotate180,
};

namespace unplaced_detail {
// Each list entry stands for exactly one descriptor of its block.
constexpr bool ListAndDescriptorsAgree() {
  for (std::size_t i = 0; i < kUnplacedBlockFieldCount; ++i) {
    int uses = 0;
    for (const SettingsField* f : kUnplacedSettingsFields) uses += UnplacedIndex(*f) == i ? 1 : 0;
    if (uses != 1) return false;
  }
  return true;
}
}  // namespace unplaced_detail
static_assert(unplaced_detail::ListAndDescriptorsAgree());
