// The engine object, object ids and the kernels' run.
#include "colour/halftone/halftone_engine.h"

#include "colour/colour_module_naming.h"
#include "runtime/driver_state.h"
#include "plat/heap.h"
#include "plat/module.h"

namespace {

// Builds a halftoning engine with one screen per object type, then lets the colour module replace
// thresholds or add object entries. An object id either names a type directly or is looked up in
// the object table, and ids without a matching entry fall back to the screen of their type bits.
// HT_SelectKernels stores a screen and kernel pair per type and per entry, and HT_CallKernel runs
// the stored pair, so selection has to come first. The engine owns its type screens, the object
// table and the entries' own screens until HT_Delete.
PVOID Alloc(SIZE_T bytes) { return HeapAlloc(DDI_DriverHeap(), HEAP_ZERO_MEMORY, bytes); }
void Free(void* p) {
  if (p != nullptr) HeapFree(DDI_DriverHeap(), 0, p);
}

constexpr WORD kResolution300 = 300;
constexpr WORD kResolution600 = 600;
constexpr WORD kResolution1200 = 1200;

// The column of an entry that bits 1-2 of the first screen's selector choose.
DWORD ColumnValue(const HtObjectEntry& e, const HtScreen* first) {
  // With neither bit set the column follows the colour flag: a colour screen reads Value600, a
  // gray one Value300. Both bits together (6) reach the default.
  switch (first->Params.ScreenSelector & HT_SEL_RESOLUTION) {
    case 0: return (first->Params.Flags & HT_FLAG_COLOUR) != 0 ? e.Value600 : e.Value300;
    case 2: return e.Value600;
    case 4: return e.Value1200;
    default: return e.ValueOther;
  }
}

bool UsesTable(const HalftoneEngine* engine, DWORD objectId) {
  // The signed comparison keeps ids with the top bit set out of the table, along with ids 0 to 2.
  return static_cast<LONG>(objectId) >= 3 && engine->ObjectTable != nullptr;
}

// An entry without a screen of its own halftones with the screen of its source type.
HtScreen* EntryScreen(HalftoneEngine* engine, const HtObjectEntry& e) {
  if (e.OwnScreen != nullptr) return e.OwnScreen;
  // A source type out of range is replaced by the type bits of the entry's own id, wrapped so that
  // the index stays inside Screens.
  return engine
      ->Screens[e.SourceType < HT_OBJECT_TYPES ? e.SourceType : (e.Id & HT_OBJECT_TYPE_MASK) % HT_OBJECT_TYPES];
}

HtScreen* TypeScreen(HalftoneEngine* engine, DWORD objectId) {
  return engine->Screens[(objectId & HT_OBJECT_TYPE_MASK) % HT_OBJECT_TYPES];
}

}  // namespace

HalftoneEngine* HT_Create(const ColourEngineParams* params, const char* modelName, WORD pdlKind) {
  if (params == nullptr) return nullptr;
  // Works on a copy, so the class code and the per-type selectors never reach the caller's
  // parameters.
  ColourEngineParams copy = *params;
  copy.ClassCode = CMN_GetColourClass(modelName, pdlKind);
  auto* engine = static_cast<HalftoneEngine*>(Alloc(sizeof(HalftoneEngine)));
  if (engine == nullptr) return nullptr;
  for (DWORD t = 0; t < HT_OBJECT_TYPES; ++t) {
    ColourEngineParams screenParams = copy;
    screenParams.ScreenSelector = copy.ObjectTypeSelectors[t];
    engine->Screens[t] = HT_CreateScreen(&screenParams);
    if (engine->Screens[t] == nullptr) {
      for (DWORD u = 0; u < t; ++u) HT_DestroyScreen(engine->Screens[u]);
      Free(engine);
      return nullptr;
    }
  }
  engine->Reserved = params->Reserved;
  // Runs last because it changes screens that must already exist. It reports nothing back: without
  // a usable module the engine is returned with its built-in screens.
  HT_SetupColourModule(engine, modelName, pdlKind);
  return engine;
}

void HT_Delete(HalftoneEngine* engine) {
  if (engine == nullptr) return;
  // The release function lives in the module's library, so it has to be called before FreeLibrary
  // unmaps that code.
  if (engine->ModuleRelease != nullptr) {
    engine->ModuleRelease(&engine->ModuleInstance);
    engine->ModuleRelease = nullptr;
  }
  if (engine->ModuleHandle != nullptr) FreeLibrary(engine->ModuleHandle);
  for (HtScreen* s : engine->Screens) HT_DestroyScreen(s);
  if (HtObjectTable* table = engine->ObjectTable) {
    // Destroys just the screens an entry owns; SelectedScreen may point at a type screen, which
    // the loop above has already destroyed.
    for (WORD i = 0; i < table->Count; ++i) HT_DestroyScreen(table->Entries[i].OwnScreen);
    Free(table->Entries);
    Free(table);
  }
  Free(engine);
}

HtObjectEntry* HT_FindObjectEntry(HalftoneEngine* engine, DWORD objectId) {
  if (engine == nullptr || engine->ObjectTable == nullptr || engine->Screens[0] == nullptr) return nullptr;
  HtObjectTable* table = engine->ObjectTable;
  // An exact id is compared whole, flag bit included, so an entry matches only if its Id carries
  // the flag too.
  if ((objectId & HT_OBJECT_EXACT) != 0) {
    for (WORD i = 0; i < table->Count; ++i) {
      if (table->Entries[i].Id == objectId) return &table->Entries[i];
    }
    return nullptr;
  }
  const DWORD type = objectId & HT_OBJECT_TYPE_MASK;
  const DWORD level = (objectId >> HT_OBJECT_LEVEL_SHIFT) & HT_OBJECT_LEVEL_MASK;
  HtObjectEntry* best = nullptr;
  DWORD bestValue = 0;
  for (WORD i = 0; i < table->Count; ++i) {
    HtObjectEntry& e = table->Entries[i];
    // Id 0 marks an entry that was given up during module setup.
    if (e.Id == 0 || (e.Id & HT_OBJECT_TYPE_MASK) != type) continue;
    const DWORD v = ColumnValue(e, engine->Screens[0]);
    // Picks the smallest column value strictly above the level; on a tie the earlier entry stays.
    // With values 64 and 128, level 63 takes 64, level 64 takes 128, and level 128 finds nothing.
    if (v > level && (best == nullptr || v < bestValue)) {
      best = &e;
      bestValue = v;
    }
  }
  return best;
}

HtScreen* HT_ScreenOfObject(HalftoneEngine* engine, DWORD objectId) {
  if (engine == nullptr) return nullptr;
  const DWORD t = objectId & 0x7FFF;
  if (UsesTable(engine, objectId)) {
    if (t < HT_OBJECT_TYPES) return engine->Screens[t];
    if (HtObjectEntry* e = HT_FindObjectEntry(engine, objectId)) return EntryScreen(engine, *e);
  }
  return TypeScreen(engine, objectId);
}

void HT_SelectKernels(HalftoneEngine* engine, DWORD phase, DWORD start, DWORD count, DWORD clearCount, DWORD extra) {
  if (engine == nullptr) return;
  for (DWORD t = 0; t < HT_OBJECT_TYPES; ++t) {
    HtScreen* s = engine->Screens[t];
    // The pair stays in use until the next selection, so a changed phase or range needs another
    // call.
    engine->Selected[t] = {s, HT_SelectScreenKernel(s, phase, start, count, clearCount, extra)};
  }
  if (HtObjectTable* table = engine->ObjectTable) {
    for (WORD i = 0; i < table->Count; ++i) {
      HtObjectEntry& e = table->Entries[i];
      HtScreen* s = HT_ScreenOfObject(engine, e.Id);
      e.SelectedScreen = s;
      e.SelectedKernel = HT_SelectScreenKernel(s, phase, start, count, clearCount, extra);
    }
  }
}

LONG HT_CallKernel(HalftoneEngine* engine, const void* source, BYTE* destination, DWORD plane, LONG row,
                   DWORD objectId) {
  if (engine == nullptr) return static_cast<LONG>(objectId & 0x7FFF);
  // Starts from the type's pair, which remains in force when the table has no entry for the id.
  HtSelected chosen = engine->Selected[(objectId & HT_OBJECT_TYPE_MASK) % HT_OBJECT_TYPES];
  const DWORD t = objectId & 0x7FFF;
  if (UsesTable(engine, objectId) && t >= HT_OBJECT_TYPES) {
    if (HtObjectEntry* e = HT_FindObjectEntry(engine, objectId)) chosen = {e->SelectedScreen, e->SelectedKernel};
  }
  // Also the result before any selection, since the engine is allocated zeroed.
  if (chosen.Screen == nullptr || chosen.Kernel == nullptr) return 0;
  return chosen.Kernel(chosen.Screen, source, destination, plane, row);
}

BOOL HT_GetObjectValue(HalftoneEngine* engine, WORD id, WORD resolution, WORD* value) {
  const HtObjectEntry* found = nullptr;
  if (engine != nullptr && engine->ObjectTable != nullptr) {
    for (WORD i = 0; i < engine->ObjectTable->Count && found == nullptr; ++i) {
      // Matches the whole stored Id against a 16-bit id, so an entry with higher bits set is not
      // found here.
      if (engine->ObjectTable->Entries[i].Id == id) found = &engine->ObjectTable->Entries[i];
    }
  }
  DWORD v = 0;
  if (found != nullptr) {
    v = resolution == kResolution300    ? found->Value300
        : resolution == kResolution600  ? found->Value600
        : resolution == kResolution1200 ? found->Value1200
                                        : found->ValueOther;
  }
  // An unknown id still writes 0; the return value tells it apart from an entry whose value is 0.
  if (value != nullptr) *value = static_cast<WORD>(v);
  return found != nullptr ? TRUE : FALSE;
}

// Passes on the parameters alone, so thresholds installed in the source do not come along. The
// caller owns the new screen.
HtScreen* HT_CopyScreenParams(const HtScreen* from) {
  if (from == nullptr) return nullptr;
  return HT_CreateScreen(&from->Params);
}
