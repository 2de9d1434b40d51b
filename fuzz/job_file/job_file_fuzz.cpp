// A job file from outside, as the overlay path meets it: its header read and checked, and its
// page stream opened and read to the end through the job-file interface.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "contracts/config/driver_config_interface.h"
#include "contracts/device/pdev.h"
#include "core/jobfile/job_file_interface.h"
#include "core/jobfile/job_file_output.h"
#include "contracts/services/service_objects.h"
#include "core/services/service_functions.h"
#include "plat/module.h"
#include "support/core/test_pdev.h"

namespace {

BYTE g_block[266];

BOOL Get(DriverConfigInterface*, DEVMODEW*, DWORD, void*, DWORD) { return FALSE; }
BYTE* Find(DriverConfigInterface*, DEVMODEW*, DWORD id) { return id == 0x70000 ? g_block : nullptr; }

struct Device {
  Device() {
    CoreTest_EnsureDriverHeap();
    // Expanding the folder's environment strings loads and frees the user-environment module with
    // every input; a reference held here keeps it mapped, so the fuzzer's counters in it stay
    // where they were registered.
    LoadLibraryW(u"USERENV.DLL");
    // A folder of the build tree: nothing another user of a shared temporary folder can plant.
    mkdir(XL_FUZZ_WORK_DIR, 0700);
    std::string pattern = std::string(XL_FUZZ_WORK_DIR) + "/job_file_XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) folder = pattern;
    setenv("TMP", folder.c_str(), 1);
    config.GetDevmodeProperty = Get;
    config.FindDevmodeBlock = Find;
    pdev->pConfig = &config;
    PVOID made = nullptr;
    if (SVC_QueryInterface(pdev.get(), QIF_JOB_FILE, &made)) object = static_cast<JobFileInterface*>(made);
    if (object != nullptr && !JobFile_Init(object, 8, 16)) object = nullptr;
    if (object != nullptr) JobFile_SetEntryName(object, 1, "input");
  }
  std::string folder;
  DriverConfigInterface config{};
  TestPdev pdev;
  JobFileInterface* object = nullptr;
};

Device& TheDevice() {
  static Device device;
  return device;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Device& d = TheDevice();
  if (d.object == nullptr) return 0;
  const std::string path = d.folder + "/JobFiles/input";
  // The folder is made the first time the interface resolves a name.
  JobFile_CheckFile(d.object, 1);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  if (size != 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
  JobFile_CheckFile(d.object, 1);
  jobfile::Header header;
  JobFile_ReadEntryHeader(d.object, 1, &header);
  JobFileData stream{};
  if (JobFile_OpenEntryData(d.object, 1, &stream)) {
    BYTE piece[256];
    for (DWORD left = stream.length; left > 0;) {
      const DWORD n = left < sizeof(piece) ? left : sizeof(piece);
      if (!JobFile_ReadData(d.object, &stream, piece, n)) __builtin_trap();  // the checked length is the file's own
      left -= n;
    }
    JobFile_CloseData(d.object, &stream);
  }
  return 0;
}
