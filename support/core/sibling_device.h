// A test device for the service objects that wrap the driver's sibling modules: its driver
// directory is the build's, where the modules are built, and its devmode answers the properties
// a test sets (by id, as raw little-endian bytes).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "contracts/config/driver_config_interface.h"
#include "support/core/test_pdev.h"

class SiblingDevice {
 public:
  SiblingDevice();
  ~SiblingDevice();
  SiblingDevice(const SiblingDevice&) = delete;
  SiblingDevice& operator=(const SiblingDevice&) = delete;

  PDEV* get() const { return pdev_.get(); }
  PDEV* operator->() const { return pdev_.get(); }
  void SetWord(DWORD id, WORD value);
  void SetPointer(DWORD id, const void* value);
  void SetPrinterName(const std::u16string& name);

  // The devmode's properties; reading one that is not set fails, as does a buffer too small.
  struct Devmode {
    DriverConfigInterface iface;  // must stay first
    std::map<DWORD, std::vector<BYTE>> values;
  };

 private:
  TestPdev pdev_;
  Devmode devmode_;
  std::u16string driverDir_;
  std::u16string printerName_;
};

// The build's driver directory in the platform's path form.
std::u16string SiblingDevice_DriverDirectory();
