// Conversion of a module part written by an older driver into the current private block. The
// older layout is known by the stored part's size; every field it held moves to its current
// place, accessory bits whose meaning moved are remapped, and the option count is normalised.
#include <cstring>

#include "config/options/host_calls.h"
#include "config/options/little_endian.h"
#include "config/options/model_id_sets.h"
#include "config/options/model_rules.h"
#include "model_data/model_id_set_data.h"
#include "config/options/module_functions.h"
#include "config/options/printer_facts.h"
#include "config/options/private_block.h"
#include "config/options/private_block_conversion.h"
#include "config/options/private_block_layout.h"
using namespace private_field;

namespace {

constexpr DWORD kModulePartSizeItem = 0x105;
constexpr DWORD kOldEntryBytes = 130;
constexpr DWORD kWideName34 = 34;
constexpr DWORD kWideString17 = 17;
constexpr DWORD kWideString16 = 16;
constexpr DWORD kWideString33 = 33;
constexpr DWORD kReservedStringCount = 7;

// The stored module part; anything beyond its size reads as 0.
struct OldPart {
  const BYTE* bytes;
  DWORD size;
  DWORD U8(DWORD at) const { return at + 1 <= size ? bytes[at] : 0; }
  DWORD U16(DWORD at) const { return at + 2 <= size ? LoadLe16(bytes + at) : 0; }
  DWORD U32(DWORD at) const { return at + 4 <= size ? LoadLe32(bytes + at) : 0; }
};

// Copies a wide string of `chars` characters from the old part into a wide field at element
// `first`. A string wholly inside the part must be terminated within its length; a string cut
// by the end of the part keeps what lies inside.
bool CopyWide(BYTE* block, const PrivateField& field, DWORD first, const OldPart& old, DWORD at, DWORD chars) {
  bool terminated = false;
  DWORD i = 0;
  for (; i < chars && at + 2 * i + 2 <= old.size; ++i) {
    const DWORD ch = old.U16(at + 2 * i);
    if (ch == 0) {
      terminated = true;
      break;
    }
    SetPrivateField(block, field, ch, first + i);
  }
  if (terminated || i < chars) return true;
  for (DWORD c = 0; c < chars; ++c) SetPrivateField(block, field, 0, first + c);
  return false;
}

// An ANSI string of an entry, cut to its field and always terminated.
void CopyAnsi(BYTE* entry, DWORD to, const OldPart& old, DWORD at, DWORD bytes) {
  for (DWORD i = 0; i + 1 < bytes; ++i) {
    const DWORD ch = old.U8(at + i);
    if (ch == 0) break;
    entry[to + i] = static_cast<BYTE>(ch);
  }
}

// The eight source entries, of `entryBytes` each from `at`.
bool CopyEntries(BYTE* block, const OldPart& old, DWORD at, DWORD entryBytes) {
  for (DWORD e = 0; e < PrivateSourceEntry::kCount; ++e) {
    const DWORD from = at + e * entryBytes;
    const DWORD first = e * PrivateSourceEntry::kBytes;
    BYTE* entry = block + SourceEntries.offset + first;
    // The name is a wide string at the entry's start; SourceEntries counts bytes.
    for (DWORD i = 0; i < PrivateSourceEntry::kNameChars; ++i) {
      const DWORD ch = old.U16(from + 2 * i);
      if (ch == 0) break;
      if (i + 1 == PrivateSourceEntry::kNameChars) return false;
      StoreLe16(entry + 2 * i, ch);
    }
    for (DWORD off : {PrivateSourceEntry::kSourceId, PrivateSourceEntry::kPaperId, PrivateSourceEntry::kSourceValue3,
                      PrivateSourceEntry::kSourceValue5, PrivateSourceEntry::kSourceValue4})
      StoreLe16(entry + off, old.U16(from + off));
    CopyAnsi(entry, PrivateSourceEntry::kShortName, old, from + PrivateSourceEntry::kShortName,
             PrivateSourceEntry::kShortNameBytes);
    CopyAnsi(entry, PrivateSourceEntry::kCarriedText, old, from + PrivateSourceEntry::kCarriedText, 34);
    if (entryBytes >= PrivateSourceEntry::kBytes)
      StoreLe16(entry + PrivateSourceEntry::kCarriedValue, old.U16(from + PrivateSourceEntry::kCarriedValue));
  }
  return true;
}

// The older layouts kept seven texts of 17 characters here; the first two are the stored login
// password, one text of 34.
bool CopyReservedStrings(BYTE* block, const OldPart& old, DWORD at) {
  static_assert(StoredLoginPassword.count + CarriedStrings.count == kReservedStringCount * kWideString17);
  if (!CopyWide(block, StoredLoginPassword, 0, old, at, StoredLoginPassword.count)) return false;
  const DWORD rest = at + 2 * StoredLoginPassword.count;
  for (DWORD s = 0; s * kWideString17 < CarriedStrings.count; ++s)
    if (!CopyWide(block, CarriedStrings, s * kWideString17, old, rest + s * 2 * kWideString17, kWideString17))
      return false;
  return true;
}

// Where an older layout kept the account group: its first value, the two texts and up to four
// values (0: not held).
struct AccountPlaces {
  DWORD first, idText, codeText;
  DWORD values[4];
};

bool CopyAccount(BYTE* block, const OldPart& old, const AccountPlaces& p) {
  if (p.first != 0) SetPrivateField(block, AccountGroupWord, old.U16(p.first));
  if (p.idText != 0 && !CopyWide(block, AccountIdText, 0, old, p.idText, kWideString16)) return false;
  if (p.codeText != 0 && !CopyWide(block, AccountCodeText, 0, old, p.codeText, kWideString16)) return false;
  const PrivateField* valueFields[4] = {&AccountValues, &AccountValues, &DeviceVariant, &AccountSwitch};
  const DWORD valueIndex[4] = {0, 1, 0, 0};
  for (int i = 0; i < 4; ++i)
    if (p.values[i] != 0) SetPrivateField(block, *valueFields[i], old.U16(p.values[i]), valueIndex[i]);
  return true;
}

// Bit rules on OptionWordA: each moves an old bit to its current place.
struct BitMove {
  DWORD from, to;
};
void MoveFirst(BYTE* block, std::initializer_list<BitMove> moves) {
  DWORD a = GetPrivateField(block, OptionWordA);
  for (const BitMove& m : moves) {
    if (a & m.from) {
      a = (a & ~m.from) | m.to;
      break;
    }
  }
  SetPrivateField(block, OptionWordA, a);
}
void R1(BYTE* b) { MoveFirst(b, {{0x4, 0x2}}); }
void R2(BYTE* b) { MoveFirst(b, {{0x4, 0x2}, {0x20, 0x2}}); }
void R3(BYTE* b) { MoveFirst(b, {{0x4, 0x2}, {0x20, 0x2}, {0x80, 0x40}}); }
void R4(BYTE* b) { MoveFirst(b, {{0x1, 0x800}, {0x2, 0x1000}}); }
void R5(BYTE* b) { MoveFirst(b, {{0x1000000, 0x100}, {0x2000000, 0x200}, {0x4000000, 0x400}}); }
void R6(BYTE* b) { MoveFirst(b, {{0x10000000, 0x100}, {0x20000000, 0x200}, {0x40000000, 0x400}}); }
void R7(BYTE* b) {
  MoveFirst(b, {{0x10000, 0x800}});
  MoveFirst(b, {{0x20000, 0x2}});
}
void R8(BYTE* b) { MoveFirst(b, {{0x20, 0x2}, {0x80, 0x40}}); }

DWORD MoveClassBits(DWORD w) {
  constexpr BitMove kMoves[] = {{0x8000000, 0x200000},
                                {0x10000000, 0x400000},
                                {0x20000000, 0x800000},
                                {0x40000000, 0x1000000},
                                {0x80000000, 0x2000000}};
  for (const BitMove& m : kMoves)
    if (w & m.from) w = (w & ~m.from) | m.to;
  return w;
}

// Mask bit 0x100 kept as finisher code 0x16, then R1.
void FinisherCode16ThenR1(BYTE* block, DWORD mask) {
  if (mask & 0x100) SetPrivateField(block, FinisherCode, 0x16);
  R1(block);
}

// 36, 140 and 1444 bytes: one word less before the option words than the later layouts.
bool ConvertShort(BYTE* block, const OldPart& old, LONG model) {
  MDL_MapAccessoryMaskA(block, old.U32(0), model);
  SetPrivateField(block, OptionWordA, old.U32(4));
  SetPrivateField(block, OptionWordB, old.U32(8));
  SetPrivateField(block, OptionWordC, old.U32(12));
  SetPrivateField(block, MemorySize, old.U32(16));
  SetPrivateField(block, JobRecordValue, old.U32(20));
  if (!CopyWide(block, StoredLoginUser, 0, old, 24, kWideName34)) return false;
  if (old.size == 36) {
    if (ModelIn(model, model_sets::kConversionShortDuplexBitMoves) && (old.U32(8) & 0x4) != 0) {
      SetPrivateField(block, OptionWordA, GetPrivateField(block, OptionWordA) | 0x4);
      SetPrivateField(block, OptionWordB, GetPrivateField(block, OptionWordB) & ~0x4u);
    }
    return true;
  }
  if (!CopyReservedStrings(block, old, 1132)) return false;
  SetPrivateField(block, IdentityRequest, old.U16(1370));
  if (!CopyEntries(block, old, 92, kOldEntryBytes)) return false;
  return CopyAccount(block, old, {1372, 1374, 1406, {1438, 1440, 0, 0}});
}

// 1456 to 1472 and 4652 to 8656 bytes: the words from 4, the name at 32 and the entries at 100.
bool CopyLongCommon(BYTE* block, const OldPart& old) {
  SetPrivateField(block, OptionWordA, old.U32(4));
  SetPrivateField(block, OptionWordB, old.U32(8));
  SetPrivateField(block, DeviceClassWord, old.U32(12));
  SetPrivateField(block, OptionFlags, old.U8(16));
  SetPrivateField(block, LoginOptionByte, old.U8(17));
  SetPrivateField(block, LoginSource, old.U16(18));
  SetPrivateField(block, OptionWordC, old.U32(20));
  SetPrivateField(block, MemorySize, old.U32(24));
  SetPrivateField(block, JobRecordValue, old.U32(28));
  if (!CopyWide(block, StoredLoginUser, 0, old, 32, kWideName34)) return false;
  if (!CopyReservedStrings(block, old, 1140)) return false;
  SetPrivateField(block, IdentityRequest, old.U16(1378));
  return CopyEntries(block, old, 100, kOldEntryBytes);
}

bool ConvertFamilyA(BYTE* block, const OldPart& old, LONG model) {
  const DWORD mask = old.U32(0);
  MDL_MapAccessoryMaskA(block, mask, model);
  if (!CopyLongCommon(block, old)) return false;
  switch (old.size) {
    case 4652:
      if (!CopyAccount(block, old, {4580, 4582, 4614, {4646, 4648, 0, 0}})) return false;
      break;
    case 8652:
      if (!CopyAccount(block, old, {8580, 8582, 8614, {8646, 8648, 8650, 0}})) return false;
      break;
    case 8656:
      if (!CopyAccount(block, old, {8580, 8582, 8614, {8646, 8648, 8650, 8652}})) return false;
      break;
    default:  // 1456
      if (!CopyAccount(block, old, {1380, 1382, 1414, {1446, 1448, 1450, 1452}})) return false;
      break;
  }
  if (old.size == 4652 || old.size == 8652) {
    if (ModelIn(model, model_sets::kConversionARemap4)) R4(block);
    if (ModelIn(model, model_sets::kConversionAEarlyRemap1)) R1(block);
  } else if (old.size == 8656) {
    if (ModelIn(model, model_sets::kConversionARemap4)) R4(block);
    if (ModelIn(model, model_sets::kConversionA8656Remap1)) R1(block);
    if (ModelIn(model, model_sets::kConversionFinisher16) && (mask & 0x100) != 0)
      SetPrivateField(block, FinisherCode, 0x16);
  } else {
    if (ModelIn(model, model_sets::kConversionARemap1)) R1(block);
    if (ModelIn(model, model_sets::kConversionARemap4)) {
      R4(block);
      R1(block);
    }
    if (ModelIn(model, model_sets::kConversionFinisher16)) FinisherCode16ThenR1(block, mask);
    if (ModelIn(model, model_sets::kConversionRemap5)) R5(block);
  }
  return true;
}

bool ConvertFamilyB(BYTE* block, const OldPart& old, LONG model) {
  const DWORD mask = old.U32(0);
  MDL_MapAccessoryMaskB(block, mask, model);
  if (!CopyLongCommon(block, old)) return false;
  if (!CopyAccount(block, old, {1388, 1390, 1422, {1454, 1456, 1458, 1460}})) return false;
  SetPrivateField(block, JobInfoSource, old.U16(1462));
  const DWORD oldCap = old.U32(1384);
  SetPrivateField(block, CapabilityWord, oldCap);
  if (old.size == 1464) {
    SetPrivateField(block, DeviceClassWord, MoveClassBits(old.U32(12)));
    bool takeCount = true;
    if (ModelIn(model, model_sets::kConversionBDropsOptionCount)) takeCount = false;
    if (ModelIn(model, model_sets::kConversionBOptionCountByCapability)) takeCount = (oldCap & 0x400000) != 0;
    if (takeCount) SetPrivateField(block, OptionCount, old.U16(1380));
    if (ModelIn(model, model_sets::kConversionB1464Remap1)) R1(block);
    if (ModelIn(model, model_sets::kConversionFinisher16)) FinisherCode16ThenR1(block, mask);
    if (ModelIn(model, model_sets::kConversionB1464Remap2)) R2(block);
    if (ModelIn(model, model_sets::kConversionBRemap3)) R3(block);
    if (ModelIn(model, model_sets::kConversionB1464Remap5)) R5(block);
    if (ModelIn(model, model_sets::kConversionB1464FinisherByMask)) {
      if (mask & 0x200)
        SetPrivateField(block, FinisherCode, 0x1B);
      else if (mask & 0x400)
        SetPrivateField(block, FinisherCode, 0x1C);
      R6(block);
    }
    if (ModelIn(model, model_sets::kConversionB1464FinisherFTo11) && (oldCap & 0x20) == 0) {
      if (mask & 0x800)
        SetPrivateField(block, FinisherCode, 0x0F);
      else if (mask & 0x1000)
        SetPrivateField(block, FinisherCode, 0x10);
      else if (mask & 0x2000)
        SetPrivateField(block, FinisherCode, 0x11);
    }
    if (ModelIn(model, model_sets::kConversionB1464Remap7)) R7(block);
    return true;
  }
  SetPrivateField(block, OptionCount, old.U16(1380));
  if (ModelIn(model, model_sets::kConversionRemap5)) R5(block);
  if (ModelIn(model, model_sets::kConversionBRemap1)) R1(block);
  if (ModelIn(model, model_sets::kConversionBRemap2)) R2(block);
  if (ModelIn(model, model_sets::kConversionBRemap3)) R3(block);
  if (old.size == 1472 && ModelIn(model, model_sets::kConversionB1472Remap8)) R8(block);
  return true;
}

// The current layout's fields from FinisherCode to CapabilityWord, at their own places.
bool CopyCurrentHead(BYTE* block, const OldPart& old) {
  for (const PrivateField& f : kPrivateFields) {
    if (f.offset > CapabilityWord.offset) break;
    if (&f == &SourceEntries || f.offset == SourceEntries.offset) {
      if (!CopyEntries(block, old, SourceEntries.offset, PrivateSourceEntry::kBytes)) return false;
      continue;
    }
    for (DWORD i = 0; i < f.count; ++i) {
      const DWORD at = f.offset + f.width * i;
      SetPrivateField(block, f, f.width == 1 ? old.U8(at) : f.width == 2 ? old.U16(at) : old.U32(at), i);
    }
  }
  return true;
}

bool Convert1512(BYTE* block, const OldPart& old) {
  if (!CopyCurrentHead(block, old)) return false;
  SetPrivateField(block, CarriedWord, old.U32(1424));
  if (!CopyAccount(block, old, {1428, 1430, 1462, {1494, 1496, 1498, 1500}})) return false;
  SetPrivateField(block, JobInfoSource, old.U16(1508));
  SetPrivateField(block, BlockVersion, old.U32(1504));
  return true;
}

bool Convert1584(BYTE* block, const OldPart& old) {
  if (!CopyCurrentHead(block, old)) return false;
  SetPrivateField(block, FeatureWord, old.U32(1424));
  SetPrivateField(block, CarriedWord, old.U32(1428));
  if (!CopyAccount(block, old, {1432, 1434, 1466, {1498, 1500, 1502, 1504}})) return false;
  SetPrivateField(block, BlockVersion, old.U32(1508));
  SetPrivateField(block, JobInfoSource, old.U16(1512));
  SetPrivateField(block, UserNameSource, old.U16(1514));
  if (!CopyWide(block, StoredUserName, 0, old, 1516, kWideString33)) return false;
  SetPrivateField(block, EdgeOption, old.U8(1582));
  return true;
}

// Any other size: every field of the current layout at its own place.
bool ConvertCurrent(BYTE* block, const OldPart& old) {
  if (!CopyCurrentHead(block, old)) return false;
  for (const PrivateField& f : kPrivateFields) {
    if (f.offset <= CapabilityWord.offset) continue;
    if (f.offset == AccountIdText.offset || f.offset == AccountCodeText.offset || f.offset == StoredUserName.offset) {
      if (!CopyWide(block, f, 0, old, f.offset, f.count)) return false;
      continue;
    }
    for (DWORD i = 0; i < f.count; ++i) {
      const DWORD at = f.offset + f.width * i;
      SetPrivateField(block, f, f.width == 1 ? old.U8(at) : f.width == 2 ? old.U16(at) : old.U32(at), i);
    }
  }
  return true;
}

bool ConvertPart(BYTE* block, const OldPart& old, LONG model) {
  switch (old.size) {
    case 36:
    case 140:
    case 1444: return ConvertShort(block, old, model);
    case 1456:
    case 4652:
    case 8652:
    case 8656: return ConvertFamilyA(block, old, model);
    case 1464:
    case 1468:
    case 1472: return ConvertFamilyB(block, old, model);
    case 1512: SetPrivateField(block, FinisherCode, old.U8(0)); return Convert1512(block, old);
    case 1584: SetPrivateField(block, FinisherCode, old.U8(0)); return Convert1584(block, old);
    default: return ConvertCurrent(block, old);
  }
}

struct MaskCode {
  DWORD bit;
  DWORD code;
};
struct MaskFlag {
  DWORD bit;
  DWORD flag;
};

// Every other model: the last bit present decides.
constexpr MaskCode kFamilyBOther[] = {{0x1000, 0x01},  {0x2000, 0x02},   {0x4000, 0x03},
                                      {0x10000, 0x04}, {0x20000, 0x05},  {0x40000, 0x06},
                                      {0x80000, 0x07}, {0x100000, 0x08}, {0x200000, 0x09}};

// Family A, in bit order: the last bit present decides the code.
constexpr MaskCode kFamilyACodes[] = {
    {0x1, 0x20},      {0x2, 0x21},       {0x4, 0x22},       {0x8, 0x23},       {0x10, 0x0A},
    {0x20, 0x1E},     {0x40, 0x1F},      {0x200, 0x12},     {0x400, 0x13},     {0x800, 0x14},
    {0x1000, 0x01},   {0x2000, 0x02},    {0x4000, 0x03},    {0x10000, 0x04},   {0x20000, 0x05},
    {0x40000, 0x06},  {0x80000, 0x07},   {0x100000, 0x08},  {0x200000, 0x09},  {0x400000, 0x25},
    {0x800000, 0x24}, {0x1000000, 0x26}, {0x4000000, 0x0B}, {0x8000000, 0x0C}, {0x20000000, 0x15},
};
constexpr MaskFlag kFamilyAFlags[] = {{0x80, 0x1}, {0x100, 0x2}, {0x8000, 0x4}, {0x40000000, 0x8}};

// Box names of the oldest large layouts: 100 records after the source entries, moved into the
// printer's data in the form the current driver keeps them.
struct BoxNameLayout {
  DWORD partSize;
  DWORD recordBytes;
  DWORD nameBytes;  // the name field; the name must end inside it
  DWORD valueAt;    // u32 of the record
};
constexpr BoxNameLayout kBoxNameLayouts[] = {
    {4652, 32, 28, 28},
    {8652, 72, 66, 68},
    {8656, 72, 66, 68},
};
constexpr DWORD kBoxNamesAt = 1380;

const BoxNameLayout* BoxNamesOf(DWORD partSize) {
  for (const BoxNameLayout& l : kBoxNameLayouts)
    if (l.partSize == partSize) return &l;
  return nullptr;
}

// A stored name ends at its terminator or at its field's end, whichever comes first: a name
// that fills its field is whole, and the zero bytes behind the name in the new record end it.
void BuildBoxNames(const OldPart& old, const BoxNameLayout& layout, BYTE* value) {
  static_assert(kBoxNameChars < kBoxNameValueAt, "a whole name leaves its terminator in the record");
  std::memset(value, 0, kBoxNameValueBytes);
  const DWORD bound = layout.nameBytes < kBoxNameChars ? layout.nameBytes : kBoxNameChars;
  for (DWORD i = 0; i < kBoxNameCount; ++i) {
    const DWORD from = kBoxNamesAt + i * layout.recordBytes;
    BYTE* to = value + i * kBoxNameRecordBytes;
    for (DWORD c = 0; c < bound && old.U8(from + c) != 0; ++c) to[c] = static_cast<BYTE>(old.U8(from + c));
    StoreLe32(to + kBoxNameValueAt, old.U32(from + layout.valueAt));
  }
}

}  // namespace

BOOL MDL_MoveBoxNames(HostInterface* host, const BYTE* oldPart, DWORD oldSize) {
  const BoxNameLayout* layout = BoxNamesOf(oldSize);
  if (layout == nullptr || oldPart == nullptr) return TRUE;
  BYTE value[kBoxNameValueBytes];
  BuildBoxNames(OldPart{oldPart, oldSize}, *layout, value);
  HostWritePrinterData(host, HostGetHandle(host, HOSTHANDLE_PrinterHandle), kBoxNameValueName, value, sizeof value);
  return TRUE;
}

void MDL_MapAccessoryMaskA(BYTE* block, DWORD mask, LONG model) {
  DWORD flags = GetPrivateField(block, AccessoryFlags);
  for (const MaskFlag& f : kFamilyAFlags)
    if (mask & f.bit) flags |= f.flag;
  SetPrivateField(block, AccessoryFlags, flags);
  for (const MaskCode& c : kFamilyACodes) {
    if ((mask & c.bit) == 0) continue;
    SetPrivateField(block, FinisherCode,
                    (c.bit == 0x10 && ModelIn(model, model_sets::kAccessoryMaskACode1d)) ? 0x1D : c.code);
  }
}

void MDL_MapAccessoryMaskB(BYTE* block, DWORD mask, LONG model) {
  DWORD flags = (mask & 0x8000) ? 0x4 : 0;
  DWORD code = 0;
  // The model's own flag and code tables (the model data), else the common codes.
  const ModelRules* own = MDL_FindModelRules(model);
  if (own != nullptr && own->accessoryCodes != nullptr) {
    for (DWORD i = 0; i < own->accessoryFlagCount; ++i)
      if (mask & own->accessoryFlags[i].bit) flags |= own->accessoryFlags[i].value;
    for (DWORD i = 0; i < own->accessoryCodeCount; ++i) {
      if (mask & own->accessoryCodes[i].bit) {
        code = own->accessoryCodes[i].value;
        break;
      }
    }
  } else {
    for (const MaskCode& c : kFamilyBOther)
      if (mask & c.bit) code = c.code;
  }
  SetPrivateField(block, AccessoryFlags, flags);
  SetPrivateField(block, FinisherCode, code);
}

void MDL_NormaliseOptionCount(BYTE* block, LONG model) {
  if (GetPrivateField(block, BlockVersion) != 0) {
    SetPrivateField(block, BlockVersion, kPrivateBlockVersion);
    return;
  }
  // The model's option-levels row (the model data): a level it lists is kept as it is.
  const ModelRules* rules = MDL_FindModelRules(model);
  if (rules != nullptr && rules->optionLevels != nullptr) {
    const DWORD n = GetPrivateField(block, OptionCount);
    for (DWORD i = 0; i < rules->optionLevelCount; ++i)
      if (n == rules->optionLevels[i]) return;
    SetPrivateField(block, OptionCount, rules->optionLevelOtherwise);
  }
  SetPrivateField(block, BlockVersion, kPrivateBlockVersion);
}

BOOL MDL_ConvertPrivateBlockPart(BYTE* block, const BYTE* oldPart, DWORD oldSize, LONG model) {
  std::memset(block, 0, kPrivateBlockSize);
  return ConvertPart(block, OldPart{oldPart, oldSize}, model) ? TRUE : FALSE;
}

// A stored part that cannot be read or converted leaves a fresh initial record rather than a
// half-filled one, so the printer keeps working with model defaults.
BOOL MDL_ConvertPrivateBlock(HostInterface* host, BYTE* newOptions, const BYTE* storedOptions, DWORD) {
  PrinterFacts facts;
  MDL_GetPrinterFacts(host, &facts);
  WORD oldSize = 0;
  BYTE* block = static_cast<BYTE*>(HostGetObject(host, HOSTOBJ_ModulePrivateBlock, newOptions));
  const BYTE* oldPart =
      storedOptions == nullptr
          ? nullptr
          : static_cast<const BYTE*>(HostGetObject(host, HOSTOBJ_ModulePrivateBlock, const_cast<BYTE*>(storedOptions)));
  if (block == nullptr || newOptions == nullptr) return FALSE;
  if (oldPart == nullptr ||
      !HostGetDeviceOptionProperty(host, const_cast<BYTE*>(storedOptions), kModulePartSizeItem, &oldSize,
                                   sizeof oldSize) ||
      !MDL_ConvertPrivateBlockPart(block, oldPart, oldSize, facts.modelId) ||
      (facts.boxNameWord != 0 && !MDL_MoveBoxNames(host, oldPart, oldSize))) {
    MDL_InitPrivateBlock(host, newOptions);
    return FALSE;
  }
  StoreLe16(newOptions + kOptionsHeaderModuleSize, kPrivateBlockSize);
  StoreLe32(
      newOptions + kOptionsHeaderSignature,
      facts.present ? (static_cast<DWORD>(static_cast<WORD>(facts.modelId)) << 16) | kPrivateBlockSignatureLow : 0);
  MDL_NormaliseOptionCount(block, facts.modelId);
  MDL_ComputeCapabilities(block, facts.modelId, facts.pdlKind, facts.localeWord);
  return TRUE;
}
