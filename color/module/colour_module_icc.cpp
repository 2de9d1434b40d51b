// The colour module's part for the ICC engine (kind 3), served at level 3: it names the printer's
// device profiles and hands its tables to table-mode classes. Tables 0 to 2 are the tone curves
// the engine has built in; table 3 is the module's colour cube, the printer's reproduction of
// every node of a 16-point grid under colour-managed output (through its device profile, made at
// build time), behind a plain tone. The cube is chosen as the output form, so it acts only where a class has
// it: only the classes whose colour-matching record asks for table 3 change.
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>

#include "color/colour_module_interface.h"
#include "color/module/colour_module_data.h"
#include "color/module/colour_module_parts.h"
#include "plat/basetypes.h"

namespace {

constexpr LONG kServedLevel = 3;
constexpr DWORD kMaxInstances = 64;
constexpr DWORD kTableBytes = 256;
constexpr DWORD kTableCount = 4;
// The gammas of the tone tables, by table index: the engine's own curves, and a plain tone in
// front of the colour cube.
constexpr double kTableGamma[kTableCount] = {1.0, 1.4, 1.8, 1.0};
constexpr DWORD kTableColourCube = 3;
constexpr DWORD kClassCount = 3;
constexpr DWORD kNoTable = 0xFFFFFFFF;
constexpr SHORT kOutputMono = 1;
// Output forms of the engine's kernels: 2 the three-dimensional table.
constexpr DWORD kOutputFormCube = 2;
constexpr DWORD kGrayMethodPlain = 2, kGrayMethodWeighted = 3;
constexpr DWORD kFolderSelectorDevice = 0;
// The flag the engine's kind carries for printers of description class 4.
constexpr DWORD kKindColourClassFlag = 0x8;
constexpr const char* kColourProfile = "KYN808B.icc";
constexpr const char* kMonoProfile = "KYQT.PRF";
constexpr DWORD kNameBufferBytes = 260;

struct Instance {
  bool open = false;
  // The table each class asked for: the engine asks for a class's table before its cube.
  std::array<DWORD, kClassCount> askedTable{};
  std::array<std::array<BYTE, kTableBytes>, kTableCount> tables{};
  std::array<BYTE, kCubeNodes * 4> cube{};
};

std::mutex g_lock;
std::array<Instance, kMaxInstances> g_instances;

Instance* Find(const DWORD* instance) {
  if (instance == nullptr || *instance == 0 || *instance > kMaxInstances) return nullptr;
  std::lock_guard<std::mutex> hold(g_lock);
  Instance& in = g_instances[*instance - 1];
  return in.open ? &in : nullptr;
}

void Fill(Instance& in) {
  for (DWORD t = 0; t < kTableCount; ++t)
    for (DWORD x = 0; x < kTableBytes; ++x)
      in.tables[t][x] = static_cast<BYTE>(std::lround(255.0 * std::pow(x / 255.0, kTableGamma[t])));
  for (DWORD n = 0; n < kCubeNodes; ++n) {
    for (DWORD ch = 0; ch < 3; ++ch) in.cube[4 * n + ch] = kGamutCube16[3 * n + ch];
    in.cube[4 * n + 3] = 0;
  }
  in.askedTable.fill(kNoTable);
}

BOOL Open(DWORD* instance, const char*, const char*) {
  if (instance == nullptr) return FALSE;
  std::lock_guard<std::mutex> hold(g_lock);
  for (DWORD i = 0; i < kMaxInstances; ++i) {
    if (!g_instances[i].open) {
      Fill(g_instances[i]);
      g_instances[i].open = true;
      *instance = i + 1;
      return TRUE;
    }
  }
  *instance = 0;
  return FALSE;
}

void Release(DWORD* instance) {
  if (instance == nullptr || *instance == 0 || *instance > kMaxInstances) return;
  std::lock_guard<std::mutex> hold(g_lock);
  g_instances[*instance - 1].open = false;
  *instance = 0;
}

void EndSetup(DWORD*) {}

// The printer's device profile for the output: the engine looks it up in its device folder.
const char* ProfileName(DWORD* instance, const char*, DWORD, SHORT outputMode, SHORT, SHORT, signed char, DWORD,
                        char* buffer) {
  if (Find(instance) == nullptr || buffer == nullptr) return nullptr;
  const char* name = outputMode == kOutputMono ? kMonoProfile : kColourProfile;
  std::strncpy(buffer, name, kNameBufferBytes - 1);
  buffer[kNameBufferBytes - 1] = '\0';
  return buffer;
}

// The class value the engine reports to its caller: the record's own mode.
DWORD ClassValue(DWORD* instance, const char*, DWORD, signed char value) {
  return Find(instance) != nullptr ? static_cast<DWORD>(static_cast<BYTE>(value)) : 0;
}

const BYTE* ToneTable(DWORD* instance, const char*, DWORD, SHORT, DWORD tableIndex, DWORD objectClass) {
  Instance* in = Find(instance);
  if (in == nullptr || tableIndex >= kTableCount) return nullptr;
  if (objectClass < kClassCount) in->askedTable[objectClass] = tableIndex;
  return in->tables[tableIndex].data();
}

DWORD OutputForm(DWORD* instance, const char*, DWORD) { return Find(instance) != nullptr ? kOutputFormCube : 0; }

// The engine's own rule: the weighted formula for this family's PDL kinds.
DWORD GrayMethod(DWORD* instance, const char*, DWORD pdlKind) {
  if (Find(instance) == nullptr) return kGrayMethodPlain;
  const DWORD kind = pdlKind & ~kKindColourClassFlag;
  return kind == 0x100 || kind == 0x110 || kind == 0x200 ? kGrayMethodWeighted : kGrayMethodPlain;
}

DWORD FolderSelector(DWORD*, const char*, DWORD) { return kFolderSelectorDevice; }

// The colour cube, for colour output of a class that asked for table 3.
const BYTE* ColourCube(DWORD* instance, const char*, DWORD, SHORT outputMode, DWORD, DWORD objectClass) {
  Instance* in = Find(instance);
  if (in == nullptr || outputMode == kOutputMono || objectClass >= kClassCount ||
      in->askedTable[objectClass] != kTableColourCube) {
    return nullptr;
  }
  return in->cube.data();
}

// The module keeps no object records of its own.
DWORD RecordCount(DWORD*, const char*, DWORD) { return 0; }
BOOL RecordAt(DWORD*, const char*, DWORD, DWORD, DWORD*) { return FALSE; }

template <typename F>
PFN_CmiEntry Slot(F f) {
  return reinterpret_cast<PFN_CmiEntry>(f);
}

const ColourModuleEntryTable kLevel3 = {{Slot(Release), Slot(Open), Slot(EndSetup), Slot(ProfileName),
                                         Slot(ClassValue), Slot(ToneTable), Slot(OutputForm), Slot(GrayMethod),
                                         Slot(FolderSelector), Slot(ColourCube), Slot(RecordCount),
                                         Slot(RecordAt)}};

}  // namespace

// Served to the printers of description class 4, the colour models, whose engine kind carries the
// flag: an output form of the module changes every class of monochrome output (the gray kernels
// go into all three channels), so the monochrome models keep the engine's own set-up.
LONG CMI_IccLevelInfo(const char* modelName, DWORD pdlKind, DWORD kind, const char*) {
  return modelName != nullptr && kind == CMI_KIND_ICC && (pdlKind & kKindColourClassFlag) != 0 ? kServedLevel : 0;
}

const ColourModuleEntryTable* CMI_IccEntryPoint(DWORD kind, LONG level) {
  return kind == CMI_KIND_ICC && level == kServedLevel ? &kLevel3 : nullptr;
}
