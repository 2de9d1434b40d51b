/*
 * Swaps the module handle in the shared driver state for the lifetime of a scope object and
 * restores the saved one at the end.
 */
#include "support/text/device_font_list.h"

#include <cstdlib>
#include <string>

#include "runtime/driver_state.h"
#include "contracts/device/pdev.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/state/pdl_heap.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "plat/path_translation.h"
#include "support/session/session_host.h"

namespace texttest {

// The driver file's module handle and its font records: driver_file_fonts.cpp.

DriverFileScope::DriverFileScope(SessionHost& host) : saved_(DDI_State()->hModule) {
  DDI_State()->hModule = DriverFileModule();
  // After a failed load hModule stays null until the scope ends.
  loaded_ = DDI_State()->hModule != nullptr;
  host.UseDriverModule();
}

DriverFileScope::~DriverFileScope() { DDI_State()->hModule = saved_; }

}  // namespace texttest
