// Interface 7: the clip region of a drawing call as a plain array of device rectangles, limited
// to a bounding rectangle and merged into fewer, larger rectangles. Callers reach the object
// through its entries only.
#pragma once

#include "plat/basetypes.h"
#include "plat/engine.h"

struct PDEV;
struct ClipRectList;

inline constexpr DWORD CLIP_MERGE_NONE = 0;
inline constexpr DWORD CLIP_MERGE_VERTICAL = 1;
inline constexpr DWORD CLIP_MERGE_CHAINS = 2;

struct ClipRectListEntries {
  void (*pfnRelease)(ClipRectList* self);                                                    // 0
  BOOL (*pfnSetClip)(ClipRectList* self, CLIPOBJ* pco, const RECTL* prclBound, DWORD mode);  // 1
  ULONG (*pfnGetCount)(ClipRectList* self);                                                  // 2
  RECTL* (*pfnGetRects)(ClipRectList* self);                                                 // 3
};

struct ClipRectBlock;

struct ClipRectList {
  ClipRectListEntries entries;
  PDEV* owner;
  HANDLE heap;
  ClipRectBlock* list;
};
