// The LUT engine takes its tables from a colour module. An engine without its module is still an
// engine: it converts with its built-in defaults. What it holds here is that default state; the
// conversion kernels and tables that a module would replace are not built, so the calls answer
// only what the defaults decide.
#include "color/lut/lut_engine.h"
#include "core/gd/driver_state.h"
#include "plat/heap.h"

namespace {

constexpr WORD kFlagTenBit = 0x80;
constexpr DWORD kMaxGray = 255;
// Ten-bit mode: a gray level indexes the 4081-entry K curve at sixteen steps a level; the curve
// the engine makes for itself maps index i to (i + 2) >> 2.
constexpr DWORD kWideIndexStep = 16;
constexpr DWORD kWideCurveRound = 2;
constexpr DWORD kWideCurveShift = 2;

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

// No module: no gray curves, so gray-to-black is the inverted kernel for every object type.
struct LutEngine {
  ColourEngineParams params;
};

LutEngine* CM_Create(const ColourEngineParams* params, const char*, WORD) { return NewEngine<LutEngine>(params); }

void CM_Delete(LutEngine* engine) { FreeEngine(engine); }

LONG CM_ConvertChannelValue(LutEngine* engine, DWORD grayLevel, DWORD) {
  if (engine == nullptr) return -1;
  const DWORD black = kMaxGray - (grayLevel > kMaxGray ? kMaxGray : grayLevel);
  if ((engine->params.Flags & kFlagTenBit) != 0)
    return static_cast<LONG>((black * kWideIndexStep + kWideCurveRound) >> kWideCurveShift);
  return static_cast<LONG>(black);
}
