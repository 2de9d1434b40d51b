// The halftoning engine: rows of 8-bit (or 16-bit) device values become rows of 1-, 2- or 4-bit
// printer dots. One screen per object type (0, 1, 2), optionally a table of further screens for
// object ids that a colour module defines, and the colour module's handle.
#pragma once

#include "colour/halftone/ht_screen.h"
#include "colour/lut/colour_engine_params.h"
#include "plat/basetypes.h"

inline constexpr DWORD HT_OBJECT_TYPES = 3;
inline constexpr DWORD HT_OBJECT_TYPE_MASK = 0x3;
inline constexpr DWORD HT_OBJECT_LEVEL_SHIFT = 8;
inline constexpr DWORD HT_OBJECT_LEVEL_MASK = 0x7F;
inline constexpr DWORD HT_OBJECT_EXACT = 0x8000;

struct HtObjectEntry {
  DWORD Id;
  DWORD UseOwnScreen;
  DWORD SourceType;
  DWORD Value300;
  DWORD Value600;
  DWORD Value1200;
  DWORD ValueOther;
  HtScreen* OwnScreen;
  HtScreen* SelectedScreen;
  PFN_HtKernel SelectedKernel;
};

struct HtObjectTable {
  WORD Count;
  HtObjectEntry* Entries;
};

struct HtSelected {
  HtScreen* Screen;
  PFN_HtKernel Kernel;
};

struct HalftoneEngine {
  DWORD Reserved;
  HtScreen* Screens[HT_OBJECT_TYPES];
  HMODULE ModuleHandle;
  DWORD ModuleInstance;
  PFN_HtModuleRelease ModuleRelease;
  HtSelected Selected[HT_OBJECT_TYPES];
  HtObjectTable* ObjectTable;
};

// Builds the engine (its screens and its colour module); null when memory runs out.
HalftoneEngine* HT_Create(const ColourEngineParams* params, const char* modelName, WORD pdlKind);
// Destroys the engine; a null engine is accepted.
void HT_Delete(HalftoneEngine* engine);
// Selects the kernels of the three object types and of every object entry for the next run.
void HT_SelectKernels(HalftoneEngine* engine, DWORD phase, DWORD start, DWORD count, DWORD clearCount, DWORD extra);
// Runs the selected kernel of the object id's screen; 0 when it has none.
LONG HT_CallKernel(HalftoneEngine* engine, const void* source, BYTE* destination, DWORD plane, LONG row,
                   DWORD objectId);
// The multi-plane export of the object id's screen: the size needed without a buffer, 0 once
// written, -1 for a diffusion screen or one without thresholds. The buffer holds the size.
LONG HT_ExportScreens(HalftoneEngine* engine, BYTE* buffer, DWORD rotation, DWORD reserved, DWORD objectId);
// The threshold-matrix export of the screen of type (objectType & 3): the size needed without a
// buffer, 0 once written, -1 without an engine, for a diffusion screen or without a matrix.
LONG HT_ExportMatrix(HalftoneEngine* engine, BYTE* buffer, DWORD mode, DWORD objectType);
// The value of the entry of a 16-bit id at a resolution; 1 when an entry has the id.
BOOL HT_GetObjectValue(HalftoneEngine* engine, WORD id, WORD resolution, WORD* value);

// The entry of an object id (null when none), and the screen the id halftones with.
HtObjectEntry* HT_FindObjectEntry(HalftoneEngine* engine, DWORD objectId);
HtScreen* HT_ScreenOfObject(HalftoneEngine* engine, DWORD objectId);

// Sets up the colour module of the model (interface kind 1); called once by HT_Create.
void HT_SetupColourModule(HalftoneEngine* engine, const char* modelName, WORD pdlKind);
// A screen of its own for an object entry: a fresh copy of the parameters of a type's screen.
HtScreen* HT_CopyScreenParams(const HtScreen* from);
