// xlprint: the host that stands in for the print subsystem. It loads the driver file from the
// driver directory as the platform would (the loader runs the library entry), asks the driver
// for its DDI table through DrvEnableDriver, lists it, and unloads the driver again.
//
// Usage: xlprint [--driver-dir DIR] [--registry FILE] [--verbose]
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plat/ddi.h"
#include "plat/kernel.h"
#include "plat/kernel_control.h"
#include "plat/path_translation.h"
#include "tools/xlprint/ddi_names.h"

namespace {

// The engine version this host offers: the newest the driver knows.
constexpr ULONG kEngineVersion = DDI_DRIVER_VERSION_NT5_01;

struct Options {
  std::string driverDir;
  std::string registryFile;
  bool verbose = false;
};

int Usage(const char* why) {
  std::fprintf(stderr, "xlprint: %s\nusage: xlprint [--driver-dir DIR] [--registry FILE] [--verbose]\n", why);
  return 2;
}

// <directory of this program>/../driver: the build tree's layout.
std::string DefaultDriverDir() {
  if (const char* env = std::getenv("XL_DRIVER_DIR"); env != nullptr && env[0] != 0) return env;
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "driver";
  std::string path(self, static_cast<std::size_t>(n));
  std::string bin = path.substr(0, path.find_last_of('/'));
  return bin.substr(0, bin.find_last_of('/')) + "/driver";
}

bool ParseOptions(int argc, char** argv, Options* options, int* exitCode) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if ((arg == "--driver-dir" || arg == "--registry") && i + 1 < argc) {
      (arg == "--driver-dir" ? options->driverDir : options->registryFile) = argv[++i];
    } else if (arg == "--verbose" || arg == "-v") {
      options->verbose = true;
    } else if (arg == "--help" || arg == "-h") {
      *exitCode = Usage("lists the DDI table of the driver file");
      *exitCode = 0;
      return false;
    } else {
      *exitCode = Usage(("unknown argument: " + arg).c_str());
      return false;
    }
  }
  if (options->driverDir.empty()) options->driverDir = DefaultDriverDir();
  return true;
}

template <class F>
F Export(HMODULE module, const char* name) {
  return reinterpret_cast<F>(GetProcAddress(module, name));
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  int exitCode = 0;
  if (!ParseOptions(argc, argv, &options, &exitCode)) return exitCode;

  XlSetEventEcho(true);
  XlSetDebugOutputEcho(options.verbose);
  if (!options.registryFile.empty()) {
    XlRegistryLoadFile(options.registryFile);
    XlRegistrySetBackingFile(options.registryFile);
  }
  XlSetSystemModuleDirectory(options.driverDir);

  std::u16string driverFile = XlWindowsPathFromUnix(options.driverDir) + u"\\libxldrv.so";
  std::printf("driver file: %s\n", XlUtf8FromUtf16(driverFile).c_str());
  HMODULE driver = LoadLibraryW(driverFile.c_str());
  if (driver == nullptr) {
    std::fprintf(stderr, "xlprint: cannot load the driver file (error %u)\n", GetLastError());
    return 1;
  }
  std::printf("library entry: attached, module at %p\n", static_cast<void*>(driver));

  auto queryInfo = Export<PFN_DrvQueryDriverInfo>(driver, "DrvQueryDriverInfo");
  auto enable = Export<PFN_DrvEnableDriver>(driver, "DrvEnableDriver");
  auto disable = Export<PFN_DrvDisableDriver>(driver, "DrvDisableDriver");
  if (queryInfo == nullptr || enable == nullptr || disable == nullptr || GetProcAddress(driver, "DllMain") == nullptr) {
    std::fprintf(stderr, "xlprint: the driver file lacks one of its exported entry points\n");
    FreeLibrary(driver);
    return 1;
  }

  // The version block linked into the driver file: its fixed part's file version.
  if (HRSRC version = FindResourceW(driver, MAKEINTRESOURCEW(1), RT_VERSION)) {
    const auto* block = static_cast<const BYTE*>(LockResource(LoadResource(driver, version)));
    DWORD size = SizeofResource(driver, version);
    if (block != nullptr && size >= 92) {
      auto dword = [&](std::size_t at) {
        return static_cast<DWORD>(block[at] | (block[at + 1] << 8) | (block[at + 2] << 16) |
                                  (static_cast<DWORD>(block[at + 3]) << 24));
      };
      DWORD ms = dword(48), ls = dword(52);
      std::printf("version block: file version %u.%u.%u.%u\n", ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF);
    }
  }

  DWORD userMode = FALSE, needed = 0;
  BOOL answered = queryInfo(DRVQUERY_USERMODE, &userMode, sizeof userMode, &needed);
  std::printf("DrvQueryDriverInfo: %s\n", answered && userMode ? "user-mode driver" : "no user-mode answer");

  DRVENABLEDATA data{};
  SetLastError(0);
  BOOL enabled = enable(kEngineVersion, sizeof data, &data);
  DWORD enableError = GetLastError();
  if (data.pdrvfn == nullptr || data.c == 0) {
    std::fprintf(stderr, "xlprint: DrvEnableDriver refused engine version 0x%08X (error %u)\n", kEngineVersion,
                 enableError);
    FreeLibrary(driver);
    return 1;
  }
  std::printf("DrvEnableDriver: engine version 0x%08X accepted, driver version 0x%08X, %u entries%s\n", kEngineVersion,
              data.iDriverVersion, data.c, enabled ? "" : " (answered FALSE: no default glyph set from the engine)");
  std::printf("  #  index  function\n");
  for (ULONG i = 0; i < data.c; ++i) {
    const char* name = XlpDdiName(data.pdrvfn[i].iFunc);
    std::printf("%3u  %5u  %s\n", i + 1, data.pdrvfn[i].iFunc, name != nullptr ? name : "(unknown index)");
  }

  disable();
  std::printf("DrvDisableDriver: done\n");
  if (!FreeLibrary(driver)) {
    std::fprintf(stderr, "xlprint: the driver file could not be unloaded\n");
    return 1;
  }
  std::printf("library entry: detached, driver file unloaded\n");
  return 0;
}
