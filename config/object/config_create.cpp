/*
 * Creates and destroys the ConfigObject behind a DriverConfigInterface. Creation asks the module
 * for its function table, allocates the object and the module's private area as one block, and
 * fills the tables and slots. It then loads the extension, takes sizes and names from the module
 * info, initialises the private area and copies the user devmode. Each step relies on earlier
 * ones, so the order matters. Once the object is constructed, a failure is cleaned up through
 * CFG_DestroyConfig, which therefore has to cope with a partly built object.
 */
#include "config/object/config_object.h"

#include <cstring>
#include <new>

#include "config/devmode/devmode_classify.h"
#include "config/devmode/devmode_layout.h"
#include "config/util/config_heap.h"
#include "config/object/extension_dll.h"
#include "config/object/config_printer.h"
#include "config/object/config_tables.h"
#include "contracts/config/paper_records.h"
#include "config/qmd/qmd_cache.h"
#include "plat/errors.h"
#include "plat/module.h"
#include "plat/sync.h"

namespace {

inline constexpr DWORD kFormPaperIdFirst = 300;
inline constexpr DWORD kFormPaperIdLast = 4000;

DWORD RoundUp4(DWORD v) { return (v + 3) & ~3u; }

// Reads the defaults from the object's own host table, so CFG_CopyTableTemplates must have run.
// Each id here must be listed in kModuleSlotIds, because the index is used without a test.
void InstallDefaults(ConfigObject* o) {
  auto set = [o](DWORD id, auto fn) { o->moduleSlots[CFG_ModuleSlotIndex(id)] = reinterpret_cast<ModuleProc>(fn); };
  set(MDLFN_DeviceCapabilities, o->host.DefDeviceCapabilities);
  set(MDLFN_BuildPaperList, o->host.DefBuildPaperList);
  set(MDLFN_GetPaperSourceList, o->host.DefNewSourceList);
  set(MDLFN_BuildFontFaceName, o->host.DefBuildFontFaceName);
  set(MDLFN_CopyBlock, o->host.DefCopyBlock);
  set(MDLFN_FixupAfterConvert, o->host.DefFixupAfterConvert);
  set(MDLFN_FixupDevmode, o->host.DefMonoFixup);
  set(MDLFN_SetPublicDefaults, o->host.DefSetPublicDefaults);
  set(MDLFN_MergePublicDevmode, o->host.DefMergePublicFields);
}

// Copies the user devmode given at creation when it is one this driver can read.
BOOL CopyUserDevmode(ConfigObject* o, const DEVMODEW* user) {
  o->userDevmode = user;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(user);
  WORD charset = 0;
  WORD kind = CFG_ClassifyDevmode(o, user, &charset, nullptr);
  // A devmode this driver cannot read does not stop creation: the result is TRUE, with no copy
  // made.
  if (kind == DMKIND_Unusable) return TRUE;
  DWORD size = DM_DeclaredDevmodeSize(bytes, kind, charset);
  DWORD exported = CFG_GetExportedDevmodeSize(o);
  // The copy gets room for at least the exported size, though only the declared bytes are filled:
  // with 220 declared and 1000 exported, 1000 are allocated and 220 copied.
  DWORD copySize = size > exported ? size : exported;
  if (size == 0 || copySize == 0) return FALSE;
  auto* copy = static_cast<BYTE*>(CFG_Alloc(copySize));
  if (copy == nullptr) return FALSE;
  std::memcpy(copy, bytes, size);
  // Only the public part is usable here, so the copy's driver-extra word is zeroed and it no
  // longer claims private data. The word's place depends on the character set, as the ANSI device
  // name is shorter; the caller's devmode is not changed.
  if (kind == DMKIND_PublicOnly) {
    const DWORD extraAt = charset == kCharsetAnsi ? 38 : dmpub::kDriverExtra;
    copy[extraAt] = 0;
    copy[extraAt + 1] = 0;
  }
  o->userDevmodeCopy.Reset(reinterpret_cast<DEVMODEW*>(copy));
  return TRUE;
}

}  // namespace

// Size of the settings behind the base blocks, including the extension's share and the rounding: a
// module with 100 bytes and an extension with 38 give 140. The comparison keeps the unsigned
// subtraction from wrapping.
DWORD CFG_ModuleSettingsBytes(const ConfigObject* o) {
  const DWORD base = DM_GetBaseSize(o->sectionMask);
  return o->internalDevmodeSize > base ? o->internalDevmodeSize - base : 0;
}

INT CFG_ModuleSlotIndex(DWORD id) {
  for (DWORD i = 0; i < kModuleSlotCount; ++i)
    if (kModuleSlotIds[i] == id) return static_cast<INT>(i);
  return -1;
}

// Defaults go in first and the module's entries replace them, so a null function keeps the
// default, an unknown id is ignored and the last of two equal ids wins. Success requires the slot
// for id 1 to be filled.
BOOL CFG_InstallModuleSlots(ConfigObject* o, const ModuleTableRecord* record) {
  InstallDefaults(o);
  for (DWORD i = 0; record != nullptr && record->table != nullptr && i < record->count; ++i) {
    const ModuleFunctionPair& pair = record->table[i];
    if (pair.id == MDLFN_END && pair.function == nullptr) break;
    if (pair.function == nullptr) continue;
    // Without a private area there is nothing for these two to work on, so their slots are not
    // filled. This is why privateAreaOffset must be set before this call.
    if ((pair.id == MDLFN_InitPrivateArea || pair.id == MDLFN_TermPrivateArea) && o->privateAreaOffset == 0) continue;
    INT index = CFG_ModuleSlotIndex(pair.id);
    if (index >= 0) o->moduleSlots[index] = pair.function;
  }
  return o->moduleSlots[CFG_ModuleSlotIndex(1)] != nullptr;
}

// The info record starts zeroed, so a field the module does not fill reads as 0, which several
// tests below take as not given.
BOOL CFG_InitFromModuleInfo(ConfigObject* o) {
  ModuleInfo info;
  std::memset(&info, 0, sizeof info);
  auto getInfo = CFG_ModuleSlot<PFN_MDL_GetModuleInfo>(o, MDLFN_GetModuleInfo);
  if (getInfo == nullptr || !getInfo(&o->host, &info)) return FALSE;
  if (auto extensionInfo = EXT_Slot<PFN_EXT_ModuleInfo>(o, EXTFN_ModuleInfo)) {
    // The sizes become the module's plus the extension's; the extension's own are kept apart.
    const DWORD settings = info.settingsBlockSize;
    const DWORD privateBlock = info.privateBlockSize;
    // Cleared so that what the extension writes can be told from the module's sizes: with 100 from
    // the module and 40 from the extension, 40 is kept apart and the total becomes 140. The other
    // fields still hold the module's values when the extension is called.
    info.settingsBlockSize = 0;
    info.privateBlockSize = 0;
    if (!extensionInfo(&o->host, &info)) return FALSE;
    o->extensionSettingsBytes = info.settingsBlockSize;
    o->extensionOptionBytes = info.privateBlockSize;
    // Sizes the header's 16-bit words could not hold are not taken.
    if (o->extensionSettingsBytes > 0x4000 || o->extensionOptionBytes > 0x4000) return FALSE;
    info.settingsBlockSize += settings;
    info.privateBlockSize += privateBlock;
  }
  o->moduleFlags = info.flags;
  // Bit 0 is forced on, so the first section is present whatever mask the module reports.
  o->sectionMask = info.devmodeBlockMask | 1u;
  std::memcpy(o->pdlName, info.pdlName, sizeof o->pdlName);
  std::memcpy(o->defaultSettingsName, info.defaultSettingsName, sizeof o->defaultSettingsName);
  std::memcpy(o->productKeyName, info.productKeyName, sizeof o->productKeyName);
  // Keep the stored names terminated whatever the module wrote.
  o->pdlName[kPdlNameChars - 1] = 0;
  o->defaultSettingsName[kSettingsNameChars - 1] = 0;
  o->productKeyName[kProductKeyChars - 1] = 0;
  o->appTable = info.appTable;
  o->formPaperIdFirst = info.formPaperIdFirst;
  o->formPaperIdLast = info.formPaperIdLast;
  // The range is replaced as a pair: 500 with 0 becomes 300 to 4000, not 500 to 4000.
  if (o->formPaperIdFirst == 0 || o->formPaperIdLast == 0) {
    o->formPaperIdFirst = kFormPaperIdFirst;
    o->formPaperIdLast = kFormPaperIdLast;
  }
  o->formSizeMode = info.formSizeMode;
  if (info.formSizeMode == 1) std::memcpy(o->formSizeLimits, info.formSizeLimits, sizeof o->formSizeLimits);
  if (info.exportedDevmodeSize > 0) o->exportedDevmodeSize = info.exportedDevmodeSize;
  // Both sizes come from the combined totals, so this must follow the extension step. A private
  // block of 101 bytes is rounded to 104 and gives a device-option size of 140.
  o->internalDevmodeSize = DM_GetBaseSize(o->sectionMask) + RoundUp4(info.settingsBlockSize);
  o->deviceOptionsSize = RoundUp4(info.privateBlockSize) + 36;
  if (info.infoString[0] != 0) {
    o->infoString.Reset(static_cast<PWSTR>(CFG_Alloc(kInfoStringChars * sizeof(WCHAR))));
    if (o->infoString == nullptr) return FALSE;
    if (!CFG_CopyWide(o->infoString, kInfoStringChars, info.infoString)) {
      // A string without a terminator inside its 260 characters is kept cut.
      o->infoString[kInfoStringChars - 1] = 0;
    }
  }
  return TRUE;
}

DriverConfigInterface* CFG_CreateConfig(const ConfigCreateParams* params, DWORD mode) {
  return CFG_CreateConfigWith(params, mode, nullptr);
}

// Returns null on failure, with nothing left for the caller to free. A null moduleEntry selects
// the linked MDL_GetFunctionTable.
DriverConfigInterface* CFG_CreateConfigWith(const ConfigCreateParams* params, DWORD mode,
                                            PFN_MDL_GetFunctionTable moduleEntry) {
  if (params == nullptr) return nullptr;
  if (moduleEntry == nullptr) moduleEntry = &MDL_GetFunctionTable;
  ModuleTableRecord record{};
  if (!moduleEntry(params->printer, 0, 1, 12, &record) || record.count == 0) return nullptr;

  DWORD privateSize = 0;
  // The private size must be known before the allocation, so this function is called straight from
  // the module's table, without arguments and before any object exists.
  for (DWORD i = 0; record.table != nullptr && i < record.count; ++i) {
    if (record.table[i].id == 32 && record.table[i].function != nullptr) {
      privateSize = reinterpret_cast<DWORD (*)()>(record.table[i].function)();
      break;
    }
  }
  // One block holds both parts, with the private area starting at sizeof(ConfigObject); freeing
  // the block releases both.
  void* block = CFG_Alloc(sizeof(ConfigObject) + privateSize);
  if (block == nullptr) return nullptr;
  auto* o = new (block) ConfigObject{};
  CFG_CopyTableTemplates(o);
  if (privateSize != 0) o->privateAreaOffset = sizeof(ConfigObject);

  bool ok = CFG_InstallModuleSlots(o, &record);
  if (ok) {
    o->creationMode = mode;
    o->creatorPrinter = params->printer;
    o->printer = params->printer;
    o->moduleA = params->moduleA;
    o->moduleB = params->moduleB;
    o->devmodeCharset = kCharsetWide;
    o->engineDevice = params->engineDevice;
    o->sharedLock = params->sharedLock;
    if (params->printerName != nullptr && params->printerName[0] != 0) {
      o->printerName.Reset(CFG_DupStringW(params->printerName));
      ok = o->printerName != nullptr;
    }
    if (ok && params->descriptionPath != nullptr) {
      o->descriptionPath.Reset(CFG_DupStringW(params->descriptionPath));
      ok = o->descriptionPath != nullptr;
    }
    o->lastError = 0;
  }
  // The model option module of this driver names no extension; one that does gets it loaded.
  if (ok) ok = CFG_LoadExtension(o) != FALSE;
  if (ok) ok = CFG_InitFromModuleInfo(o) != FALSE;
  if (ok) {
    // Runs after the module info is stored, so the module can already use the object's sizes
    // through the host interface.
    if (auto init = CFG_ModuleSlot<void (*)(HostInterface*, void*)>(o, MDLFN_InitPrivateArea))
      init(&o->host, reinterpret_cast<BYTE*>(o) + o->privateAreaOffset);
  }
  if (ok && params->userDevmode != nullptr) ok = CopyUserDevmode(o, params->userDevmode) != FALSE;
  if (!ok) {
    CFG_DestroyConfig(&o->config);
    return nullptr;
  }
  return &o->config;
}

// The terminate function receives the host interface, so it must run while the object is still
// intact. The destructor is called by hand because the object was built with placement new in a
// CFG_Alloc block, which is then freed along with the private area.
BOOL CFG_DestroyConfig(DriverConfigInterface* iface) {
  ConfigObject* o = CFG_FromConfig(iface);
  if (o == nullptr) return FALSE;
  EXT_Unload(o);
  if (o->privateAreaOffset != 0) {
    if (auto term = CFG_ModuleSlot<void (*)(HostInterface*, void*)>(o, MDLFN_TermPrivateArea))
      term(&o->host, reinterpret_cast<BYTE*>(o) + o->privateAreaOffset);
  }
  CFG_ClosePrinterIfOwned(o);
  if (o->description != nullptr) QMD_ReleaseDescription(o->description);
  o->~ConfigObject();
  return CFG_HeapFree(o);
}

// Stores the code in the object and in the thread, so that it can be read back through either.
void CFG_SetLastErrorOf(ConfigObject* o, DWORD code) {
  o->lastError = code;
  SetLastError(code);
}

// A nonzero code in the object wins over the thread's. After CFG_SetLastErrorOf with 0, the result
// is whatever the thread's last error is at the time of the call.
DWORD CFG_GetLastErrorOf(ConfigObject* o) { return o->lastError != 0 ? o->lastError : GetLastError(); }
