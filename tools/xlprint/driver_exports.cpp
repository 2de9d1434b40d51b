/*
 * Loads the driver file once per directory, under a lock, and fetches its table of host functions,
 * refusing a table whose size differs from this build's.
 */
#include "tools/xlprint/driver_exports.h"

#include <map>
#include <mutex>

#include "plat/path_translation.h"

const XlHostExports* XlHostExportsOf(HMODULE driver) {
  if (driver == nullptr) return nullptr;
  auto get = reinterpret_cast<PFN_XlGetHostExports>(GetProcAddress(driver, XL_HOST_EXPORTS_NAME));
  const XlHostExports* exports = get != nullptr ? get() : nullptr;
  return exports != nullptr && exports->cbSize == sizeof(XlHostExports) ? exports : nullptr;
}

HMODULE XlLoadDriverFile(const std::string& driverDir) {
  static std::mutex lock;
  static std::map<std::string, HMODULE> loaded;
  std::lock_guard<std::mutex> hold(lock);
  auto it = loaded.find(driverDir);
  if (it != loaded.end()) return it->second;
  const std::u16string file = XlWindowsPathFromUnix(driverDir) + u"\\libxldrv.so";
  HMODULE module = LoadLibraryW(file.c_str());
  // Only a successful load is remembered, so after a failure the next call tries again.
  if (module != nullptr) loaded[driverDir] = module;
  return module;
}
