// The colour module's part for the ICC engine (kind 3), served at levels 2 and 3: it names the
// printer's device profiles and hands its tables to table-mode classes. For the colour models
// tables 0 to 2 are the tone curves the engine has built in; table 3 is the module's colour cube,
// the printer's reproduction of every node of a 16-point grid under colour-managed output (through
// its device profile, made at build time), behind a plain tone. The cube is chosen as the output
// form, so it acts only where a class has it: only the classes whose colour-matching record asks
// for table 3 change. A monochrome printer served here prints each colour as the lightness of its
// luminance, the same gray in all three channels (the engine's curves form); its tables carry the
// tone that keeps every neutral gray at the level the job asked for.
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>

#include "colour/colour_module_interface.h"
#include "colour/module/colour_module_data.h"
#include "colour/module/colour_module_parts.h"
#include "plat/basetypes.h"

namespace {

// The colour models are served at level 3 (the cube behind a class's own table), the monochrome
// printers named below at level 2: their tables are copied at set-up and the instance released.
constexpr LONG kColourLevel = 3, kCurvesLevel = 2;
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
// Output forms of the engine's kernels: 1 the curves (on monochrome output the gray in all three
// channels), 2 the three-dimensional table.
constexpr DWORD kOutputFormCurves = 1, kOutputFormCube = 2;
constexpr DWORD kGrayMethodPlain = 2, kGrayMethodWeighted = 3;
constexpr DWORD kFolderSelectorDevice = 0;
// The flag the engine's kind carries for printers of description class 4.
constexpr DWORD kKindColourClassFlag = 0x8;
constexpr const char* kColourProfile = "KYN808B.icc";
constexpr const char* kMonoProfile = "KYQT.PRF";
constexpr DWORD kNameBufferBytes = 260;
// The engine's gray of a neutral level x on monochrome output in the curves form: its weights
// are x to the power 2.2 and its light table takes the sum to the power 1 / 1.67, so a neutral
// prints as x to the power 2.2 / 1.67. The tables put the inverse power in front.
constexpr double kCurvesNeutralPower = 2.202 / 1.67;

// The monochrome printers the module serves, under their installed driver names.
constexpr const char* kCurvesModels[] = {"Kyrel vD 2077"};

bool ServedWithCurves(const char* modelName) {
  if (modelName == nullptr) return false;
  for (const char* m : kCurvesModels)
    if (std::strcmp(m, modelName) == 0) return true;
  return false;
}

// Every member starts at zero, so the table of instances takes no room in the module's file and
// only the pages of instances that open are ever touched; Fill sets each member before one opens.
struct Instance {
  bool open = false;
  DWORD outputForm = 0;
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

void Fill(Instance& in, const char* modelName) {
  in.outputForm = ServedWithCurves(modelName) ? kOutputFormCurves : kOutputFormCube;
  const double power = in.outputForm == kOutputFormCurves ? 1.0 / kCurvesNeutralPower : 1.0;
  for (DWORD t = 0; t < kTableCount; ++t)
    for (DWORD x = 0; x < kTableBytes; ++x)
      in.tables[t][x] = static_cast<BYTE>(std::lround(255.0 * std::pow(x / 255.0, kTableGamma[t] * power)));
  for (DWORD n = 0; n < kCubeNodes; ++n) {
    for (DWORD ch = 0; ch < 3; ++ch) in.cube[4 * n + ch] = kGamutCube16[3 * n + ch];
    in.cube[4 * n + 3] = 0;
  }
  in.askedTable.fill(kNoTable);
}

BOOL Open(DWORD* instance, const char* modelName, const char*) {
  if (instance == nullptr) return FALSE;
  std::lock_guard<std::mutex> hold(g_lock);
  for (DWORD i = 0; i < kMaxInstances; ++i) {
    if (!g_instances[i].open) {
      Fill(g_instances[i], modelName);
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

// Level 2 asks for a table by its index alone.
const BYTE* ToneTableOfIndex(DWORD* instance, const char* model, DWORD kind, SHORT outputMode, DWORD tableIndex) {
  return ToneTable(instance, model, kind, outputMode, tableIndex, kClassCount);
}

DWORD OutputForm(DWORD* instance, const char*, DWORD) {
  const Instance* in = Find(instance);
  return in != nullptr ? in->outputForm : 0;
}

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

const ColourModuleEntryTable kLevel2 = {{Slot(Release), Slot(Open), Slot(ProfileName), Slot(ClassValue),
                                         Slot(ToneTableOfIndex), Slot(OutputForm), Slot(GrayMethod),
                                         Slot(FolderSelector)}};

const ColourModuleEntryTable kLevel3 = {{Slot(Release), Slot(Open), Slot(EndSetup), Slot(ProfileName), Slot(ClassValue),
                                         Slot(ToneTable), Slot(OutputForm), Slot(GrayMethod), Slot(FolderSelector),
                                         Slot(ColourCube), Slot(RecordCount), Slot(RecordAt)}};

}  // namespace

// Served to the printers of description class 4, the colour models, whose engine kind carries the
// flag, and to the monochrome printers named above: an output form of the module changes every
// class of monochrome output (the gray goes into all three channels), so the other monochrome
// models keep the engine's own set-up.
LONG CMI_IccLevelInfo(const char* modelName, DWORD pdlKind, DWORD kind, const char*) {
  if (modelName == nullptr || kind != CMI_KIND_ICC) return 0;
  if ((pdlKind & kKindColourClassFlag) != 0) return kColourLevel;
  return ServedWithCurves(modelName) ? kCurvesLevel : 0;
}

const ColourModuleEntryTable* CMI_IccEntryPoint(DWORD kind, LONG level) {
  if (kind != CMI_KIND_ICC) return nullptr;
  return level == kColourLevel ? &kLevel3 : level == kCurvesLevel ? &kLevel2 : nullptr;
}
