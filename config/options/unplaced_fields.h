// Fields that the other modules read from the module settings block but that the block's layout
// does not hold: what each holds is known from its readers, where it lies is given by no
// document, and the block has no free place for it (every byte of the block belongs to a stored
// field; the bytes between fields are not carried by the tagged settings stream). They stand in
// this one list with the reason; a read of any of them gives 0 or an empty text, so the paths
// behind them stay closed in a real print until the field finds its place. Each descriptor below must be named in the list (checked at
// compile time) and carries its index in the list.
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
  const char* block;   // "settings"
  const char* name;
  const char* reason;
};

namespace unplaced_reason {
inline constexpr const char* kJobControl =
    "read by the job header, identity and packet code; the block's layout has no field of this meaning";
inline constexpr const char* kTickets = "read by the model operations; no document gives its offset";
}  // namespace unplaced_reason

inline constexpr UnplacedBlockField kUnplacedBlockFields[] = {
    {"settings", "FlagByte", unplaced_reason::kJobControl},
    {"settings", "SourceWord", unplaced_reason::kJobControl},
    {"settings", "TicketValueA", unplaced_reason::kJobControl},
    {"settings", "TicketValueB", unplaced_reason::kJobControl},
    {"settings", "FormWordA", unplaced_reason::kJobControl},
    {"settings", "FormWordB", unplaced_reason::kJobControl},
    {"settings", "SecureOption", unplaced_reason::kJobControl},
    {"settings", "Billing", unplaced_reason::kJobControl},
    {"settings", "CassetteSwitch", unplaced_reason::kJobControl},
    {"settings", "CassetteCode", unplaced_reason::kJobControl},
    {"settings", "DuplexSwitch", unplaced_reason::kJobControl},
    {"settings", "DuplexRangeMode", unplaced_reason::kJobControl},
    {"settings", "DuplexSecondMode", unplaced_reason::kJobControl},
    {"settings", "DuplexListA", unplaced_reason::kJobControl},
    {"settings", "DuplexListACount", unplaced_reason::kJobControl},
    {"settings", "DuplexListB", unplaced_reason::kJobControl},
    {"settings", "DuplexListBCount", unplaced_reason::kJobControl},
    {"settings", "ImageOptionWord", unplaced_reason::kJobControl},
    {"settings", "ImageShift", unplaced_reason::kJobControl},
    {"settings", "StapleRemapMode", unplaced_reason::kJobControl},
    {"settings", "StapleRemapSelectors", unplaced_reason::kJobControl},
    {"settings", "EdgeByte", unplaced_reason::kJobControl},
    {"settings", "PageHeaderWord", unplaced_reason::kJobControl},
    {"settings", "MediaWords", unplaced_reason::kJobControl},
    {"settings", "Attribute2093Word", unplaced_reason::kJobControl},
    {"settings", "Rotate180", unplaced_reason::kTickets},
};
inline constexpr std::size_t kUnplacedBlockFieldCount = sizeof(kUnplacedBlockFields) / sizeof(kUnplacedBlockFields[0]);

namespace unplaced_detail {
constexpr bool SameText(const char* a, const char* b) {
  for (; *a != 0 && *a == *b; ++a, ++b) {
  }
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
inline constexpr SettingsField FlagByte = unplaced_detail::Setting("FlagByte", 2, 1);  // bit 1: ticket values and media source from the block
inline constexpr SettingsField SourceWord = unplaced_detail::Setting("SourceWord", 6, 1);
inline constexpr SettingsField TicketValueA = unplaced_detail::Setting("TicketValueA", 6, 1);
inline constexpr SettingsField TicketValueB = unplaced_detail::Setting("TicketValueB", 6, 1);
inline constexpr SettingsField FormWordA = unplaced_detail::Setting("FormWordA", 6, 1);
inline constexpr SettingsField FormWordB = unplaced_detail::Setting("FormWordB", 6, 1);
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
inline constexpr SettingsField ImageOptionWord = unplaced_detail::Setting("ImageOptionWord", 6, 1);  // 0x800 gray-palette images
inline constexpr SettingsField ImageShift = unplaced_detail::Setting("ImageShift", 1, 4);  // front X, front Y, back X, back Y
inline constexpr SettingsField StapleRemapMode = unplaced_detail::Setting("StapleRemapMode", 6, 1);
inline constexpr SettingsField StapleRemapSelectors = unplaced_detail::Setting("StapleRemapSelectors", 3, 2);
inline constexpr SettingsField EdgeByte = unplaced_detail::Setting("EdgeByte", 2, 1);  // bit 2: fixed margins of 4.2 mm
inline constexpr SettingsField PageHeaderWord = unplaced_detail::Setting("PageHeaderWord", 6, 1);
// Main, cover A, cover B, insert A, insert B media, then their five brand-media words.
inline constexpr SettingsField MediaWords = unplaced_detail::Setting("MediaWords", 6, 10);
inline constexpr SettingsField Attribute2093Word = unplaced_detail::Setting("Attribute2093Word", 6, 1);
inline constexpr SettingsField Rotate180 = unplaced_detail::Setting("Rotate180", 6, 1);
}  // namespace settings_field


// Every unplaced descriptor, for the checks below and for the tests.
inline constexpr const SettingsField* kUnplacedSettingsFields[] = {
    &settings_field::FlagByte,
    &settings_field::SourceWord,
    &settings_field::TicketValueA,
    &settings_field::TicketValueB,
    &settings_field::FormWordA,
    &settings_field::FormWordB,
    &settings_field::SecureOption,
    &settings_field::Billing,
    &settings_field::CassetteSwitch,
    &settings_field::CassetteCode,
    &settings_field::DuplexSwitch,
    &settings_field::DuplexRangeMode,
    &settings_field::DuplexSecondMode,
    &settings_field::DuplexListA,
    &settings_field::DuplexListACount,
    &settings_field::DuplexListB,
    &settings_field::DuplexListBCount,
    &settings_field::ImageOptionWord,
    &settings_field::ImageShift,
    &settings_field::StapleRemapMode,
    &settings_field::StapleRemapSelectors,
    &settings_field::EdgeByte,
    &settings_field::PageHeaderWord,
    &settings_field::MediaWords,
    &settings_field::Attribute2093Word,
    &settings_field::Rotate180,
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
