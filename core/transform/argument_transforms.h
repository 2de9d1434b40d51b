// Wrapping one engine object of any kind for a drawing call, and the transformed copies of the
// call's rectangles, blit source points, line attributes and gradient meshes.
#pragma once

#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "plat/engine.h"

struct PDEV;

// The wrapper of an object for a drawing call, the object itself with the switch off. NULL for
// a kind outside 1..6 or a failed creation.
PVOID XF_WrapObject(PDEV* pdev, PVOID pvObject, DWORD iKind, DWORD* pcOut);
// Releases a wrapper made by XF_WrapObject; ignores anything else.
void XF_UnwrapObject(PDEV* pdev, PVOID pvObject);

// A rectangle that became empty by the transform keeps one pixel where GDI's was not empty.
BOOL XF_KeepNonEmpty(RECTL* prclTransformed, const RECTL* prclGiven);
BOOL XF_MapBlitSource(PDEV* pdev, SURFOBJ* psoWrappedSrc, POINTL* pptlOut, const RECTL* prclTrg, const POINTL* pptlSrc);
BOOL XF_MapLineAttrs(PDEV* pdev, LINEATTRS* plaOut, const LINEATTRS* pla, SURFOBJ* pso, FLOAT_LONG* pStyleOut);
BOOL XF_MapGradient(PDEV* pdev, TRIVERTEX* pvOut, ULONG* pulMode, ULONG* pcVertexOut, PVOID pMeshOut, SURFOBJ* pso,
                    const TRIVERTEX* pVertex, ULONG cVertex, ULONG ulMode, ULONG cMesh, const void* pMesh);
