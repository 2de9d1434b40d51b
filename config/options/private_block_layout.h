// The module private block (0x638 bytes) inside the device options record, kept in the printer's
// data: a stored format, described once as a table of fields and reached only through it.
#pragma once

#include <cstddef>

#include "plat/basetypes.h"

struct PrivateField {
  WORD offset;
  BYTE width;              // bytes of one element: 1, 2 or 4
  WORD count;              // elements
  bool secret;             // account texts: never logged, dumped or traced
  BYTE unplacedIndex = 0;  // a field the layout does not hold: its entry in the unplaced list
};

inline constexpr DWORD kPrivateBlockSize = 0x638;
inline constexpr DWORD kPrivateBlockSignatureLow = 0x080E;
inline constexpr DWORD kPrivateBlockVersion = 0x60F;

// Header of the device options record: the parts the module writes.
inline constexpr DWORD kOptionsHeaderSignature = 4;    // u32 (model id << 16) | 0x080E
inline constexpr DWORD kOptionsHeaderModuleSize = 14;  // u16

// The job-control and ticket code knows several of these words by names of its own; the comment
// of each field gives them.
namespace private_field {

inline constexpr PrivateField FinisherCode{0, 1, 1, false};    // the ticket code's device kind
inline constexpr PrivateField AccessoryFlags{4, 4, 1, false};  // its low byte: the device flags, bit 7 sample tray
inline constexpr PrivateField OptionWordA{8, 4, 1, false};
inline constexpr PrivateField OptionWordB{12, 4, 1, false};  // bit 0 duplex unit, bit 2 paper families
inline constexpr PrivateField DeviceClassWord{16, 4, 1, false};
// The job-control code's option bytes: byte A bit 3 the printer takes the QTY line; byte B bit 4
// login lines by default, bits 4 and 6 the login attribute, bit 6 login only with setting 321.
// The login source that the identity record reports with the stored login (a login typed into
// the settings reports 1).
inline constexpr PrivateField OptionFlags{20, 1, 1, false};
inline constexpr PrivateField LoginOptionByte{21, 1, 1, false};
inline constexpr PrivateField LoginSource{22, 2, 1, false};
inline constexpr PrivateField OptionBitSet{24, 1, 16, false};  // 100 bits
// Installed options read by the merge and the device enable (0x10: the account texts); the
// ticket code's capability flags (bit 18: the QUILLPRINT line).
inline constexpr PrivateField OptionWordC{40, 4, 1, false};
// The printer's memory, 1000 in the high half for a few models: the finishing merge and the
// page set-up's memory test both compare it with 0xFA0000.
inline constexpr PrivateField MemorySize{44, 4, 1, false};
inline constexpr PrivateField JobRecordValue{48, 4, 1, false};  // the value the job record of event 321 carries
// The login the printer's device options keep for every job (option byte B bit 4).
inline constexpr PrivateField StoredLoginUser{52, 2, 34, false};
inline constexpr PrivateField SourceEntries{120, 1, 8 * 132, false};  // records: PrivateSourceEntry
inline constexpr PrivateField StoredLoginPassword{1176, 2, 2 * 17, true};
// The five further texts of 17 characters that follow the stored login password; carried from
// the older layouts, read by nothing.
inline constexpr PrivateField CarriedStrings{1244, 2, 5 * 17, false};
// 1: the model's job needs an identity that an identity dialog gives.
inline constexpr PrivateField IdentityRequest{1414, 2, 1, false};
// The per-model option level; the profile builders read it as the device generation.
inline constexpr PrivateField OptionCount{1416, 2, 1, false};
// Per-model capability bits, recomputed at every load. The job-control and ticket code calls it
// the feature word: 0x10 trimming and slot 12 in the single-packet section, 0x40, 0x400 Legal
// saddle stitch, 0x8000, 0x10000, 0x20000 second path point limits, 0x40000 duplex ranges,
// 0x1000000 the 8K and 16K sizes, 0x2000000 image shifts, 0x4000000, 0x8000000 perfect binder.
inline constexpr PrivateField CapabilityWord{1420, 4, 1, false};
// Per-model feature bits: 0x40000 brand media. The ticket code's second feature word: 0x40
// binding adjustment lines, 0x200 spine image, 0x400 tab medium lines, 0x1000 C-fold kinds.
inline constexpr PrivateField FeatureWord{1424, 4, 1, false};
// 1: a mailbox job asks for its box in the identity dialog.
inline constexpr PrivateField MailboxDialog{1428, 2, 1, false};
inline constexpr PrivateField CarriedHalfWord{1430, 2, 1,
                                              false};  // the rest of the word at 1428; carried, read by nothing
inline constexpr PrivateField ExtraWord{1432, 4, 1, false};
inline constexpr PrivateField CarriedWord{1436, 4, 1, false};       // kept from the older layouts, read by nothing
inline constexpr PrivateField AccountGroupWord{1440, 2, 1, false};  // leads the account group; carried, read by nothing
inline constexpr PrivateField AccountIdText{1442, 2, 16, true};
inline constexpr PrivateField AccountCodeText{1474, 2, 16, true};
inline constexpr PrivateField AccountValues{1506, 2, 2, false};
inline constexpr PrivateField DeviceVariant{1510, 2, 1, false};
// 1 adds the 0x4 capability on a model whose refresh rows test it (the model data).
inline constexpr PrivateField AccountSwitch{1512, 2, 1, false};
inline constexpr PrivateField BlockVersion{1516, 4, 1, false};
// The module's block flags word: 1 = the job information comes from the application (names
// from the escape's name record, mailbox numbers from the job); the job-control code's
// mailbox-list source.
inline constexpr PrivateField JobInfoSource{1520, 2, 1, false};
// The job's owner name: 2 the stored name below, 1 the computer's name, other the job owner.
inline constexpr PrivateField UserNameSource{1522, 2, 1, false};
inline constexpr PrivateField StoredUserName{1524, 2, 33, false};
inline constexpr PrivateField EdgeOption{1590, 1, 1, false};  // bit 7: fixed margins of 200 dots, not 100

inline constexpr PrivateField kPrivateFields[] = {
    FinisherCode,     AccessoryFlags, OptionWordA,         OptionWordB,     DeviceClassWord, OptionFlags,
    LoginOptionByte,  LoginSource,    OptionBitSet,        OptionWordC,     MemorySize,      JobRecordValue,
    StoredLoginUser,  SourceEntries,  StoredLoginPassword, CarriedStrings,  IdentityRequest, OptionCount,
    CapabilityWord,   FeatureWord,    MailboxDialog,       CarriedHalfWord, ExtraWord,       CarriedWord,
    AccountGroupWord, AccountIdText,  AccountCodeText,     AccountValues,   DeviceVariant,   AccountSwitch,
    BlockVersion,     JobInfoSource,  UserNameSource,      StoredUserName,  EdgeOption,
};

}  // namespace private_field
using private_field::kPrivateFields;

// One of the eight paper-source entries of SourceEntries, by byte offset inside the entry.
struct PrivateSourceEntry {
  static constexpr DWORD kBytes = 132;
  static constexpr DWORD kCount = 8;
  static constexpr DWORD kName = 0;  // 34 wide characters
  static constexpr DWORD kNameChars = 34;
  static constexpr DWORD kSourceId = 68;  // u16; 0 ends the list of used entries
  static constexpr DWORD kPaperId = 70;   // u16; -3 named custom sizes, 4327 8K, 4328 16K
  // The paper-source record's SourceValue3, SourceValue5 and (after the short name) SourceValue4.
  static constexpr DWORD kSourceValue3 = 72;  // u16
  static constexpr DWORD kSourceValue5 = 74;  // u16
  static constexpr DWORD kShortName = 76;     // 18 ANSI bytes
  static constexpr DWORD kShortNameBytes = 18;
  static constexpr DWORD kSourceValue4 = 94;   // u16
  static constexpr DWORD kCarriedText = 96;    // 34 ANSI bytes; carried, read by nothing
  static constexpr DWORD kCarriedValue = 130;  // u16; carried, read by nothing
};
static_assert(private_field::SourceEntries.count == PrivateSourceEntry::kBytes * PrivateSourceEntry::kCount);

namespace private_layout_check {
constexpr bool LayoutIsSound() {
  DWORD end = 0;
  for (const PrivateField& f : kPrivateFields) {
    if (f.offset % f.width != 0 || f.offset < end) return false;
    end = f.offset + f.width * f.count;
  }
  return end <= kPrivateBlockSize && kPrivateBlockSize - end < 4;
}
}  // namespace private_layout_check
static_assert(private_layout_check::LayoutIsSound());
// Anything that ever dumps or traces the block skips the fields marked secret.
static_assert(private_field::AccountIdText.secret && private_field::AccountCodeText.secret &&
              private_field::StoredLoginPassword.secret);

DWORD GetPrivateField(const BYTE* block, const PrivateField& field, std::size_t index = 0);
void SetPrivateField(BYTE* block, const PrivateField& field, DWORD value, std::size_t index = 0);
