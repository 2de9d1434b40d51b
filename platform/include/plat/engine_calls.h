// Drawing calls as the engine makes them on a driver's surface, for the host. The surface's hook
// flags (given at EngAssociateSurface) decide: a call the surface hooks goes to the driver's own
// function; one it does not hook the driver never sees, so the engine draws it itself and hands
// the device the result through a call the surface does hook.
#pragma once

#include "plat/engine.h"

// The hook flag that asks for a driver call (an INDEX_Drv* number); 0 for a call that has none.
FLONG EngCall_HookOf(ULONG iFunc);
// TRUE when the surface's device takes the call itself: its hook flags hold the call's flag and
// its driver has the function.
BOOL EngCall_IsHooked(SURFOBJ* pso, ULONG iFunc);

// A parallelogram blit (the arguments of DrvPlgBlt). Hooked, the driver's DrvPlgBlt. Otherwise, on
// a surface with engine bits, EngPlgBlt; on a device's own surface the engine draws the
// parallelogram into a bitmap of the device's format covering its bounds, in the
// mode asked for, and gives the device that bitmap through its DrvBitBlt (DrvCopyBits where it
// hooks no blit) clipped to the parallelogram within pco. *piFunc (may be NULL) receives the
// driver call made, 0 when none was.
BOOL EngCall_PlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo,
                    COLORADJUSTMENT* pca, POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode,
                    ULONG* piFunc);
