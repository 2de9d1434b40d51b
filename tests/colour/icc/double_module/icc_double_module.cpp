// A colour module of kind 3 that plays one case of the ICC engine's set-up per model name. Its
// tables live in the module and are overwritten when the instance is released, so an engine that
// kept reading a table it should have copied would see the damage.
#include <cstring>

#include "colour/colour_module_interface.h"
#include "plat/basetypes.h"

namespace {

struct Case {
  const char* model;
  LONG level;
};
constexpr Case kCases[] = {{"level one", 1}, {"records", 3}, {"level four", 4}};

BYTE g_table[256];
BYTE g_cube[4 * 4096];
DWORD g_releases = 0, g_done = 0;

void Fill() {
  for (int i = 0; i < 256; ++i) g_table[i] = static_cast<BYTE>(255 - i);
  for (int n = 0; n < 4096; ++n) {
    g_cube[4 * n] = static_cast<BYTE>((n % 16) * 17 / 2);
    g_cube[4 * n + 1] = static_cast<BYTE>(((n / 16) % 16) * 17);
    g_cube[4 * n + 2] = static_cast<BYTE>(255 - (n / 256) * 17);
  }
}

BOOL Open(DWORD* instance, const char*, const char*) {
  Fill();
  *instance = 9;
  return TRUE;
}
void Release(DWORD* instance) {
  ++g_releases;
  std::memset(g_table, 0xEE, sizeof g_table);
  *instance = 0;
}
void Done(DWORD*) { ++g_done; }

const char* Profile1(DWORD*, const char*, DWORD, SHORT, SHORT, SHORT, signed char, char* buffer) {
  std::strcpy(buffer, "KYN808B.icc");
  return buffer;
}
const char* Profile3(DWORD*, const char*, DWORD, SHORT, SHORT, SHORT, signed char, DWORD, char* buffer) {
  std::strcpy(buffer, "KYN808B.icc");
  return buffer;
}
DWORD ClassValue(DWORD*, const char*, DWORD, signed char value) { return 100 + value; }
const BYTE* Table1(DWORD*, const char*, DWORD, SHORT, DWORD) { return g_table; }
const BYTE* Table3(DWORD*, const char*, DWORD, SHORT, DWORD, DWORD) { return g_table; }
const BYTE* Cube(DWORD*, const char*, DWORD, SHORT, DWORD, DWORD) { return g_cube; }
DWORD Form(DWORD*, const char*, DWORD) { return 2; }
DWORD Gray(DWORD*, const char*, DWORD) { return 5; }
DWORD Selector(DWORD*, const char*, DWORD) { return 0; }
DWORD RecordCount(DWORD*, const char*, DWORD) { return 5; }
// Record 1 copies class 0 for id 0x8201; records 2 and 3 share low bits 1 and are told apart by
// their values; further records are never asked for.
BOOL Record(DWORD*, const char*, DWORD, DWORD k, DWORD* words) {
  static const DWORD kRecords[3][7] = {
      {0x8201, 1, 0, 1, 2, 3, 4}, {0x0005, 0, 2, 10, 50, 90, 7}, {0x0009, 1, 1, 60, 30, 20, 8}};
  if (k < 1 || k > 3) return FALSE;
  std::memcpy(words, kRecords[k - 1], sizeof kRecords[0]);
  return TRUE;
}

template <typename F>
PFN_CmiEntry E(F f) {
  return reinterpret_cast<PFN_CmiEntry>(f);
}

const ColourModuleEntryTable kLevel1 = {{E(Release), E(Open), E(Profile1), E(ClassValue), E(Table1)}};
const ColourModuleEntryTable kLevel3 = {{E(Release), E(Open), E(Done), E(Profile3), E(ClassValue), E(Table3), E(Form),
                                         E(Gray), E(Selector), E(Cube), E(RecordCount), E(Record)}};

}  // namespace

XL_EXPORT LONG CMI_GetLevelInfo(const char* modelName, DWORD, DWORD kind, const char*) {
  if (kind != CMI_KIND_ICC || modelName == nullptr) return 0;
  for (const Case& c : kCases)
    if (std::strcmp(c.model, modelName) == 0) return c.level;
  return 0;
}

XL_EXPORT const ColourModuleEntryTable* CMI_GetEntryPoint(DWORD kind, LONG level) {
  if (kind != CMI_KIND_ICC) return nullptr;
  return level == 1 ? &kLevel1 : level == 3 || level == 4 ? &kLevel3 : nullptr;
}

XL_EXPORT DWORD IccDouble_Releases() { return g_releases; }
XL_EXPORT DWORD IccDouble_Done() { return g_done; }
XL_EXPORT const BYTE* IccDouble_Cube() { return g_cube; }
