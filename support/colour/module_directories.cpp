#include "support/colour/module_directories.h"

#include <cstdlib>

#include "plat/path_translation.h"
#include "runtime/driver_state.h"

namespace colourtest {

namespace {
std::string FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}
}  // namespace

std::string DriverDirectory() { return FromEnvironment("XL_DRIVER_DIR"); }
std::string TestModuleDirectory() { return FromEnvironment("XL_TEST_MODULE_DIR"); }

bool LoadModulesFrom(const std::string& folder) {
  if (folder.empty()) return false;
  // The core names its directory by the driver file inside it.
  return DDI_SetDriverDirectory((XlWindowsPathFromUnix(folder) + u"\\libxldrv.so").c_str()) != FALSE;
}

}  // namespace colourtest
