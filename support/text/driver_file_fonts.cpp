// The device font records of the driver file of the build tree, built as the device enable
// builds them: the PDL module reads each font's metric resource.
#include "support/text/device_font_list.h"

#include <cstdlib>
#include <string>

#include "contracts/device/pdev.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/state/pdl_heap.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "plat/path_translation.h"

namespace texttest {

HMODULE DriverFileModule() {
  static HMODULE module = [] {
    const char* dir = std::getenv("XL_DRIVER_DIR");
    std::u16string path = XlWindowsPathFromUnix(std::string(dir != nullptr ? dir : ".") + "/libxldrv.so");
    return LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  }();
  return module;
}

DeviceFontList::DeviceFontList(PDEV* pdev, DWORD type, DWORD count) : pdev_(pdev), records_(count, nullptr) {
  HMODULE module = DriverFileModule();
  for (DWORD f = 1; f <= count; ++f) {
    records_[f - 1] = module ? PDL_LoadDeviceFont(pdev, module, type, f, f, 0) : nullptr;
    complete_ = complete_ && records_[f - 1] != nullptr;
  }
  pdev_->pDeviceFonts = records_.data();
  pdev_->cDeviceFonts = count;
  // As a description listing fonts 1..count in order: font f is the resource of id f.
  PdlModuleState* state = PDL_State(pdev_);
  PDL_ForgetDeviceFontIds(pdev_);
  state->device.deviceFontIds = static_cast<DWORD*>(PDL_Alloc(state, sizeof(DWORD) * (count + 1)));
  if (state->device.deviceFontIds != nullptr) {
    for (DWORD f = 1; f <= count; ++f) state->device.deviceFontIds[f - 1] = f;
    state->device.deviceFontIds[count] = 0;
    state->device.deviceFontCount = count;
  }
  complete_ = complete_ && state->device.deviceFontIds != nullptr;
}

DeviceFontList::~DeviceFontList() {
  PDL_ForgetDeviceFontIds(pdev_);
  pdev_->pDeviceFonts = nullptr;
  pdev_->cDeviceFonts = 0;
  for (DeviceFontRecord* r : records_)
    if (r) PDL_Free(PDL_State(pdev_), r);
}

}  // namespace texttest
