// Renderer classes D and E: the page-description-module renderers.
#pragma once

#include "plat/basetypes.h"
#include "render/raster/renderer_class_a.h"

extern const RendererModuleTable kRndDRecords;
extern const RendererModuleTable kRndERecords;
const RendererClass* RndD_Class();
const RendererClass* RndE_Class();

RndABandRows RndDE_ComputeBandRows(DWORD cBits, DWORD cPlanes, LONG cxAcross, LONG lBandExtent, LONG lGranularity);
// The module surface for a page at an orientation, within the module's limits; the band rows
// become at most its long side, and *pbEngineBanded says the engine must band the page.
SIZEL RndDE_SurfaceSize(LONG lOrientation, SIZEL sizlPage, LONG* pcBandRows, LONG* pbEngineBanded);
// TRUE when the PDEV's renderer is class D in a few-bit gray mode, whose set bits mark white.
BOOL RndD_BandBitsMarkWhite(PDEV* pdev);
