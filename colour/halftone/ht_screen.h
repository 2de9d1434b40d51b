// A halftone screen: what one object type of the halftoning engine needs to halftone rows: a
// copy of the engine parameters with the screen's own selector, the values of the current run
// and either threshold matrices (ordered dither) or error-diffusion state.
#pragma once

#include "colour/halftone/ht_module_interface.h"
#include "colour/lut/colour_engine_params.h"
#include "plat/basetypes.h"

// Flags and selector bits the screens read.
inline constexpr WORD HT_FLAG_COLOUR = 0x01;     // four planes, four samples a pixel
inline constexpr WORD HT_FLAG_WIDE = 0x80;       // 16-bit samples and thresholds
inline constexpr WORD HT_SEL_RESOLUTION = 0x06;  // resolution column of object entries
inline constexpr WORD HT_SEL_4BIT = 0x10;
inline constexpr WORD HT_SEL_SOLID16 = 0x40;  // a solid screen's nominal size is 16, not 8
inline constexpr WORD HT_SEL_2BIT = 0x80;
inline constexpr WORD HT_SEL_DIFFUSION_B = 0x1000;  // serpentine, 48 weights
inline constexpr WORD HT_SEL_DIFFUSION_A = 0x2000;  // 16 levels, shift-register noise
inline constexpr WORD HT_SEL_SOLID = 0x4000;
inline constexpr WORD HT_SEL_NO_ROTATION = 0x8000;  // module thresholds are not rotated

inline constexpr DWORD HT_MAX_PLANES = 4;
// Largest side of a threshold matrix or a common tile: a module's screens are bounded by it, and
// a tile of larger planes is refused rather than grown.
inline constexpr DWORD HT_MAX_MATRIX_SIZE = 256;

struct HtPlaneMatrix {
  DWORD Width;
  DWORD Height;
  DWORD Offset;  // in elements of MatrixData
};

struct HtDiffusionA;
struct HtDiffusionB;

struct HtScreen {
  DWORD State;  // 0 until loaded
  ColourEngineParams Params;
  DWORD Phase;       // matrix column of the first pixel of a run
  DWORD Start;       // output pixel position of the first pixel
  DWORD Count;       // pixels in a run
  DWORD ClearCount;  // pixels cleared after a run (solid)
  DWORD Extra;
  LONG MatrixSize;  // N; -1: per-plane matrices; 0: none
  HtPlaneMatrix PlaneMatrices[HT_MAX_PLANES];
  DWORD OutputBits;          // 8, or 10 for 16-bit thresholds
  void* MatrixData;          // BYTE elements, or WORD with HT_FLAG_WIDE
  HtDiffusionA* DiffusionA;  // error diffusion of the first kind
  HtDiffusionB* DiffusionB;  // error diffusion of the second kind
};

// kernel(screen, source samples or null, destination or null, plane, row number)
using PFN_HtKernel = LONG (*)(HtScreen* screen, const void* source, BYTE* destination, DWORD plane, LONG row);

HtScreen* HT_CreateScreen(const ColourEngineParams* params);
void HT_DestroyScreen(HtScreen* screen);
// Built-in thresholds, or the error-diffusion set-up; FALSE when memory runs out.
BOOL HT_LoadScreen(HtScreen* screen);
PFN_HtKernel HT_SelectScreenKernel(HtScreen* screen, DWORD phase, DWORD start, DWORD count, DWORD clearCount,
                                   DWORD extra);
BOOL HT_InstallThresholds(HtScreen* screen, const HtScreenInstall* record);

// Output bits a pixel (1, 2 or 4) and thresholds a cell (1, 3 or 15) of a selector.
DWORD HT_BitsOfSelector(WORD selector);
inline DWORD HT_LayersOfBits(DWORD bits) { return (1u << bits) - 1; }
inline bool HT_IsWide(const HtScreen* s) { return (s->Params.Flags & HT_FLAG_WIDE) != 0; }
inline bool HT_IsDiffusion(const HtScreen* s) {
  return (s->Params.ScreenSelector & (HT_SEL_DIFFUSION_A | HT_SEL_DIFFUSION_B)) != 0;
}
inline DWORD HT_PlaneCount(const HtScreen* s) { return (s->Params.Flags & HT_FLAG_COLOUR) != 0 ? 4 : 1; }

// Matrices of N x N cells of cellElements elements each, one after another, each turned in
// place: 1 a quarter turn clockwise, 2 a half turn, 3 a quarter turn back; others unchanged.
void HT_RotateMatrices(BYTE* data, DWORD n, DWORD cellElements, DWORD count, DWORD rotation);
void HT_RotateMatrices16(WORD* data, DWORD n, DWORD cellElements, DWORD count, DWORD rotation);

// Least common multiple of the four sizes, 0 when it would pass HT_MAX_MATRIX_SIZE.
DWORD HT_CommonTileSize(const DWORD sizes[4]);
// Each plane copied, rotated and repeated over a T x T tile (T the common size); the four tiles
// follow one another. Elements are elementBytes wide (1 or 2). A given screen gets MatrixSize T.
// Null when the tile is too large or memory runs out; the caller frees the result.
void* HT_BuildCommonTile(HtScreen* screen, DWORD rotation, DWORD cellElements, DWORD elementBytes,
                         const void* const matrices[4], const DWORD sizes[4]);
// The planes one after another, each rotated; the screen gets MatrixSize -1 and the planes'
// sizes and offsets. Null when memory runs out.
void* HT_StoreSeparateMatrices(HtScreen* screen, DWORD rotation, DWORD cellElements, DWORD elementBytes,
                               const void* const matrices[4], const DWORD sizes[4]);

// Side, offset (elements) of plane p's matrix.
void HT_PlaneMatrixOf(const HtScreen* s, DWORD plane, DWORD* size, DWORD* offset);

// The kernels, for tests and the benchmark.
LONG HT_KernelOrdered1(HtScreen* s, const void* src, BYTE* dst, DWORD plane, LONG row);
LONG HT_KernelOrdered2(HtScreen* s, const void* src, BYTE* dst, DWORD plane, LONG row);
LONG HT_KernelOrdered4(HtScreen* s, const void* src, BYTE* dst, DWORD plane, LONG row);
LONG HT_KernelOrdered1Wide(HtScreen* s, const void* src, BYTE* dst, DWORD plane, LONG row);
LONG HT_KernelOrdered2Wide(HtScreen* s, const void* src, BYTE* dst, DWORD plane, LONG row);
LONG HT_KernelOrdered4Wide(HtScreen* s, const void* src, BYTE* dst, DWORD plane, LONG row);
LONG HT_KernelSolid(HtScreen* s, const void* src, BYTE* dst, DWORD plane, LONG row);
LONG HT_KernelSolidWide(HtScreen* s, const void* src, BYTE* dst, DWORD plane, LONG row);
