// A colour module of kind 2 that plays one case of the engine's set-up per model name. Its tables
// live in the instance and are overwritten and freed when the instance is released, so an engine
// that kept reading them after an early release would convert garbage.
#include <cstring>
#include <string>
#include <vector>

#include "colour/colour_module_interface.h"
#include "colour/lut/lut_module_regions.h"
#include "plat/basetypes.h"

namespace {

// Stands in for a colour module: the model name picks a level in CMI_GetLevelInfo, and the level
// picks a table of functions in CMI_GetEntryPoint. Open has to run before a build function that
// hands out tables, since it fills the buffers whose addresses Build3 and Build5 pass on. Those
// buffers, the counters and the opened names are globals shared by every instance, and the
// LutDouble_ exports read most of them back.
struct Case {
  const char* model;
  LONG level;
};
constexpr Case kCases[] = {
    {"one table", 3}, {"gray curve", 5}, {"no instance", 1}, {"level zero", 0},
    {"two records", 6}, {"mode eight", 3},
};

std::vector<BYTE>* g_table = nullptr;
std::vector<BYTE>* g_curve = nullptr;
// Both counts only ever go up, so a reader has to compare values taken before and after a step.
DWORD g_releases = 0, g_builds = 0;
bool g_noInstance = false;
std::string g_openedModel, g_openedDirectory;

// Every four-byte entry is 10, 20, 30, 40, so a lookup gives the same colour whatever the input.
// The curve inverts: 0 gives 255 and 255 gives 0. Opening again without a release refills the same
// buffers, so their addresses hold.
void MakeTables() {
  if (g_table == nullptr) g_table = new std::vector<BYTE>(16 * 16 * 16 * 4);
  for (DWORD i = 0; i < g_table->size(); i += 4) {
    (*g_table)[i] = 10;  // C
    (*g_table)[i + 1] = 20;
    (*g_table)[i + 2] = 30;
    (*g_table)[i + 3] = 40;
  }
  if (g_curve == nullptr) g_curve = new std::vector<BYTE>(256);
  for (DWORD i = 0; i < 256; ++i) (*g_curve)[i] = static_cast<BYTE>(255 - i);
}

BOOL Open(DWORD* instance, const char* model, const char* directory) {
  g_openedModel = model != nullptr ? model : "";
  g_openedDirectory = directory != nullptr ? directory : "";
  g_noInstance = model != nullptr && std::strcmp(model, "no instance") == 0;
  *instance = g_noInstance ? 0 : 7;
  // Without an instance nothing is released, so nothing is made.
  if (!g_noInstance) MakeTables();
  // The "no instance" case also returns TRUE; only the zero in *instance tells it apart.
  return TRUE;
}

void Release(DWORD* instance) {
  ++g_releases;
  if (g_table != nullptr) std::memset(g_table->data(), 0xEE, g_table->size());
  delete g_table;
  delete g_curve;
  g_table = nullptr;
  g_curve = nullptr;
  *instance = 0;
}

// Touches no table, so it also works after an Open that made none.
BOOL Build1(DWORD*, const char*, DWORD, DWORD* modes, DWORD*, CmMatrixMemo*) {
  ++g_builds;
  modes[0] = 0;
  return TRUE;
}

BOOL Build3(DWORD*, const char* model, DWORD, const DWORD*, DWORD, DWORD, const void* const*, WORD*, DWORD* modes,
            DWORD*, CmTypeBlock* blocks, CmDensityCurves*) {
  ++g_builds;
  if (std::strcmp(model, "mode eight") == 0) {
    modes[0] = 8;
    // Both pointers name the same buffer, which stays owned here and lasts until Release.
    blocks[0].TableA = blocks[0].TableB = g_table->data();
  } else {
    modes[0] = 2;
    blocks[0].TableA = g_table->data();  // and no TableB
  }
  return TRUE;
}

BOOL Build5(DWORD*, const char*, DWORD, const DWORD*, DWORD, DWORD, const void* const*, WORD*, DWORD*, DWORD*,
            CmTypeBlock*, CmDensityCurves*, DWORD*, const BYTE** grayLuts) {
  ++g_builds;
  // Only entry 1 is set; modes and the other entries keep what the caller put there.
  grayLuts[1] = g_curve->data();
  return TRUE;
}

BOOL Build6(DWORD*, const char*, DWORD, const DWORD*, DWORD, const void*, WORD*, DWORD* modes, CmTypeBlock*,
            CmDensityCurves*, DWORD*, WORD* (*)[CM_CHANNELS], DWORD*, CmGrayIndexTable*, CmWideTypeTables*, DWORD*,
            WORD* (*)[3], const void**) {
  ++g_builds;
  // Succeeds while offering no mode and no tables.
  modes[0] = CM_NO_MODE;
  return TRUE;
}

DWORD Count(DWORD*, const char*, DWORD) { return 2; }

// For k = 2 this gives id 0x8301, own 0, source 1, and 2 in the remaining four outputs.
BOOL Record(DWORD*, const char*, DWORD, DWORD k, DWORD* id, DWORD* own, DWORD* source, DWORD* v300, DWORD* v600,
            DWORD* v1200, DWORD* other) {
  *id = 0x8100 + k * 0x100 + 1;  // 0x8201, 0x8301, 0x8401
  *own = k == 1 ? 1 : 0;
  *source = 1;
  *v300 = *v600 = *v1200 = *other = k;
  return TRUE;
}

// Erases the signature so that unlike functions fit one table; a caller must cast back to the
// exact type before calling.
template <typename F>
PFN_CmiEntry Slot(F f) {
  return reinterpret_cast<PFN_CmiEntry>(f);
}

}  // namespace

XL_EXPORT LONG CMI_GetLevelInfo(const char* model, DWORD, DWORD kind, const char*) {
  if (model == nullptr || kind != CMI_KIND_LUT) return 0;
  for (const Case& c : kCases)
    if (std::strcmp(c.model, model) == 0) return c.level;
  // An unknown model gets the same 0 as "level zero".
  return 0;
}

XL_EXPORT const ColourModuleEntryTable* CMI_GetEntryPoint(DWORD kind, LONG level) {
  static const ColourModuleEntryTable kLevel1 = {{Slot(Release), Slot(Open), Slot(Build1)}};
  static const ColourModuleEntryTable kLevel3 = {{Slot(Release), Slot(Open), Slot(Build3)}};
  static const ColourModuleEntryTable kLevel5 = {{Slot(Release), Slot(Open), Slot(Build5)}};
  // Here the third slot is null and the build function sits in the fourth, unlike the lower
  // levels.
  static const ColourModuleEntryTable kLevel6 = {
      {Slot(Release), Slot(Open), nullptr, Slot(Build6), Slot(Count), Slot(Record)}};
  if (kind != CMI_KIND_LUT) return nullptr;
  switch (level) {
    case 1: return &kLevel1;
    case 3: return &kLevel3;
    case 5: return &kLevel5;
    case 6: return &kLevel6;
    default: return nullptr;
  }
}

// What the tests read back.
XL_EXPORT DWORD LutDouble_Releases() { return g_releases; }
XL_EXPORT DWORD LutDouble_Builds() { return g_builds; }
// The pointer holds only until the next Open assigns the string.
XL_EXPORT const char* LutDouble_OpenedModel() { return g_openedModel.c_str(); }
XL_EXPORT const char* LutDouble_OpenedDirectory() { return g_openedDirectory.c_str(); }
// Null before tables are made and again after Release.
XL_EXPORT const BYTE* LutDouble_Table() { return g_table != nullptr ? g_table->data() : nullptr; }
