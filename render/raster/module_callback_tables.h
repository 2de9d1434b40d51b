// The image-service and engine-object tables of the module callback set: the image-resampling
// service's steps, and the engine's object services a rendering module may call (through the
// set, so that the renderer's widening shows in the bounds the module is told).
#pragma once

#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "plat/engine_types.h"
#include "render/raster/callback_set.h"

inline constexpr DWORD CB_IMAGE_TABLE_VERSION = 1;
inline constexpr DWORD CB_IMAGE_ENTRY_COUNT = 4;
inline constexpr DWORD CB_ENGINE_TABLE_VERSION = 3;
inline constexpr DWORD CB_ENGINE_ENTRY_COUNT = 20;

struct ImageServiceSlot {
  PVOID pService;  // the image-resampling object (interface 14)
  ULONG_PTR bEnabled;
};

struct ImageCallbackTable {
  ULONG_PTR ulVersion;
  PFN apfn[CB_IMAGE_ENTRY_COUNT];
  ImageServiceSlot* pSlot;
};

struct EngineCallbackTable {
  ULONG_PTR ulVersion;
  PFN apfn[CB_ENGINE_ENTRY_COUNT];
  ULONG_PTR ulEnd;
};

BOOL ImgCb_Build(HANDLE hHeap, ModuleCallbackSet* set, DWORD dwEngineCallbackFlag);
void ImgCb_Free(HANDLE hHeap, ModuleCallbackSet* set);
BOOL EngCb_Build(HANDLE hHeap, ModuleCallbackSet* set);
void EngCb_Free(HANDLE hHeap, ModuleCallbackSet* set);

// Image-service entries.
BOOL ImgCb_PrepareScale(ModuleCallbackSet* set, const SIZEL* psizlSrc, const SIZEL* psizlDst, SIZEL* psizlOut,
                        DWORD cBitsPerPixel);
ULONG_PTR ImgCb_Call2(ModuleCallbackSet* set, ULONG_PTR a, ULONG_PTR b, ULONG_PTR c, ULONG_PTR d);
ULONG_PTR ImgCb_Call3(ModuleCallbackSet* set, ULONG_PTR a, ULONG_PTR b);
ULONG_PTR ImgCb_Call4(ModuleCallbackSet* set);

// The integer enlargement of one axis: round(d x 200 / (s x r)), 1 taken as 2, then the
// neighbour that brings s x factor nearer d x 200 / r.
LONGLONG Rnd_EnlargementFactor(LONGLONG d, LONGLONG s, LONGLONG r);

// Engine-object entries (the widening ones).
VOID EngCb_PathGetBounds(ModuleCallbackSet* set, PATHOBJ* ppo, RECTFX* prcfx);
BOOL EngCb_ClipEnum(ModuleCallbackSet* set, CLIPOBJ* pco, ULONG cj, ULONG* pul);
