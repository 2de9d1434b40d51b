// The object's device-option data, built once: the stored record of the printer data, brought
// into the current layout and refreshed by the model option module, or the default record.
#include <cstring>

#include "config/cfgfile/config_file_object.h"
#include "config/devmode/devmode_bytes.h"
#include "config/devoptions/device_options.h"
#include "config/util/config_heap.h"
#include "config/object/config_object.h"
#include "config/object/extension_dll.h"
#include "config/object/config_printer.h"
#include "config/object/config_tables.h"
#include "config/spooler/spl_layer.h"
#include "config/util/ut_printer_data.h"
#include "config/options/private_block_secrets.h"

namespace {

inline constexpr WCHAR kOptionValue[] = u"DeviceOption";
inline constexpr WCHAR kOptionSizeValue[] = u"DeviceOptionSize";
// Chunks of the printer data hold at most this much.
inline constexpr DWORD kLargestStored = UT_CHUNK_BYTES * UT_MAX_CHUNKS;

// What the module (and the extension) refused or what had to be converted.
inline constexpr DWORD kFromFormat28 = 0x100;
inline constexpr DWORD kFromFormat256 = 0x200;
inline constexpr DWORD kFromUnknownFormat = 0x400;
inline constexpr DWORD kModuleRefused = 0x1;
inline constexpr DWORD kExtensionRefused = 0x10000;

inline constexpr DWORD kBuildingOptions = 4;  // bit of ConfigObject::buildsInProgress

// Format codes handed to the module's refresh and convert entries.
inline constexpr DWORD kCodeCurrent = 16;
inline constexpr DWORD kCodeFormat256 = 2;
inline constexpr DWORD kCodeFormat28 = 1;

inline constexpr DWORD kFormat28HeaderBytes = 28;
inline constexpr DWORD kFormat256HeaderBytes = 36;

void StartCurrentHeader(ConfigObject* o, BYTE* record) {
  DM_StoreU32(record + dopt::kSignatureAt, DOPT_MakeSignature(CFG_GetDescriptionCached(o)));
  DM_StoreU16(record + dopt::kHeaderSizeAt, dopt::kHeaderSize);
}

// Fills the new record from a stored record by what the conversion state says.
void FillFromStored(ConfigObject* o, BYTE* record, const BYTE* stored, DWORD storedSize, DWORD state) {
  if (state & kFromFormat28) {
    StartCurrentHeader(o, record);
    std::memcpy(record + dopt::kModuleSizeAt, stored + 2, 2);
    std::memcpy(record + dopt::kFlagsAt, stored + 4, 4);
    std::memcpy(record + dopt::kValuesAt, stored + 16, 10);  // items 514..518
    std::memcpy(record + dopt::kModeWordAt, stored + 26, 2);
  } else if (state & kFromFormat256) {
    StartCurrentHeader(o, record);
    std::memcpy(record + dopt::kModuleSizeAt, stored + 10, 2);
    std::memcpy(record + dopt::kFlagsAt, stored + 12, 4);
    std::memcpy(record + dopt::kValuesAt, stored + 24, 12);  // items 514..519
  } else if (state & kFromUnknownFormat) {
    // Nothing of an unknown layout is taken; the module's conversion fills its part, which must
    // then lie behind a header of the current layout rather than over it.
    StartCurrentHeader(o, record);
  } else if (state & kModuleRefused) {
    std::memcpy(record, stored, storedSize < dopt::kHeaderSize ? storedSize : dopt::kHeaderSize);
  } else if (state & kExtensionRefused) {
    // The header and the module's part; the extension's conversion fills its own.
    SIZE_T part =
        static_cast<SIZE_T>(DM_LoadU16(stored + dopt::kHeaderSizeAt)) + DM_LoadU16(stored + dopt::kModuleSizeAt);
    if (part > storedSize) part = storedSize;
    if (part > o->deviceOptionsSize) part = o->deviceOptionsSize;
    std::memcpy(record, stored, part);
  } else {
    std::memcpy(record, stored, storedSize < o->deviceOptionsSize ? storedSize : o->deviceOptionsSize);
  }
}

// A current-layout record is used as it stands only when its module part starts where the
// layout says and fits the record; anything else would send readers of the module's part
// outside the data.
bool SoundCurrentHeader(const ConfigObject* o, const BYTE* stored) {
  return DM_LoadU16(stored + dopt::kHeaderSizeAt) == dopt::kHeaderSize &&
         DM_LoadU16(stored + dopt::kModuleSizeAt) <= o->deviceOptionsSize - dopt::kHeaderSize;
}

// Where each stored header layout keeps the module part's offset and size.
bool StoredModulePartFits(const BYTE* stored, DWORD storedSize) {
  const WORD format = DM_LoadU16(stored);
  DWORD offsetAt = 12;
  DWORD sizeAt = 14;
  if (format == dopt::kFormat28) {
    offsetAt = 0;
    sizeAt = 2;
  } else if (format == dopt::kFormat256) {
    offsetAt = 8;
    sizeAt = 10;
  }
  if (storedSize < sizeAt + 2) return false;
  const unsigned long long end =
      static_cast<unsigned long long>(DM_LoadU16(stored + offsetAt)) + DM_LoadU16(stored + sizeAt);
  return end <= storedSize;
}

// Bytes of the header of a stored record's format: its fields are read only when all are there.
DWORD HeaderBytesOf(WORD format) {
  if (format == dopt::kFormat28) return kFormat28HeaderBytes;
  if (format == dopt::kFormat256) return kFormat256HeaderBytes;
  return dopt::kHeaderSize;
}

}  // namespace

DWORD DOPT_MakeSignature(const PrinterDescription* d) {
  return (static_cast<DWORD>(CFG_DescriptionPdlId(d)) << 16) | dopt::kFormatCurrent;
}

BYTE* DOPT_ReadStored(ConfigObject* o, DWORD* size) {
  if (size != nullptr) *size = 0;
  HANDLE printer = CFG_GetPrinterHandle(o);
  if (printer == nullptr) return nullptr;
  DWORD stored = SPL_GetDwordData(printer, nullptr, kOptionSizeValue, 0, SPL_VALUE_DEVICE_OPTION_SIZE);
  if (stored == 0) {
    stored = SPL_GetBinaryDataSize(printer, nullptr, kOptionValue, SPL_VALUE_DEVICE_OPTION);
    o->chunkedDeviceOptions = 1;
  }
  if (stored == 0 || stored > kLargestStored) return nullptr;
  const DWORD room = stored > o->deviceOptionsSize ? stored : o->deviceOptionsSize;
  auto* block = static_cast<BYTE*>(CFG_Alloc(static_cast<SIZE_T>(room) + o->deviceOptionsSize));
  if (block == nullptr) return nullptr;
  DWORD got = stored;
  if (!SPL_ReadBinaryData(printer, nullptr, kOptionValue, block, &got, SPL_VALUE_DEVICE_OPTION) || got == 0) {
    CFG_HeapFree(block);
    return nullptr;
  }
  if (size != nullptr) *size = got < stored ? got : stored;
  return block;
}

BYTE* DOPT_ReadConfigFile(ConfigObject* o, DWORD* size) {
  if (size != nullptr) *size = 0;
  ConfigFileObject* file = CFG_OpenConfigFile(o);
  if (file == nullptr) return nullptr;
  const DWORD stored = file->GetItemSize(file, CFF_ITEM_DEVICE_OPTIONS);
  BYTE* block = nullptr;
  if (stored != 0 && stored <= kLargestStored) {
    // The same room as a record of the printer data, so short records read the same way.
    const DWORD room = stored > o->deviceOptionsSize ? stored : o->deviceOptionsSize;
    block = static_cast<BYTE*>(CFG_Alloc(static_cast<SIZE_T>(room) + o->deviceOptionsSize));
    if (block != nullptr && !file->GetItem(file, CFF_ITEM_DEVICE_OPTIONS, block, room)) {
      CFG_HeapFree(block);
      block = nullptr;
    }
    if (block != nullptr && size != nullptr) *size = stored;
  }
  file->Release(file);
  return block;
}

BOOL DOPT_InitDefault(ConfigObject* o, BYTE* record) {
  if (record == nullptr || CFG_GetDescriptionCached(o) == nullptr) return FALSE;
  std::memset(record, 0, dopt::kHeaderSize);
  StartCurrentHeader(o, record);
  BOOL result = TRUE;
  if (auto init = CFG_ModuleSlot<PFN_MDL_InitPrivateBlock>(o, MDLFN_InitPrivateBlock)) result = init(&o->host, record);
  if (auto extension = EXT_Slot<PFN_EXT_InitOptions>(o, EXTFN_InitOptions)) result = extension(&o->host, record);
  return result;
}

namespace {

// The record from the stored one, or the default record.
BYTE* BuildData(ConfigObject* o) {
  auto* record = static_cast<BYTE*>(CFG_Alloc(o->deviceOptionsSize));
  if (record == nullptr) return nullptr;

  DWORD storedSize = 0;
  BYTE* stored = DOPT_ReadStored(o, &storedSize);
  if (stored == nullptr) stored = DOPT_ReadConfigFile(o, &storedSize);
  if (stored == nullptr) {
    DOPT_InitDefault(o, record);
    return record;
  }

  const WORD first = DM_LoadU16(stored);
  const WORD pdlId = CFG_DescriptionPdlId(CFG_GetDescriptionCached(o));
  bool rejected = false;
  DWORD code = kCodeCurrent;
  DWORD state = 0;
  if (storedSize < HeaderBytesOf(first)) {
    // A record shorter than its own header carries no fields to take.
    rejected = true;
  } else if (first == dopt::kFormat28) {
    code = kCodeFormat28;
    state = kFromFormat28;
  } else if (DM_LoadU16(stored + 2) != pdlId) {
    rejected = true;
  } else if (first == dopt::kFormatCurrent) {
    rejected = !SoundCurrentHeader(o, stored);
  } else if (first == dopt::kFormat256) {
    code = kCodeFormat256;
    state = kFromFormat256;
  } else {
    state = kFromUnknownFormat;
  }

  bool wholeCopied = false;
  if (rejected) {
    DOPT_InitDefault(o, record);
    DOPT_ReadLockButton(o, record);
  } else {
    if (auto refresh = CFG_ModuleSlot<PFN_MDL_RefreshPrivateBlock>(o, MDLFN_RefreshPrivateBlock)) {
      if (!refresh(&o->host, stored, code)) state |= kModuleRefused;
    }
    if (auto refresh = EXT_Slot<PFN_EXT_RefreshOptions>(o, EXTFN_RefreshOptions)) {
      if (!refresh(&o->host, stored, storedSize, code)) state |= kExtensionRefused;
    }
    FillFromStored(o, record, stored, storedSize, state);
    wholeCopied = state == 0;
    DOPT_ReadLockButton(o, record);
    if (state != 0) {
      // A module part said to reach past the stored record is damaged: the module gets a fresh
      // record rather than a conversion that would read beyond the data.
      if (!StoredModulePartFits(stored, storedSize)) {
        DOPT_InitDefault(o, record);
        DOPT_ReadLockButton(o, record);
      } else if (auto convert = CFG_ModuleSlot<PFN_MDL_ConvertPrivateBlock>(o, MDLFN_ConvertPrivateBlock)) {
        convert(&o->host, record, stored, code);
      }
      if (auto convert = EXT_Slot<PFN_EXT_ConvertOptions>(o, EXTFN_ConvertOptions))
        convert(&o->host, record, o->deviceOptionsSize, stored, storedSize, code);
    }
  }
  if (wholeCopied && o->chunkedDeviceOptions != 0) {
    CFG_WritePrinterDwordCode(o, kOptionSizeValue, o->deviceOptionsSize, SPL_VALUE_DEVICE_OPTION_SIZE);
    o->chunkedDeviceOptions = 0;
  }
  CFG_HeapFree(stored);
  return record;
}

}  // namespace

BYTE* DOPT_GetData(ConfigObject* o) {
  if (o->deviceOptions != nullptr) return o->deviceOptions;
  // A module asking for the device options while they are being built gets none.
  if ((o->buildsInProgress & kBuildingOptions) || o->deviceOptionsSize < dopt::kHeaderSize ||
      CFG_GetDescriptionCached(o) == nullptr)
    return nullptr;
  o->buildsInProgress |= kBuildingOptions;
  BYTE* record = BuildData(o);
  o->buildsInProgress &= ~kBuildingOptions;
  o->deviceOptions.Reset(record);
  return record;
}

BOOL DOPT_Write(ConfigObject* o, const BYTE* record) {
  if (record == nullptr) return FALSE;
  HANDLE printer = CFG_GetPrinterHandle(o);
  if (printer == nullptr) return FALSE;
  // The module part may hold the current user's account texts; the printer's data is shared by
  // every user, so what is written there goes without them.
  auto* copy = static_cast<BYTE*>(CFG_Alloc(o->deviceOptionsSize));
  if (copy == nullptr) return FALSE;
  std::memcpy(copy, record, o->deviceOptionsSize);
  const WORD moduleAt = DM_LoadU16(copy + dopt::kHeaderSizeAt);
  if (moduleAt < o->deviceOptionsSize) WipeSecretPrivateFields(copy + moduleAt, o->deviceOptionsSize - moduleAt);
  SPL_DeleteBinaryData(printer, kOptionValue, SPL_VALUE_DEVICE_OPTION);
  const BOOL written =
      SPL_WriteBinaryData(printer, nullptr, kOptionValue, copy, o->deviceOptionsSize, SPL_VALUE_DEVICE_OPTION);
  CFG_HeapFree(copy);
  if (!written) return FALSE;
  return SPL_SetDwordData(printer, nullptr, kOptionSizeValue, 0, SPL_VALUE_DEVICE_OPTION_SIZE);
}
