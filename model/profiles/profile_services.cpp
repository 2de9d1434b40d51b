// The device's neighbour services and the device readers built on them.
#include "model/profiles/profile_device.h"

#include <cstring>

#include "contracts/device/pdev.h"

void PRF_SetServices(PDEV* device, const ProfileServices* services) {
  if (device != nullptr) device->Bridges.profile = services;
}
const ProfileServices* PRF_Services(PDEV* device) { return device != nullptr ? device->Bridges.profile : nullptr; }

const ProfileServices& PRF_Svc(PDEV* device) { return *device->Bridges.profile; }

DWORD PRF_DevmodeProperty(PDEV* device, DWORD number, DWORD width) {
  BYTE buffer[4] = {};
  if (width > sizeof(buffer) || !PRF_Svc(device).GetDevmodeProperty) return 0;
  PRF_Svc(device).GetDevmodeProperty(device, number, buffer, width);
  DWORD v = 0;
  std::memcpy(&v, buffer, width);  // the property is in the host's own order
  return v;
}

DWORD PRF_PrivateBlockProperty(PDEV* device, DWORD id, DWORD width) {
  BYTE buffer[4] = {};
  if (width > sizeof(buffer) || !PRF_Svc(device).GetPrivateBlockProperty) return 0;
  PRF_Svc(device).GetPrivateBlockProperty(device, id, buffer, width);
  DWORD v = 0;
  std::memcpy(&v, buffer, width);
  return v;
}

const BYTE* PRF_SettingsBlock(PDEV* device) {
  return PRF_Svc(device).GetSettingsBlock ? PRF_Svc(device).GetSettingsBlock(device) : nullptr;
}

DWORD PRF_SettingsField(PDEV* device, const SettingsField& field, DWORD index) {
  return ReadSettingsValue(PRF_SettingsBlock(device), kSettingsBlockSize, field, index);
}

DWORD PRF_PrivateField(PDEV* device, const PrivateField& field, DWORD index) {
  const BYTE* block = PRF_Svc(device).GetPrivateBlock ? PRF_Svc(device).GetPrivateBlock(device) : nullptr;
  return ReadPrivateValue(block, kPrivateBlockSize, field, index);
}

SHORT PRF_DeviceLevel(PDEV* device) {
  const BYTE* block = PRF_Svc(device).GetPrivateBlock ? PRF_Svc(device).GetPrivateBlock(device) : nullptr;
  if (!block) return 1;
  return static_cast<SHORT>(ReadPrivateValue(block, kPrivateBlockSize, private_field::OptionCount));
}

DWORD PRF_PageResolution(PDEV* device) {
  SHORT quality = PRF_Svc(device).GetDevmodePrintQuality ? PRF_Svc(device).GetDevmodePrintQuality(device) : 0;
  if (quality > 0) return static_cast<DWORD>(quality);
  DWORD resolution = PRF_Svc(device).GetDeviceResolution ? (PRF_Svc(device).GetDeviceResolution(device) & 0xFFFF) : 0;
  return resolution ? resolution : 600;
}

LONG PRF_DotsToTenthsMm(LONG dots, DWORD dotsPerInch) {
  if (dotsPerInch == 0) return 0;
  const LONGLONG r = static_cast<LONGLONG>(dotsPerInch);
  return static_cast<LONG>((static_cast<LONGLONG>(dots) * 254 + r / 2) / r);
}
