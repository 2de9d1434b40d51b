/*
 * Adjusts a driver devmode to the device and to the module's own settings. MDL_MergePublicDevmode
 * lets the host merge the public fields and then corrects the colour matching method in the
 * destination. MDL_FixupDevmode combines device option 0x207, the settings block and the printer
 * facts, and rewrites the devmode items that conflict with them. The two functions share no state
 * and do not call each other.
 */
#include "config/options/devmode_fields.h"
#include "config/options/devmode_property.h"
#include "config/options/host_calls.h"
#include "config/options/module_functions.h"
#include "config/options/printer_facts.h"
#include "config/options/settings_block_layout.h"
#include "contracts/config/devmode_items.h"

using namespace settings_field;

namespace {

// Device option 0x207 value of a device that prints without its colour and finishing units.
inline constexpr WORD kDeviceSettingRestricted = 2;
// Tested in the GutterFlags field of the settings block.
inline constexpr DWORD kSec4Field40ForcesSideBit = 0x80;

}  // namespace

BOOL MDL_MergePublicDevmode(HostInterface* host, DEVMODEW* source, DEVMODEW* destination) {
  const BOOL merged = HostMergePublicFields(host, source, destination);
  if (source != nullptr && destination != nullptr &&
      DevmodeU32(source, devmode_offset::kICMMethod) == kIcmMethodSystem) {
    // A source that asks for system colour matching (2) leaves the destination with none (1). This
    // happens whatever the merge returned, and the source itself is not changed.
    SetDevmodeU32(destination, devmode_offset::kICMMethod, kIcmMethodNone);
  }
  return merged;
}

BOOL MDL_FixupDevmode(HostInterface* host, DEVMODEW* devmode) {
  WORD deviceSetting = 0;
  void* options0 = HostGetObject(host, HOSTOBJ_DeviceOptions, nullptr);
  // An option that cannot be read counts as unrestricted, so the larger set of changes needs a
  // successful read of the value 2.
  const BOOL known = options0 != nullptr && HostGetDeviceOptionProperty(host, options0, 0x207, &deviceSetting, 2);
  const bool restricted = known && deviceSetting == kDeviceSettingRestricted;
  const BYTE* block = static_cast<const BYTE*>(HostGetObject(host, HOSTOBJ_ModuleSettingsBlock, devmode));
  // Without a settings block the side is not forced.
  const bool forceSide = block != nullptr && (GetSettingsField(block, GutterFlags) & kSec4Field40ForcesSideBit);
  PrinterFacts facts;
  MDL_GetPrinterFacts(host, &facts);
  const bool feature7 = facts.feature7 != 0;

  DWORD flags = MDL_GetDevPropWord(host, devmode, DM_Id(DevmodeItem::DeviceFlags), 4);
  DWORD options = MDL_GetDevPropWord(host, devmode, DM_Id(DevmodeItem::PageOptionFlags), 4);
  DWORD arrangement = MDL_GetDevPropWord(host, devmode, DM_Id(DevmodeItem::PageArrangement), 1);
  if (!restricted) {
    // An unrestricted device with nothing forced keeps its devmode exactly as it was.
    if (!forceSide) return TRUE;
    MDL_SetDevPropWord(host, devmode, DM_Id(DevmodeItem::DeviceFlags), flags & ~0x3u, 4);
    MDL_SetDevPropWord(host, devmode, DM_Id(DevmodeItem::PageOptionFlags), options | 0x8, 4);
    // With feature7 the arrangement is written back unchanged; without it, it falls to 0.
    MDL_SetDevPropWord(host, devmode, DM_Id(DevmodeItem::PageArrangement), feature7 ? arrangement : 0, 1);
    return TRUE;
  }

  DWORD outputMode = MDL_GetDevPropWord(host, devmode, DM_Id(DevmodeItem::OutputMode), 2) & 0xFFFF;
  DWORD colourFlags = MDL_GetDevPropWord(host, devmode, DM_Id(DevmodeItem::RenderingFlags), 4);
  DWORD sourceMode = MDL_GetDevPropWord(host, devmode, DM_Id(DevmodeItem::SpecialPages), 1);
  // These are the two bits that AddDuplexFlagsUnlessSet puts in as defaults.
  flags &= ~0x3u;
  if (outputMode == 0x20) outputMode = 1;
  // Forcing sets 0x8 and otherwise a set 0x8 is removed. Either way the arrangement is reset
  // unless feature7 is present; if 0x8 was clear and nothing is forced, it stays.
  if (forceSide) {
    options |= 0x8;
    if (!feature7) arrangement = 0;
  } else if (options & 0x8) {
    options &= ~0x8u;
    if (!feature7) arrangement = 0;
  }
  // Unlike the step above, this one resets the arrangement even with feature7.
  if (options & 0x20000) {
    options &= ~0x20000u;
    arrangement = 0;
  }
  colourFlags &= ~0x4u;
  if (sourceMode == 4 && !feature7) sourceMode = 0;

  // All changes were made on local copies, so the items are stored only after every rule has run.
  // The four layout options that follow get 1 regardless of their earlier values.
  MDL_SetDevPropWord(host, devmode, DM_Id(DevmodeItem::DeviceFlags), flags, 4);
  MDL_SetDevPropWord(host, devmode, DM_Id(DevmodeItem::OutputMode), outputMode, 2);
  MDL_SetDevPropWord(host, devmode, DM_Id(DevmodeItem::PageOptionFlags), options, 4);
  MDL_SetDevPropWord(host, devmode, DM_Id(DevmodeItem::PageArrangement), arrangement, 1);
  MDL_SetDevPropWord(host, devmode, DM_Id(DevmodeItem::RenderingFlags), colourFlags, 4);
  MDL_SetDevPropWord(host, devmode, DM_Id(DevmodeItem::LayoutOption20), 1, 1);
  MDL_SetDevPropWord(host, devmode, DM_Id(DevmodeItem::LayoutOption22), 1, 2);
  MDL_SetDevPropWord(host, devmode, DM_Id(DevmodeItem::LayoutOption24), 1, 2);
  MDL_SetDevPropWord(host, devmode, DM_Id(DevmodeItem::LayoutOption26), 1, 2);
  MDL_SetDevPropWord(host, devmode, DM_Id(DevmodeItem::SpecialPages), sourceMode, 1);
  return TRUE;
}
