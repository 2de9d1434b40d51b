// A device's font list built from the driver file's metric resources, as the device enable does.
#pragma once

#include <vector>

#include "pdl/pclxl/fonts/device_fonts.h"
#include "plat/kernel.h"

class SessionHost;

namespace texttest {

// The driver file of the build tree, loaded for its resources (null when it cannot be found).
HMODULE DriverFileModule();

// For tests that drive the DDI with the driver code linked in: while it lives, the driver's module
// handle is the driver file of the build tree (whose resources hold the fonts' metrics, as the
// engine's load would give) and the host's devices use the built-in PDL query and slot sources.
class DriverFileScope {
 public:
  explicit DriverFileScope(SessionHost& host);
  ~DriverFileScope();
  DriverFileScope(const DriverFileScope&) = delete;
  DriverFileScope& operator=(const DriverFileScope&) = delete;
  bool loaded() const { return loaded_; }

 private:
  HMODULE saved_;
  bool loaded_;
};

class DeviceFontList {
 public:
  // Builds fonts 1..count of resource type `type` for pdev and installs the list in the PDEV.
  DeviceFontList(PDEV* pdev, DWORD type = 259, DWORD count = 113);
  ~DeviceFontList();
  DeviceFontList(const DeviceFontList&) = delete;
  DeviceFontList& operator=(const DeviceFontList&) = delete;
  bool complete() const { return complete_; }
  DeviceFontRecord* operator[](DWORD fontNumber) const { return records_[fontNumber - 1]; }

 private:
  PDEV* pdev_;
  std::vector<DeviceFontRecord*> records_;
  bool complete_ = true;
};

}  // namespace texttest
