// Brush-pattern conversions of the renderers' RealizeBrush: enlargement by the pattern level,
// the engine's hatches as enlarged one-bit patterns, and two-colour patterns as one bit.
#pragma once

#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "plat/engine_objects.h"

struct PDEV;

inline constexpr ULONG RND_HATCH_COUNT = 6;

BOOL Rnd_UsesPatternConversion(PDEV* pdev, const SURFOBJ* psoPattern, const SURFOBJ* psoMask);
// The level clamped to 0..4; the recorded buffer sizes start again.
void Rnd_SetPatternLevel(PDEV* pdev, LONG lLevel);
void Rnd_FreePatternBuffers(PDEV* pdev);
// The state block's converted pattern (or hatch), none when its buffer cannot be had.
SURFOBJ* Rnd_ConvertPattern(PDEV* pdev, SURFOBJ* psoPattern);
SURFOBJ* Rnd_ConvertHatch(PDEV* pdev, const SURFOBJ* psoMask, ULONG iHatch);
// A pattern of two colours as a one-bit surface (bits from the PDEV heap, freed with
// Rnd_FreeSurfaceBits) and a two-entry table translation over pulEntries (two entries).
BOOL Rnd_ConvertTwoColorPattern(PDEV* pdev, SURFOBJ* psoPattern, SURFOBJ* psoOut, XLATEOBJ* pxlo, XLATEOBJ* pxloOut,
                                ULONG* pulEntries);
void Rnd_FreeSurfaceBits(PDEV* pdev, SURFOBJ* pso);
// Joins (or, bSplit, splits) the lone diagonals of a one-bit pattern that wraps at its edges.
void Rnd_FixDiagonals(SURFOBJ* pso, BOOL bSplit);
