// The parts of the LUT engine's context that a colour module of kind 2 fills, laid out as the
// module sees them, and the signatures of the module's build entries at each level. The engine
// and every module of kind 2 share this one description.
#pragma once

#include "colour/colour_module_interface.h"
#include "plat/basetypes.h"

inline constexpr DWORD CM_TYPE_COUNT = 3;
inline constexpr DWORD CM_CHANNELS = 4;
inline constexpr DWORD CM_CACHE_ENTRIES = 893;
inline constexpr DWORD CM_DENSITY_ENTRIES = 4081;  // 12-bit density 0..4080
inline constexpr DWORD CM_BOOST_ENTRIES = 1009;    // 4080 - 3072 + 1
inline constexpr DWORD CM_CURVE_ENTRIES = 256;
inline constexpr DWORD CM_NO_MODE = 9999;

// Channel order of every per-channel array of curves and limits.
enum CmChannel : DWORD { CM_CH_Y = 0, CM_CH_M = 1, CM_CH_C = 2, CM_CH_K = 3 };

struct CmCacheEntry {
  DWORD Key;    // colour 0x00BBGGRR
  DWORD Value;  // device bytes C, M, Y, K in memory order
};

struct CmTypeBlock {
  CmCacheEntry Cache[2][CM_CACHE_ENTRIES];
  const BYTE* TableA;
  const BYTE* TableB;
};

struct CmMatrixMemo {
  DWORD Key0, Key1, Value0, Value1;
};

struct CmWideCacheEntry {
  DWORD Key, C, M, Y, K;
};

struct CmWideTypeTables {
  CmWideCacheEntry* Cache[2];
  const BYTE* WideTableA;
  const BYTE* WideTableB;
};

struct CmGrayIndexTable {
  const WORD* Table;  // 256 entries: gray level to 12-bit density index
  DWORD_PTR Word;
};

using CmOutputCurves = BYTE[CM_CHANNELS][CM_CURVE_ENTRIES];
using CmDensityCurves = BYTE[CM_TYPE_COUNT][CM_CHANNELS][CM_DENSITY_ENTRIES];

// Build entries, after (instance, model name, PDL kind).
using PFN_CM_Build1 = BOOL (*)(DWORD* instance, const char* model, DWORD pdlKind, DWORD* typeModes, DWORD* grayMethod,
                               CmMatrixMemo* memo);
using PFN_CM_Build2 = BOOL (*)(DWORD* instance, const char* model, DWORD pdlKind, const DWORD* callerBlock, DWORD flags,
                               DWORD moduleWord, const void* const* channelSetup, DWORD* typeModes, DWORD* grayMethod,
                               CmTypeBlock* typeBlocks, CmOutputCurves* outputCurves);
using PFN_CM_Build3 = BOOL (*)(DWORD* instance, const char* model, DWORD pdlKind, const DWORD* callerBlock, DWORD flags,
                               DWORD moduleWord, const void* const* setupWords, WORD* selectors, DWORD* typeModes,
                               DWORD* grayMethod, CmTypeBlock* typeBlocks, CmDensityCurves* densityLuts);
using PFN_CM_Build4 = BOOL (*)(DWORD* instance, const char* model, DWORD pdlKind, const DWORD* callerBlock, DWORD flags,
                               DWORD moduleWord, const void* const* setupWords, WORD* selectors, DWORD* typeModes,
                               DWORD* grayMethod, CmTypeBlock* typeBlocks, CmDensityCurves* densityLuts,
                               DWORD* specialKernelSet);
using PFN_CM_Build5 = BOOL (*)(DWORD* instance, const char* model, DWORD pdlKind, const DWORD* callerBlock, DWORD flags,
                               DWORD moduleWord, const void* const* setupWords, WORD* selectors, DWORD* typeModes,
                               DWORD* grayMethod, CmTypeBlock* typeBlocks, CmDensityCurves* densityLuts,
                               DWORD* specialKernelSet, const BYTE** grayLuts);
using PFN_CM_Build6 = BOOL (*)(DWORD* instance, const char* model, DWORD pdlKind, const DWORD* callerBlock, DWORD flags,
                               const void* setupGroups, WORD* selectors, DWORD* typeModes, CmTypeBlock* typeBlocks,
                               CmDensityCurves* densityLuts, DWORD* specialKernelSet, WORD* (*wideLuts)[CM_CHANNELS],
                               DWORD* grayToBlackModes, CmGrayIndexTable* grayIndexTables,
                               CmWideTypeTables* wideTypeTables, DWORD* outputBits, WORD* (*boostTables)[3],
                               const void** moduleDensityLuts);
using PFN_CM_EndSetup = void (*)(DWORD* instance);
using PFN_CM_ObjectCount = DWORD (*)(DWORD* instance, const char* model, DWORD pdlKind);
using PFN_CM_ObjectRecord = BOOL (*)(DWORD* instance, const char* model, DWORD pdlKind, DWORD record, DWORD* id,
                                     DWORD* useOwnTables, DWORD* sourceType, DWORD* value300, DWORD* value600,
                                     DWORD* value1200, DWORD* valueOther);

// Slots of kind 2.
inline constexpr DWORD CM_SLOT_BUILD = 2;       // levels 1 to 5
inline constexpr DWORD CM_SLOT_END_SETUP = 2;   // levels 6 and 7
inline constexpr DWORD CM_SLOT_BUILD_FULL = 3;  // levels 6 and 7
inline constexpr DWORD CM_SLOT_OBJECT_COUNT = 4;
inline constexpr DWORD CM_SLOT_OBJECT_RECORD = 5;

// Special kernel sets a module may choose (in force with flag 0x40).
inline constexpr DWORD CM_SPECIAL_PRIMARIES_A = 1;
inline constexpr DWORD CM_SPECIAL_PRIMARIES_B = 2;
inline constexpr DWORD CM_SPECIAL_LIMITS = 3;

// Node grids of the three-dimensional tables.
inline constexpr DWORD CM_GRID16 = 16;
inline constexpr DWORD CM_GRID32 = 32;
inline constexpr DWORD CM_STEP16 = 17;
inline constexpr DWORD CM_STEP32 = 8;
