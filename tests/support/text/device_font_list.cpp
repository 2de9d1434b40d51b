/*
 * Points the driver state's module handle at the driver file while a scope object lives, then puts
 * the former handle back.
 */
#include "tests/support/text/device_font_list.h"

#include <cstdlib>
#include <string>

#include "core/device/device_enable.h"
#include "runtime/driver_state.h"
#include "contracts/device/pdev.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/module/pdl_state.h"
#include "plat/path_translation.h"

namespace texttest {

// The driver file's module handle and its font records: driver_file_fonts.cpp.

DriverFileScope::DriverFileScope() : saved_(DDI_State()->hModule) {
  DDI_State()->hModule = DriverFileModule();
  loaded_ = DDI_State()->hModule != nullptr;
  // The destructor restores only the module handle; these two settings stay null after the scope.
  DEV_SetPdlQuery(nullptr);
  DEV_SetSlotSources(nullptr);
}

DriverFileScope::~DriverFileScope() { DDI_State()->hModule = saved_; }

}  // namespace texttest
