/*
 * Moves devmodes and named profiles between the driver's working form and two stores, the
 * configuration file and the printer data. A profile is a fixed record followed by a devmode of
 * the exported size. In the printer data its bytes are cut into numbered DATA- values, with the
 * total under a SIZE- value and the current profile's name under PPCurPName. Writer and readers
 * share that naming and chunk count, so they must change together. Loaded profiles come back as
 * new heap blocks that the caller owns, while the stored default devmode is imported into the
 * caller's buffer.
 */
#include "config/sources/stored_devmodes.h"

#include <cstring>
#include <string>

#include "config/cfgfile/config_file_object.h"
#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_classify.h"
#include "config/devmode/devmode_layout.h"
#include "config/export/export_devmode.h"
#include "config/util/config_heap.h"
#include "config/object/config_object.h"
#include "config/object/config_tables.h"
#include "config/sources/devmode_import.h"
#include "config/sources/devmode_sources.h"
#include "config/spooler/spl_layer.h"
#include "plat/registry.h"
#include "plat/wstring.h"

namespace {

inline constexpr DWORD kValueNameChars = 64;
// Passed as the default for the SIZE- value, so an absent value can be told from a stored number.
inline constexpr DWORD kMissingSize = 0xFFFFFFFF;
inline constexpr DWORD kDeviceNameBound = 31;
// Bits of the first flags word of block 0x20000 a stored default may not keep, and the one it gets.
inline constexpr DWORD kStoredDefaultCleared = (1u << 2) | (1u << 3) | (1u << 6);
inline constexpr DWORD kStoredDefaultSet = 1u << 5;

// Two digits are always written, so chunk 7 of DATA-Fast is DATA-Fast07 and chunk 12 is
// DATA-Fast12. A name that does not fit the buffer gives false instead of a shortened name that
// could match another value.
bool ChunkName(PWSTR out, PCWSTR base, DWORD chunk) {
  return StringCchPrintfW(out, kValueNameChars, u"%ls%d%d", base, static_cast<int>(chunk / 10),
                          static_cast<int>(chunk % 10)) == 0;
}

// A devmode of the exported size from a profile's data block that starts with the record.
DEVMODEW* DevmodeBehindRecord(ConfigObject* o, const BYTE* data, SIZE_T dataBytes) {
  // An exported size of zero means there is no devmode to build. Bytes beyond record plus exported
  // size are ignored, so a longer profile is cut to the current size.
  const DWORD exported = CFG_GetExportedDevmodeSize(o);
  if (exported == 0 || dataBytes < kProfileRecordBytes + static_cast<SIZE_T>(exported)) return nullptr;
  auto* devmode = static_cast<BYTE*>(CFG_Alloc(exported));
  if (devmode == nullptr) return nullptr;
  std::memcpy(devmode, data + kProfileRecordBytes, exported);
  return reinterpret_cast<DEVMODEW*>(devmode);
}

}  // namespace

// Its sizes are read where its own character set puts them: the import takes the ANSI form too.
BOOL DM_StoredDevmodeFitsItem(const BYTE* item, DWORD size) {
  // The smaller ANSI minimum comes first because the size field at the ANSI offset is read next.
  // Only an item that turns out to be wide must also meet the larger minimum before its declared
  // size is read.
  if (item == nullptr || size < kStoredAnsiDevmodeMinimum) return FALSE;
  const bool ansi = DM_LoadU16(item + dmansi::kSize) == kAnsiDevmodePublicSize;
  if (!ansi && size < kStoredDevmodeMinimum) return FALSE;
  const DWORD declared = DM_DeclaredDevmodeSize(item, DMKIND_Exported, ansi ? kCharsetAnsi : kCharsetWide);
  return declared <= size ? TRUE : FALSE;
}

BOOL DM_LoadConfigFileDevmode(ConfigObject* o, DEVMODEW* buffer) {
  if (o == nullptr || buffer == nullptr) return FALSE;
  ConfigFileObject* file = CFG_OpenConfigFile(o);
  if (file == nullptr) return FALSE;
  BOOL result = FALSE;
  const DWORD size = file->GetItemSize(file, CFF_ITEM_DEVMODE);
  BYTE* item = size != 0 ? static_cast<BYTE*>(CFG_Alloc(size)) : nullptr;
  // The order matters: the item's declared size is checked against the bytes really held before
  // the import follows it.
  if (item != nullptr && file->GetItem(file, CFF_ITEM_DEVMODE, item, size) && DM_StoredDevmodeFitsItem(item, size) &&
      CFG_ImportDevmodeInto(o, buffer, reinterpret_cast<const DEVMODEW*>(item), 0, size)) {
    BYTE* dm = DM_Bytes(buffer);
    if (o->printerName != nullptr) {
      // The device name from the file gives way to this object's printer name. Clearing the whole
      // field first removes the tail of a longer old name, and the loop stops at 31 characters to
      // leave a terminator.
      std::memset(dm + dmpub::kDeviceName, 0, 2 * dmpub::kDeviceNameChars);
      for (DWORD i = 0; i < kDeviceNameBound && o->printerName[i] != 0; ++i)
        DM_StoreWChar(dm + dmpub::kDeviceName + 2 * i, o->printerName[i]);
    }
    // Only bits 2, 3, 5 and 6 change; a stored 0x4D becomes 0x21.
    if (BYTE* b2 = DM_BlockInDevmode(buffer, DevmodeBlock::PageSetup))
      DM_StoreU32(b2, (DM_LoadU32(b2) & ~kStoredDefaultCleared) | kStoredDefaultSet);
    // The import alone counts as success, and a missing settings name keeps it. A name item that
    // exists but cannot be read turns the result to FALSE, although the buffer has already been
    // changed by then.
    result = TRUE;
    BYTE* names = DM_BlockInDevmode(buffer, DevmodeBlock::SettingsName);
    const DWORD nameSize = file->GetItemSize(file, CFF_ITEM_SETTINGS_NAME);
    if (names != nullptr && nameSize != 0) {
      auto* name = static_cast<BYTE*>(CFG_Alloc(nameSize));
      result = name != nullptr && file->GetItem(file, CFF_ITEM_SETTINGS_NAME, name, nameSize);
      if (result) {
        const DWORD take = nameSize < kStoredSettingsNameBytes ? nameSize : kStoredSettingsNameBytes;
        std::memset(names, 0, kStoredSettingsNameBytes);
        std::memcpy(names, name, take);
        // The name is read as text of at most 31 characters and its terminator.
        DM_StoreWChar(names + kStoredSettingsNameBytes - 2, 0);
      }
      CFG_HeapFree(name);
    }
  }
  CFG_HeapFree(item);
  file->Release(file);
  return result;
}

BYTE* DM_ReadChunkedPrinterData(ConfigObject* o, PCWSTR base, DWORD bufferSize, DWORD dataSize) {
  HANDLE printer = CFG_GetPrinterHandle(o);
  // A size that is an exact multiple of the chunk size still gets one more, empty chunk: two full
  // chunks of data mean three values. DM_WriteProfile counts the same way, so the last read finds
  // its value.
  const DWORD chunks = dataSize / kProfileChunkBytes + 1;
  if (printer == nullptr || base == nullptr || bufferSize < dataSize || chunks > kProfileMaxChunks) return nullptr;
  auto* block = static_cast<BYTE*>(CFG_Alloc(bufferSize));
  if (block == nullptr) return nullptr;
  DWORD remaining = dataSize;
  for (DWORD n = 1; n <= chunks; ++n) {
    WCHAR name[kValueNameChars];
    // Every chunk but the last is full, so chunk n starts at (n - 1) * kProfileChunkBytes. One
    // failed read drops the whole block, so no partial profile is returned.
    const DWORD take = remaining < kProfileChunkBytes ? remaining : kProfileChunkBytes;
    DWORD type = 0, needed = 0;
    if (!ChunkName(name, base, n) ||
        SPL_GetPrinterData(printer, name, &type, block + (n - 1) * kProfileChunkBytes, take, &needed) != 0) {
      CFG_HeapFree(block);
      return nullptr;
    }
    remaining -= take;
  }
  return block;
}

DEVMODEW* DM_LoadNamedProfile(ConfigObject* o, PCWSTR profileName) {
  HANDLE printer = CFG_GetPrinterHandle(o);
  if (printer == nullptr || profileName == nullptr || profileName[0] == 0) return nullptr;
  WCHAR sizeName[kValueNameChars], dataName[kValueNameChars];
  if (StringCchPrintfW(sizeName, kValueNameChars, u"SIZE-%ls", profileName) != 0 ||
      StringCchPrintfW(dataName, kValueNameChars, u"DATA-%ls", profileName) != 0)
    return nullptr;
  // The stored size counts the record as well as the devmode, so anything shorter than the record
  // is refused.
  const DWORD stored = SPL_GetDwordData(printer, nullptr, sizeName, kMissingSize, SPL_VALUE_OTHER);
  if (stored == kMissingSize || stored < kProfileRecordBytes) return nullptr;
  const DWORD exported = CFG_GetExportedDevmodeSize(o);
  // A profile of a driver with a smaller private part is padded with zeros.
  const DWORD least = kProfileRecordBytes + exported;
  // With 1000 bytes stored and 1200 needed, the buffer has 1200 bytes and 1000 are read into it.
  // DevmodeBehindRecord is given the buffer size, so the shorter profile passes its length check.
  const DWORD bufferSize = stored > least ? stored : least;
  BYTE* data = DM_ReadChunkedPrinterData(o, dataName, bufferSize, stored);
  if (data == nullptr) return nullptr;
  DEVMODEW* devmode = DevmodeBehindRecord(o, data, bufferSize);
  CFG_HeapFree(data);
  return devmode;
}

// The object must not be null. An empty default settings name ends the search before the printer
// is asked.
DEVMODEW* DM_LoadCurrentProfile(ConfigObject* o) {
  if (o->defaultSettingsName[0] == 0) return nullptr;
  HANDLE printer = CFG_GetPrinterHandle(o);
  if (printer == nullptr) return nullptr;
  WCHAR name[kSettingsNameChars] = {};
  DWORD size = sizeof name;
  SPL_GetStringData(printer, nullptr, u"PPCurPName", o->defaultSettingsName, name, &size, SPL_VALUE_CURRENT_PAPER);
  // The text comes from outside, so the last character is forced to zero before it is used as a
  // string. An empty name is refused by DM_LoadNamedProfile.
  name[kSettingsNameChars - 1] = 0;
  return DM_LoadNamedProfile(o, name);
}

// Stores the chunks first, then the size, then the current name. A new profile whose chunks fail
// therefore has no SIZE- value and is not found by DM_LoadNamedProfile. Nothing is rolled back on
// failure, so values already written stay.
BOOL DM_WriteProfile(ConfigObject* o, PCWSTR profileName, const BYTE* record, const BYTE* exported,
                     DWORD exportedBytes) {
  HANDLE printer = CFG_GetPrinterHandle(o);
  if (printer == nullptr || profileName == nullptr || profileName[0] == 0 || record == nullptr || exported == nullptr ||
      CFG_WideLength(profileName, kSettingsNameChars) >= kSettingsNameChars)
    return FALSE;
  const DWORD total = kProfileRecordBytes + exportedBytes;
  // The first test also refuses lengths so large that the sum in total has wrapped around. The
  // second uses the loop's own chunk count, including the extra empty chunk.
  if (exportedBytes > kProfileMaxChunks * kProfileChunkBytes || total / kProfileChunkBytes + 1 > kProfileMaxChunks)
    return FALSE;
  WCHAR sizeName[kValueNameChars], dataName[kValueNameChars];
  if (StringCchPrintfW(sizeName, kValueNameChars, u"SIZE-%ls", profileName) != 0 ||
      StringCchPrintfW(dataName, kValueNameChars, u"DATA-%ls", profileName) != 0)
    return FALSE;
  auto* data = static_cast<BYTE*>(CFG_Alloc(total));
  if (data == nullptr) return FALSE;
  std::memcpy(data, record, kProfileRecordBytes);
  std::memcpy(data + kProfileRecordBytes, exported, exportedBytes);
  BOOL ok = TRUE;
  DWORD remaining = total;
  for (DWORD n = 1; ok && n <= total / kProfileChunkBytes + 1; ++n) {
    WCHAR name[kValueNameChars];
    const DWORD take = remaining < kProfileChunkBytes ? remaining : kProfileChunkBytes;
    ok = ChunkName(name, dataName, n) &&
         SPL_SetPrinterData(printer, name, REG_BINARY, data + (n - 1) * kProfileChunkBytes, take) == 0;
    remaining -= take;
  }
  CFG_HeapFree(data);
  if (ok) ok = SPL_SetPrinterData(printer, sizeName, REG_DWORD, reinterpret_cast<const BYTE*>(&total), 4) == 0;
  if (ok) {
    // The size is in bytes and includes the terminator: a name of 4 characters gives 10.
    const DWORD nameBytes = static_cast<DWORD>(2 * (CFG_WideLength(profileName) + 1));
    ok = SPL_SetPrinterData(printer, u"PPCurPName", REG_SZ, reinterpret_cast<const BYTE*>(profileName), nameBytes) == 0;
  }
  return ok;
}

// Here name is an output: it receives the current profile's name from the file, and keeps it even
// when no record matches. It must hold at least kSettingsNameChars characters, because the
// comparison below reads that many.
DEVMODEW* CFG_LoadConfigFileProfile(ConfigObject* o, PWSTR name, DWORD nameChars) {
  ConfigFileObject* file = CFG_OpenConfigFile(o);
  if (file == nullptr) return nullptr;
  DEVMODEW* result = nullptr;
  const DWORD exported = CFG_GetExportedDevmodeSize(o);
  const SIZE_T step = static_cast<SIZE_T>(kProfileRecordBytes) + exported;
  BYTE countBytes[4] = {};
  const DWORD profilesSize = file->GetItemSize(file, CFF_ITEM_PROFILES);
  if (exported != 0 && file->GetItemSize(file, CFF_ITEM_PROFILE_COUNT) == 4 &&
      file->GetItem(file, CFF_ITEM_PROFILE_COUNT, countBytes, 4) && profilesSize != 0) {
    const DWORD count = DM_LoadU32(countBytes);
    // The records are stepped inside item 2077 only; a count beyond it is not trusted.
    const SIZE_T usable = step != 0 ? profilesSize / step : 0;
    // With 5000 bytes of profiles and a step of 2000, two whole records fit, so a stored count of
    // 3 still walks only 2.
    const SIZE_T walk = count < usable ? count : usable;
    const DWORD currentSize = file->GetItemSize(file, CFF_ITEM_PROFILE_NAME);
    auto* profiles = static_cast<BYTE*>(CFG_Alloc(profilesSize));
    auto* current = currentSize != 0 ? static_cast<BYTE*>(CFG_Alloc(currentSize + 2)) : nullptr;
    if (profiles != nullptr && current != nullptr && file->GetItem(file, CFF_ITEM_PROFILES, profiles, profilesSize) &&
        file->GetItem(file, CFF_ITEM_PROFILE_NAME, current, currentSize) && name != nullptr && nameChars != 0) {
      std::memset(name, 0, 2 * static_cast<SIZE_T>(nameChars));
      // Only whole characters are taken, so 7 bytes give 3, and the last place in name stays zero
      // as terminator.
      for (DWORD i = 0; i + 1 < nameChars && 2 * i + 1 < currentSize; ++i) name[i] = DM_LoadWChar(current + 2 * i);
      for (SIZE_T p = 0; p < walk && result == nullptr; ++p) {
        const BYTE* record = profiles + p * step;
        WCHAR recordName[kSettingsNameChars + 1] = {};
        DM_LoadWideText(record + CFF_PROFILE_NAME_AT, kSettingsNameChars, recordName);
        // The length test refuses a longer current name that merely starts with the record's name
        // when the compared range is full. The first match ends the walk.
        if (std::char_traits<char16_t>::compare(recordName, name, kSettingsNameChars) == 0 &&
            CFG_WideLength(recordName, kSettingsNameChars + 1) == CFG_WideLength(name, nameChars))
          result = DevmodeBehindRecord(o, record, step);
      }
    }
    CFG_HeapFree(current);
    CFG_HeapFree(profiles);
  }
  file->Release(file);
  return result;
}
