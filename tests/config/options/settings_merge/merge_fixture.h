// Devmodes of a configuration object for the installed sample printer, with the printer's
// capabilities (description, device options, private block) set per case and restored after.
#pragma once

#include <cstring>
#include <vector>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_layout.h"
#include "config/devoptions/device_options.h"
#include "config/util/config_heap.h"
#include "config/object/config_tables.h"
#include "config/qmd/qmd_description.h"
#include "config/options/devmode_property.h"
#include "config/options/host_calls.h"
#include "config/options/module_functions.h"
#include "config/options/private_block_layout.h"
#include "config/options/settings_block_layout.h"
#include "config/options/settings_merge.h"
#include "support/devmode_io/installed_printer.h"

namespace devmode_io_test {

// A test changes `source`, `destination` or the printer's description through the helpers, calls
// Merge and looks at `destination`. The pointers start as null because GoogleTest still runs
// TearDown after an ASSERT has ended SetUp early.
class MergeFixture : public InstalledPrinterTest {
 protected:
  void SetUp() override {
    InstalledPrinterTest::SetUp();
    ASSERT_NE(Create(), nullptr);
    source = DM_GetDefaultDevmode(object(), 1);
    destination = DM_GetDefaultDevmode(object(), 1);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(destination, nullptr);
    // Points at the cached description itself, so that changes made by a test are seen by the code
    // it calls.
    description = const_cast<PrinterDescription*>(CFG_GetDescriptionCached(object()));
    ASSERT_NE(description, nullptr);
    saved = *description;  // the cache is cleared after every test; restored for the object's own teardown
    // Belongs to the host; TearDown does not free it.
    privateBlock = static_cast<BYTE*>(HostGetObject(host(), HOSTOBJ_ModulePrivateBlock, nullptr));
    ASSERT_NE(privateBlock, nullptr);
  }
  void TearDown() override {
    // Must come before the base teardown: after SetResolutions the description points into this
    // fixture's own vector, which the object must not be left holding.
    if (description != nullptr) *description = saved;
    CFG_HeapFree(source);
    CFG_HeapFree(destination);
    InstalledPrinterTest::TearDown();
  }
  // The word right behind the fixed part gives the offset of the settings, counted from the start
  // of the devmode and not from that word.
  BYTE* Settings(DEVMODEW* dm) {
    BYTE* p = DM_Bytes(dm);
    return p + DM_LoadU16(p + dmhdr::kFixedSize);
  }
  void SetModel(DEVMODEW* dm, SHORT model) { DM_StoreU16(DM_Bytes(dm) + dmhdr::kModelId, static_cast<WORD>(model)); }
  DWORD Prop(DEVMODEW* dm, DWORD id, DWORD size) { return MDL_GetDevPropWord(host(), dm, id, size); }
  void SetProp(DEVMODEW* dm, DWORD id, DWORD value, DWORD size) { MDL_SetDevPropWord(host(), dm, id, value, size); }
  // The cast keeps the bit pattern, so -1 is stored as 0xFFFF.
  void SetOutputPaperOption(SHORT value) {
    ASSERT_TRUE(DOPT_SetItem(DOPT_GetData(object()), 0x207, static_cast<WORD>(value), 2));
  }
  void SetResolutions(std::initializer_list<WORD> dpi, WORD defaultDpi) {
    // One zeroed entry more than is counted: two resolutions give three entries and a count of 2.
    // The assignment may move the vector's memory, so the pointer is set again afterwards.
    resolutions.assign(dpi.size() + 1, ResolutionEntry{});
    std::size_t i = 0;
    for (WORD r : dpi) resolutions[i++].dotsPerInch = r;
    description->device.resolutions.items = resolutions.data();
    description->device.resolutions.count = static_cast<WORD>(dpi.size());
    description->device.baseResolution.defaultResolution = defaultDpi;
  }
  BOOL Merge(DWORD mode = 0) { return MDL_MergeSettings(host(), source, destination, mode); }

  DEVMODEW* source = nullptr;
  DEVMODEW* destination = nullptr;
  PrinterDescription* description = nullptr;
  PrinterDescription saved{};
  BYTE* privateBlock = nullptr;
  // Backs the description's resolution list and has to outlive its use there.
  std::vector<ResolutionEntry> resolutions;
};

}  // namespace devmode_io_test
