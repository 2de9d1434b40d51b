// The engine's own state: one context per engine (and a second one holding the conversions of
// the colour module's special objects), with the kernels chosen per object type.
#pragma once

#include "colour/lut/colour_engine_params.h"
#include "colour/lut/lut_engine.h"
#include "colour/lut/lut_module_regions.h"
#include "plat/basetypes.h"

struct LutEngine;
using CmContext = LutEngine;

using PFN_CmColour = DWORD (*)(CmContext* ctx, DWORD colour, DWORD variant, DWORD slot);
using PFN_CmScan = void (*)(CmContext* ctx, const BYTE* source, BYTE* destination, DWORD count, DWORD format,
                            DWORD variant, DWORD slot);
using PFN_CmSeparate = BOOL (*)(CmContext* ctx, BYTE red, BYTE green, BYTE blue, DWORD* black, DWORD* yellow,
                                DWORD* magenta, DWORD* cyan, DWORD variant, DWORD slot);
using PFN_CmChannelValue = DWORD (*)(CmContext* ctx, DWORD gray, DWORD slot);
using PFN_CmChannelScan = BOOL (*)(CmContext* ctx, const BYTE* source, void* destination, DWORD lead, DWORD count,
                                   DWORD trail, DWORD slot);
using PFN_CmGray = DWORD (*)(DWORD colour);
using PFN_CmGrayScan = void (*)(CmContext* ctx, const BYTE* source, BYTE* destination, DWORD count, DWORD format,
                                DWORD variant);

struct CmObjectEntry {
  DWORD Id;
  DWORD UseOwnTables;
  DWORD SourceType;
  DWORD Value300;
  DWORD Value600;
  DWORD Value1200;
  DWORD ValueOther;
};

struct CmObjectTable {
  WORD Count;
  WORD Padding;
  CmObjectEntry Entries[1];  // Count entries
};

inline constexpr DWORD CM_OWNED_TABLE_A = 0;
inline constexpr DWORD CM_OWNED_TABLE_B = 1;
inline constexpr DWORD CM_OWNED_GRAY_LUT = 2;

struct LutEngine {
  ColourEngineParams Params;
  DWORD TypeModes[CM_TYPE_COUNT];
  DWORD GrayMethod;
  DWORD HasMmx;
  CmOutputCurves OutputCurves;
  CmMatrixMemo MatrixMemo[CM_TYPE_COUNT];
  CmTypeBlock TypeBlocks[CM_TYPE_COUNT];
  PFN_CmColour ColourKernels[CM_TYPE_COUNT];
  PFN_CmScan ScanKernels[CM_TYPE_COUNT];
  PFN_CmGray GrayColourFn;
  PFN_CmGrayScan GrayScanFn;
  CmDensityCurves DensityLuts;
  HMODULE ModuleHandle;
  DWORD ModuleInstance;
  PFN_CmiEntry ModuleRelease;
  DWORD SpecialKernelSet;
  const BYTE* GrayLuts[CM_TYPE_COUNT];
  DWORD OwnedCopies[CM_TYPE_COUNT][3];
  PFN_CmSeparate SeparateKernels[CM_TYPE_COUNT];
  WORD* WideLuts[CM_TYPE_COUNT][CM_CHANNELS];
  DWORD GrayToBlackModes[CM_TYPE_COUNT];
  PFN_CmChannelValue ChannelValueKernels[CM_TYPE_COUNT];
  PFN_CmChannelScan ChannelScanKernels[CM_TYPE_COUNT];
  CmGrayIndexTable GrayIndexTables[CM_TYPE_COUNT];
  CmWideTypeTables WideTypeTables[CM_TYPE_COUNT];
  DWORD OutputBits[CM_TYPE_COUNT];
  WORD* BoostTables[CM_TYPE_COUNT][3];
  const void* ModuleDensityLuts[CM_TYPE_COUNT];
  WORD InkLimits[CM_CHANNELS];
  CmObjectTable* ObjectTable;
  LutEngine* ObjectContext;
  // What the engine allocated itself, so that it frees only those even when a module replaced
  // the pointers above with its own.
  WORD* OwnWideLuts[CM_TYPE_COUNT][CM_CHANNELS];
  WORD* OwnBoostTables[CM_TYPE_COUNT][3];
  CmWideCacheEntry* OwnWideCaches[CM_TYPE_COUNT][2];
};

// The white key every cache starts with, and the mark of a matrix memo that holds no colour yet
// (colours are 24-bit, so no colour equals it).
inline constexpr DWORD CM_WHITE = 0xFFFFFF;
inline constexpr DWORD CM_MEMO_EMPTY = 0xFFFFFFFF;

inline constexpr DWORD CmCacheIndex(DWORD colour) {
  return (colour & 0xFF) + (((colour >> 8) & 0xFF) >> 1) + 2 * ((colour >> 16) & 0xFF);
}

inline DWORD CmPack(DWORD c, DWORD m, DWORD y, DWORD k) { return c | (m << 8) | (y << 16) | (k << 24); }

// Reads pixel i of a scanline in an engine format as 0x00BBGGRR.
inline DWORD CmReadPixel(const BYTE* source, DWORD i, DWORD format) {
  if (format == 1) {
    const BYTE* p = source + 4 * static_cast<SIZE_T>(i);
    return p[2] | (p[1] << 8) | (static_cast<DWORD>(p[0]) << 16);
  }
  const BYTE* p = source + 3 * static_cast<SIZE_T>(i);
  if (format == 2) return p[2] | (p[1] << 8) | (static_cast<DWORD>(p[0]) << 16);
  return p[0] | (p[1] << 8) | (static_cast<DWORD>(p[2]) << 16);
}

inline SIZE_T CmPixelBytes(DWORD format) { return format == 1 ? 4 : 3; }

// Writes a packed colour as the scanline's K, Y, M, C bytes.
inline void CmWritePacked(BYTE* destination, DWORD i, DWORD packed) {
  const DWORD kymc = __builtin_bswap32(packed);  // little-endian memory: K first
  __builtin_memcpy(destination + 4 * static_cast<SIZE_T>(i), &kymc, sizeof(kymc));
}

// Kernel choice, after creation and again after the colour module's set-up.
void CM_SelectKernels(CmContext* ctx);
// Loads the colour module of the model and lets it fill the context.
void CM_SetupModule(CmContext* ctx, const char* modelName, WORD pdlKind);
// The processor test: 1 when the 64-bit SIMD integer instructions are there.
DWORD CM_QueryMmx();
