/*
 * Opens the printer's binary configuration file and hands it out as an object with its own
 * function pointers for reading items and releasing. Creation gets a default and a
 * printer-specific path, picks one by comparing their stamps, opens a reader on it and checks its
 * header item before the object reaches the caller. The object owns its reader, and Release ends
 * both. The tied-name lookup opens such an object for a moment to combine the name in the file's
 * header with a name the caller gives.
 */
#include "config/cfgfile/config_file_object.h"

#include <cstring>

#include "config/devmode/devmode_bytes.h"
#include "config/object/config_file_paths.h"
#include "config/util/config_heap.h"
#include "config/object/config_object.h"
#include "config/object/config_tables.h"
#include "config/qmd/qmd_description.h"
#include "config/qmd/qmd_names.h"
#include "plat/codepage.h"

namespace {

inline constexpr WORD kProgramAlignment = 1;

BOOL CFF_Release(ConfigFileObject* self) {
  if (self == nullptr) return FALSE;
  CFR_Close(self->reader);
  return CFG_HeapFree(self);
}

// Returns 0 for a null object or a failed lookup, so a caller cannot tell a failure from an item
// of size 0.
DWORD CFF_GetItemSize(ConfigFileObject* self, DWORD item) {
  DWORD size = 0;
  if (self == nullptr || !CFR_GetItemSize(self->reader, item, &size)) return 0;
  return size;
}

WORD CFF_GetItemType(ConfigFileObject* self, DWORD item) {
  WORD type = 0;
  if (self == nullptr || !CFR_GetItemType(self->reader, item, &type)) return 0;
  return type;
}

BOOL CFF_GetItem(ConfigFileObject* self, DWORD item, void* buffer, DWORD size) {
  return self != nullptr && CFR_GetItem(self->reader, item, buffer, size);
}

// Item 2064 of a file as a 4-byte stamp; 0 when absent or not 4 bytes.
DWORD StampOf(PCWSTR path) {
  ConfigFileReader* r = CFR_Open(path, nullptr, 0, kProgramAlignment);
  if (r == nullptr) return 0;
  DWORD size = 0;
  BYTE value[4] = {};
  DWORD stamp = 0;
  if (CFR_GetItemSize(r, CFF_ITEM_STAMP, &size) && size <= 4 && CFR_GetItem(r, CFF_ITEM_STAMP, value, 4))
    stamp = DM_LoadU32(value);
  CFR_Close(r);
  return stamp;
}

// A file without a header item is accepted; one that has it must have it at exactly the expected
// size and readable.
bool Accepted(ConfigFileReader* r) {
  DWORD size = 0;
  if (!CFR_GetItemSize(r, CFF_ITEM_HEADER, &size)) return true;
  if (size != CFF_HEADER_ITEM_SIZE) return false;
  BYTE header[CFF_HEADER_ITEM_SIZE];
  return CFR_GetItem(r, CFF_ITEM_HEADER, header, sizeof header) != FALSE;
}

}  // namespace

BOOL CFG_CreateConfigFileObject(ConfigObject* o, void** out) {
  if (out == nullptr) return FALSE;
  *out = nullptr;
  WCHAR defaultPath[MAX_PATH] = {};
  WCHAR renamePath[MAX_PATH] = {};
  if (!CFG_ConfigFilePaths(o, defaultPath, renamePath, MAX_PATH)) return FALSE;
  auto* f = static_cast<ConfigFileObject*>(CFG_Alloc(sizeof(ConfigFileObject)));
  if (f == nullptr) return FALSE;
  f->Release = CFF_Release;
  f->GetItemSize = CFF_GetItemSize;
  f->GetItemType = CFF_GetItemType;
  f->GetItem = CFF_GetItem;
  // The file the printer data names replaces the default one unless it is older.
  const bool renamed = renamePath[0] != 0 && StampOf(renamePath) >= StampOf(defaultPath);
  // Equal stamps favour the printer data's file: 7 against 7 takes it, 6 against 7 keeps the
  // default.
  CFG_CopyWide(f->path, MAX_PATH, renamed ? renamePath : defaultPath);
  f->reader = CFR_Open(f->path, nullptr, 0, kProgramAlignment);
  if (f->reader == nullptr || !Accepted(f->reader)) {
    // The object is released here because the caller gets no pointer to it; *out is still null.
    CFF_Release(f);
    return FALSE;
  }
  *out = f;
  return TRUE;
}

// The caller owns the result and must end it through its Release; null means that no acceptable
// file could be opened.
ConfigFileObject* CFG_OpenConfigFile(ConfigObject* o) {
  void* f = nullptr;
  return CFG_CreateConfigFileObject(o, &f) ? static_cast<ConfigFileObject*>(f) : nullptr;
}

// outDirectory must hold MAX_PATH characters, as nameSize covers outName alone. Both are filled
// before the file is opened, so a FALSE result can still leave the driver directory and the
// configuration file's name in them.
BOOL CFG_ConfigFileTiedName(ConfigObject* o, PCWSTR fileName, PWSTR outName, PWSTR outDirectory, DWORD nameSize) {
  if (fileName == nullptr || outName == nullptr || outDirectory == nullptr || nameSize == 0) return FALSE;
  const PrinterDescription* d = CFG_GetDescriptionCached(o);
  if (d == nullptr || d->configFile.kind != QMD_CONFIG_BINFILE || d->configFile.fileName == nullptr) return FALSE;
  PCWSTR directory = CFG_GetDriverDirectory(o);
  if (directory == nullptr) return FALSE;
  CFG_CopyWide(outDirectory, MAX_PATH, directory);
  WCHAR name[MAX_PATH] = {};
  if (MultiByteToWideChar(CP_ACP, 0, d->configFile.fileName, -1, name, MAX_PATH) <= 0) return FALSE;
  name[MAX_PATH - 1] = 0;
  CFG_CopyWide(outName, nameSize, name);
  ConfigFileObject* file = CFG_OpenConfigFile(o);
  if (file == nullptr) return FALSE;
  PCSTR headerName = CFR_GetHeaderName(file->reader);
  BOOL found = FALSE;
  if (headerName != nullptr) {
    WCHAR wideHeader[CFF_HDR_NAME_BYTES + 1] = {};
    if (MultiByteToWideChar(CP_ACP, 0, headerName, -1, wideHeader, CFF_HDR_NAME_BYTES + 1) > 0) {
      // A header name that converts is enough for TRUE; if no tied name can be made, outName keeps
      // the configuration file's name.
      found = TRUE;
      WCHAR tied[MAX_PATH] = {};
      // A given name without an extension point leaves the configuration file's name.
      if (CFG_MakePrinterFileName(wideHeader, fileName, tied, MAX_PATH)) CFG_CopyWide(outName, nameSize, tied);
    }
  }
  file->Release(file);
  return found;
}
