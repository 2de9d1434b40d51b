// Modules over the system's dynamic loader (the name mapping is described in plat/module.h).
// One loader lock serialises loading, freeing and the DllMain calls, as on the platform; it is
// recursive so that a DllMain may load or free other modules.
#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <map>

#include "plat/kernel_control.h"
#include "plat/path_translation.h"
#include "platform/kernel/kernel_internal.h"

namespace {

constexpr DWORD kErrorBadExeFormat = 193;

// One loaded module. An entry owns exactly one dlopen handle, however high refs climbs.
struct Module {
  void* dl = nullptr;
  std::string path;  // canonical Linux path
  LONG refs = 0;
  // Also set when the module has no DllMain. It stays false after a resource-only load, until a
  // normal load runs the entry.
  bool attached = false;  // its DllMain has seen DLL_PROCESS_ATTACH
};

struct Loader {
  std::recursive_mutex lock;
  // A std::map keeps references to its elements valid across inserts, which Attach relies on when
  // a DllMain loads further modules.
  std::map<HMODULE, Module> modules;  // loaded through LoadLibrary, by load address
  // Empty means not set: the environment and then the default decide.
  std::string systemDirectory;
};

Loader& TheLoader() {
  static auto* loader = new Loader;
  return *loader;
}

// The load address of the object holding addr (its ELF header), or NULL.
HMODULE BaseOf(const void* addr) {
  Dl_info info;
  if (addr == nullptr || dladdr(addr, &info) == 0) return nullptr;
  return static_cast<HMODULE>(info.dli_fbase);
}

// Turns a dlopen handle into a load address. l_ld points at the object's dynamic section, which
// lies inside the object, so BaseOf can map it back to the start.
HMODULE BaseOfHandle(void* dl) {
  struct link_map* map = nullptr;
  if (dl == nullptr || dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return nullptr;
  return BaseOf(map->l_ld);
}

// Worked out once, on first use; a null name makes dlopen return the main program.
HMODULE ExecutableBase() {
  static HMODULE base = [] {
    void* self = dlopen(nullptr, RTLD_NOW);
    HMODULE b = BaseOfHandle(self);
    return b;
  }();
  return base;
}

// Looks up the address of this very function, so the result is the directory of whichever binary
// this code was linked into; "." when the loader's name for it has no slash.
std::string LibraryDirectory() {
  Dl_info info;
  if (dladdr(reinterpret_cast<const void*>(&LibraryDirectory), &info) == 0 || info.dli_fname == nullptr) return ".";
  std::string path = info.dli_fname;
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string Lower(std::string s) {
  // Changes ASCII letters only, so the bytes of multi-byte UTF-8 characters pass through
  // untouched.
  for (auto& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return s;
}

// The file of directory dir whose name equals name without regard to case (exact first).
std::string FindInDirectory(const std::string& dir, const std::string& name) {
  std::string exact = dir + "/" + name;
  struct stat st;
  if (stat(exact.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return exact;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return std::string();
  std::string found, wanted = Lower(name);
  while (struct dirent* e = readdir(d)) {
    // When several names differ only in case, the first one readdir delivers wins.
    if (Lower(e->d_name) == wanted) {
      found = dir + "/" + e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

// Resolves links and relative parts so that one file compares equal under different names; a path
// that cannot be resolved comes back unchanged.
std::string Canonical(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

// The Linux file a platform module name stands for, or empty.
std::string ResolveModule(const std::u16string& name) {
  std::u16string n = name;
  std::size_t lastSep = n.find_last_of(u"\\/");
  std::u16string file = lastSep == std::u16string::npos ? n : n.substr(lastSep + 1);
  if (file.empty()) return std::string();
  // Examples: "driver" becomes "driver.DLL", "driver." becomes "driver", and "driver.ocx" stays as
  // it is.
  if (file.back() == u'.') {
    n.pop_back();  // a trailing dot means "no extension"
  } else if (file.find(u'.') == std::u16string::npos) {
    n += u".DLL";
  }
  std::string unix = XlUnixPathFromWindows(n);
  // A name with a directory is looked for only there; a bare name tries the current directory and
  // then the system module directory.
  if (lastSep != std::u16string::npos) {
    std::size_t slash = unix.find_last_of('/');
    // For "/x.dll" the slash is at 0 and substr would give an empty directory, so the root is
    // named explicitly.
    std::string dir = slash == 0 ? "/" : unix.substr(0, slash);
    return FindInDirectory(dir, unix.substr(slash + 1));
  }
  std::string hit = FindInDirectory(".", unix);
  if (hit.empty()) hit = FindInDirectory(xlk::SystemModuleDirectory(), unix);
  return hit;
}

// dl must be the loader handle of the module at base, since the symbol's own load address is
// compared with base.
void* OwnSymbol(void* dl, HMODULE base, const char* name) {
  void* sym = dlsym(dl, name);
  // dlsym also searches the module's own dependencies; the platform finds only the module's.
  if (sym == nullptr || BaseOf(sym) != base) return nullptr;
  return sym;
}

// A handle of the system loader for a module in the process, loaded by us or not. The caller
// closes it.
void* OpenLoaded(HMODULE base) {
  if (base == ExecutableBase()) return dlopen(nullptr, RTLD_NOW);
  Dl_info info;
  if (dladdr(base, &info) == 0 || info.dli_fname == nullptr) return nullptr;
  // RTLD_NOLOAD yields a handle only if the object is already in the process, but it still adds a
  // reference, hence the close.
  return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
}

// The caller must hold the loader lock, because the module table is read here. A null base stands
// for the executable.
std::string PathOf(HMODULE base) {
  if (base == nullptr || base == ExecutableBase()) {
    char path[PATH_MAX];
    // readlink writes no terminator, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
  }
  Loader& l = TheLoader();
  auto it = l.modules.find(base);
  if (it != l.modules.end()) return it->second.path;
  Dl_info info;
  // dladdr accepts any address inside an object; the last test refuses one that is not the load
  // address itself.
  if (dladdr(base, &info) == 0 || info.dli_fname == nullptr || BaseOf(info.dli_fbase) != base) return std::string();
  return Canonical(info.dli_fname);
}

}  // namespace

// The order is the directory set by XlSetSystemModuleDirectory, XL_SYSTEM_DIR, XL_DRIVER_DIR, then
// ../driver beside this library. LoadLibraryExW gets here with the lock already held, which the
// recursive mutex allows.
std::string xlk::SystemModuleDirectory() {
  Loader& l = TheLoader();
  std::lock_guard<std::recursive_mutex> hold(l.lock);
  if (!l.systemDirectory.empty()) return l.systemDirectory;
  for (const char* var : {"XL_SYSTEM_DIR", "XL_DRIVER_DIR"})
    if (const char* v = std::getenv(var); v != nullptr && v[0] != 0) return v;
  return LibraryDirectory() + "/../driver";
}

// Runs the module's entry for the attach; FALSE when the entry refuses it.
bool Attach(HMODULE base, Module& module) {
  auto main = reinterpret_cast<PFN_DllMain>(OwnSymbol(module.dl, base, "DllMain"));
  if (main == nullptr) {
    module.attached = true;
    return true;
  }
  // A refused attach is followed by a detach call, as on the platform, so the module can undo
  // partial set-up. attached stays false.
  if (!main(base, DLL_PROCESS_ATTACH, nullptr)) {
    main(base, DLL_PROCESS_DETACH, nullptr);
    return false;
  }
  module.attached = true;
  return true;
}

// Resolves the name, reuses a module already in the table or opens a new one, and returns its load
// address as the handle. The lock is held throughout, DllMain included.
HMODULE LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE, DWORD dwFlags) {
  // A module loaded only for its resources does not run its entry.
  const bool runEntry = (dwFlags & (LOAD_LIBRARY_AS_DATAFILE | DONT_RESOLVE_DLL_REFERENCES)) == 0;
  if (lpLibFileName == nullptr || lpLibFileName[0] == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Loader& l = TheLoader();
  std::lock_guard<std::recursive_mutex> hold(l.lock);
  std::string path = ResolveModule(lpLibFileName);
  if (path.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  path = Canonical(path);
  for (auto& [base, module] : l.modules) {
    if (module.path == path) {
      // A module first loaded for its resources gets its entry run by the first normal load. If
      // that is refused, refs is unchanged and the earlier holders keep the module.
      if (runEntry && !module.attached && !Attach(base, module)) {
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
      }
      module.refs++;
      return base;
    }
  }
  // RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_LOCAL keeps the
  // module's symbols from satisfying those of others.
  void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (dl == nullptr) {
    // Read at once, since dlerror reports only the latest failure and clears it.
    const char* why = dlerror();
    OutputDebugStringA(("LoadLibrary: " + path + ": " + (why ? why : "cannot load") + "\n").c_str());
    SetLastError(kErrorBadExeFormat);
    return nullptr;
  }
  HMODULE base = BaseOfHandle(dl);
  auto existing = l.modules.find(base);
  if (existing != l.modules.end()) {  // the same object under another name
    // dlopen added a reference to the object; giving it back keeps one loader handle per entry,
    // with further loads counted in refs.
    dlclose(dl);
    existing->second.refs++;
    return base;
  }
  // Entered before DllMain runs, so calls the entry makes about its own module find it in the
  // table.
  Module& module = l.modules[base] = Module{dl, path, 1, false};
  if (runEntry && !Attach(base, module)) {
    l.modules.erase(base);
    dlclose(dl);
    // Set after the detach and unload, whose code could change the last error.
    SetLastError(ERROR_DLL_INIT_FAILED);
    return nullptr;
  }
  return base;
}

HMODULE LoadLibraryW(LPCWSTR lpLibFileName) { return LoadLibraryExW(lpLibFileName, nullptr, 0); }

HMODULE LoadLibraryA(LPCSTR lpLibFileName) {
  if (lpLibFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The converted string is a temporary that lives until the call returns, so its pointer stays
  // valid throughout.
  return LoadLibraryW(xlk::FromAnsi(lpLibFileName).c_str());
}

BOOL FreeLibrary(HMODULE hLibModule) {
  Loader& l = TheLoader();
  std::lock_guard<std::recursive_mutex> hold(l.lock);
  auto it = l.modules.find(hLibModule);
  if (it == l.modules.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Only the last reference unloads: after two loads the first call stops here and the second goes
  // on.
  if (--it->second.refs > 0) return TRUE;
  // Copied out because the erase below destroys the entry before dlclose needs the handle.
  void* dl = it->second.dl;
  auto main = reinterpret_cast<PFN_DllMain>(OwnSymbol(dl, hLibModule, "DllMain"));
  // The detach must run while the code is still mapped, so before dlclose. A null third argument
  // tells DllMain of an unload rather than process exit.
  if (main != nullptr && it->second.attached) main(hLibModule, DLL_PROCESS_DETACH, nullptr);
  l.modules.erase(hLibModule);
  dlclose(dl);
  return TRUE;
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  // A very small pointer value is an ordinal, not text; it must be refused before dlsym reads it
  // as a string.
  if (lpProcName == nullptr || IS_INTRESOURCE(lpProcName)) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  Loader& l = TheLoader();
  std::lock_guard<std::recursive_mutex> hold(l.lock);
  HMODULE base = hModule != nullptr ? hModule : ExecutableBase();
  void* sym = nullptr;
  auto it = l.modules.find(base);
  if (it != l.modules.end()) {
    sym = OwnSymbol(it->second.dl, base, lpProcName);
  } else if (void* dl = OpenLoaded(base)) {
    sym = OwnSymbol(dl, base, lpProcName);
    // The symbol stays valid, because this only drops the extra reference taken by OpenLoaded on a
    // module already in the process.
    dlclose(dl);
  } else {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  if (sym == nullptr) SetLastError(ERROR_PROC_NOT_FOUND);
  return reinterpret_cast<FARPROC>(sym);
}

namespace {
// Guarded by the loader lock, which both users take first.
std::u16string& ExecutablePathOverride() {
  static std::u16string path;
  return path;
}
}  // namespace

// An empty path brings back the real one.
void XlSetExecutablePath(const std::u16string& path) {
  Loader& l = TheLoader();
  std::lock_guard<std::recursive_mutex> hold(l.lock);
  ExecutablePathOverride() = path;
}

// nSize counts characters including the terminator. A 10-character name with nSize 11 returns 10;
// with nSize 10 it is cut to 9 characters plus the terminator, returns 10 and sets
// ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  if (lpFilename == nullptr || nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::string path;
  std::u16string overridden;
  {
    Loader& l = TheLoader();
    std::lock_guard<std::recursive_mutex> hold(l.lock);
    if ((hModule == nullptr || hModule == ExecutableBase()) && !ExecutablePathOverride().empty()) {
      overridden = ExecutablePathOverride();
    } else {
      path = PathOf(hModule);
    }
  }
  if (path.empty() && overridden.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    lpFilename[0] = 0;
    return 0;
  }
  std::u16string name = overridden.empty() ? XlWindowsPathFromUnix(path) : overridden;
  if (name.size() >= nSize) {
    std::copy(name.begin(), name.begin() + (nSize - 1), lpFilename);
    lpFilename[nSize - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  std::copy(name.begin(), name.end(), lpFilename);
  lpFilename[name.size()] = 0;
  return static_cast<DWORD>(name.size());
}

// Matches on the file name alone, ignoring case and any directory given, and takes no reference.
// Modules from LoadLibrary are tried before those the process linked itself.
HMODULE GetModuleHandleW(LPCWSTR lpModuleName) {
  if (lpModuleName == nullptr) return ExecutableBase();
  std::u16string wanted = lpModuleName;
  std::size_t sep = wanted.find_last_of(u"\\/");
  std::u16string file = sep == std::u16string::npos ? wanted : wanted.substr(sep + 1);
  if (file.find(u'.') == std::u16string::npos) file += u".DLL";
  std::string fileName = Lower(XlUtf8FromUtf16(file));
  Loader& l = TheLoader();
  std::lock_guard<std::recursive_mutex> hold(l.lock);
  for (auto& [base, module] : l.modules) {
    std::string own = module.path.substr(module.path.find_last_of('/') + 1);
    if (Lower(own) == fileName) return base;
  }
  // Modules the process loaded by itself (linked at start-up).
  struct Search {
    // Carries the wanted name in and the result out through the callback's single data pointer.
    std::string name;
    HMODULE found = nullptr;
  } search{fileName};
  dl_iterate_phdr(
      [](struct dl_phdr_info* info, size_t, void* data) -> int {
        auto* s = static_cast<Search*>(data);
        std::string path = info->dlpi_name != nullptr ? info->dlpi_name : "";
        std::string own = Lower(path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1));
        // The main program is listed with an empty name and is passed over.
        if (!own.empty() && own == s->name) {
          for (int i = 0; i < info->dlpi_phnum; ++i) {
            if (info->dlpi_phdr[i].p_type == PT_LOAD) {
              // dlpi_addr is only an offset to the addresses in the file; adding the first
              // loadable segment's address gives a point inside the object for BaseOf.
              s->found = BaseOf(reinterpret_cast<const void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr));
              return 1;
            }
          }
        }
        return 0;
      },
      &search);
  if (search.found == nullptr) SetLastError(ERROR_MOD_NOT_FOUND);
  return search.found;
}

BOOL GetModuleHandleExW(DWORD dwFlags, LPCWSTR lpModuleName, HMODULE* phModule) {
  if (phModule == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // With the FROM_ADDRESS flag the name parameter is really an address inside the module and must
  // not be read as text.
  HMODULE base = (dwFlags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) ? BaseOf(lpModuleName) : GetModuleHandleW(lpModuleName);
  *phModule = base;
  if (base == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  if (!(dwFlags & (GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT | GET_MODULE_HANDLE_EX_FLAG_PIN))) {
    Loader& l = TheLoader();
    std::lock_guard<std::recursive_mutex> hold(l.lock);
    auto it = l.modules.find(base);
    // This reference is given back with FreeLibrary. Modules not loaded through LoadLibrary have
    // no entry and so no count.
    if (it != l.modules.end()) it->second.refs++;
  }
  return TRUE;
}

// Nothing to switch off: this loader calls DllMain only for process attach and detach.
BOOL DisableThreadLibraryCalls(HMODULE) { return TRUE; }

void XlSetSystemModuleDirectory(const std::string& unixPath) {
  Loader& l = TheLoader();
  std::lock_guard<std::recursive_mutex> hold(l.lock);
  l.systemDirectory = unixPath;
}

// Gives 0 for a module that was unloaded or never came through LoadLibrary.
LONG XlModuleRefCount(HMODULE module) {
  Loader& l = TheLoader();
  std::lock_guard<std::recursive_mutex> hold(l.lock);
  auto it = l.modules.find(module);
  return it == l.modules.end() ? 0 : it->second.refs;
}
