// The host installs a printer as the driver package's installer does: under its model's own
// driver name, the model name its description carries, so every per-model rule that the driver
// and its colour modules key on the driver name sees the printer's own model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "plat/path_translation.h"
#include "plat/spooler.h"
#include "tools/xlprint/driver_host.h"
#include "tools/xlprint/model_catalogue.h"

namespace {

std::string DriverDir() { return std::getenv("XL_DRIVER_DIR") != nullptr ? std::getenv("XL_DRIVER_DIR") : ""; }

// The installed printer's driver name as the spooler reports it.
std::u16string InstalledDriverName(DriverHost& host) {
  DWORD needed = 0;
  GetPrinterW(host.printer(), 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  if (needed == 0 || !GetPrinterW(host.printer(), 2, buffer.data(), needed, &needed)) return u"";
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  return info->pDriverName != nullptr ? std::u16string(info->pDriverName) : u"";
}

TEST(InstalledDriverName, EachModelIsInstalledUnderItsDescriptionsModelName) {
  std::vector<PrinterModel> models;
  std::string error;
  ASSERT_TRUE(ListPrinterModels(DriverDir(), &models, &error)) << error;
  ASSERT_FALSE(models.empty());
  std::vector<std::string> names;
  for (const PrinterModel& model : models) {
    SCOPED_TRACE(model.dataFile);
    ASSERT_FALSE(model.name.empty());
    DriverHostSetup setup;
    setup.driverDir = DriverDir();
    setup.printerName = u"driver name printer";
    setup.dataFile = XlUtf16FromUtf8(model.dataFile);
    DriverHost host;
    ASSERT_TRUE(host.Open(setup, &error)) << error;
    EXPECT_EQ(XlUtf8FromUtf16(InstalledDriverName(host)), model.name);
    names.push_back(model.name);
  }
  // Not one common name for all: the colour models are told apart from the others.
  std::sort(names.begin(), names.end());
  EXPECT_GT(std::unique(names.begin(), names.end()) - names.begin(), 1);
}

}  // namespace
