// A device for the PDL module's tests. The PDEV is built as the core builds it (zero-filled fixed
// part, the module state right behind it, the state address in the services block, a driver
// devmode laid out by the devmode code as the current one), but its driver services are doubles
// that answer from the fields below (a download-font slot by the
// cache's own keys), capture every output write and can fail the Nth write or the flush. The
// heap object counts blocks and can fail its Nth allocation, so tests see leaks and allocation
// failures.
#pragma once

#include <cstring>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "contracts/device/pdev.h"
#include "contracts/services/service_objects.h"
#include "config/options/block_field_write.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "plat/spooler.h"

namespace options_test {
struct ModuleBlocks;
}

namespace pdltest {

struct FakeHeapObject {
  HeapInterface iface;  // must stay first: the object's address is the interface
  int allocations = 0;
  int attempts = 0;
  int failAt = 0;       // 1-based attempt that fails; 0 = never
  bool released = false;
  std::set<void*> live;
};

struct FakeColourObject {
  PFN entries[12];      // entry 0 releases, entry 6 prepares
  int* releases = nullptr;
  int prepared = 0;
};

// The colour-transform service (interface 10): what it was handed for the colours that follow.
struct FakeColourTransform {
  PFN entries[8];       // entry 0 releases, 5 selects a brush's transform, 6 a translation's
  std::vector<BRUSHOBJ*> brushes;
  std::vector<XLATEOBJ*> translations;
  bool released = false;
};

class FakeCoreDevice {
 public:
  // A model id of the real model profiles; 2045 has a class with a full profile.
  explicit FakeCoreDevice(DWORD modelId = 2045);
  ~FakeCoreDevice();
  FakeCoreDevice(const FakeCoreDevice&) = delete;
  FakeCoreDevice& operator=(const FakeCoreDevice&) = delete;

  PDEV* pdev() const { return pdev_; }
  PdlModuleState* state() const { return state_; }

  // PDL_EnablePDEV with this device's answers; true on success.
  bool Enable();
  // PDL_DisablePDEV.
  void Disable();
  // Enable and give the device an output buffer, as a job start does.
  bool EnableForJob();

  // Answers of the services. The current devmode, laid out and filled with its blocks' defaults
  // by the devmode code; its settings are set through the devmode's writer.
  std::vector<BYTE> devmodeBytes;
  std::vector<BYTE> deviceOptions;  // the device-options record, its private block behind the header
  DEVMODEW& devmode;
  // The model option module's blocks, of its sizes, where the device finds them (behind the
  // devmode's fixed part, behind the record's header); fields are set through its layout and
  // writer (the fields on its unplaced list through the tests' store of their values).
  std::span<BYTE> settingsBlock;
  std::span<BYTE> privateBlock;
  std::map<DWORD, DWORD> descriptionItems;
  DWORD modelId;
  LONG copies = 1;
  ULONG pageCount = 0;
  BOOL colorJob = FALSE;
  bool colorObjectsAvailable = true;
  // False: printer colour matching (interface 3) cannot be had, as without its tone module.
  bool printerMatchingAvailable = true;

  // A devmode setting by number; one the devmode cannot hold throws.
  void SetSetting(DWORD number, DWORD value, DWORD width);
  void SetSettingBytes(DWORD number, const void* bytes, DWORD size);
  void SetSettingsField(const SettingsField& field, DWORD value, DWORD index = 0);
  void SetSettingsWide(const SettingsField& field, const std::u16string& text);
  void SetPrivateField(const PrivateField& field, DWORD value, DWORD index = 0);
  void SetPrivateWide(const PrivateField& field, const std::u16string& text);
  // Paper-source entry i of the private block: its source id and paper id.
  void SetSourceRecord(DWORD index, WORD id, SHORT paperId);

  // What the services saw.
  std::vector<BYTE> output;          // every byte handed to the output write
  bool keepOutput = true;            // false: count the bytes only
  unsigned long long bytesWritten = 0;
  unsigned long long writeCount = 0;
  std::vector<DWORD> writeSizes;     // size of each output write (kept with the output)
  int flushCalls = 0;
  int failWriteAt = 0;               // 1-based write that fails; 0 = never
  bool failFlush = false;
  DWORD lastError = 0;
  ULONG& jobState() { return pdev_->dwState; }
  int colorReleases = 0;

  FakeHeapObject heap;
  std::vector<FakeColourObject*> colorObjects;
  // Interface 10 is handed out only when asked for; every object handed out stays here.
  bool colorTransformAvailable = false;
  std::vector<FakeColourTransform*> colorTransforms;

  // Lookups used by the service doubles.
  static FakeCoreDevice* Of(PDEV* pdev);

 private:
  FakeCoreDevice(DWORD modelId, const options_test::ModuleBlocks& blocks);
  void InstallServices();
  PDEV* pdev_ = nullptr;
  PdlModuleState* state_ = nullptr;
  void* storage_ = nullptr;
};

}  // namespace pdltest
