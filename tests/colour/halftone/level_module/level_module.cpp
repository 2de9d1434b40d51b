/*
 * Serves the halftone kind of the module interface with small fixed matrices and tone tables. A
 * model name gives a level through CMI_GetLevelInfo, and CMI_GetEntryPoint turns that level into a
 * table of functions. At level 2, Open marks the instance word, the screen and tone functions
 * refuse without that mark, and Release clears it and adds to a shared count. Level 1 has a screen
 * function alone and ignores the instance.
 */
#include <cstring>

#include "colour/halftone/ht_module_interface.h"

namespace {

constexpr DWORD kOpen = 0x4C56;
// Nothing here resets the count, so a reader has to compare it before and after.
int g_releases = 0;

// Level 1: a 4 x 4 matrix for 1-bit screens, handed over with a quarter turn.
const BYTE kQuarter[16] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160};

LONG ScreenL1(DWORD*, const char*, DWORD, DWORD selector, DWORD, DWORD, DWORD* size, DWORD* rotation, const BYTE** data) {
  // Selectors for deeper output are refused before any of the caller's results are written.
  if ((selector & (0x10 | 0x80)) != 0) return 0;
  *size = 4;
  *rotation = 1;
  *data = kQuarter;
  return 1;
}

void Release(DWORD* instance) {
  ++g_releases;
  *instance = 0;
}

BOOL Open(DWORD* instance, const char*, const char*) {
  *instance = kOpen;
  return TRUE;
}

// Level 2: gray screens get a 2 x 2 matrix, colour screens one matrix a plane of sizes 1 to 4.
const BYTE kGray[4] = {1, 2, 3, 4};
// Each plane's matrix holds one repeated value of its own, so a threshold tells which plane it
// came from.
const BYTE kPlane1[1] = {7};
const BYTE kPlane2[4] = {8, 8, 8, 8};
const BYTE kPlane3[9] = {9, 9, 9, 9, 9, 9, 9, 9, 9};
const BYTE kPlane4[16] = {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6};

LONG ScreenL2(DWORD* instance, const char*, DWORD, HtScreenInstall* record, DWORD flags, DWORD selector, DWORD, DWORD) {
  if (*instance != kOpen || (selector & (0x10 | 0x80)) != 0) return 0;
  // Clearing the whole record first leaves no old values in the parts that the chosen form does
  // not fill.
  std::memset(record, 0, sizeof(*record));
  if ((flags & 1) != 0) {
    record->PerPlane = {HT_INSTALL_PER_PLANE_WIDE, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}, 1, 0, 10,
                        {kPlane1, kPlane2, kPlane3, kPlane4}};
  } else {
    record->OneSet = {HT_INSTALL_ONE_SET_WIDE, 1, 2, 2, 1, 0, 0, kGray};
  }
  return 1;
}

// Tone tables: inverted for selectors without bit 2; with it, the built-in one is kept.
LONG Tones(DWORD* instance, const char*, DWORD, DWORD, DWORD selector, BYTE* table) {
  if (*instance != kOpen || (selector & 0x4) != 0) return 0;
  // The 1024 bytes are four runs of 256, each falling from 255 to 0: entry 255 is 0 and entry 256
  // is 255 again.
  for (int i = 0; i < 1024; ++i) table[i] = static_cast<BYTE>(255 - (i & 0xFF));
  return 1;
}

template <class F>
PFN_CmiEntry Entry(F f) {
  // The cast drops the signature, so a caller must cast back to the exact type of that slot at
  // that level. The screen functions of the two levels take different arguments.
  return reinterpret_cast<PFN_CmiEntry>(f);
}

const ColourModuleEntryTable kLevel1 = {{nullptr, Entry(&ScreenL1)}};
const ColourModuleEntryTable kLevel2 = {{Entry(&Release), Entry(&Open), Entry(&ScreenL2), Entry(&Tones)}};

}  // namespace

XL_EXPORT LONG CMI_GetLevelInfo(const char* model, DWORD, DWORD kind, const char*) {
  if (kind != CMI_KIND_HALFTONE || model == nullptr) return 0;
  if (std::strcmp(model, "Level 1 Test") == 0) return 1;
  if (std::strcmp(model, "Level 2 Test") == 0) return 2;
  return 0;
}

XL_EXPORT const ColourModuleEntryTable* CMI_GetEntryPoint(DWORD kind, LONG level) {
  if (kind != CMI_KIND_HALFTONE) return nullptr;
  // A level other than 1 or 2 gives null.
  return level == 1 ? &kLevel1 : level == 2 ? &kLevel2 : nullptr;
}

XL_EXPORT int HtLevelModule_Releases() { return g_releases; }
