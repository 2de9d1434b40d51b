// Service interface 19: a gradient fill for devices that cannot shade. Each rectangle or
// triangle of a mesh becomes small 24-bit bitmaps of colour samples that the caller's stretch
// routine spreads over the destination.
#pragma once

// The slot tables below keep their slot numbers in one aligned column.
// clang-format off
#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "plat/engine.h"

struct PDEV;
struct GradientFillObject;
struct GradientSampleBuffer;

// The caller's stretch: the arguments of a stretch blit, preceded by the device.
using PFN_GradientStretch = BOOL (*)(PDEV* pdev, SURFOBJ* psoDst, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                     XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDst,
                                     RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);

struct GradientFillEntries {
  void (*pfnRelease)(GradientFillObject* self);                                                      // 0
  BOOL (*pfnBegin)(GradientFillObject* self, RECTL* prclBound, ULONG ulMode, PFN_GradientStretch pfn);  // 1
  BOOL (*pfnFill)(GradientFillObject* self, SURFOBJ* pso, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex,
                  ULONG nVertex, PVOID pMesh, ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg,
                  ULONG ulMode);                                                                     // 2
};

struct GradientFillObject {
  GradientFillEntries entries;
  PDEV* pdev;
  GradientSampleBuffer* pBuffer;
};

// The sample buffer record: the header, then the samples.
struct GradientSampleBuffer {
  BYTE* pjBuffer;
  PFN_GradientStretch pfnStretch;
  XLATEOBJ* pxlo;
  SIZE_T cbBuffer;
};

void GRAD_Release(GradientFillObject* self);
BOOL GRAD_Begin(GradientFillObject* self, RECTL* prclBound, ULONG ulMode, PFN_GradientStretch pfnStretch);
BOOL GRAD_Fill(GradientFillObject* self, SURFOBJ* pso, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex,
               PVOID pMesh, ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode);
// clang-format on
