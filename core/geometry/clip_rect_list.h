// Interface 7: the clip region of a drawing call as a plain array of device rectangles, limited
// to a bounding rectangle and merged into fewer, larger rectangles.
#pragma once

#include "plat/basetypes.h"
#include "plat/engine.h"
#include "contracts/services/clip_rect_list.h"

struct PDEV;

void CLIP_Release(ClipRectList* self);
BOOL CLIP_SetClip(ClipRectList* self, CLIPOBJ* pco, const RECTL* prclBound, DWORD mode);
ULONG CLIP_GetCount(ClipRectList* self);
RECTL* CLIP_GetRects(ClipRectList* self);
