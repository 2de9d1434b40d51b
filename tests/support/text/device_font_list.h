// A device's font list built from the driver file's metric resources, as the device enable does.
#pragma once

#include <vector>

#include "pdl/pclxl/device_fonts.h"
#include "plat/kernel.h"

namespace texttest {

// The driver file of the build tree, loaded for its resources (null when it cannot be found).
HMODULE DriverFileModule();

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
