// The module private block (0x638 bytes) inside the device options record, kept in the printer's
// data: a stored format, described once as a table of fields and reached only through it.
#pragma once

#include <cstddef>

#include "plat/basetypes.h"

struct PrivateField {
  WORD offset;
  BYTE width;   // bytes of one element: 1, 2 or 4
  WORD count;   // elements
  bool secret;  // account texts: never logged, dumped or traced
};

inline constexpr DWORD kPrivateBlockSize = 0x638;
inline constexpr DWORD kPrivateBlockSignatureLow = 0x080E;
inline constexpr DWORD kPrivateBlockVersion = 0x60F;

// Header of the device options record: the parts the module writes.
inline constexpr DWORD kOptionsHeaderSignature = 4;   // u32 (model id << 16) | 0x080E
inline constexpr DWORD kOptionsHeaderModuleSize = 14; // u16

inline constexpr PrivateField FinisherCode{0, 1, 1, false};
inline constexpr PrivateField AccessoryFlags{4, 4, 1, false};
inline constexpr PrivateField OptionWordA{8, 4, 1, false};
inline constexpr PrivateField OptionWordB{12, 4, 1, false};
inline constexpr PrivateField DeviceClassWord{16, 4, 1, false};
inline constexpr PrivateField PrivateReserved20{20, 4, 1, false};
inline constexpr PrivateField OptionBitSet{24, 1, 16, false};  // 100 bits
inline constexpr PrivateField PrivateWord40{40, 4, 1, false};
inline constexpr PrivateField PrivateWord44{44, 4, 1, false};
inline constexpr PrivateField PrivateWord48{48, 4, 1, false};
inline constexpr PrivateField PrivateName52{52, 2, 34, false};
inline constexpr PrivateField SourceEntries{120, 1, 8 * 132, false};
inline constexpr PrivateField PrivateStrings1176{1176, 2, 7 * 17, false};
inline constexpr PrivateField PrivateValue1414{1414, 2, 1, false};
inline constexpr PrivateField OptionCount{1416, 2, 1, false};
inline constexpr PrivateField CapabilityWord{1420, 4, 1, false};
inline constexpr PrivateField FeatureWord{1424, 4, 1, false};
inline constexpr PrivateField PrivateReserved1428{1428, 4, 1, false};
inline constexpr PrivateField ExtraWord{1432, 4, 1, false};
inline constexpr PrivateField PrivateWord1436{1436, 4, 1, false};
inline constexpr PrivateField PrivateValue1440{1440, 2, 1, false};
inline constexpr PrivateField AccountIdText{1442, 2, 16, true};
inline constexpr PrivateField AccountCodeText{1474, 2, 16, true};
inline constexpr PrivateField AccountValues{1506, 2, 4, false};
inline constexpr PrivateField BlockVersion{1516, 4, 1, false};
inline constexpr PrivateField BlockFlags{1520, 2, 1, false};
inline constexpr PrivateField PrivateValue1522{1522, 2, 1, false};
inline constexpr PrivateField PrivateName1524{1524, 2, 33, false};
inline constexpr PrivateField PrivateValue1590{1590, 1, 1, false};

inline constexpr PrivateField kPrivateFields[] = {
    FinisherCode,       AccessoryFlags,    OptionWordA,      OptionWordB,      DeviceClassWord,
    PrivateReserved20,  OptionBitSet,      PrivateWord40,    PrivateWord44,    PrivateWord48,
    PrivateName52,      SourceEntries,     PrivateStrings1176, PrivateValue1414, OptionCount,
    CapabilityWord,     FeatureWord,       PrivateReserved1428, ExtraWord,     PrivateWord1436,
    PrivateValue1440,   AccountIdText,     AccountCodeText,  AccountValues,    BlockVersion,
    BlockFlags,         PrivateValue1522,  PrivateName1524,  PrivateValue1590,
};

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
static_assert(AccountIdText.secret && AccountCodeText.secret);

DWORD GetPrivateField(const BYTE* block, const PrivateField& field, std::size_t index = 0);
void SetPrivateField(BYTE* block, const PrivateField& field, DWORD value, std::size_t index = 0);
