// The 37 methods of a renderer object by name, in slot order, and the table every class starts
// from. A class overrides only what it does differently, so a reader sees each class's own
// behaviour instead of 37 lines that mostly repeat the others.
#pragma once

#include <cstddef>

#include "plat/basetypes.h"
#include "render/raster/renderer_object.h"

struct RendererMethods {
  PFN init;            // creates the class's state; the factory calls it once
  PFN destroy;         // frees the renderer object and its state
  PFN enableSurface;   // makes the device surface the engine draws on
  PFN disableSurface;  // deletes that surface
  PFN startDoc;
  PFN endDoc;
  PFN startPage;
  PFN sendPage;  // sends the finished page (or its last band) to the PDL module
  PFN startBanding;
  PFN nextBand;
  PFN copyBits;
  PFN bitBlt;
  PFN paint;
  PFN strokePath;
  PFN fillPath;
  PFN strokeAndFillPath;
  PFN textOut;
  PFN stretchBlt;
  PFN realizeBrush;  // the brush realisation the core's default realisation calls
  PFN stretchBltRop;
  PFN alphaBlend;
  PFN transparentBlt;
  PFN plgBlt;
  PFN gradientFill;
  PFN getPlanes;
  PFN getBitsPerPixel;
  PFN getInkBounds;
  PFN getSurfaceInfo;
  PFN eraseSurface;
  PFN getBandState;
  PFN colourCallbackQuery;
  PFN getAuxSurfaceInfo;
  PFN queryMemory;
  PFN getTileSize;
  PFN colourOutputQuery;
  PFN setPageRotation;
  PFN setShiftPoints;
};
static_assert(sizeof(RendererMethods) == RND_METHOD_COUNT * sizeof(PFN));
static_assert(offsetof(RendererMethods, init) == (RND_SLOT_INIT - 1) * sizeof(PFN));
static_assert(offsetof(RendererMethods, realizeBrush) == (RND_SLOT_REALIZE_BRUSH - 1) * sizeof(PFN));
static_assert(offsetof(RendererMethods, setShiftPoints) == (RND_SLOT_SET_SHIFT_POINTS - 1) * sizeof(PFN));

// The methods the full classes share: state and band queries answered from the common state
// head, the document end and erase that need no work, no auxiliary surface, no memory query and
// no shift points. Drawing and page methods are left empty: every class gives its own.
RendererMethods Rnd_DefaultMethods();

// The object's methods as they stand (a wrapping class starts from the object it wraps).
RendererMethods Rnd_MethodsOf(const RendererObject* object);

void Rnd_InstallMethods(RendererObject* object, const RendererMethods& methods);
