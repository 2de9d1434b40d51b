// Interface kind 1 of the colour module: the module's screens replace the built-in thresholds
// of the type screens, its tone tables those of first-kind diffusion screens, and at level 3 it
// defines object entries with screens of their own. Whatever the module lacks leaves the
// built-in data in place.
#include <cstring>

#include "colour/colour_module_naming.h"
#include "colour/halftone/halftone_engine.h"
#include "colour/halftone/ht_diffusion.h"
#include "runtime/driver_state.h"
#include "plat/codepage.h"
#include "plat/heap.h"
#include "plat/module.h"

namespace {

// Loads the colour module that belongs to a model and asks it for halftone data through a table of
// function slots whose meaning depends on the interface level. Level 1 has one function that gives
// a screen per selector; levels 2 and 3 open an instance first and then offer it each type screen.
// Level 3 goes on to build the object table and keeps the instance open until HT_Delete, whereas
// level 2 releases it at once. An early exit leaves the engine usable with the screens it already
// has.
constexpr DWORD kLevel1 = 1;
constexpr DWORD kLevel2 = 2;
constexpr DWORD kLevel3 = 3;
// Object records the module is asked for, whatever count it gives.
constexpr DWORD kMaxObjectRecords = 3;

// The cast is unchecked, so the slot number must belong to the table's level: slot 2 gives screens
// at level 2 but is the finish call at level 3.
template <class F>
F Slot(const ColourModuleEntryTable* table, DWORD slot) {
  return reinterpret_cast<F>(table->Slots[slot]);
}

template <class F>
F Export(HMODULE module, const char* name) {
  return reinterpret_cast<F>(GetProcAddress(module, name));
}

// Second-kind diffusion and solid screens are not offered at levels 2 and 3.
bool SkipsModule(const HtScreen* s) { return (s->Params.ScreenSelector & (HT_SEL_DIFFUSION_B | HT_SEL_SOLID)) != 0; }

void Level1Screens(HalftoneEngine* e, const ColourModuleEntryTable* table, const char* model, WORD pdlKind) {
  auto screenOf = Slot<PFN_HtModuleScreenL1>(table, HT_SLOT_OPEN);
  if (screenOf == nullptr) return;
  for (HtScreen* s : e->Screens) {
    if (s == nullptr) continue;
    DWORD size = 0, rotation = 0;
    const BYTE* data = nullptr;
    // Zero means the module has nothing for this selector, and the screen stays as it is.
    if (screenOf(&e->ModuleInstance, model, pdlKind, s->Params.ScreenSelector, s->Params.ModuleWord,
                 s->Params.ModuleWord2, &size, &rotation, &data) == 0) {
      continue;
    }
    HtScreenInstall record{};
    // One square plane; OutputBits 0 keeps the screen's threshold width.
    record.OneSet = {HT_INSTALL_ONE_SET, 1, size, size, HT_BitsOfSelector(s->Params.ScreenSelector), rotation, 0, data};
    HT_InstallThresholds(s, &record);
  }
}

// Offers a screen to the module; returns false when an ordered screen has no slot to ask or its
// install failed (the module answered but the thresholds could not be had).
bool OfferScreen(HalftoneEngine* e, HtScreen* s, PFN_HtModuleScreen ordered, PFN_HtModuleToneTable tones,
                 const char* model, WORD pdlKind) {
  if ((s->Params.ScreenSelector & HT_SEL_DIFFUSION_A) != 0) {
    if (tones == nullptr) return true;
    // The screen is loaded before its tone table is requested, as the module writes straight into
    // that table.
    HT_LoadScreen(s);
    BYTE* table = HT_DiffusionToneTable(s);
    if (table != nullptr &&
        tones(&e->ModuleInstance, model, pdlKind, s->Params.Flags, s->Params.ScreenSelector, table) == 0) {
      // A module that answers zero may have written part of the table already, so it is filled
      // again.
      HT_RefillDiffusionToneTable(s);
    }
    return true;
  }
  if (ordered == nullptr) return false;
  HtScreenInstall record{};
  if (ordered(&e->ModuleInstance, model, pdlKind, &record, s->Params.Flags, s->Params.ScreenSelector,
              s->Params.ModuleWord, s->Params.ModuleWord2) == 0) {
    // Having nothing to offer counts as success: an object's own screen is then kept with its
    // built-in thresholds.
    return true;
  }
  return HT_InstallThresholds(s, &record) != FALSE;
}

void TypeScreens(HalftoneEngine* e, PFN_HtModuleScreen ordered, PFN_HtModuleToneTable tones, const char* model,
                 WORD pdlKind) {
  for (HtScreen* s : e->Screens) {
    // The result is dropped on purpose of the fallback: a type screen stays in the engine even
    // when its install fails.
    if (s != nullptr && !SkipsModule(s)) OfferScreen(e, s, ordered, tones, model, pdlKind);
  }
}

void ObjectTable(HalftoneEngine* e, const ColourModuleEntryTable* table, const char* model, WORD pdlKind) {
  auto count = Slot<PFN_HtModuleObjectCount>(table, HT_SLOT_L3_COUNT);
  auto record = Slot<PFN_HtModuleObjectRecord>(table, HT_SLOT_L3_RECORD);
  if (count == nullptr || record == nullptr) return;
  const LONG n = count(&e->ModuleInstance, model, pdlKind);
  if (n <= 0) return;
  // Bounds both the allocation and the loop; a module that counts 5 is asked for records 1 to 3.
  const DWORD asked = static_cast<DWORD>(n) < kMaxObjectRecords ? static_cast<DWORD>(n) : kMaxObjectRecords;
  auto* t = static_cast<HtObjectTable*>(HeapAlloc(DDI_DriverHeap(), HEAP_ZERO_MEMORY, sizeof(HtObjectTable)));
  if (t == nullptr) return;
  t->Entries =
      static_cast<HtObjectEntry*>(HeapAlloc(DDI_DriverHeap(), HEAP_ZERO_MEMORY, sizeof(HtObjectEntry) * asked));
  if (t->Entries == nullptr) {
    HeapFree(DDI_DriverHeap(), 0, t);
    return;
  }
  auto ordered = Slot<PFN_HtModuleScreen>(table, HT_SLOT_L3_SCREEN);
  auto tones = Slot<PFN_HtModuleToneTable>(table, HT_SLOT_L3_TONES);
  for (DWORD k = 1; k <= asked; ++k) {
    // Records are written into the next free entry, and Count moves on only after a successful
    // answer. If record 2 of 3 is refused, record 3 lands in Entries[1] and Count ends at 2.
    HtObjectEntry& entry = t->Entries[t->Count];
    if (record(&e->ModuleInstance, model, pdlKind, k, &entry.Id, &entry.UseOwnScreen, &entry.SourceType,
               &entry.Value300, &entry.Value600, &entry.Value1200, &entry.ValueOther) == 0) {
      // Clears whatever the refused call wrote, because the next record reuses this entry.
      entry = HtObjectEntry{};
      continue;
    }
    ++t->Count;
    // Without a screen of its own the entry borrows a type screen at lookup time.
    if (entry.UseOwnScreen != 1) continue;
    const HtScreen* source = entry.SourceType < HT_OBJECT_TYPES ? e->Screens[entry.SourceType] : nullptr;
    HtScreen* own = HT_CopyScreenParams(source);
    if (own == nullptr) {
      // The entry already counts, so it is disabled by Id 0 instead of being removed; level
      // lookups pass over it. A source type out of range ends here as well, through the null
      // source.
      entry.Id = 0;
      continue;
    }
    if (!SkipsModule(own) && !OfferScreen(e, own, ordered, tones, model, pdlKind)) {
      HT_DestroyScreen(own);
      entry.Id = 0;
      continue;
    }
    // From here the entry owns the screen, and HT_Delete destroys it with the table.
    entry.OwnScreen = own;
  }
  e->ObjectTable = t;
}

}  // namespace

void HT_SetupColourModule(HalftoneEngine* e, const char* model, WORD pdlKind) {
  if (e == nullptr) return;
  char fileName[CMN_MODULE_NAME_BYTES];
  if (CMN_GetModuleFileName(model, pdlKind, fileName, sizeof(fileName)) == nullptr) return;
  WCHAR wideName[CMN_MODULE_NAME_BYTES];
  if (MultiByteToWideChar(CP_ACP, 0, fileName, -1, wideName, CMN_MODULE_NAME_BYTES) <= 0) return;
  // Kept in the engine straight away, so that HT_Delete unloads the library whichever return below
  // is taken.
  e->ModuleHandle = DDI_LoadDriverDirLibrary(wideName);
  if (e->ModuleHandle == nullptr) return;
  WCHAR wideDirectory[CMI_DIRECTORY_CHARS] = {};
  // Twice the wide length, as a character can take two bytes in a double-byte ANSI code page.
  char directory[CMI_DIRECTORY_CHARS * 2] = {};
  if (DDI_GetDriverDirectory(wideDirectory, CMI_DIRECTORY_CHARS)) {
    if (WideCharToMultiByte(CP_ACP, 0, wideDirectory, -1, directory, sizeof(directory), nullptr, nullptr) <= 0) {
      directory[0] = '\0';
    }
  }
  auto levelInfo = Export<PFN_CMI_GetLevelInfo>(e->ModuleHandle, "CMI_GetLevelInfo");
  auto entryPoint = Export<PFN_CMI_GetEntryPoint>(e->ModuleHandle, "CMI_GetEntryPoint");
  if (levelInfo == nullptr || entryPoint == nullptr) return;
  const LONG level = levelInfo(model, pdlKind, CMI_KIND_HALFTONE, directory);
  if (level <= 0 || level > static_cast<LONG>(kLevel3)) return;
  const ColourModuleEntryTable* table = entryPoint(CMI_KIND_HALFTONE, level);
  if (table == nullptr) return;
  // Must branch before the open call: at level 1 the same slot holds the screen function, which
  // has a different signature.
  if (level == kLevel1) {
    Level1Screens(e, table, model, pdlKind);
    return;
  }
  auto open = Slot<PFN_CMI_Open>(table, HT_SLOT_OPEN);
  if (open == nullptr) return;
  // Cleared first because success is judged by the instance becoming nonzero, not by what open
  // returns.
  e->ModuleInstance = 0;
  open(&e->ModuleInstance, model, directory);
  if (e->ModuleInstance == 0) return;
  // Set only once an instance exists, so HT_Delete does not release one that was never opened.
  e->ModuleRelease = Slot<PFN_HtModuleRelease>(table, HT_SLOT_RELEASE);
  if (level == kLevel2) {
    TypeScreens(e, Slot<PFN_HtModuleScreen>(table, HT_SLOT_L2_SCREEN),
                Slot<PFN_HtModuleToneTable>(table, HT_SLOT_L2_TONES), model, pdlKind);
    if (e->ModuleRelease != nullptr) e->ModuleRelease(&e->ModuleInstance);
    // Prevents a second release in HT_Delete; the library itself stays loaded until then.
    e->ModuleRelease = nullptr;
    return;
  }
  TypeScreens(e, Slot<PFN_HtModuleScreen>(table, HT_SLOT_L3_SCREEN),
              Slot<PFN_HtModuleToneTable>(table, HT_SLOT_L3_TONES), model, pdlKind);
  ObjectTable(e, table, model, pdlKind);
  // Finish comes after the last screen and record request, while the instance is still open.
  if (auto finish = Slot<PFN_HtModuleFinish>(table, HT_SLOT_L3_FINISH)) finish(&e->ModuleInstance);
}
