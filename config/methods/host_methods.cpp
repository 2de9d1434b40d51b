// The host interface: what the model option module and the extension reach through the
// configuration object, and the library defaults behind the module slots.
#include <cstring>
#include <initializer_list>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_layout.h"
#include "config/devmode/devmode_property.h"
#include "config/devoptions/device_options.h"
#include "config/util/config_heap.h"
#include "config/object/config_methods.h"
#include "config/object/config_object.h"
#include "config/object/config_printer.h"
#include "config/object/config_tables.h"
#include "contracts/config/paper_records.h"
#include "config/object/spooler_passthrough.h"
#include "config/qmd/qmd_description.h"
#include "config/qmd/qmd_query.h"
#include "plat/resource.h"

// Calls arrive with a HostInterface that is embedded in a ConfigObject; Obj turns it back into the
// object, and the work then goes to the DM_, DOPT_, QMD_ and CFG_ helpers. Where a devmode or
// device-option record may be passed in, null selects the object's own. The Def functions are
// fallbacks that config_create.cpp puts into the module slots before the module's own functions
// replace them. CFG_CopyTableTemplates has to run on a new object first, because it gives the
// object its private copies of both tables and the offsets that belong to them.
extern const DriverConfigInterface kDriverConfigTemplate;

namespace {

ConfigObject* Obj(HostInterface* host) { return CFG_FromHost(host); }

void HOST_ReadUserLocale(HostInterface* host) { CFG_ReadUserLocaleOnce(Obj(host)); }
ULONG_PTR HOST_GetDescProperty(HostInterface* host, DWORD id) {
  return QMD_GetProperty(CFG_GetDescriptionCached(Obj(host)), id);
}
// Reads from the caller's record when one is given, otherwise from the object's own data; no
// header check is made here, unlike in the setter below.
BOOL HOST_GetDeviceOptionProperty(HostInterface* host, void* data, DWORD item, void* out, DWORD width) {
  const BYTE* record = data != nullptr ? static_cast<const BYTE*>(data) : DOPT_GetData(Obj(host));
  return DOPT_GetItem(record, item, out, width);
}
BOOL HOST_SetDeviceOptionItem(HostInterface* host, void* data, DWORD item, DWORD value, DWORD width) {
  BYTE* record = data != nullptr ? static_cast<BYTE*>(data) : DOPT_GetData(Obj(host));
  // Writing needs a record with the current header layout: one in format 28, or one whose
  // header-size word differs from kHeaderSize, is refused before any byte changes.
  if (record == nullptr || DM_LoadU16(record) == dopt::kFormat28 ||
      DM_LoadU16(record + dopt::kHeaderSizeAt) != dopt::kHeaderSize)
    return FALSE;
  return DOPT_SetItem(record, item, value, width);
}
// One matching bit is enough: mask 0x3 gives TRUE when only 0x1 is present, and mask 0 gives
// FALSE.
BOOL HOST_TestHostFeature(HostInterface* host, DWORD mask) { return (CFG_GetHostFeatures(Obj(host)) & mask) != 0; }
// Does nothing, but fills its place in the table so that callers need not test for a null entry.
void HOST_Trace(HostInterface*, PCSTR) {}
DWORD HOST_GetLastError(HostInterface* host) { return CFG_GetLastErrorOf(Obj(host)); }
void HOST_SetLastError(HostInterface* host, DWORD code) { CFG_SetLastErrorOf(Obj(host), code); }
FORM_INFO_1W* HOST_GetForms(HostInterface* host, DWORD* size, DWORD* count) {
  ConfigObject* o = Obj(host);
  return o->config.GetForms(&o->config, size, count);
}

// A part of device-option data found through one of its 16-bit offset words; every record has
// the object's device-option size, so an offset outside it names nothing. (The object's own
// record always has its module part right behind the header, and stored records are read into
// blocks with a record's size of room behind any such offset.)
void* OptionPart(ConfigObject* o, BYTE* data, LONG offset) {
  // The sign is tested first because the cast would turn a negative offset into a huge DWORD. The
  // end is exclusive: with a size of 136, offset 135 is accepted and 136 gives null.
  if (offset < 0 || static_cast<DWORD>(offset) >= o->deviceOptionsSize) return nullptr;
  return data + offset;
}

}  // namespace

// Returns 0 when no description can be had, so callers cannot tell that case from a stored id of
// 0.
DWORD HOST_GetModelId(HostInterface* host) {
  const PrinterDescription* d = CFG_GetDescriptionCached(Obj(host));
  return d != nullptr ? d->general.printerModelId : 0;
}

PCWSTR HOST_GetPrinterName(HostInterface* host) { return Obj(host)->printerName; }

// The resource DLL is loaded on the first request for it, so that kind can fail and return null;
// the module and engine handles are simply those stored at creation.
HANDLE HOST_GetHandle(HostInterface* host, DWORD kind) {
  ConfigObject* o = Obj(host);
  switch (kind) {
    case HOSTHANDLE_Printer: return CFG_GetPrinterHandle(o);
    case HOSTHANDLE_ModuleA: return o->moduleA;
    case HOSTHANDLE_ModuleB: return o->moduleB;
    case HOSTHANDLE_EngineDevice: return o->engineDevice;
    case HOSTHANDLE_ResourceDll: return CFG_LoadResourceDll(o) ? o->resourceDll.get() : nullptr;
    default: return nullptr;
  }
}

// Returns pointers into data that already exists, so the caller must not free them. The argument
// given replaces the object's own devmode or option data only for the kinds that read it; the
// others ignore it. An unknown kind gives null.
void* HOST_GetObject(HostInterface* host, DWORD kind, void* given) {
  ConfigObject* o = Obj(host);
  switch (kind) {
    case HOSTGET_PrivateArea:
      // The private area lies in the same heap block as the object, so it is found by offset; 0
      // means the module asked for none.
      return o->privateAreaOffset != 0 ? reinterpret_cast<BYTE*>(o) + o->privateAreaOffset : nullptr;
    case HOSTGET_DevmodeOrCurrent: return given != nullptr ? given : CFG_GetCurrentDevmode(o);
    case HOSTGET_CurrentDevmode: return CFG_GetCurrentDevmode(o);
    case HOSTGET_DeviceOptions: return DOPT_GetData(o);
    case HOSTGET_PaperList: return DM_GetPaperList(o, 0);
    case HOSTGET_Description: return CFG_GetDescriptionCached(o);
    case HOSTGET_SettingsPart:
    case HOSTGET_ExtensionSettingsPart: {
      auto* devmode = static_cast<DEVMODEW*>(given != nullptr ? given : CFG_GetCurrentDevmode(o));
      if (devmode == nullptr) return nullptr;
      // The module reads and writes its whole settings block, the extension the size the header
      // gives its part: that much must lie inside the devmode, not just the part's start.
      if (kind == HOSTGET_SettingsPart) return DM_SettingsPartInDevmode(devmode, CFG_ModuleSettingsBytes(o), FALSE);
      // The header word is loaded signed, and the cast to WORD makes it a size from 0 to 65535, so
      // a stored 0xFFFF counts as 65535 and not as -1.
      return DM_SettingsPartInDevmode(devmode, static_cast<WORD>(DM_LoadI16(DM_Bytes(devmode) + dmhdr::kExtensionSize)),
                                      TRUE);
    }
    case HOSTGET_OptionsModulePart:
    case HOSTGET_OptionsExtensionPart: {
      auto* data = static_cast<BYTE*>(given != nullptr ? given : DOPT_GetData(o));
      if (data == nullptr) return nullptr;
      // The words read below reach up to byte 15, so a smaller record could not hold them.
      if (o->deviceOptionsSize < 16) return nullptr;
      const DWORD format = DM_LoadU16(data);
      if (kind == HOSTGET_OptionsModulePart) {
        // Where the offset word sits depends on the format. In format 28 the first word is itself
        // the offset, so the part starts at byte 28; format 256 keeps it at byte 8, and other
        // records at byte 12.
        if (format == 28) return OptionPart(o, data, DM_LoadI16(data));
        if (format == 256) return OptionPart(o, data, DM_LoadI16(data + 8));
        return OptionPart(o, data, DM_LoadI16(data + 12));
      }
      // These two formats are treated as having no extension part.
      if (format == 28 || format == 256) return nullptr;
      // The extension part follows the module part: offset plus length, added as LONG so that the
      // sum cannot wrap at 16 bits. Words 36 and 100 give 136, which OptionPart accepts only if
      // the record is longer than that.
      return OptionPart(o, data, static_cast<LONG>(DM_LoadI16(data + 12)) + DM_LoadI16(data + 14));
    }
    default: return nullptr;
  }
}

// Only the low 16 bits of the id count, as paper ids are SHORT values: 70000 would be looked up as
// 4464.
DWORD HOST_GetPaperKey(HostInterface* host, DWORD paperId) {
  return DM_PaperNameCrc(Obj(host), nullptr, static_cast<SHORT>(paperId));
}

BOOL HOST_GetDevmodeProperty(HostInterface* host, DEVMODEW* devmode, DWORD id, void* buffer, DWORD size) {
  if (devmode == nullptr) devmode = CFG_GetCurrentDevmode(Obj(host));
  return DM_GetProperty(devmode, id, buffer, size);
}

BOOL HOST_SetDevmodeProperty(HostInterface* host, DEVMODEW* devmode, DWORD id, void* value, DWORD size) {
  ConfigObject* o = Obj(host);
  if (devmode == nullptr) devmode = CFG_GetCurrentDevmode(o);
  return DM_SetProperty(o, devmode, id, value, size);
}

INT HOST_LoadString(HostInterface* host, UINT id, WCHAR* buffer, INT capacity) {
  ConfigObject* o = Obj(host);
  if (!CFG_LoadResourceDll(o)) return 0;
  // LoadStringW treats a capacity of 0 as a request to store a pointer to the resource in the
  // buffer, so that case must not reach it.
  if (buffer == nullptr || capacity <= 0) return 0;
  return LoadStringW(o->resourceDll, id, buffer, capacity);
}

void* HOST_LoadResource(HostInterface* host, DWORD id, DWORD type, DWORD* size) {
  ConfigObject* o = Obj(host);
  // Cleared before anything can fail, so a null result comes with a size of 0.
  if (size != nullptr) *size = 0;
  if (!CFG_LoadResourceDll(o)) return nullptr;
  HRSRC info = FindResourceW(o->resourceDll, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(type));
  if (info == nullptr) return nullptr;
  HGLOBAL data = LoadResource(o->resourceDll, info);
  if (data == nullptr) return nullptr;
  if (size != nullptr) *size = SizeofResource(o->resourceDll, info);
  // The pointer refers to the loaded DLL's own image: it is read-only, is not freed, and is good
  // only while that DLL stays loaded.
  return LockResource(data);
}

// Default source list with a single record. The size is in bytes and is left unwritten when the
// allocation fails, so test the returned pointer first.
PaperSourceRecord* HOST_DefNewSourceList(HostInterface*, DWORD* size) {
  auto* list = static_cast<PaperSourceRecord*>(CFG_Alloc(sizeof(PaperSourceRecord)));
  if (list != nullptr && size != nullptr) *size = sizeof(PaperSourceRecord);
  return list;
}

// Default answer for a module without font names: an empty string, a size of 64 and a count of 0,
// reported as success. Each output is optional.
BOOL HOST_DefBuildFontFaceName(HostInterface*, BYTE* buffer, DWORD* size, DWORD* count, DWORD) {
  if (buffer != nullptr) buffer[0] = 0;
  if (size != nullptr) *size = 64;
  if (count != nullptr) *count = 0;
  return TRUE;
}

// The caller must provide a target with room for source->count bytes, since target->count is
// overwritten and not consulted. An empty source returns FALSE and leaves the target as it was.
BOOL HOST_DefCopyBlock(HostInterface*, CountedBlockRecord* source, CountedBlockRecord* target) {
  if (source == nullptr || target == nullptr || source->data == nullptr || target->data == nullptr ||
      source->count == 0)
    return FALSE;
  std::memcpy(target->data, source->data, source->count);
  target->count = source->count;
  return TRUE;
}

// Brings dependent fields back into line after a conversion: the public print quality follows the
// block's resolution, and the bit depths are reduced to 1 or 24. A devmode without the block needs
// nothing and counts as success.
BOOL HOST_DefFixupAfterConvert(HostInterface* host, DEVMODEW* devmode) {
  BYTE* block = DM_FindBlock(Obj(host), devmode, DevmodeBlock::PageSetup);
  if (block == nullptr) return TRUE;
  BYTE* p = DM_Bytes(devmode);
  DM_StoreU16(p + dmpub::kPrintQuality, DM_LoadU16(block + dmb2::kResolution));
  BYTE& renderBits = block[dmb2::kRenderBitsPerPixel];
  renderBits = renderBits != 0 ? 24 : 1;
  // renderBits is a reference, so this sees the value just normalised. A stored 8 becomes 24 and
  // gives 24 here; a stored 0 becomes 1 and gives 1, unless the render path is 1, which gives 24.
  block[dmb2::kOutputBitsPerPixel] = (block[dmb2::kRenderPath] != 1 && renderBits < 24) ? 1 : 24;
  return TRUE;
}

// Resets settings that do not go with mode word 2 in the device options. In other modes, or when
// the block or record is absent, the devmode stays untouched and the result is still TRUE.
BOOL HOST_DefMonoFixup(HostInterface* host, DEVMODEW* devmode) {
  ConfigObject* o = Obj(host);
  BYTE* b2 = DM_FindBlock(o, devmode, DevmodeBlock::PageSetup);
  const BYTE* record = DOPT_GetData(o);
  if (b2 == nullptr || record == nullptr || DM_LoadU16(record + dopt::kModeWordAt) != 2) return TRUE;
  DM_StoreU32(b2 + dmb2::kDeviceFlags, DM_LoadU32(b2 + dmb2::kDeviceFlags) & ~3u);
  if (DM_LoadU16(b2 + dmb2::kOutputMode) == 32) DM_StoreU16(b2 + dmb2::kOutputMode, 1);
  DWORD options = DM_LoadU32(b2 + dmb2::kOptionFlags);
  // The arrangement is reset only along with one of these two flags; if neither is set, its value
  // is kept.
  if (options & 0x8) {
    options &= ~0x8u;
    b2[dmb2::kArrangement] = 0;
  }
  if (options & 0x20000) {
    options &= ~0x20000u;
    b2[dmb2::kArrangement] = 0;
  }
  DM_StoreU32(b2 + dmb2::kOptionFlags, options);
  DM_StoreU32(b2 + dmb2::kRenderingFlags, DM_LoadU32(b2 + dmb2::kRenderingFlags) & ~0x4u);
  // The remaining blocks are optional, so each is changed only if found. LayoutOption20 is a
  // single byte, while the three items after it are 16-bit words.
  if (BYTE* b3 = DM_FindBlock(o, devmode, DevmodeBlock::PageLayout)) {
    b3[DM_ItemOffset(DevmodeItem::LayoutOption20)] = 1;
    for (DevmodeItem item : {DevmodeItem::LayoutOption22, DevmodeItem::LayoutOption24, DevmodeItem::LayoutOption26})
      DM_StoreU16(b3 + DM_ItemOffset(item), 1);
  }
  if (BYTE* b9 = DM_FindBlock(o, devmode, DevmodeBlock::PaperSources)) {
    BYTE& specialPages = b9[DM_ItemOffset(DevmodeItem::SpecialPages)];
    if (specialPages == 4) specialPages = 0;
  }
  return TRUE;
}

namespace {

// Entries match the members of HostInterface by position, so both orders must change together. The
// compiler does not catch every swap: HOST_DefFixupAfterConvert and HOST_DefMonoFixup have the
// same signature.
const HostInterface kHostTemplate = {
    0,
    HOST_GetModelId,
    HOST_ReadUserLocale,
    HOST_GetPrinterName,
    HOST_GetDescProperty,
    HOST_GetHandle,
    HOST_GetObject,
    HOST_GetPaperKey,
    HOST_GetDevmodeProperty,
    HOST_SetDevmodeProperty,
    HOST_GetDeviceOptionProperty,
    HOST_SetDeviceOptionItem,
    HOST_TestHostFeature,
    HOST_LoadString,
    HOST_LoadResource,
    HOST_Trace,
    HOST_GetLastError,
    HOST_SetLastError,
    DM_BuildPaperList,
    HOST_DefNewSourceList,
    HOST_DefBuildFontFaceName,
    HOST_DefCopyBlock,
    HOST_DefFixupAfterConvert,
    HOST_DefMonoFixup,
    DM_SetPublicDefaults,
    DM_MergePublicFields,
    CFG_DefDeviceCapabilities,
    HOST_GetForms,
    HOST_OpenPrinter,
    HOST_ClosePrinter,
    HOST_SetPrinter,
    HOST_GetPrinter,
    HOST_GetPrinterDriver,
    HOST_SetPrinterData,
    HOST_GetPrinterData,
    HOST_DeletePrinterData,
    HOST_WritePrinterDataEx,
    HOST_ReadPrinterDataEx,
    HOST_GetOsVersionKind,
};

}  // namespace

// The offsets are written after the copies because assigning a whole table overwrites them. They
// record where each table sits inside the object, so a table copied elsewhere no longer leads back
// to it.
void CFG_CopyTableTemplates(ConfigObject* o) {
  o->config = kDriverConfigTemplate;
  o->config.offset = offsetof(ConfigObject, config);
  o->host = kHostTemplate;
  o->host.offset = offsetof(ConfigObject, host);
}
