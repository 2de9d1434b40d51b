/*
 * Reads single values out of a device's raw devmode bytes, and its model name from the services
 * table, with a fallback for each when the device or the value is absent. Devmode fields are read
 * by byte offset, after the sizes stored in the devmode have shown that they are there.
 */
#include "core/colour/colour_interface_values.h"

#include "contracts/device/driver_services.h"
#include "contracts/device/pdev.h"
#include "plat/codepage.h"

namespace {

constexpr DWORD kPrivatePdlKind = 252;
// Offsets of dmSize, dmDriverExtra and, below, dmOrientation in a DEVMODEW.
constexpr DWORD kPublicSizeField = 68;
constexpr DWORD kDriverExtraField = 70;
constexpr DWORD kOrientationField = 76;
constexpr WORD kPortrait = 1;
constexpr WORD kLandscape = 2;

WORD ReadWord(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

DWORD DevmodeBytes(const BYTE* dm) {
  return static_cast<DWORD>(ReadWord(dm + kPublicSizeField)) + ReadWord(dm + kDriverExtraField);
}

}  // namespace

WORD CIV_EngineLevel(const PDEV* pdev) {
  const auto* dm = pdev != nullptr ? static_cast<const BYTE*>(pdev->pDevmode) : nullptr;
  if (dm == nullptr) return 0;
  // The field takes bytes 252 and 253, so 254 are needed: 220 public and 32 extra bytes fall short
  // and give 0.
  return DevmodeBytes(dm) >= kPrivatePdlKind + 2 ? ReadWord(dm + kPrivatePdlKind) : 0;
}

void CIV_ReadModelName(PDEV* pdev, CHAR* name, DWORD cbName) {
  if (name == nullptr || cbName == 0) return;
  name[0] = '\0';
  if (pdev == nullptr) return;
  auto modelName = pdev->services.svc.pfnGetModelName;
  LPCWSTR wide = modelName != nullptr ? modelName(pdev) : nullptr;
  if (wide == nullptr) return;
  const int written = WideCharToMultiByte(CP_ACP, 0, wide, -1, name, static_cast<int>(cbName), nullptr, nullptr);
  // A name too long for the buffer fails the conversion and comes out empty, not cut.
  if (written <= 0) name[0] = '\0';
  name[cbName - 1] = '\0';
}

WORD CIV_Orientation(const PDEV* pdev) {
  const auto* dm = pdev != nullptr ? static_cast<const BYTE*>(pdev->pDevmode) : nullptr;
  if (dm == nullptr || ReadWord(dm + kPublicSizeField) < kOrientationField + 2) return kLandscape;
  return ReadWord(dm + kOrientationField) == kPortrait ? kPortrait : kLandscape;
}
