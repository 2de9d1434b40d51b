// A device for the model profile tests: the PDL module state's profile, page and name fields, a
// counting heap object that can fail its Nth allocation and the output behind the device's
// ProfileView; the current devmode with the model option module's settings block, the
// device-options record with its items and private block, the document name and the printer's
// name, which keys the brand-media store, as the device's own members. The code page, the last
// error, the computer's name and the logon domain are the platform's.
#pragma once

#include <cstring>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "config/options/block_field_write.h"
#include "contracts/device/pdev.h"
#include "model/profiles/profile_view.h"
#include "plat/spooler.h"

namespace options_test {
struct ModuleBlocks;
}

namespace profiles_test {

// A heap object that counts its blocks and can fail its Nth allocation.
struct FakeHeap {
  FakeHeap();
  HeapInterface iface{};  // first: the object's address is the interface
  int allocations = 0;    // successful ones
  int attempts = 0;
  int failAt = 0;  // fail the attempt with this number (1-based); 0 = never
  std::set<void*> live;
  bool freedUnknown = false;
};

// The output of the fake devices: the binary output appended to their xl, the text formatter's to
// their pjl.
const ProfileSink* FakeSink();

// The model whose default blocks a fake device starts from.
inline constexpr WORD kReferenceModelId = 2048;

struct FakeDevice {
  FakeDevice();
  // A device whose blocks are these (each of the module's size).
  explicit FakeDevice(const options_test::ModuleBlocks& blocks);
  ~FakeDevice();
  FakeDevice(const FakeDevice&) = delete;
  FakeDevice& operator=(const FakeDevice&) = delete;
  PDEV* pdev() { return &head; }

  PDEV head{};  // first: the device's own tables live in it, and pdev() is this device
  FakeHeap heap;
  ModelProfile profile{};
  PdlPageFields page{};
  PdlJobNameFields names{};
  // The device's view of its PDL module: this device's fields, the counting heap and model id 0;
  // a test sets the model id or another heap object in it.
  ProfileView view{reinterpret_cast<PdlModuleState*>(this), &profile, &page, &names, &heap.iface, 0, FakeSink()};

  // The printer's name, which keys the per-user copy of the brand-media store.
  std::u16string printerName = u"Profile test printer";
  // The device's current devmode, laid out and filled with its blocks' defaults by the devmode
  // code, and its device-options record; properties are set through the devmode's writer.
  std::vector<BYTE> devmodeBytes;
  std::vector<BYTE> deviceOptions;
  DEVMODEW& devmode;
  // The model option module's blocks as it writes them by default for the reference model, where
  // the device finds them (behind the devmode's fixed part, behind the record's header); fields
  // are set through its writer.
  std::span<BYTE> settings;
  std::span<BYTE> privateBlock;
  SHORT& orientation = devmode.dmOrientation;
  SHORT& printQuality = devmode.dmPrintQuality;

  std::string xl;   // bytes written to the binary output
  std::string pjl;  // bytes written by PJL_Printf

  // Devmode properties through the devmode's writer; one the devmode cannot hold throws.
  void SetProperty(DWORD number, DWORD value, DWORD width);
  void SetPropertyBytes(DWORD number, const void* bytes, DWORD size);
  void SetPropertyText(DWORD number, const std::string& text, size_t fieldBytes);
  // The device resolution the devmode holds (its page-setup resolution word).
  void SetDeviceResolution(DWORD dotsPerInch);
  // An item of the device-options record through the record's writer; one it cannot hold throws.
  void SetPrivateProperty(DWORD id, DWORD value);
  // The print job's document name, held by the device as a job's name is.
  void SetDocumentName(const std::u16string& name);
  void SetSettings(const SettingsField& field, DWORD value, DWORD index = 0);
  void SetSettingsWide(const SettingsField& field, const std::u16string& text);
  void SetPrivate(const PrivateField& field, DWORD value, DWORD index = 0);
  void SetDeviceLevel(SHORT level) { SetPrivate(private_field::OptionCount, static_cast<WORD>(level)); }
  // Makes the per-user copy of the printer's brand-media store hold one record: the brand of a
  // medium, with its class (2: tab stock).
  void StoreBrandMedium(WORD brand, WORD media, WORD mediaClass);
};

}  // namespace profiles_test
