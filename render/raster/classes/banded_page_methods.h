// The page methods of the renderers that own their band buffer (the mode-module renderer and
// the engine renderer): the page's rotation from the surface orientation and the half-turn, and
// the send of a page that is one band.
#pragma once

#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "render/raster/renderer_state.h"

struct PDEV;

// The surface orientation, turned by 180 degrees while the half-turn flag is set.
LONG Rnd_PageRotationOf(const RendererStateHead* head);
BOOL RndC_StartPage(PDEV* pdev, SURFOBJ* pso);
// A banded page was sent by its last band; a page of one band is sent here.
BOOL RndC_SendPage(PDEV* pdev, SURFOBJ* pso);
// Every byte of a band's rows (|stride| bytes a row, rows stepped by the signed stride) inverted.
void Rnd_InvertBand(const SURFOBJ* pso, LONG cRows);
