// The extension library: a table of entry points the configuration library calls at its fixed
// points. Its parts are found through the host interface, which checks they lie inside the
// devmode or the device options.
#include "config/extension_module/separator_extension.h"

#include "config/devmode/devmode_bytes.h"
#include "config/object/extension_dll.h"
#include "contracts/config/host_interface.h"
#include "config/options/module_functions.h"
#include "config/options/settings_stream_context.h"
#include "plat/kernel.h"

namespace {

// The const_cast only fits the GetObject signature; Merge and WriteItems read a const part and
// never write through it. A null result means the host gave no part, and each caller decides what
// that means for it.
BYTE* DevmodePart(HostInterface* host, const DEVMODEW* devmode) {
  return static_cast<BYTE*>(host->GetObject(host, HOSTGET_ExtensionSettingsPart, const_cast<DEVMODEW*>(devmode)));
}

BYTE* OptionsPart(HostInterface* host, const BYTE* record) {
  return static_cast<BYTE*>(host->GetObject(host, HOSTGET_OptionsExtensionPart, const_cast<BYTE*>(record)));
}

// A count above 9 becomes 9, so 12 gives 9 while 9 stays. Every path that takes a count from a
// devmode or a stream goes through here before storing or writing it.
WORD Bounded(WORD sheets) { return sheets > sepext::kMaxSheets ? sepext::kMaxSheets : sheets; }

BOOL Info(HostInterface*, ModuleInfo* info) {
  info->settingsBlockSize = sepext::kDevmodePartBytes;
  info->privateBlockSize = sepext::kOptionsPartBytes;
  return TRUE;
}

// The magic is what Merge and Validate use to recognise the part, so it is written together with
// the count.
BOOL Defaults(HostInterface* host, DEVMODEW* devmode) {
  BYTE* part = DevmodePart(host, devmode);
  if (part == nullptr) return FALSE;
  DM_StoreU32(part + sepext::kMagicAt, sepext::kMagic);
  DM_StoreU16(part + sepext::kSheetsAt, 0);
  return TRUE;
}

// A missing target part is a failure, but a missing or unmarked source part is not, hence the two
// separate tests.
BOOL Merge(HostInterface* host, const DEVMODEW* source, DEVMODEW* target, DWORD) {
  const BYTE* from = DevmodePart(host, source);
  BYTE* to = DevmodePart(host, target);
  if (to == nullptr) return FALSE;
  // A source without our part (another driver, or none loaded when it was made) changes nothing.
  if (from == nullptr || DM_LoadU32(from + sepext::kMagicAt) != sepext::kMagic) return TRUE;
  DM_StoreU32(to + sepext::kMagicAt, sepext::kMagic);
  DM_StoreU16(to + sepext::kSheetsAt, Bounded(DM_LoadU16(from + sepext::kSheetsAt)));
  return TRUE;
}

BOOL Validate(HostInterface* host, DEVMODEW* devmode) {
  BYTE* part = DevmodePart(host, devmode);
  if (part == nullptr) return TRUE;  // no part of ours came with it: the defaults stand
  // Without the magic the sheet count has no meaning, so the part is reset to zero sheets rather
  // than bounded.
  if (DM_LoadU32(part + sepext::kMagicAt) != sepext::kMagic) return Defaults(host, devmode);
  DM_StoreU16(part + sepext::kSheetsAt, Bounded(DM_LoadU16(part + sepext::kSheetsAt)));
  return TRUE;
}

// One item in the exported stream: id 1, type 6 (u16), the number of sheets.
inline constexpr BYTE kSheetsItem = 1;
inline constexpr BYTE kTypeU16 = 6;
inline constexpr DWORD kItemTags = 2;
inline constexpr DWORD kItemValues = 2;

// A null writer makes this a counting pass. The result is the same in both passes, and a missing
// part is written as zero sheets rather than skipped, so the counted size always fits what is
// written.
DWORD WriteItems(HostInterface* host, DEVMODEW* devmode, SettingsStreamContext* writer) {
  if (writer != nullptr) {
    const BYTE* part = DevmodePart(host, devmode);
    const WORD sheets = part != nullptr ? Bounded(DM_LoadU16(part + sepext::kSheetsAt)) : 0;
    *writer->descriptorCursor++ = kSheetsItem;
    *writer->descriptorCursor++ = kTypeU16;
    DM_StoreU16(writer->valueCursor, sheets);
    writer->valueCursor += kItemValues;
  }
  // Tag count in the high word, value count in the low word: 0x00020002.
  return (kItemTags << 16) | kItemValues;
}

// Returns the value bytes consumed. On 0 neither cursor has moved and the part is unchanged,
// because every test comes before the first write.
DWORD ReadItems(HostInterface* host, DEVMODEW* devmode, SettingsStreamContext* reader) {
  BYTE* part = DevmodePart(host, devmode);
  if (part == nullptr || reader == nullptr || reader->status != 1) return 0;
  // The last pointers are inclusive: two bytes are there exactly when cursor + 1 does not pass
  // last.
  if (reader->descriptorCursor + 1 > reader->descriptorLast || reader->valueCursor + 1 > reader->valueLast) return 0;
  if (reader->descriptorCursor[0] != kSheetsItem || reader->descriptorCursor[1] != kTypeU16) return 0;
  reader->descriptorCursor += kItemTags;
  // The magic is stamped with the count; otherwise Validate would take the part for a foreign one
  // and reset the imported value.
  DM_StoreU32(part + sepext::kMagicAt, sepext::kMagic);
  DM_StoreU16(part + sepext::kSheetsAt, Bounded(DM_LoadU16(reader->valueCursor)));
  reader->valueCursor += kItemValues;
  return kItemValues;
}

BOOL RefreshOptions(HostInterface*, const BYTE*, DWORD, DWORD format) {
  // Only the current layout carries a part of ours.
  return format == 16;
}

BOOL InitOptions(HostInterface* host, BYTE* record) {
  BYTE* part = OptionsPart(host, record);
  if (part == nullptr) return FALSE;
  DM_StoreU32(part + sepext::kFeederAt, 0);
  return TRUE;
}

// The other arguments are ignored: converted options start again with the feeder value 0.
BOOL ConvertOptions(HostInterface* host, BYTE* record, DWORD, const BYTE*, DWORD, DWORD) {
  return InitOptions(host, record);
}

// Erases the signature so that all entries fit one slot type. The caller must cast a slot back to
// the exact type of its function before the call.
template <class F>
void (*Entry(F f))() {
  return reinterpret_cast<void (*)()>(f);
}

}  // namespace

XL_EXPORT BOOL DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

// The slot count is tested before the first store, so a shorter table is refused untouched. Slots
// not named here keep what the caller put in them.
XL_EXPORT BOOL ExtGetFunctions(ExtensionTable* table, DWORD slotCount) {
  if (table == nullptr || slotCount < kExtensionSlotCount) return FALSE;
  table->slots[EXTFN_ModuleInfo] = Entry(Info);
  table->slots[EXTFN_DefaultDevmode] = Entry(Defaults);
  table->slots[EXTFN_Merge] = Entry(Merge);
  table->slots[EXTFN_ReadItems] = Entry(ReadItems);
  table->slots[EXTFN_WriteItems] = Entry(WriteItems);
  table->slots[EXTFN_RefreshOptions] = Entry(RefreshOptions);
  table->slots[EXTFN_InitOptions] = Entry(InitOptions);
  table->slots[EXTFN_ConvertOptions] = Entry(ConvertOptions);
  table->slots[EXTFN_ValidateImported] = Entry(Validate);
  return TRUE;
}
