// The font id of a resident face name, and the two device capabilities that depend on the
// installed options: duplex and stapling. The others are the configuration library's own.
#include "config/qmd/qmd_description.h"
#include "config/options/font_name_table.h"
#include "config/options/host_calls.h"
#include "config/options/module_functions.h"
#include "config/options/private_block_layout.h"
using namespace private_field;

namespace {

constexpr DWORD kCapabilityDuplex = 7;
constexpr DWORD kCapabilityStaple = 30;

// The finisher codes of accessories that can staple.
constexpr BYTE kStapleFinishers[] = {0x0F, 0x10, 0x11, 0x18, 0x19, 0x17, 0x1A, 0x27, 0x21, 0x22, 0x23, 0x0A, 0x0B,
                                     0x0C, 0x0D, 0x1D, 0x1E, 0x12, 0x13, 0x16, 0x24, 0x25, 0x26, 0x1B, 0x28, 0x29,
                                     0x2A, 0x2B, 0x30, 0x31, 0x32, 0x2C, 0x2D, 0x2E, 0x2F, 0x33, 0x34, 0x35, 0x36};

bool SameFace(PCWSTR a, PCWSTR b) {
  for (; *a != 0 || *b != 0; ++a, ++b)
    if (*a != *b) return false;
  return true;
}

bool CanStaple(DWORD finisher) {
  for (BYTE code : kStapleFinishers)
    if (code == finisher) return true;
  return false;
}

}  // namespace

DWORD MDL_GetFontId(HostInterface*, PCWSTR faceName) {
  if (faceName == nullptr) return 0;
  const FontNameRow* row = kModuleFontNameTable;
  while (row->baseName != nullptr && !SameFace(row->faceName, faceName)) ++row;
  return row->fontId;  // the end row's id is 0
}

// The private block is checked before it is read: without loaded device options the printer
// has neither a duplex unit nor a stapler as far as this answer knows.
DWORD MDL_DeviceCapabilities(HostInterface* host, HANDLE printer, PCWSTR printerName, PCWSTR deviceName,
                             DWORD capability, PVOID output, DEVMODEW* devmode) {
  if (capability != kCapabilityDuplex && capability != kCapabilityStaple)
    return HostDefDeviceCapabilities(host, printer, printerName, deviceName, capability, output, devmode);
  void* options = HostGetObject(host, HOSTOBJ_DeviceOptions, nullptr);
  const BYTE* block =
      options != nullptr ? static_cast<const BYTE*>(HostGetObject(host, HOSTOBJ_ModulePrivateBlock, options)) : nullptr;
  const auto* d = static_cast<const PrinterDescription*>(HostGetObject(host, HOSTOBJ_PrinterDescription, nullptr));
  if (block == nullptr || d == nullptr) return 0;
  const FinishingSet& finishing = d->device.finishing;
  if (capability == kCapabilityDuplex) {
    const DWORD word = finishing.states[QMD_FIN_DUPLEX];
    if (word == 0) return 0;
    if (word == 1) return GetPrivateField(block, OptionWordB) & 0x1;
    return 1;
  }
  return finishing.states[QMD_FIN_STAPLE] != 0 && CanStaple(GetPrivateField(block, FinisherCode)) ? 1 : 0;
}
