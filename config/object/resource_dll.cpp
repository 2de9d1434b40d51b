// The resource library of the driver package (named from the driver's file name and the
// description's language number, loaded from the driver directory) and the host application
// that loaded the driver.
#include <cstring>

#include "config/util/config_heap.h"
#include "config/object/config_object.h"
#include "config/object/config_tables.h"
#include "config/qmd/qmd_description.h"
#include "plat/fileio.h"
#include "plat/module.h"
#include "plat/registry.h"
#include "plat/wstring.h"

namespace {

// Finds and loads the driver's resource library, identifies the application hosting the driver,
// and reads the user's locale. Results are kept on the ConfigObject, so later calls normally
// return the stored value. Loading builds the library name first, and the host feature lookup uses
// the cached host module name. Case conversion here covers ASCII letters only; other characters
// pass through unchanged.
WCHAR Upper(WCHAR c) { return (c >= u'a' && c <= u'z') ? static_cast<WCHAR>(c - 32) : c; }
WCHAR Lower(WCHAR c) { return (c >= u'A' && c <= u'Z') ? static_cast<WCHAR>(c + 32) : c; }

// A module that fills the slot decides alone: if its call fails, the description is not consulted.
BOOL LanguageNumber(ConfigObject* o, DWORD* number) {
  if (auto language = CFG_ModuleSlot<BOOL (*)(HostInterface*, DWORD*)>(o, MDLFN_LanguageNumber))
    return language(&o->host, number);
  const PrinterDescription* d = CFG_GetDescriptionCached(o);
  if (d == nullptr) return FALSE;
  *number = d->general.languageId;
  return TRUE;
}

}  // namespace

// With language number 9, "abcdex.dll" becomes "ABCDE9.DLL" and "abcdex_d.dll" becomes
// "ABCDE9_d.dll". The number is written in hexadecimal, so 10 appears as "a". On failure nothing
// is cached and the next call tries again.
PCWSTR CFG_BuildResourceDllName(ConfigObject* o) {
  if (o->resourceDllName != nullptr) return o->resourceDllName;
  DWORD language = 0;
  if (!LanguageNumber(o, &language)) return nullptr;
  PCWSTR file = CFG_GetDriverFileName(o);
  if (file == nullptr || file[0] == 0) return nullptr;
  const SIZE_T length = CFG_WideLength(file, MAX_PATH);
  // The prefix leaves out the character just before the extension; a "_d" part before it is a
  // suffix kept as it is, after the number.
  SIZE_T prefixEnd = 0;
  PCWSTR suffix = nullptr;
  SIZE_T dot = length;
  while (dot > 0 && file[dot - 1] != u'.') --dot;
  if (dot > 0) {
    const SIZE_T dotIndex = dot - 1;
    prefixEnd = dotIndex > 0 ? dotIndex - 1 : 0;
    // Scans backwards, so the last "_d" wins, and everything from its underscore on, extension
    // included, is the suffix.
    for (SIZE_T i = prefixEnd; i > 0; --i) {
      const SIZE_T at = i - 1;
      if (file[at] == u'_' && (file[at + 1] == u'd' || file[at + 1] == u'D')) {
        suffix = file + at;
        prefixEnd = at > 0 ? at - 1 : 0;
        break;
      }
    }
  }
  WCHAR prefix[MAX_PATH] = {};
  for (SIZE_T i = 0; i < prefixEnd && i + 1 < MAX_PATH; ++i) prefix[i] = Upper(file[i]);
  WCHAR name[MAX_PATH] = {};
  HRESULT hr = suffix != nullptr ? StringCchPrintfW(name, MAX_PATH, u"%s%x%s", prefix, language, suffix)
                                 : StringCchPrintfW(name, MAX_PATH, u"%s%x.DLL", prefix, language);
  if (hr != 0) return nullptr;
  o->resourceDllName.Reset(CFG_DupStringW(name));
  return o->resourceDllName;
}

// Returns at once when the library is already loaded.
BOOL CFG_LoadResourceDll(ConfigObject* o) {
  if (o->resourceDll != nullptr) return TRUE;
  PCWSTR name = CFG_BuildResourceDllName(o);
  PCWSTR directory = CFG_GetDriverDirectory(o);
  if (name == nullptr || directory == nullptr) return FALSE;
  WCHAR path[MAX_PATH] = {};
  if (StringCchPrintfW(path, MAX_PATH, u"%s\\%s", directory, name) != 0) return FALSE;
  WCHAR saved[MAX_PATH] = {};
  DWORD n = GetCurrentDirectoryW(MAX_PATH, saved);
  // Gives up before changing anything if the current directory cannot be saved whole, since it
  // could not be put back.
  if (n == 0 || n >= MAX_PATH) return FALSE;
  SetCurrentDirectoryW(directory);
  o->resourceDll.Reset(LoadLibraryW(path));
  // The current directory belongs to the whole process, so it is restored whether or not the load
  // succeeded.
  SetCurrentDirectoryW(saved);
  return o->resourceDll != nullptr;
}

// The built name stays cached, so a later load reuses it.
void CFG_FreeResourceDll(ConfigObject* o) { o->resourceDll.Reset(); }

// Reduces the executable's path to a lower-case base name: "C:\Apps\Editor.EXE" gives "editor". If
// the path cannot be read the result is an empty name, which CFG_GetHostFeatures skips.
PCWSTR CFG_GetHostModuleNameCached(ConfigObject* o) {
  if (o->hostModuleName != nullptr) return o->hostModuleName;
  WCHAR path[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (n > MAX_PATH) n = MAX_PATH;
  path[n] = 0;
  SIZE_T end = n;
  for (SIZE_T i = n; i > 0; --i) {
    if (path[i - 1] == u'.') {
      end = i - 1;
      break;
    }
  }
  path[end] = 0;
  SIZE_T start = end;
  while (start > 0 && path[start - 1] != u'\\') --start;
  for (SIZE_T i = start; i < end; ++i) path[i] = Lower(path[i]);
  o->hostModuleName.Reset(CFG_DupStringAlloc(path + start));
  return o->hostModuleName;
}

DWORD CFG_GetHostFeatures(ConfigObject* o) {
  if (o->appLookupDone == 0 && o->appTable != nullptr) {
    PCWSTR host = CFG_GetHostModuleNameCached(o);
    bool found = false;
    if (host != nullptr && host[0] != 0) {
      for (const ModuleAppEntry* e = o->appTable; e->name != nullptr; ++e) {
        SIZE_T i = 0;
        while (host[i] != 0 && e->name[i] != 0 && Lower(host[i]) == Lower(e->name[i])) ++i;
        // Both names must end together, so "edit" does not match "editor".
        if (host[i] == 0 && e->name[i] == 0) {
          o->appLookupDone = 1;
          o->appFlags = e->flags;
          found = true;
          break;
        }
      }
    }
    // Dropping the table pointer records a failed search, so it is not repeated; appFlags keeps
    // its earlier value.
    if (!found) o->appTable = nullptr;
  }
  return o->appFlags;
}

// Parses the locale as hexadecimal from the right: "00000409" gives 9 + 4 * 256 = 1033. A missing
// or malformed value leaves 0, which also means not yet read, so the next call tries again.
void CFG_ReadUserLocaleOnce(ConfigObject* o) {
  if (o->userLocale != 0) return;
  WCHAR text[10] = {};
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Control Panel\\International", 0, KEY_READ, &key) == 0) {
    DWORD type = 0;
    // Holds back one character, because registry strings need not be stored with a terminator.
    DWORD size = sizeof text - sizeof(WCHAR);
    if (RegQueryValueExW(key, u"Locale", nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != 0) text[0] = 0;
    RegCloseKey(key);
  }
  text[9] = 0;
  DWORD value = 0;
  DWORD shift = 0;
  SIZE_T length = CFG_WideLength(text, 9);
  for (SIZE_T i = length; i > 0; --i, shift += 4) {
    WCHAR c = text[i - 1];
    DWORD digit;
    if (c >= u'0' && c <= u'9')
      digit = c - u'0';
    else if (c >= u'a' && c <= u'f')
      digit = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
      digit = c - u'A' + 10;
    else {
      value = 0;
      break;
    }
    // A ninth digit would need a shift by 32, which is undefined for a DWORD, so it is ignored.
    if (shift < 32) value |= digit << shift;
  }
  o->userLocale = value;
}
