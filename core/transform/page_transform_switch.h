// The transform mode switch of a PDEV and the few pieces of the wrapped-object layer that the
// core's interfaces need: whether objects reaching the drawing code are the engine's own.
#pragma once

#include "core/transform/transform_block.h"

struct PDEV;

// Sets the transform mode switch of a PDEV from its capability block: bXformMode, the call
// table's column, the call-record hook pair and the rendering layer's page-transform table; then
// obtains interface 17 into pGdiServices. The result is that of the interface request.
BOOL XF_InitSwitch(PDEV* pdev);

// Notes whether a recorded call repeats the previous call's clip (service 89), and marks the clip
// wrapper of a switched-on device the same way.
void XF_NoteClip(PDEV* pdev, DWORD iDdi, CLIPOBJ* pco);

// The engine's object behind a wrapper, or the object itself with the switch off.
PVOID XF_GetOriginalObject(PDEV* pdev, PVOID pvObject);

// Pieces of the wrapped-object layer that the interface and the switch call.
BOOL XF_GetSourceArea(SURFOBJ* psoWrapped, RECTL* prcl);
// The engine's lock of a surface, handed out as a wrapper that shares its bits.
SURFOBJ* XF_EngLockSurface(PDEV* pdev, HSURF hsurf);
void XF_SetClipRepeat(CLIPOBJ* pcoWrapped, BOOL bSame);
