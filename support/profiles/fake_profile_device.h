// A device for the model profile tests: the PDL module state's profile, page and name fields,
// a counting heap that can fail its Nth allocation, devmode properties, the model option
// module's blocks, and the output formatters, all behind the ProfileServices table.
#pragma once

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "config/options/block_field_write.h"
#include "contracts/device/pdev.h"
#include "model/profiles/profile_services.h"

namespace profiles_test {

struct FakeHeap : ProfileHeap {
  FakeHeap();
  int allocations = 0;   // successful ones
  int attempts = 0;
  int failAt = 0;        // fail the attempt with this number (1-based); 0 = never
  std::set<void*> live;
  bool freedUnknown = false;
};

// The model whose default blocks a fake device starts from.
inline constexpr WORD kReferenceModelId = 2048;

struct FakeDevice {
  FakeDevice();
  ~FakeDevice();
  PDEV* pdev() { return &head; }

  PDEV head{};  // first: the device's own tables live in it, and pdev() is this device
  FakeHeap heap;
  ProfileHeap* heapInUse = nullptr;  // another heap in place of the counting one
  DWORD modelId = 0;
  ModelProfile profile{};
  PdlPageFields page{};
  PdlJobNameFields names{};

  std::map<DWORD, std::vector<BYTE>> properties;       // devmode properties by number
  std::map<DWORD, std::vector<BYTE>> privateProperties;
  // The model option module's blocks as it writes them by default for the reference model;
  // fields are set through its writer.
  std::vector<BYTE> settings = std::vector<BYTE>(kSettingsBlockSize);
  std::vector<BYTE> privateBlock = std::vector<BYTE>(kPrivateBlockSize);
  bool hasPrivateBlock = true;
  // The printer's name, which keys the per-user copy of the brand-media store.
  std::u16string printerName = u"Profile test printer";
  SHORT orientation = 1;
  SHORT printQuality = 600;
  DWORD deviceResolution = 600;
  // The computer's name and the user's workstation information (the most recent device answers).
  std::u16string workstationComputer = u"WORKSTATION7";
  bool computerNameAnswers = true;
  std::u16string logonDomain = u"WORKSTATION7";
  DWORD workstationStatus = 0;          // not 0: the query fails
  bool workstationReturnsBuffer = true;
  int workstationBuffers = 0;           // handed out and not freed yet
  bool hasDocumentName = false;
  std::u16string documentName;

  std::string xl;    // bytes written to the binary output
  std::string pjl;   // bytes written by PJL_Printf
  std::vector<std::u16string> events;
  int nupPlacements = 0;
  LONG nupAddX = 0;
  LONG nupAddY = 0;

  void SetProperty(DWORD number, DWORD value, DWORD width);
  void SetPropertyText(DWORD number, const std::string& text, size_t fieldBytes);
  void SetPrivateProperty(DWORD id, DWORD value);
  void SetSettings(const SettingsField& field, DWORD value, DWORD index = 0);
  void SetSettingsWide(const SettingsField& field, const std::u16string& text);
  void SetPrivate(const PrivateField& field, DWORD value, DWORD index = 0);
  void SetDeviceLevel(SHORT level) { SetPrivate(private_field::OptionCount, static_cast<WORD>(level)); }
  // Makes the per-user copy of the printer's brand-media store hold one record: the brand of a
  // medium, with its class (2: tab stock).
  void StoreBrandMedium(WORD brand, WORD media, WORD mediaClass);
};

// The services table over FakeDevice; every fake device carries it unless a test sets another. Code page and last
// error are process-wide, as on the platform.
const ProfileServices* FakeServices();
void InstallFakeServices();
// The services table the fake devices created from now on carry (InstallFakeServices: the fake's own).
void SetServicesForNewDevices(const ProfileServices* services);
void SetFakeCodePage(UINT codePage);
DWORD FakeLastError();
void ResetFakeLastError();

// Platform stand-ins used by the table (also handy in tests).
int FakeWideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideCount, LPSTR bytes, int byteCount,
                            LPCSTR defaultChar, BOOL* usedDefaultChar);

}  // namespace profiles_test
