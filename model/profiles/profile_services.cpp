// The installed neighbour services and the device readers built on them.
#include "model/profiles/profile_device.h"

#include <cstring>

namespace {

const ProfileServices* g_services = nullptr;

}  // namespace

void PRF_SetServices(const ProfileServices* services) { g_services = services; }
const ProfileServices* PRF_Services() { return g_services; }

const ProfileServices& PRF_Svc() { return *g_services; }

PdlModuleState* PRF_State(PDEV* device) { return g_services->GetPdlState(device); }
ModelProfile* PRF_Profile(PDEV* device) { return g_services->GetModelProfile(PRF_State(device)); }
PdlPageFields* PRF_Page(PDEV* device) { return g_services->GetPageFields(PRF_State(device)); }

DWORD PRF_DevmodeProperty(PDEV* device, DWORD number, DWORD width) {
  BYTE buffer[4] = {};
  if (width > sizeof(buffer) || !g_services->GetDevmodeProperty) return 0;
  g_services->GetDevmodeProperty(device, number, buffer, width);
  DWORD v = 0;
  std::memcpy(&v, buffer, width);  // the property is in the host's own order
  return v;
}

DWORD PRF_PrivateBlockProperty(PDEV* device, DWORD id, DWORD width) {
  BYTE buffer[4] = {};
  if (width > sizeof(buffer) || !g_services->GetPrivateBlockProperty) return 0;
  g_services->GetPrivateBlockProperty(device, id, buffer, width);
  DWORD v = 0;
  std::memcpy(&v, buffer, width);
  return v;
}

const BYTE* PRF_SettingsBlock(PDEV* device) {
  return g_services->GetSettingsBlock ? g_services->GetSettingsBlock(device) : nullptr;
}

DWORD PRF_SettingsField(PDEV* device, const SettingsField& field, DWORD index) {
  return ReadSettingsValue(PRF_SettingsBlock(device), kSettingsBlockSize, field, index);
}

DWORD PRF_PrivateField(PDEV* device, const PrivateField& field, DWORD index) {
  const BYTE* block = g_services->GetPrivateBlock ? g_services->GetPrivateBlock(device) : nullptr;
  return ReadPrivateValue(block, kPrivateBlockSize, field, index);
}

SHORT PRF_DeviceLevel(PDEV* device) {
  const BYTE* block = g_services->GetPrivateBlock ? g_services->GetPrivateBlock(device) : nullptr;
  if (!block) return 1;
  return static_cast<SHORT>(ReadPrivateValue(block, kPrivateBlockSize, private_field::OptionCount));
}

DWORD PRF_PageResolution(PDEV* device) {
  SHORT quality = g_services->GetDevmodePrintQuality ? g_services->GetDevmodePrintQuality(device) : 0;
  if (quality > 0) return static_cast<DWORD>(quality);
  DWORD resolution = g_services->GetDeviceResolution ? (g_services->GetDeviceResolution(device) & 0xFFFF) : 0;
  return resolution ? resolution : 600;
}

LONG PRF_DotsToTenthsMm(LONG dots, DWORD dotsPerInch) {
  if (dotsPerInch == 0) return 0;
  const LONGLONG r = static_cast<LONGLONG>(dotsPerInch);
  return static_cast<LONG>((static_cast<LONGLONG>(dots) * 254 + r / 2) / r);
}
