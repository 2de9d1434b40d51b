// Configuration objects made for the sample printer descriptions of the driver directory, with
// the model option module double in place of the module unless a test asks for the real one.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "config/devmode/devmode_bytes.h"
#include "config/object/config_object.h"
#include "config/qmd/qmd_cache.h"
#include "support/config/module_double.h"

namespace config_test {

inline std::u16string DriverFile(const char* name) {
  const char* dir = std::getenv("XL_DRIVER_DIR");
  std::string path = std::string(dir != nullptr ? dir : ".") + "/" + name;
  return std::u16string(path.begin(), path.end());
}

class ConfigObjectTest : public testing::Test {
 protected:
  void SetUp() override { module = &UseModuleDouble(); }
  void TearDown() override {
    if (iface != nullptr) CFG_DestroyConfig(iface);
    UseLinkedModule();
    QMD_CacheClear();
  }

  DriverConfigInterface* Create(const char* model = "KYQ2048.QMD", const DEVMODEW* user = nullptr) {
    path = DriverFile(model);
    ConfigCreateParams params{};
    params.printerName = u"Office Printer";
    params.descriptionPath = path.c_str();
    params.userDevmode = user;
    iface = CFG_CreateConfigWith(&params, 1, config_test::CurrentModuleEntry());
    return iface;
  }
  ConfigObject* object() { return CFG_FromConfig(iface); }
  HostInterface* host() { return &object()->host; }

  ModuleDouble* module = nullptr;
  DriverConfigInterface* iface = nullptr;
  std::u16string path;
};

}  // namespace config_test
