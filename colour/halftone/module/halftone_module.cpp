// Interface kind 1 of the family's colour module, at level 3: the module opens an instance,
// hands its own 1-bit gray screens to the ordered screens (a line screen for selectors with bit
// 9, else a clustered dot), keeps the built-in tone tables of diffusion screens and defines two
// object entries. Other kinds and screens it does not serve keep the engine's built-in data.
#include <cstring>

#include "colour/halftone/ht_module_interface.h"
#include "colour/halftone/module/module_screens.h"
#include "colour/module/colour_module_parts.h"

namespace {

constexpr LONG kServedLevel = 3;
constexpr DWORD kInstanceOpen = 0x48544D31;  // any non-zero word
constexpr WORD kFlagColour = 0x01;
constexpr WORD kFlagWide = 0x80;
constexpr WORD kSelectorDepth = 0x10 | 0x80;
constexpr WORD kSelectorLines = 0x200;
constexpr DWORD kOneBit = 1;
constexpr DWORD kOutputBitsKept = 0;

struct ObjectRecord {
  DWORD id, useOwnScreen, sourceType, value300, value600, value1200, valueOther;
};

// Text of drawn objects (type 2) of the finest level gets a screen of its own; line art (type 1)
// keeps its type's screen.
constexpr ObjectRecord kObjects[] = {
    {0x8102, 1, 2, 2, 3, 4, 3},
    {0x0201, 0, 1, 4, 6, 8, 6},
};

void Release(DWORD* instance) {
  if (instance != nullptr) *instance = 0;
}

BOOL Open(DWORD* instance, const char*, const char*) {
  if (instance == nullptr) return FALSE;
  *instance = kInstanceOpen;
  return TRUE;
}

LONG Finish(DWORD* instance) { return instance != nullptr && *instance == kInstanceOpen ? 1 : 0; }

LONG Screen(DWORD* instance, const char*, DWORD, HtScreenInstall* record, DWORD flags, DWORD selector, DWORD, DWORD) {
  if (instance == nullptr || *instance != kInstanceOpen || record == nullptr) return 0;
  if ((flags & (kFlagColour | kFlagWide)) != 0 || (selector & kSelectorDepth) != 0) return 0;
  const bool lines = (selector & kSelectorLines) != 0;
  const DWORD size = lines ? HTM_LINE_SIZE : HTM_DOT_SIZE;
  const void* data = lines ? static_cast<const void*>(kHtmLineScreen.data()) : kHtmDotScreen.data();
  std::memset(record, 0, sizeof(*record));
  record->OneSet = {HT_INSTALL_ONE_SET_WIDE, 1, size, size, kOneBit, 0, kOutputBitsKept, data};
  return 1;
}

LONG ToneTable(DWORD*, const char*, DWORD, DWORD, DWORD, BYTE*) { return 0; }

LONG ObjectCount(DWORD* instance, const char*, DWORD) {
  return instance != nullptr && *instance == kInstanceOpen ? static_cast<LONG>(sizeof(kObjects) / sizeof(kObjects[0]))
                                                           : 0;
}

LONG Object(DWORD* instance, const char*, DWORD, DWORD k, DWORD* id, DWORD* own, DWORD* source, DWORD* v300,
            DWORD* v600, DWORD* v1200, DWORD* vOther) {
  constexpr DWORD count = sizeof(kObjects) / sizeof(kObjects[0]);
  if (instance == nullptr || *instance != kInstanceOpen || k == 0 || k > count) return 0;
  const ObjectRecord& r = kObjects[k - 1];
  *id = r.id;
  *own = r.useOwnScreen;
  *source = r.sourceType;
  *v300 = r.value300;
  *v600 = r.value600;
  *v1200 = r.value1200;
  *vOther = r.valueOther;
  return 1;
}

template <class F>
PFN_CmiEntry Entry(F f) {
  return reinterpret_cast<PFN_CmiEntry>(f);
}

const ColourModuleEntryTable kLevel3 = {{
    Entry(&Release),
    Entry(&Open),
    Entry(&Finish),
    Entry(&Screen),
    Entry(&ObjectCount),
    Entry(&Object),
    Entry(&ToneTable),
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
}};

}  // namespace

LONG CMI_HalftoneLevelInfo(const char*, DWORD, DWORD kind, const char*) {
  return kind == CMI_KIND_HALFTONE ? kServedLevel : 0;
}

const ColourModuleEntryTable* CMI_HalftoneEntryPoint(DWORD kind, LONG level) {
  return kind == CMI_KIND_HALFTONE && level == kServedLevel ? &kLevel3 : nullptr;
}
