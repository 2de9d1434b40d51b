// The driver configuration interface: thin methods that find the object, fill a cache on first
// use and hand out a pointer into it or a copy of it.
#include <cstring>

#include "config/cfgfile/config_file_object.h"
#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_layout.h"
#include "config/devmode/devmode_property.h"
#include "config/devoptions/device_options.h"
#include "config/devoptions/font_tables.h"
#include "config/export/export_devmode.h"
#include "config/merge/devmode_merge.h"
#include "config/util/config_heap.h"
#include "config/object/config_methods.h"
#include "config/object/config_object.h"
#include "config/sources/devmode_convert.h"
#include "config/object/config_printer.h"
#include "config/object/config_tables.h"
#include "contracts/config/devmode_items.h"
#include "contracts/config/paper_records.h"
#include "config/object/sub_objects.h"
#include "config/qmd/qmd_query.h"
#include "config/sources/devmode_import.h"
#include "plat/sync.h"

namespace {

// The interface is a member of its ConfigObject, so it must be the one inside a live object; a
// copied table would lead to the wrong address.
ConfigObject* Obj(DCI* iface) { return CFG_FromConfig(iface); }

// The result is cleared before the kind is looked at, so an unknown kind returns FALSE with a null
// pointer.
BOOL CFG_CreateSubObject(DCI* iface, DWORD kind, void** out) {
  if (out == nullptr) return FALSE;
  *out = nullptr;
  ConfigObject* o = Obj(iface);
  switch (kind) {
    case CFGSUB_ResourceAccessor: return CFG_CreateResourceAccessor(o, out);
    case CFGSUB_FontSubstBuilder: return CFG_CreateFontSubstBuilder(o, out);
    case CFGSUB_ConfigFile: return CFG_CreateConfigFileObject(o, out);
    default: return FALSE;
  }
}

PCWSTR CFG_GetDefaultSettingsName(DCI* iface) { return Obj(iface)->defaultSettingsName; }
PCWSTR CFG_GetInfoBlock(DCI* iface) { return Obj(iface)->productKeyName; }
void* CFG_GetExtensionTable(DCI* iface) { return Obj(iface)->extensionTable; }
HANDLE CFG_GetPrinterHandleIf(DCI* iface) { return CFG_GetPrinterHandle(Obj(iface)); }
void CFG_ReadUserLocale(DCI* iface) { CFG_ReadUserLocaleOnce(Obj(iface)); }

// Loads the resource library on demand and returns null if that fails. The object keeps the
// handle, so the caller must not free it.
HMODULE CFG_GetResourceModule(DCI* iface) {
  ConfigObject* o = Obj(iface);
  return CFG_LoadResourceDll(o) ? o->resourceDll.get() : nullptr;
}
PCWSTR CFG_GetResourceModuleName(DCI* iface) { return CFG_BuildResourceDllName(Obj(iface)); }
// One matching bit is enough: mask 6 against features 2 is TRUE. A mask of 0 is FALSE.
BOOL CFG_TestHostFeature(DCI* iface, DWORD mask) { return (CFG_GetHostFeatures(Obj(iface)) & mask) != 0; }
PCWSTR CFG_GetHostModuleName(DCI* iface) { return CFG_GetHostModuleNameCached(Obj(iface)); }

// Only the low 16 bits of the module's answer are passed on, so 0x12345 becomes 0x2345. 0 also
// stands for a missing name or a module without this entry.
DWORD CFG_CallModuleSlot30(DCI* iface, PCWSTR fontName) {
  ConfigObject* o = Obj(iface);
  auto fontId = CFG_ModuleSlot<PFN_MDL_GetFontId>(o, MDLFN_GetFontId);
  if (fontName == nullptr || fontId == nullptr) return 0;
  return fontId(&o->host, fontName) & 0xFFFF;
}

PaperRecord* CFG_GetPaperList(DCI* iface, DWORD rebuild) { return DM_GetPaperList(Obj(iface), rebuild); }
// The size is read after the list call, which may build the list; without a list the answer is 0,
// whatever size is stored.
DWORD CFG_GetPaperListSize(DCI* iface, DWORD rebuild) {
  ConfigObject* o = Obj(iface);
  return DM_GetPaperList(o, rebuild) != nullptr ? o->paperListSize : 0;
}
// No buffer size is passed: the buffer must hold as many bytes as CFG_GetPaperListSize reports. A
// nonzero rebuild here can change that size after the caller has allocated, so ask for the rebuild
// in the size call and pass 0 here.
BOOL CFG_CopyPaperList(DCI* iface, void* buffer, DWORD rebuild) {
  ConfigObject* o = Obj(iface);
  PaperRecord* list = DM_GetPaperList(o, rebuild);
  if (buffer == nullptr || list == nullptr) return FALSE;
  std::memcpy(buffer, list, o->paperListSize);
  return TRUE;
}

// Builds the list through the module on first use and keeps it in the object. A rebuild drops the
// old list first, so pointers handed out earlier are dead even if the new build fails. A failed
// build is not remembered, and the next call tries again.
PaperSourceRecord* SourceList(ConfigObject* o, DWORD rebuild) {
  if (rebuild != 0 && o->sourceList != nullptr) {
    o->sourceList.Reset();
    o->sourceListSize = 0;
  }
  if (o->sourceList == nullptr) {
    auto build = CFG_ModuleSlot<PFN_MDL_GetPaperSourceList>(o, MDLFN_GetPaperSourceList);
    if (build != nullptr) {
      DWORD size = 0;
      PaperSourceRecord* list = build(&o->host, &size);
      // A list must hold at least its end record; anything else is refused.
      if (list != nullptr && size >= sizeof(PaperSourceRecord)) {
        // From here the object owns the module's list. A refused list goes back to the
        // configuration heap instead, so the module must allocate it there. Size and list are set
        // together and never disagree.
        o->sourceList.Reset(list);
        o->sourceListSize = size;
      } else {
        CFG_HeapFree(list);
      }
    }
  }
  return o->sourceList;
}
PaperSourceRecord* CFG_GetSourceList(DCI* iface, DWORD rebuild) { return SourceList(Obj(iface), rebuild); }
DWORD CFG_GetSourceListSize(DCI* iface, DWORD rebuild) {
  ConfigObject* o = Obj(iface);
  return SourceList(o, rebuild) != nullptr ? o->sourceListSize : 0;
}
// As with the paper list, the buffer must hold the size CFG_GetSourceListSize reports.
BOOL CFG_CopySourceList(DCI* iface, void* buffer, DWORD rebuild) {
  ConfigObject* o = Obj(iface);
  PaperSourceRecord* list = SourceList(o, rebuild);
  if (buffer == nullptr || list == nullptr) return FALSE;
  std::memcpy(buffer, list, o->sourceListSize);
  return TRUE;
}

// Kind 2 is the user's font substitution table; the other kinds are the module's tables.
const SizedBlock& CachedTable(ConfigObject* o, DWORD kind, DWORD variant, DWORD rebuild) {
  // Entry 2 belongs to the substitution table and ignores the variant. The module's tables use
  // entry 0 for variant 0 and entry 1 for every other variant. The result refers to the object's
  // own entry, so a later rebuild shows through it.
  if (kind == 2) {
    CFG_GetFontSubstTable(o, rebuild);
    return o->cachedTables[2];
  }
  CFG_GetModuleFontTable(o, variant, rebuild);
  return o->cachedTables[variant != 0 ? 1 : 0];
}
BYTE* CFG_GetCachedTable(DCI* iface, DWORD kind, DWORD variant, DWORD rebuild) {
  return CachedTable(Obj(iface), kind, variant, rebuild).data;
}
// Pass 0 for rebuild when the data pointer was fetched just before; a rebuild at this point may
// replace the block it points to.
DWORD CFG_GetCachedTableSize(DCI* iface, DWORD kind, DWORD variant, DWORD rebuild) {
  return CachedTable(Obj(iface), kind, variant, rebuild).size;
}
// The table is fetched before the buffer is tested, so even a call with a null buffer fills or
// rebuilds the cache. An empty table gives FALSE and leaves the buffer alone.
BOOL CFG_CopyCachedTable(DCI* iface, DWORD kind, void* buffer, DWORD variant, DWORD rebuild) {
  const SizedBlock& table = CachedTable(Obj(iface), kind, variant, rebuild);
  if (buffer == nullptr || table.data == nullptr || table.size == 0) return FALSE;
  std::memcpy(buffer, table.data, table.size);
  return TRUE;
}

BOOL CFG_WriteFontSubstTable(DCI* iface, const BYTE* table) {
  if (table == nullptr) return FALSE;
  // The block is as large as its capacity word says, plus the header.
  const SIZE_T blockSize = static_cast<SIZE_T>(DM_LoadU32(table)) + 12;
  if (blockSize > 0xFFFFFFFFu) return FALSE;
  return CFG_WriteFontSubstBlock(Obj(iface), table, static_cast<DWORD>(blockSize));
}

PrinterDescription* CFG_GetDescription(DCI* iface) { return CFG_GetDescriptionCached(Obj(iface)); }
ULONG_PTR CFG_GetDescProperty(DCI* iface, DWORD id) {
  return QMD_GetProperty(CFG_GetDescriptionCached(Obj(iface)), id);
}
// Without a description the outputs are not written, so a caller must not read needed or count
// after such a FALSE unless it set them itself.
BOOL CFG_GetDescList(DCI* iface, DWORD kind, DWORD selector, void* buffer, DWORD size, DWORD* needed, DWORD* count) {
  PrinterDescription* d = CFG_GetDescriptionCached(Obj(iface));
  if (d == nullptr) return FALSE;
  return QMD_GetList(d, kind, selector, buffer, size, needed, count);
}
BOOL CFG_GetDescInfo(DCI* iface, DWORD kind, void* buffer, DWORD size, DWORD* needed) {
  PrinterDescription* d = CFG_GetDescriptionCached(Obj(iface));
  if (d == nullptr) return FALSE;
  return QMD_GetInfo(d, kind, buffer, size, needed);
}
BOOL CFG_GetDescFeature(DCI* iface, DWORD flag, DWORD* value) {
  PrinterDescription* d = CFG_GetDescriptionCached(Obj(iface));
  if (d == nullptr || value == nullptr) return FALSE;
  return QMD_GetFeature(d, flag, value);
}

// Any kind other than the two named ones ends at DM_GetDefaultDevmode; there is no error for an
// unknown kind.
DEVMODEW* DevmodeOfKind(ConfigObject* o, DWORD kind) {
  if (kind == CFGDM_Default) return CFG_GetDefaultDevmodeCached(o, 0);
  if (kind == CFGDM_Current) return CFG_GetCurrentDevmode(o);
  return DM_GetDefaultDevmode(o, 0);
}
DEVMODEW* CFG_GetDevmode(DCI* iface, DWORD kind) { return DevmodeOfKind(Obj(iface), kind); }
DWORD CFG_GetDevmodeSize(DCI* iface) { return Obj(iface)->internalDevmodeSize; }
// Copies the full internal size, whatever the devmode declares for itself. The buffer must have
// the size CFG_GetDevmodeSize returns.
BOOL CFG_CopyDevmode(DCI* iface, void* buffer, DWORD kind) {
  ConfigObject* o = Obj(iface);
  DEVMODEW* devmode = DevmodeOfKind(o, kind);
  if (buffer == nullptr || devmode == nullptr) return FALSE;
  std::memcpy(buffer, devmode, o->internalDevmodeSize);
  return TRUE;
}

// The first devmode is the source and the second the one that is changed.
BOOL CFG_MergeDevmode(DCI* iface, DEVMODEW* a, DEVMODEW* b, DWORD mode) {
  if (a == nullptr || b == nullptr) return FALSE;
  return DM_MergeDevmode(Obj(iface), mode, a, b);
}
DWORD CFG_GetExportDevmodeSize(DCI* iface) { return DM_ExportedDevmodeSize(Obj(iface)); }
BOOL CFG_ImportDevmode(DCI* iface, DEVMODEW* source, DEVMODEW* buffer) {
  if (source == nullptr || buffer == nullptr) return FALSE;
  ConfigObject* o = Obj(iface);
  // Buffer and source change places in this call. TRUE from the method means only that the buffer
  // holds a usable devmode: the fallback reports TRUE as well, so a caller cannot tell that its
  // source was rejected.
  if (CFG_ImportDevmodeInto(o, buffer, source, 0)) return TRUE;
  // A devmode that cannot be imported is replaced by the default devmode.
  DEVMODEW* fallback = CFG_GetDefaultDevmodeCached(o, 0);
  if (fallback == nullptr) return FALSE;
  // Only the declared bytes are copied; the rest of the caller's buffer keeps its content.
  std::memcpy(buffer, fallback, DM_DeclaredSize(fallback));
  return TRUE;
}
// The buffer comes without a size; CFG_GetExportDevmodeSize tells how much to allocate.
BOOL CFG_ExportDevmode(DCI* iface, DEVMODEW* devmode, void* buffer) {
  if (devmode == nullptr || buffer == nullptr) return FALSE;
  return CFG_ExportInternalDevmode(Obj(iface), static_cast<DEVMODEW*>(buffer), devmode);
}

BYTE* CFG_GetDeviceOptions(DCI* iface) { return DOPT_GetData(Obj(iface)); }
DWORD CFG_GetDeviceOptionsSize(DCI* iface) { return Obj(iface)->deviceOptionsSize; }
// The data is fetched first and the size read afterwards, so the two belong together. The buffer
// must hold deviceOptionsSize bytes.
BOOL CFG_CopyDeviceOptions(DCI* iface, void* buffer) {
  ConfigObject* o = Obj(iface);
  const BYTE* data = DOPT_GetData(o);
  if (buffer == nullptr || data == nullptr) return FALSE;
  std::memcpy(buffer, data, o->deviceOptionsSize);
  return TRUE;
}
BOOL CFG_WriteDeviceOptions(DCI* iface, const BYTE* data) { return DOPT_Write(Obj(iface), data); }

BYTE* CFG_FindDevmodeBlock(DCI* iface, DEVMODEW* devmode, DWORD id) {
  ConfigObject* o = Obj(iface);
  // A null devmode stands for the object's current one, here and in the property methods below.
  if (devmode == nullptr) devmode = CFG_GetCurrentDevmode(o);
  return DM_FindBlock(o, devmode, id);
}

// Ids 0x1020026 and 0x1020036: the form name of the devmode's first or second paper.
BOOL PaperRecordQuery(ConfigObject* o, DEVMODEW* devmode, DWORD id, void* buffer, DWORD size) {
  if (id != 0x1020026 && id != 0x1020036) return FALSE;
  // Only the low word of size counts, so 0x10010 is taken as 16 and refused. The name field is
  // copied as a fixed 64 bytes, which is why less room is not accepted.
  if (buffer == nullptr || static_cast<WORD>(size) < 64) return FALSE;
  PaperRecord* list = DM_GetPaperList(o, 0);
  if (list == nullptr) return FALSE;
  SHORT paperId = 0;
  // The devmode holds only the paper's id; the name comes from the printer's list. An id the list
  // does not hold gives FALSE with the buffer untouched.
  if (!DM_GetProperty(devmode,
                      id == 0x1020026 ? DM_Id(DevmodeItem::DocumentPaperId) : DM_Id(DevmodeItem::OutputPaperId),
                      &paperId, sizeof paperId))
    return FALSE;
  const DWORD count = o->paperListSize / sizeof(PaperRecord);
  for (DWORD i = 0; i < count && list[i].kind != 0; ++i) {
    if (list[i].paperId == paperId) {
      std::memcpy(buffer, list[i].name, 64);
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CFG_GetDevmodeProperty(DCI* iface, DEVMODEW* devmode, DWORD id, void* buffer, DWORD size) {
  ConfigObject* o = Obj(iface);
  if (devmode == nullptr) devmode = CFG_GetCurrentDevmode(o);
  if (devmode == nullptr) return FALSE;
  // Bit 24 marks ids that are answered from the paper list rather than from the devmode's own
  // items, so it is tested before DM_GetProperty sees the id.
  if (id & 0x1000000) return PaperRecordQuery(o, devmode, id, buffer, size);
  return DM_GetProperty(devmode, id, buffer, size);
}
BOOL CFG_SetDevmodeProperty(DCI* iface, DEVMODEW* devmode, DWORD id, void* value, DWORD size) {
  ConfigObject* o = Obj(iface);
  // With a null devmode the change is made in the object's current devmode itself, not in a copy.
  if (devmode == nullptr) devmode = CFG_GetCurrentDevmode(o);
  return DM_SetProperty(o, devmode, id, value, size);
}

// A null record means the object's own options; a caller with a record of its own gets its answer
// from that without the object being touched.
BOOL CFG_GetDeviceOptionProperty(DCI* iface, void* data, DWORD item, void* out, DWORD width) {
  const BYTE* record = data != nullptr ? static_cast<const BYTE*>(data) : DOPT_GetData(Obj(iface));
  return DOPT_GetItem(record, item, out, width);
}
// With null data the item is set in the object's own record. Writing a record out is a separate
// call, CFG_WriteDeviceOptions.
BOOL CFG_SetDeviceOptionItem(DCI* iface, void* data, DWORD item, DWORD value, DWORD width) {
  BYTE* record = data != nullptr ? static_cast<BYTE*>(data) : DOPT_GetData(Obj(iface));
  return DOPT_SetItem(record, item, value, width);
}

// The module answers every capability; without its entry the result is 0.
DWORD CFG_DeviceCapabilities(DCI* iface, PCWSTR deviceName, DWORD capability, PVOID output, DEVMODEW* devmode) {
  ConfigObject* o = Obj(iface);
  auto caps = CFG_ModuleSlot<PFN_MDL_DeviceCapabilities>(o, MDLFN_DeviceCapabilities);
  if (caps == nullptr) return 0;
  return caps(&o->host, CFG_GetPrinterHandle(o), o->printerName, deviceName, capability, output, devmode);
}

// The enable value goes last, so a failed width or length write never switches on a half-written
// size.
BOOL CFG_WriteUserPaperSize(ConfigObject* o, DWORD width, DWORD length) {
  if (!DM_WritePrinterDword(o, u"udpWidth", width)) return FALSE;
  if (!DM_WritePrinterDword(o, u"udpLength", length)) return FALSE;
  return DM_WritePrinterDword(o, u"udpEnable", 1);
}

BOOL CFG_SaveUserPaper(DCI* iface) {
  ConfigObject* o = Obj(iface);
  const BYTE* user = reinterpret_cast<const BYTE*>(o->userDevmodeCopy.get());
  // Only a user-defined paper marked as set, with both sides nonzero, is saved. In every other
  // case just the enable value is cleared, and the stored width and length stay for later.
  if (user != nullptr && (DM_LoadU32(user + dmpub::kFields) & DM_PAPERSIZE) &&
      DM_LoadI16(user + dmpub::kPaperSize) == kUserDefinedPaperId && DM_LoadI16(user + dmpub::kPaperWidth) != 0 &&
      DM_LoadI16(user + dmpub::kPaperLength) != 0) {
    return CFG_WriteUserPaperSize(o, static_cast<DWORD>(DM_LoadI16(user + dmpub::kPaperWidth)),
                                  static_cast<DWORD>(DM_LoadI16(user + dmpub::kPaperLength)));
  }
  return DM_WritePrinterDword(o, u"udpEnable", 0);
}

BOOL CFG_WriteUserPaper(DCI* iface, DWORD width, DWORD length) {
  ConfigObject* o = Obj(iface);
  if (!CFG_WriteUserPaperSize(o, width, length)) return FALSE;
  // The object's copy follows only after all three writes succeeded, so a failed write leaves it
  // unchanged.
  o->userPaperWidth = static_cast<SHORT>(width);
  o->userPaperLength = static_cast<SHORT>(length);
  return TRUE;
}

// Only kind 1 has a stored value; for other kinds the default comes straight back, while the write
// method refuses them.
DWORD CFG_ReadPreConfigStatus(DCI* iface, DWORD kind, DWORD defaultValue) {
  if (kind != 1) return defaultValue;
  return DM_ReadPrinterDword(Obj(iface), u"PreConfigStatus", defaultValue);
}
BOOL CFG_WritePreConfigStatus(DCI* iface, DWORD kind, DWORD value) {
  if (kind != 1) return FALSE;
  return DM_WritePrinterDword(Obj(iface), u"PreConfigStatus", value);
}

DWORD CFG_GetLastError(DCI* iface) { return CFG_GetLastErrorOf(Obj(iface)); }
void CFG_SetLastError(DCI* iface, DWORD code) { CFG_SetLastErrorOf(Obj(iface), code); }
// The first error wins: with 5 stored and 87 in the thread, 5 stays. A thread error of 0 stores
// nothing.
void CFG_StoreLastError(DCI* iface) {
  ConfigObject* o = Obj(iface);
  DWORD thread = GetLastError();
  if (o->lastError == 0 && thread != 0) o->lastError = thread;
}
// The counterpart of CFG_StoreLastError. A stored 5 goes to the thread only if the thread has no
// error; a thread error of 87 is kept. The stored code is cleared either way, so it is delivered
// at most once.
void CFG_RestoreLastError(DCI* iface) {
  ConfigObject* o = Obj(iface);
  if (GetLastError() == 0 && o->lastError != 0) SetLastError(o->lastError);
  o->lastError = 0;
}
void CFG_ClearLastError(DCI* iface) { Obj(iface)->lastError = 0; }
// A stored 0 is copied too and wipes the other object's error.
void CFG_CopyLastError(DCI* iface, DCI* other) {
  if (other != nullptr) Obj(other)->lastError = Obj(iface)->lastError;
}

PCWSTR CFG_GetInfoString(DCI* iface) { return Obj(iface)->infoString; }

BOOL CFG_GetConfigFileName(DCI* iface, PCWSTR fileName, PWSTR outName, PWSTR outDirectory, DWORD nameSize) {
  return CFG_ConfigFileTiedName(Obj(iface), fileName, outName, outDirectory, nameSize);
}
BOOL CFG_ConvertDevmode(DCI* iface, DWORD_PTR unused, DEVMODEW* source, void* buffer, DWORD* size, DWORD mode) {
  return DM_ConvertDevmode(Obj(iface), unused, source, buffer, size, mode);
}

// The forms stay the object's, so the caller must not free them. If they cannot be loaded the
// result is null and size and count are not written.
FORM_INFO_1W* CFG_GetForms(DCI* iface, DWORD* size, DWORD* count) {
  ConfigObject* o = Obj(iface);
  if (!DM_LoadForms(o)) return nullptr;
  if (size != nullptr) *size = o->formsSize;
  if (count != nullptr) *count = o->formsCount;
  return reinterpret_cast<FORM_INFO_1W*>(o->forms.get());
}

}  // namespace

// A const object at namespace scope has internal linkage in C++; this declaration gives the table
// external linkage so other sources can refer to it.
extern const DriverConfigInterface kDriverConfigTemplate;
// The entries are matched to the interface's members by position alone, so a method must be added
// or moved in both places together. Neighbours such as the list size methods share a signature,
// and swapping two of them would compile without a word.
const DriverConfigInterface kDriverConfigTemplate = {
    0,
    CFG_CreateSubObject,
    CFG_GetDefaultSettingsName,
    CFG_GetInfoBlock,
    CFG_GetExtensionTable,
    CFG_GetPrinterHandleIf,
    CFG_ReadUserLocale,
    CFG_GetResourceModule,
    CFG_GetResourceModuleName,
    CFG_TestHostFeature,
    CFG_GetHostModuleName,
    CFG_CallModuleSlot30,
    CFG_GetPaperList,
    CFG_GetPaperListSize,
    CFG_CopyPaperList,
    CFG_GetSourceList,
    CFG_GetSourceListSize,
    CFG_CopySourceList,
    CFG_GetCachedTable,
    CFG_GetCachedTableSize,
    CFG_CopyCachedTable,
    CFG_WriteFontSubstTable,
    CFG_GetDescription,
    CFG_GetDescProperty,
    CFG_GetDescList,
    CFG_GetDescInfo,
    CFG_GetDescFeature,
    CFG_GetDevmode,
    CFG_GetDevmodeSize,
    CFG_CopyDevmode,
    CFG_MergeDevmode,
    CFG_GetExportDevmodeSize,
    CFG_ImportDevmode,
    CFG_ExportDevmode,
    CFG_GetDeviceOptions,
    CFG_GetDeviceOptionsSize,
    CFG_CopyDeviceOptions,
    CFG_WriteDeviceOptions,
    CFG_FindDevmodeBlock,
    CFG_GetDevmodeProperty,
    CFG_SetDevmodeProperty,
    CFG_GetDeviceOptionProperty,
    CFG_SetDeviceOptionItem,
    CFG_DeviceCapabilities,
    CFG_SaveUserPaper,
    CFG_WriteUserPaper,
    CFG_ReadPreConfigStatus,
    CFG_WritePreConfigStatus,
    CFG_GetLastError,
    CFG_SetLastError,
    CFG_StoreLastError,
    CFG_RestoreLastError,
    CFG_ClearLastError,
    CFG_CopyLastError,
    CFG_GetInfoString,
    CFG_GetConfigFileName,
    CFG_ConvertDevmode,
    CFG_GetForms,
};
