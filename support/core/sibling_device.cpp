/*
 * Gives a PDEV a configuration interface that answers from a map of property bytes, plus a driver
 * directory read from the environment. The constructor wires the two callbacks and the strings
 * into the PDEV, the setters store the bytes GetProperty later copies out, and the destructor
 * takes the borrowed pointers back.
 */
#include "support/core/sibling_device.h"

#include <cstdlib>
#include <cstring>

#include "runtime/driver_state.h"
#include "contracts/device/pdev.h"
#include "plat/path_translation.h"

namespace {

BOOL GetProperty(DriverConfigInterface* iface, DEVMODEW*, DWORD id, void* buffer, DWORD size) {
  // The interface pointer doubles as the Devmode's address, which holds only while iface is its
  // first member.
  auto* devmode = reinterpret_cast<SiblingDevice::Devmode*>(iface);
  auto it = devmode->values.find(id);
  // A refused read leaves the buffer untouched, and a larger buffer gets only the stored bytes.
  if (it == devmode->values.end() || buffer == nullptr || size < it->second.size()) return FALSE;
  std::memcpy(buffer, it->second.data(), it->second.size());
  return TRUE;
}

// A devmode with the job-file settings block, all zero (no registration, no overlays).
BYTE* FindBlock(DriverConfigInterface*, DEVMODEW*, DWORD id) {
  static BYTE jobFileBlock[266] = {};
  return id == 0x70000 ? jobFileBlock : nullptr;
}

}  // namespace

std::u16string SiblingDevice_DriverDirectory() {
  const char* dir = std::getenv("XL_DRIVER_DIR");
  return dir != nullptr ? XlWindowsPathFromUnix(dir) : std::u16string();
}

SiblingDevice::SiblingDevice() : devmode_{} {
  devmode_.iface.GetDevmodeProperty = GetProperty;
  devmode_.iface.FindDevmodeBlock = FindBlock;
  driverDir_ = SiblingDevice_DriverDirectory();
  const std::u16string driverFile = driverDir_ + u"\\libxldrv.so";
  DDI_SetDriverDirectory(driverFile.c_str());
  PDEV* pdev = pdev_.get();
  pdev->pConfig = &devmode_.iface;
  pdev->pszDriverDir = driverDir_.data();
  pdev->GdiInfo.ulHorzRes = 4800;
  pdev->GdiInfo.ulVertRes = 6600;
  SetPrinterName(u"Sibling printer");
}

SiblingDevice::~SiblingDevice() {
  PDEV* pdev = pdev_.get();
  // Members are destroyed in reverse order, so pdev_ outlives the strings and devmode these
  // pointers refer to.
  pdev->pConfig = nullptr;
  pdev->pszDriverDir = nullptr;
  pdev->pszPrinterName = nullptr;
}

void SiblingDevice::SetWord(DWORD id, WORD value) {
  // Low byte first: 0x1234 is stored as 0x34, 0x12.
  devmode_.values[id] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8)};
}

void SiblingDevice::SetPointer(DWORD id, const void* value) {
  std::vector<BYTE> bytes(sizeof(value));
  std::memcpy(bytes.data(), &value, sizeof(value));
  devmode_.values[id] = bytes;
}

void SiblingDevice::SetPrinterName(const std::u16string& name) {
  printerName_ = name;
  // Assigning the string may move its storage, so the PDEV's pointer is renewed with each name.
  pdev_.get()->pszPrinterName = printerName_.data();
}
