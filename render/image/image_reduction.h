// Reduction of images drawn much smaller on the page than their own pixel size: a stage of the
// image-output chain that hands the next stage a smaller copy of the source rectangle. 24 and
// 32 bits per pixel are box-averaged at a ratio from a fixed table, 4, 8 and 16 bits are
// point-sampled by a whole factor, and 1 bit is averaged to gray and binarised again in cells
// of 8 x 8 pixels that keep their share of black.
#pragma once

#include "plat/basetypes.h"
#include "plat/engine.h"

struct PDEV;

// The head of the image parameter block of an image call (eight 32-bit words).
struct VecImageParams {
  DWORD size;
  DWORD ddiIndex;  // 18 BitBlt, 20 StretchBlt, 69 StretchBltROP, 71 AlphaBlend, 74 TransparentBlt
  DWORD rop4;
  DWORD words[5];
};

// The twelve arguments of every image call: slot 43, slot 45 and each stage's next function.
using PFN_VecImageCall = BOOL (*)(PDEV* pdev, SURFOBJ* psoDst, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                  PVOID colors, RECTL* prclDst, RECTL* prclSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                                  POINTL* pptlBrush, VecImageParams* params);

struct VecImageReduction {
  HSURF hsurfReduced;
  SURFOBJ* psoReduced;
  RECTL rclDest;     // normalised
  RECTL rclSrc;      // as given
  RECTL rclReduced;  // the new source rectangle inside the reduced bitmap
  SURFOBJ* psoSrc;
  ULONG ulNum, ulDen;                        // reduction ratio
  ULONG ulScaleX, ulDivX, ulScaleY, ulDivY;  // 1-bit path: percent over 100
  LONG lDeviceRes;
  LONG lTargetRes;
};

// One row of the ratio table: below or at `threshold` ten-thousandths, `num`/`den` applies.
struct VecReductionRatio {
  ULONG threshold, num, den;
};
extern const VecReductionRatio VecReductionRatioTable[];

// The ratio for a scale of r ten-thousandths; FALSE above 9000 (no reduction worth it).
BOOL Vec_PickReductionRatio(ULONG r, ULONG* num, ULONG* den);
BOOL Vec_ImageNeedsReduction(PDEV* pdev, SURFOBJ* psoSrc, const RECTL* prclDst, const RECTL* prclSrc);
VecImageReduction* Vec_CreateImageReduction(PDEV* pdev, SURFOBJ* psoSrc, const RECTL* prclDst, const RECTL* prclSrc,
                                            const VecImageParams* params);
void Vec_FreeImageReduction(PDEV* pdev, VecImageReduction* reduction);
// Plans (no reduced bitmap yet) or fills the reduced bitmap.
BOOL Vec_ReduceImage(PDEV* pdev, VecImageReduction* reduction);
// The chain stage: the next stage draws the reduced copy when there is one, else the source.
BOOL Vec_ReduceImageStage(PDEV* pdev, SURFOBJ* psoDst, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, PVOID colors,
                          RECTL* prclDst, RECTL* prclSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                          VecImageParams* params, PFN_VecImageCall next);

// Binarises one cell of w x h (at most 8 x 8) gray values (row-major, 255 white) into h bytes,
// first pixel in the top bit, black 0 and white 1, bits past the width 1. `cellNumber` counts
// cells over the whole image, `column` the cell's column in its group of rows.
void Vec_RebinarizeCell(const BYTE* values, DWORD w, DWORD h, DWORD cellNumber, DWORD column, BYTE* rows);
