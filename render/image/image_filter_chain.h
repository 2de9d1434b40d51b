// The per-page chain of image stages between the vector path and the image writer: the flags
// chosen at device set-up select the stages, the chain is built at each page start, and every
// image of the vector path enters it through slot 45.
#pragma once

#include "contracts/device/driver_services.h"
#include "render/image/image_reduction.h"

struct PDEV;

// Stage kinds.
inline constexpr DWORD kImgStageRopFirst = 1;  // the ROP stage with the first stage's next
inline constexpr DWORD kImgStageWriter = 2;    // slot 43 directly
inline constexpr DWORD kImgStageRop = 3;
inline constexpr DWORD kImgStageReduceColours = 4;
inline constexpr DWORD kImgStageSolid = 5;
inline constexpr DWORD kImgStageTwoColour = 6;
inline constexpr DWORD kImgStageMonoTrim = 7;
inline constexpr DWORD kImgStageResample = 8;
inline constexpr DWORD kImgStageMarginTrim = 9;

// The colour block of an image call: flags (bit 1 while a substitute translation is attached),
// the engine's translation, the substitute.
using ImgColourBlock = ColourTranslationRecord;

// Flags from the image-processing level setting ImageProcessingLevel (device set-up of render path 0).
void ImgFilter_InitFlags(PDEV* pdev);
// The stages of the page from the flags; at every page start.
BOOL ImgFilter_SetupChain(PDEV* pdev);
// Slot 45: the stage of `kind` with `next` as its following step.
BOOL Vec_OutputImage(PDEV* pdev, SURFOBJ* psoDst, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, PVOID colors,
                     RECTL* prclDst, RECTL* prclSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                     VecImageParams* params, DWORD kind, PFN next);
