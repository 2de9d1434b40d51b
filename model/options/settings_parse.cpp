#include "model/options/devmode_fields.h"
#include "model/options/devmode_property.h"
#include "model/options/host_calls.h"
#include "model/options/module_functions.h"
#include "model/options/printer_facts.h"
#include "model/options/settings_block_layout.h"
#include "model/options/settings_stream.h"

using namespace settings_field;

namespace {

inline constexpr DWORD kPropColourFlags = 0x20040;
inline constexpr DWORD kCurrentDriverVersion = 0x60F;

// Driver versions whose stream the current reader understands; every other version was written
// by an older generation with a layout of its own.
bool IsCurrentGeneration(WORD driverVersion) {
  return driverVersion < 0x300 || driverVersion == 0x410 || driverVersion >= 0x500;
}

void FoldPropertyBits(HostInterface* host, DEVMODEW* devmode, BYTE* block) {
  const DWORD flags = MDL_GetDevPropWord(host, devmode, kPropColourFlags, 4);
  DWORD f15 = static_cast<DWORD>(GetSettingsField(block, ImageFlags));
  if (flags & 0x80000000u) f15 |= 0x4000;
  if (flags & 0x40000000u) f15 |= 0x8000;
  SetSettingsField(block, ImageFlags, static_cast<LONG>(f15));
}

void AlignIcmWithPrinter(HostInterface* host, DEVMODEW* devmode, DWORD colourCapability) {
  if (DevmodeU32(devmode, devmode_offset::kICMMethod) != kIcmMethodSystem) return;
  DWORD method = kIcmMethodNone;
  if (colourCapability != 0) {
    const DWORD flags = MDL_GetDevPropWord(host, devmode, kPropColourFlags, 4);
    method = (flags & 0x800000) ? kIcmMethodNone : kIcmMethodDriver;
  }
  SetDevmodeU32(devmode, devmode_offset::kICMMethod, method);
}

}  // namespace

DWORD MDL_ParseSettings(HostInterface* host, DEVMODEW* devmode, SettingsStreamContext* context) {
  if (host == nullptr || devmode == nullptr || context == nullptr) return 0;
  PrinterFacts facts;
  const BOOL described = MDL_GetPrinterFacts(host, &facts);
  BYTE* block = static_cast<BYTE*>(HostGetObject(host, HOSTOBJ_ModuleSettingsBlock, devmode));
  if (!described || block == nullptr) return 0;

  // Streams of older generations are refused until their readers exist; the caller then keeps
  // what it has (older layouts) or rejects the import (current layout).
  if (!IsCurrentGeneration(DevmodeU16(devmode, devmode_offset::kDriverVersion))) return 0;

  MDL_ReadSettingsSections(context, block);
  FoldPropertyBits(host, devmode, block);
  if (context->status != 1) return 0;

  SetDevmodeU16(devmode, devmode_offset::kDriverVersion, kCurrentDriverVersion);
  AlignIcmWithPrinter(host, devmode, facts.colourCapability);
  return kSettingsBlockSize;
}
