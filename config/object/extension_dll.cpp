#include "config/object/extension_dll.h"

#include "config/object/config_file_paths.h"
#include "config/util/config_heap.h"
#include "config/object/config_object.h"
#include "plat/module.h"
#include "plat/wstring.h"

namespace {

inline constexpr DWORD kKindCreationMode1 = 1;
inline constexpr DWORD kKindOther = 2;

}  // namespace

DWORD EXT_Load(ConfigObject* o, DWORD kind, DWORD load) {
  auto name = CFG_ModuleSlot<PFN_MDL_ExtensionName>(o, MDLFN_ExtensionName);
  if (name == nullptr) return EXTLOAD_None;
  if (load == 0) return name(&o->host, kind, nullptr) ? EXTLOAD_Ready : EXTLOAD_None;
  WCHAR file[MAX_PATH] = {};
  if (!name(&o->host, kind, file)) return EXTLOAD_None;
  file[MAX_PATH - 1] = 0;
  PCWSTR directory = CFG_GetDriverDirectory(o);
  // The module names a file of the driver package, never a path elsewhere.
  if (directory == nullptr || !CFG_IsBareFileName(file)) return EXTLOAD_Failed;
  WCHAR path[MAX_PATH] = {};
  if (StringCchPrintfW(path, MAX_PATH, u"%s\\%s", directory, file) != 0) return EXTLOAD_Failed;

  // Each object takes its own reference: the platform's module table loads the library once for
  // the process, counts the objects' references and frees it with the last; an object whose
  // module names another file gets that file's library.
  HMODULE module = LoadLibraryW(path);
  if (module == nullptr) return EXTLOAD_Failed;
  auto* table = static_cast<ExtensionTable*>(CFG_Alloc(sizeof(ExtensionTable)));
  auto entry = reinterpret_cast<PFN_ExtGetFunctions>(GetProcAddress(module, kExtensionEntryName));
  if (table != nullptr && entry != nullptr && entry(table, kExtensionSlotCount)) {
    o->extensionTable = table;
    o->extensionModule = module;
    return EXTLOAD_Ready;
  }
  CFG_HeapFree(table);
  // Without a table the object never unloads it, so this load is taken back here.
  FreeLibrary(module);
  return EXTLOAD_Unfilled;
}

void EXT_Unload(ConfigObject* o) {
  if (o->extensionTable == nullptr) return;
  CFG_HeapFree(o->extensionTable);
  o->extensionTable = nullptr;
  if (o->extensionModule != nullptr) FreeLibrary(o->extensionModule);
  o->extensionModule = nullptr;
}

BOOL CFG_LoadExtension(ConfigObject* o) {
  const DWORD kind = o->creationMode == 1 ? kKindCreationMode1 : kKindOther;
  if (EXT_Load(o, kind, 0) != EXTLOAD_Ready) return TRUE;
  return EXT_Load(o, kind, 1) != EXTLOAD_Failed;
}

void (*EXT_Entry(const ConfigObject* o, DWORD slot))() {
  if (o == nullptr || slot >= kExtensionSlotCount) return nullptr;
  const auto* table = static_cast<const ExtensionTable*>(o->extensionTable);
  return table != nullptr ? table->slots[slot] : nullptr;
}
