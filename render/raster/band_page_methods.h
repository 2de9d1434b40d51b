// The page methods of the renderers whose engine surface is the band itself (the mode-module
// and engine renderers): the page's rotation at its start, and the one band of an unbanded page.
#pragma once

#include "plat/basetypes.h"
#include "plat/ddi.h"

struct PDEV;

BOOL RndC_StartPage(PDEV* pdev, SURFOBJ* pso);
BOOL RndC_SendPage(PDEV* pdev, SURFOBJ* pso);
// The page rotation the surface orientation and the half-turn flag make.
LONG Rnd_TurnedRotation(LONG lOrientation, LONG bHalfTurn);
