/*
 * Writes the module's settings block as one tagged part of the settings stream and returns its
 * packed byte counts. The tag and type bytes go first, then the sections, so the stream order
 * matches what the part reader expects. A devmode, the caller's or else the one the host supplies,
 * then has its ICM method corrected in place.
 */
#include "config/options/devmode_fields.h"
#include "config/options/devmode_property.h"
#include "config/options/host_calls.h"
#include "config/options/module_functions.h"
#include "config/options/settings_stream.h"
#include "contracts/config/devmode_items.h"

namespace {

inline constexpr DWORD kColourFlagNoDriverIcm = 0x800000;  // bit 23

// A monochrome devmode cannot carry ICM by the driver while the private flags forbid it.
void FixMonochromeIcm(HostInterface* host, DEVMODEW* devmode) {
  const DWORD flags = MDL_GetDevPropWord(host, devmode, DM_Id(DevmodeItem::RenderingFlags), 4);
  if (DevmodeI16(devmode, devmode_offset::kColour) == kDmColourMonochrome &&
      DevmodeU32(devmode, devmode_offset::kICMMethod) == kIcmMethodDriver && (flags & kColourFlagNoDriverIcm)) {
    SetDevmodeU32(devmode, devmode_offset::kICMMethod, kIcmMethodNone);
  }
}

}  // namespace

DWORD MDL_SerializeSettings(HostInterface* host, SettingsStreamContext* context, DEVMODEW* devmode) {
  const BYTE* block = static_cast<const BYTE*>(HostGetObject(host, HOSTOBJ_ModuleSettingsBlock, devmode));
  if (block == nullptr) return 0;  // nothing to write: the part is left out
  DWORD descriptor = MDL_StreamPutByte(kStreamTagModulePart, context);
  descriptor += MDL_StreamPutByte(kStreamTypeSection, context);
  // Tag and type are two descriptor bytes and no value bytes, so the sum starts at 0x00020000.
  const DWORD counts = AddStreamCounts(PackStreamCounts(descriptor, 0), MDL_WriteSettingsSections(block, context));
  DEVMODEW* publicPart =
      devmode != nullptr ? devmode : static_cast<DEVMODEW*>(HostGetObject(host, HOSTOBJ_Devmode, nullptr));
  // Runs after the block is written; with no block the early return skips it too.
  if (publicPart != nullptr) FixMonochromeIcm(host, publicPart);
  return counts;
}
