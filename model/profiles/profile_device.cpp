// The device readers of the model profile code. The current devmode, its properties (by the
// devmode's own reader), the model option module's settings block in it, the device-options
// record with its items (by the record's own reader) and the module's private block, and the
// document name are the device's own members. Every value is read at the moment an entry asks
// for it, so a devmode the core swaps during the job (a page transform, a device reset) is the
// one read.
#include "model/profiles/profile_device.h"

#include <cstring>

#include "config/devmode/device_option_record.h"
#include "config/devmode/devmode_layout.h"
#include "config/devmode/devmode_property.h"
#include "contracts/config/devmode_items.h"
#include "contracts/device/pdev.h"
#include "plat/spooler.h"

namespace {

constexpr DWORD kDefaultResolution = 600;
constexpr DWORD kResolutionMask = 0xFFFF;  // the devmode's resolution word: dots per inch below
constexpr LONGLONG kTenthsMmPerInch = 254;

const DEVMODEW* Devmode(PDEV* device) { return static_cast<const DEVMODEW*>(device->pDevmode); }

const BYTE* PrivateBlock(PDEV* device) { return DOPT_PrivateBlockOfRecord(device->pDeviceOptions); }

}  // namespace

void PRF_DevmodeBytes(PDEV* device, DWORD number, void* buffer, DWORD size) {
  DM_GetProperty(Devmode(device), number, buffer, size);
}

DWORD PRF_DevmodeProperty(PDEV* device, DWORD number, DWORD width) {
  BYTE buffer[4] = {};
  if (width > sizeof(buffer)) return 0;
  PRF_DevmodeBytes(device, number, buffer, width);
  DWORD v = 0;
  std::memcpy(&v, buffer, width);  // the property is in the host's own order
  return v;
}

DWORD PRF_PrivateBlockProperty(PDEV* device, DWORD id, DWORD width) {
  BYTE buffer[4] = {};
  if (width > sizeof(buffer)) return 0;
  DOPT_GetItem(static_cast<const BYTE*>(device->pDeviceOptions), id, buffer, width);
  DWORD v = 0;
  std::memcpy(&v, buffer, width);
  return v;
}

const BYTE* PRF_SettingsBlock(PDEV* device) { return DM_SettingsBlockOfDevmode(device->pDevmode); }

DWORD PRF_SettingsField(PDEV* device, const SettingsField& field, DWORD index) {
  return ReadSettingsValue(PRF_SettingsBlock(device), kSettingsBlockSize, field, index);
}

DWORD PRF_PrivateField(PDEV* device, const PrivateField& field, DWORD index) {
  return ReadPrivateValue(PrivateBlock(device), kPrivateBlockSize, field, index);
}

SHORT PRF_DeviceLevel(PDEV* device) {
  const BYTE* block = PrivateBlock(device);
  if (!block) return 1;
  return static_cast<SHORT>(ReadPrivateValue(block, kPrivateBlockSize, private_field::OptionCount));
}

SHORT PRF_Orientation(PDEV* device) {
  const DEVMODEW* dm = Devmode(device);
  return dm != nullptr ? dm->dmOrientation : 1;
}

DWORD PRF_DeviceResolution(PDEV* device) {
  DWORD resolution = 0;
  if (!DM_GetProperty(Devmode(device), DM_Id(DevmodeItem::Resolution), &resolution, sizeof(resolution))) return 0;
  return resolution & kResolutionMask;
}

const WCHAR* PRF_DocumentName(PDEV* device) { return device->pszDocName; }

DWORD PRF_PageResolution(PDEV* device) {
  const DEVMODEW* dm = Devmode(device);
  const SHORT quality = dm != nullptr ? dm->dmPrintQuality : kDefaultResolution;
  if (quality > 0) return static_cast<DWORD>(quality);
  const DWORD resolution = PRF_DeviceResolution(device);
  return resolution ? resolution : kDefaultResolution;
}

LONG PRF_DotsToTenthsMm(LONG dots, DWORD dotsPerInch) {
  if (dotsPerInch == 0) return 0;
  const LONGLONG r = static_cast<LONGLONG>(dotsPerInch);
  return static_cast<LONG>((static_cast<LONGLONG>(dots) * kTenthsMmPerInch + r / 2) / r);
}
