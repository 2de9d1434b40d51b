// The engine's kernels. Each one-colour kernel has a scanline twin; ten-bit modes have separate
// kernels (four outputs) instead of packed one-colour kernels.
#pragma once

#include "colour/lut/lut_context.h"

// Gray formulas: the complement of the gray level (low byte 255 - gray).
DWORD CM_GrayMethod1(DWORD colour);
DWORD CM_GrayMethod2(DWORD colour);
DWORD CM_GrayMethod3(DWORD colour);
void CM_GrayMethod1Scan(CmContext*, const BYTE* source, BYTE* destination, DWORD count, DWORD format, DWORD variant);
void CM_GrayMethod2Scan(CmContext*, const BYTE* source, BYTE* destination, DWORD count, DWORD format, DWORD variant);
void CM_GrayMethod3Scan(CmContext*, const BYTE* source, BYTE* destination, DWORD count, DWORD format, DWORD variant);

// Gray level to black.
DWORD CM_BlackInverted(CmContext* ctx, DWORD gray, DWORD slot);
DWORD CM_BlackIndexed(CmContext* ctx, DWORD gray, DWORD slot);
DWORD CM_BlackInvertedWide(CmContext* ctx, DWORD gray, DWORD slot);
DWORD CM_BlackIndexedWide(CmContext* ctx, DWORD gray, DWORD slot);
DWORD CM_BlackIndexedNarrow(CmContext* ctx, DWORD gray, DWORD slot);
BOOL CM_BlackInvertedScan(CmContext*, const BYTE*, void*, DWORD lead, DWORD count, DWORD trail, DWORD slot);
BOOL CM_BlackIndexedScan(CmContext*, const BYTE*, void*, DWORD lead, DWORD count, DWORD trail, DWORD slot);
BOOL CM_BlackInvertedWideScan(CmContext*, const BYTE*, void*, DWORD lead, DWORD count, DWORD trail, DWORD slot);
BOOL CM_BlackIndexedWideScan(CmContext*, const BYTE*, void*, DWORD lead, DWORD count, DWORD trail, DWORD slot);
BOOL CM_BlackIndexedNarrowScan(CmContext*, const BYTE*, void*, DWORD lead, DWORD count, DWORD trail, DWORD slot);

// The default conversion: black from the darkest component, the rest complements less black.
DWORD CM_ComplementColour(CmContext* ctx, DWORD colour, DWORD variant, DWORD slot);
void CM_ComplementScan(CmContext*, const BYTE*, BYTE*, DWORD count, DWORD format, DWORD variant, DWORD slot);
BOOL CM_ComplementSeparate(CmContext*, BYTE r, BYTE g, BYTE b, DWORD* k, DWORD* y, DWORD* m, DWORD* c, DWORD variant,
                           DWORD slot);
void CM_ComplementTenScan(CmContext*, const BYTE*, BYTE*, DWORD count, DWORD format, DWORD variant, DWORD slot);

// The complement conversion without a cache: packed 8-bit, and ten-bit outputs Y, M, C, K.
DWORD CM_ComplementPacked(const CmContext* ctx, DWORD colour, DWORD slot);
void CM_ComplementWide(const CmContext* ctx, DWORD colour, DWORD slot, DWORD out[CM_CHANNELS]);

// Mode 0: tone curve, matrix and correction, with a one-colour memo.
DWORD CM_MatrixColour(CmContext* ctx, DWORD colour, DWORD variant, DWORD slot);
void CM_MatrixScan(CmContext*, const BYTE*, BYTE*, DWORD count, DWORD format, DWORD variant, DWORD slot);

// The eight corners of the RGB cube.
BOOL CM_IsPurePrimary(BYTE r, BYTE g, BYTE b);
DWORD CM_PrimaryLookupA(BYTE r, BYTE g, BYTE b, const BYTE (*curves)[CM_DENSITY_ENTRIES]);
DWORD CM_PrimaryLookupB(BYTE r, BYTE g, BYTE b, const BYTE (*curves)[CM_DENSITY_ENTRIES]);

// A 12-bit (or, narrow, 10-bit) value shifted to an output width.
DWORD CM_ShiftToWidth(DWORD value, DWORD valueBits, DWORD width);

// Table modes 1 to 8.
DWORD CM_Lut16GrayColour(CmContext*, DWORD colour, DWORD variant, DWORD slot);
DWORD CM_Lut16CurveColour(CmContext*, DWORD colour, DWORD variant, DWORD slot);
DWORD CM_Lut16DeepColour(CmContext*, DWORD colour, DWORD variant, DWORD slot);
DWORD CM_Lut32DeepColour(CmContext*, DWORD colour, DWORD variant, DWORD slot);
DWORD CM_Lut16DenseColour(CmContext*, DWORD colour, DWORD variant, DWORD slot);
DWORD CM_Lut32LimitColour(CmContext*, DWORD colour, DWORD variant, DWORD slot);
DWORD CM_Lut16LimitColour(CmContext*, DWORD colour, DWORD variant, DWORD slot);
DWORD CM_Lut16DeepPrimAColour(CmContext*, DWORD colour, DWORD variant, DWORD slot);
DWORD CM_Lut32DeepPrimAColour(CmContext*, DWORD colour, DWORD variant, DWORD slot);
DWORD CM_Lut16DensePrimAColour(CmContext*, DWORD colour, DWORD variant, DWORD slot);
DWORD CM_Lut16DeepPrimBColour(CmContext*, DWORD colour, DWORD variant, DWORD slot);
DWORD CM_Lut32DeepPrimBColour(CmContext*, DWORD colour, DWORD variant, DWORD slot);
DWORD CM_Lut16DensePrimBColour(CmContext*, DWORD colour, DWORD variant, DWORD slot);
#define CM_DECLARE_SCAN(name) \
  void name(CmContext*, const BYTE*, BYTE*, DWORD count, DWORD format, DWORD variant, DWORD slot);
CM_DECLARE_SCAN(CM_Lut16GrayScan)
CM_DECLARE_SCAN(CM_Lut16CurveScan)
CM_DECLARE_SCAN(CM_Lut16DeepScan)
CM_DECLARE_SCAN(CM_Lut32DeepScan)
CM_DECLARE_SCAN(CM_Lut16DenseScan)
CM_DECLARE_SCAN(CM_Lut32LimitScan)
CM_DECLARE_SCAN(CM_Lut16LimitScan)
CM_DECLARE_SCAN(CM_Lut16DeepPrimAScan)
CM_DECLARE_SCAN(CM_Lut32DeepPrimAScan)
CM_DECLARE_SCAN(CM_Lut16DensePrimAScan)
CM_DECLARE_SCAN(CM_Lut16DeepPrimBScan)
CM_DECLARE_SCAN(CM_Lut32DeepPrimBScan)
CM_DECLARE_SCAN(CM_Lut16DensePrimBScan)
CM_DECLARE_SCAN(CM_Lut32LimitTenScan)
CM_DECLARE_SCAN(CM_Lut16LimitTenScan)
CM_DECLARE_SCAN(CM_Lut16TenScan)
#undef CM_DECLARE_SCAN
BOOL CM_Lut32LimitSeparate(CmContext*, BYTE r, BYTE g, BYTE b, DWORD* k, DWORD* y, DWORD* m, DWORD* c, DWORD variant,
                           DWORD slot);
BOOL CM_Lut16LimitSeparate(CmContext*, BYTE r, BYTE g, BYTE b, DWORD* k, DWORD* y, DWORD* m, DWORD* c, DWORD variant,
                           DWORD slot);
BOOL CM_Lut16Separate(CmContext*, BYTE r, BYTE g, BYTE b, DWORD* k, DWORD* y, DWORD* m, DWORD* c, DWORD variant,
                      DWORD slot);

// Colours of a 16-point table through the density curves, each packed as the table's kernels
// convert it, without a cache: deep tables (nodes Y, K, C, M of 16 bits) and dense ones (nodes
// C, M, Y, K of 8 bits). Where the build has no SIMD integer instructions the kernels convert
// colour by colour instead.
void CM_Lut16DeepColours(const BYTE* table, const BYTE (*curves)[CM_DENSITY_ENTRIES], const DWORD* colours, DWORD count,
                         DWORD* packed);
void CM_Lut16DenseColours(const BYTE* table, const BYTE (*curves)[CM_DENSITY_ENTRIES], const DWORD* colours,
                          DWORD count, DWORD* packed);

// Mode 1's interpolation on the 16-point grid of 8-bit nodes: four bytes C, M, Y, K out.
void CM_Interpolate16(const BYTE* table, BYTE r, BYTE g, BYTE b, BYTE out[4]);

// The grid position of a component: cell, fraction and far node.
struct CmGridPoint {
  DWORD cell, fraction, farCell;
};
CmGridPoint CM_GridPoint16(BYTE x);
CmGridPoint CM_GridPoint32(BYTE x);

// Division by 17 of four node sums (each at most 17 x 255): the plain form and the SIMD form.
void CM_Divide17Plain(const WORD sums[4], BYTE out[4]);
void CM_Divide17Simd(const WORD sums[4], BYTE out[4]);

// The dark-colour boost weight of a total of four limited 12-bit values; -1 for no boost.
LONG CM_BoostWeight(DWORD total);
