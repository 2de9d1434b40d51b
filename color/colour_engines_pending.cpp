// The halftoning engine takes its screens from colour modules. An engine without its module is
// still an engine: it keeps its built-in screens. What it holds here is that default state; the
// screen tables that a module would replace are not built, so the calls answer only what the
// defaults decide.
#include "color/halftone/halftone_engine.h"
#include "core/gd/driver_state.h"
#include "plat/heap.h"

namespace {

template <class T>
T* NewEngine(const ColourEngineParams* params) {
  if (params == nullptr) return nullptr;
  auto* engine = static_cast<T*>(HeapAlloc(DDI_DriverHeap(), HEAP_ZERO_MEMORY, sizeof(T)));
  if (engine != nullptr) engine->params = *params;
  return engine;
}

template <class T>
void FreeEngine(T* engine) {
  if (engine != nullptr) HeapFree(DDI_DriverHeap(), 0, engine);
}

}  // namespace

// No module: each object type keeps the built-in screen that its selector in the parameters names.
struct HalftoneEngine {
  ColourEngineParams params;
};

HalftoneEngine* HT_Create(const ColourEngineParams* params, const char*, WORD) {
  return NewEngine<HalftoneEngine>(params);
}

void HT_Delete(HalftoneEngine* engine) { FreeEngine(engine); }

// The built-in screens load their threshold tables on first use, and those tables are not in
// this build: a screen without threshold data has no matrix to export, so the caller keeps its
// own.
LONG HT_ExportMatrix(HalftoneEngine*, BYTE*, DWORD, DWORD) { return -1; }
