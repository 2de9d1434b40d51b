// The ICC engine over an outside profile selection block and an outside source profile: the
// first 180 bytes are the block, the next two the output mode (0xC3 colour, else monochrome) and
// the class-0 special setting, the rest the profile file the block's names may pick ("FUZZ.ICC"
// in a folder of its own). Each input is matched as colours and as lines of every format and
// class, then deleted.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "colour/icc/icc_engine.h"
#include "runtime/driver_state.h"
#include "plat/heap.h"
#include "plat/module.h"
#include "plat/path_translation.h"

namespace {

struct Setup {
  std::string folder;
  std::u16string sourceFolder, deviceFolder;
  Setup() {
    setenv("XL_DRIVER_DIR", XL_BUILD_DRIVER_DIR, 0);
    const std::string driver = std::getenv("XL_DRIVER_DIR");
    if (DDI_State()->hDriverHeap == nullptr) DDI_State()->hDriverHeap = HeapCreate(0, DRIVER_HEAP_INITIAL_SIZE, 0);
    DDI_State()->hModule = LoadLibraryW((XlWindowsPathFromUnix(driver) + u"\\TRV32P.DLL").c_str());
    // The engine loads and frees the colour module with every input; a reference held here keeps
    // it mapped, so the fuzzer's counters in it stay where they were registered.
    LoadLibraryW((XlWindowsPathFromUnix(driver) + u"\\KyGECM32.DLL").c_str());
    DDI_SetDriverDirectory((XlWindowsPathFromUnix(driver) + u"\\libxldrv.so").c_str());
    // A folder of the build tree: nothing another user of a shared temporary folder can plant.
    mkdir(XL_FUZZ_WORK_DIR, 0700);
    std::string pattern = std::string(XL_FUZZ_WORK_DIR) + "/icc_selection_XXXXXX";
    folder = mkdtemp(pattern.data()) != nullptr ? pattern : std::string(XL_FUZZ_WORK_DIR);
    sourceFolder = XlWindowsPathFromUnix(folder);
    deviceFolder = XlWindowsPathFromUnix(driver + "/color");
  }
};

constexpr size_t kHeader = ICC_SELECTION_BYTES + 2;
constexpr uint8_t kColourByte = 0xC3;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  BYTE selection[ICC_SELECTION_BYTES] = {};
  std::memcpy(selection, data, size < ICC_SELECTION_BYTES ? size : ICC_SELECTION_BYTES);
  IccEngineParams p{};
  // Monochrome output, whose gray device profile makes transforms quickly, unless the byte asks
  // for colour.
  p.Words[ICC_PARAM_OUTPUT_MODE] = size > ICC_SELECTION_BYTES && data[ICC_SELECTION_BYTES] == kColourByte ? 2 : 1;
  const DWORD special = size > ICC_SELECTION_BYTES + 1 ? data[ICC_SELECTION_BYTES + 1] % 3 : 0;
  p.Words[ICC_PARAM_CALLER] = special << 16;
  p.Words[ICC_PARAM_RESOLUTION] = 600;
  const std::string file = setup.folder + "/FUZZ.ICC";
  if (FILE* f = std::fopen(file.c_str(), "wb")) {
    if (size > kHeader) std::fwrite(data + kHeader, 1, size - kHeader, f);
    std::fclose(f);
  }
  IccContext* ctx = ICC_Create(&p, selection, setup.sourceFolder.c_str(), setup.deviceFolder.c_str(), nullptr,
                               "fuzz printer", 0x200);
  if (ctx == nullptr) return 0;
  BYTE line[4 * 8];
  BYTE out[4 * 8];
  for (DWORD i = 0; i < sizeof line; ++i) line[i] = static_cast<BYTE>(i * 29);
  for (DWORD id : {0u, 1u, 2u, 3u, 0x8101u}) {
    for (DWORD format = 0; format < 6; ++format) {
      ICC_MatchColor(ctx, 0x204080 + id, id, format);
      ICC_MatchScanline(ctx, line, out, 8, id, format);
      ICC_PostConvertColor(ctx, 0x102030, id, format);
    }
  }
  ICC_Delete(ctx);
  return 0;
}
