// What the halftoning engine and a colour module exchange at interface kind 1: the two exports
// every colour module has, the slots of its entry table at each level, and the record by which
// it hands over threshold matrices. The module copies nothing for the engine: the engine copies
// the thresholds out of the record before it releases the module.
#pragma once

#include "colour/colour_module_interface.h"
#include "plat/basetypes.h"

inline constexpr DWORD CMI_DIRECTORY_CHARS = CMI_DRIVER_DIRECTORY_CHARS;
inline constexpr DWORD HT_DIFFUSION_TABLE_BYTES = 1024;

inline constexpr DWORD HT_INSTALL_ONE_SET = 1;         // one matrix set, 8-bit
inline constexpr DWORD HT_INSTALL_PER_PLANE = 2;       // one matrix per plane, 8-bit
inline constexpr DWORD HT_INSTALL_ONE_SET_WIDE = 3;    // one matrix set, 8- or 16-bit by the screen
inline constexpr DWORD HT_INSTALL_PER_PLANE_WIDE = 4;  // one matrix per plane, 8- or 16-bit

struct HtInstallOneSet {  // kinds 1 and 3
  DWORD Kind;
  DWORD Planes;
  DWORD Width;
  DWORD Height;
  DWORD Bits;  // bits per output pixel: 1, 2 or 4
  DWORD Rotation;
  DWORD OutputBits;  // kind 3 only: threshold width the exports report, 0 to keep
  const void* Data;  // planes x height x width cells of 2^Bits - 1 thresholds
};

struct HtInstallPlaneSize {
  DWORD Width;
  DWORD Height;
};

struct HtInstallPerPlane {  // kinds 2 and 4
  DWORD Kind;
  HtInstallPlaneSize Sizes[4];
  DWORD Bits;
  DWORD Rotation;
  DWORD OutputBits;  // kind 4 only
  const void* Data[4];
};

union HtScreenInstall {
  DWORD Kind;
  HtInstallOneSet OneSet;
  HtInstallPerPlane PerPlane;
};

// Level 1, slot 1: the screen of a selector, one plane, size x size cells.
using PFN_HtModuleScreenL1 = LONG (*)(DWORD* instance, const char* modelName, DWORD pdlKind, DWORD selector,
                                      DWORD moduleWord, DWORD moduleWord2, DWORD* size, DWORD* rotation,
                                      const BYTE** data);
// Levels 2 and 3.
using PFN_HtModuleRelease = void (*)(DWORD* instance);  // slot 0
using PFN_HtModuleScreen = LONG (*)(DWORD* instance, const char* modelName, DWORD pdlKind, HtScreenInstall* record,
                                    DWORD flags, DWORD selector, DWORD moduleWord, DWORD moduleWord2);
using PFN_HtModuleToneTable = LONG (*)(DWORD* instance, const char* modelName, DWORD pdlKind, DWORD flags,
                                       DWORD selector, BYTE* table);
using PFN_HtModuleObjectCount = LONG (*)(DWORD* instance, const char* modelName, DWORD pdlKind);
using PFN_HtModuleObjectRecord = LONG (*)(DWORD* instance, const char* modelName, DWORD pdlKind, DWORD k, DWORD* id,
                                          DWORD* useOwnScreen, DWORD* sourceType, DWORD* value300, DWORD* value600,
                                          DWORD* value1200, DWORD* valueOther);
using PFN_HtModuleFinish = LONG (*)(DWORD* instance);

// Slot numbers.
inline constexpr DWORD HT_SLOT_RELEASE = 0;
inline constexpr DWORD HT_SLOT_OPEN = 1;  // level 1: the screen of a selector
inline constexpr DWORD HT_SLOT_L2_SCREEN = 2;
inline constexpr DWORD HT_SLOT_L2_TONES = 3;
inline constexpr DWORD HT_SLOT_L3_FINISH = 2;
inline constexpr DWORD HT_SLOT_L3_SCREEN = 3;
inline constexpr DWORD HT_SLOT_L3_COUNT = 4;
inline constexpr DWORD HT_SLOT_L3_RECORD = 5;
inline constexpr DWORD HT_SLOT_L3_TONES = 6;
