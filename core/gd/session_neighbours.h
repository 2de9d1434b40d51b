// What the device session calls in the drawing and rendering layer at enable, surface set-up,
// document start and end: the renderer object's creation and deletion, the image-filter chain,
// the density level and the download-font cache's end.
#pragma once

#include "plat/basetypes.h"

struct PDEV;
struct DownloadFontCache;

BOOL Rnd_CreateRenderer(PDEV* pdev, DWORD flRenderMode, DWORD dwReserved);
void Rnd_DeleteRenderer(PDEV* pdev);
BOOL ImgFilter_SetupChain(PDEV* pdev);
void ApplyDensityLevel(PDEV* pdev);
void DLC_DestroyCache(DownloadFontCache* pCache, DWORD dwReserved);
