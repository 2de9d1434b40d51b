/*
 * Builds the path of a printer's configuration file from the driver directory and the
 * description's file name, plus an optional replacement path from printer data. The default path
 * decides success; once it is built, a problem with the replacement merely leaves that path empty.
 * The replacement name must be a bare file name and the file must open for reading.
 */
#include "config/object/config_file_paths.h"

#include "config/util/config_heap.h"
#include "config/object/config_object.h"
#include "config/object/config_printer.h"
#include "config/object/config_tables.h"
#include "config/qmd/qmd_description.h"
#include "plat/codepage.h"
#include "plat/fileio.h"
#include "plat/wstring.h"

namespace {

inline constexpr DWORD kRenameChars = 32;  // a 64-byte buffer

// Tests by opening for shared reading, so a file that exists but cannot be opened counts as
// absent.
bool FileExists(PCWSTR path) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

}  // namespace

BOOL CFG_IsBareFileName(PCWSTR name) {
  if (name == nullptr || name[0] == 0) return FALSE;
  SIZE_T length = 0;
  for (; name[length] != 0; ++length) {
    WCHAR c = name[length];
    // Printer data is outside input: it may only pick another file beside the default one.
    if (c == u'\\' || c == u'/' || c == u':' || c < 0x20) return FALSE;
  }
  // Names such as "..." or ".cfg" pass; just the exact one-dot and two-dot names are refused here.
  if ((length == 1 && name[0] == u'.') || (length == 2 && name[0] == u'.' && name[1] == u'.')) return FALSE;
  return TRUE;
}

BOOL CFG_ConfigFilePaths(ConfigObject* o, PWSTR defaultPath, PWSTR renamePath, DWORD capacity) {
  if (defaultPath == nullptr || renamePath == nullptr || capacity == 0) return FALSE;
  // Both outputs become empty strings before the first lookup that can fail.
  defaultPath[0] = 0;
  renamePath[0] = 0;
  const PrinterDescription* d = CFG_GetDescriptionCached(o);
  if (d == nullptr || d->configFile.kind != QMD_CONFIG_BINFILE || d->configFile.fileName == nullptr) return FALSE;
  PCWSTR directory = CFG_GetDriverDirectory(o);
  if (directory == nullptr) return FALSE;
  WCHAR name[MAX_PATH] = {};
  if (MultiByteToWideChar(CP_ACP, 0, d->configFile.fileName, -1, name, MAX_PATH) <= 0) return FALSE;
  name[MAX_PATH - 1] = 0;
  if (StringCchPrintfW(defaultPath, capacity, u"%s\\%s", directory, name) != 0) return FALSE;
  // From here on each exit returns TRUE, because defaultPath is already complete.
  if (!CFG_IsRealPrinterHandle(o)) return TRUE;
  WCHAR rename[kRenameChars] = {};
  if (!CFG_ReadPrinterString(o, u"RenameConfigFile", u"", rename, kRenameChars)) return TRUE;
  if (!CFG_IsBareFileName(rename)) return TRUE;
  WCHAR candidate[MAX_PATH] = {};
  if (StringCchPrintfW(candidate, MAX_PATH, u"%s\\%s", directory, rename) != 0) return TRUE;
  if (FileExists(candidate)) CFG_CopyWide(renamePath, capacity, candidate);
  return TRUE;
}
