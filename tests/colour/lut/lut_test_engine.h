// An engine for the tests, created from a parameter block with the build's driver directory in
// place (where the colour module lives), and deleted at the end of the test.
#pragma once

#include <cstdlib>
#include <string>

#include "colour/lut/lut_context.h"
#include "colour/lut/lut_engine.h"
#include "runtime/driver_state.h"
#include "plat/path_translation.h"
#include "support/colour/driver_heap.h"
#include "support/colour/module_directories.h"

namespace luttest {

// The driver package's common name, served at level 4, and the colour model served at level 7.
inline constexpr const char* kLevel4Model = "Kyrel XL Driver";
inline constexpr const char* kLevel7Model = "Kyrel vD 2065c";
inline constexpr WORD kPclXl = 0x200;
// A kind whose module file the build does not carry.
inline constexpr WORD kNoModuleKind = 0;

inline void UseBuildDriverDirectory() { colourtest::LoadModulesFrom(colourtest::DriverDirectory()); }

// Where an engine looks for its colour module: among the driver's modules, or among the tests'
// doubles.
enum class Modules { Driver, TestDoubles };

class Engine {
 public:
  explicit Engine(WORD flags, const char* model = "no module", WORD kind = kNoModuleKind,
                  const DWORD inkPercent[4] = nullptr, Modules modules = Modules::Driver) {
    colourtest::EnsureDriverHeap();
    colourtest::LoadModulesFrom(modules == Modules::Driver ? colourtest::DriverDirectory()
                                                           : colourtest::TestModuleDirectory());
    ColourEngineParams p{};
    p.Flags = flags;
    static const DWORD kZeros[3] = {0, 0, 0};
    p.CallerBlock = kZeros;
    for (int i = 0; i < 4; ++i) p.InkLimitPercent[i] = inkPercent != nullptr ? inkPercent[i] : 100;
    e_ = CM_Create(&p, model, kind);
  }
  ~Engine() { CM_Delete(e_); }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  LutEngine* get() const { return e_; }
  LutEngine* operator->() const { return e_; }

 private:
  LutEngine* e_;
};

inline DWORD Rgb(DWORD r, DWORD g, DWORD b) { return r | (g << 8) | (b << 16); }
inline DWORD Cyan(DWORD packed) { return packed & 0xFF; }
inline DWORD Magenta(DWORD packed) { return (packed >> 8) & 0xFF; }
inline DWORD Yellow(DWORD packed) { return (packed >> 16) & 0xFF; }
inline DWORD Black(DWORD packed) { return packed >> 24; }

}  // namespace luttest
