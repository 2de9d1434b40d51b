// Configuration objects over an installed emulated printer, with the linked model option module,
// for the tests of devmodes that come from outside.
#pragma once

#include <gtest/gtest.h>

#include "config/object/config_object.h"
#include "config/qmd/qmd_cache.h"
#include "plat/spooler_control.h"
#include "support/config/module_double.h"

namespace devmode_io_test {

inline constexpr char16_t kPrinter[] = u"Kyrel QL 2048";

class InstalledPrinterTest : public testing::Test {
 protected:
  void SetUp() override {
    config_test::UseLinkedModule();
    XlSpoolerReset();
    XlPrinterSetup setup;
    setup.name = kPrinter;
    setup.driverName = u"Kyrel XL Driver";
    setup.dataFile = u"KYQ2048.QMD";
    ASSERT_TRUE(XlSpoolerInstallPrinter(setup));
  }
  void TearDown() override {
    // The configuration goes first, while its printer is still installed; the cache and spooler
    // are then reset so that nothing carries over into the next test.
    if (iface != nullptr) CFG_DestroyConfig(iface);
    config_test::UseLinkedModule();
    QMD_CacheClear();
    XlSpoolerReset();
  }
  // The result is kept in iface for TearDown, which destroys just the one stored last, so a test
  // should create a single configuration. A null user devmode is passed on as it is.
  DriverConfigInterface* Create(const DEVMODEW* user = nullptr) {
    ConfigCreateParams params{};
    params.printerName = kPrinter;
    params.userDevmode = user;
    iface = CFG_CreateConfigWith(&params, 1, config_test::CurrentModuleEntry());
    return iface;
  }
  ConfigObject* object() { return CFG_FromConfig(iface); }
  // Needs a successful Create first, since the object is dereferenced here.
  HostInterface* host() { return &object()->host; }

  DriverConfigInterface* iface = nullptr;
};

}  // namespace devmode_io_test
