// Renderer class B, the colour-use recording renderer: it wraps a mode-module renderer and keeps
// beside its band a colour-use map, a second surface of the same module in its four-plane mode,
// on which every call that succeeded is drawn again with its colours turned into marks of what
// lies where (images, graphics, text) and whether it inverted what lay below.
#pragma once

#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "render/raster/classes/renderer_class_c.h"

struct PDEV;

// Marks of the colour-use word.
inline constexpr DWORD RNDB_MARK_IMAGE = 0xFF0000;
inline constexpr DWORD RNDB_MARK_GRAPHICS = 0xFF;
inline constexpr DWORD RNDB_MARK_TEXT = 0xFF00;
inline constexpr DWORD RNDB_MARK_INVERTED = 0xFF000000;
// Mark kinds of the call being replayed (translation flags).
inline constexpr DWORD RNDB_KIND_IMAGE = 1;
inline constexpr DWORD RNDB_KIND_GRAPHICS = 2;
inline constexpr DWORD RNDB_KIND_TEXT = 4;
inline constexpr DWORD RNDB_KIND_BRUSH = 0x10000;

struct RendererTailB {
  LONG bEnabled;
  RendererBandState band;
  RendererModuleRecord record;
  SIZEL sizlMap;
  ModeModuleSurface hMapSurface;
  SURFOBJ map;
  HMODULE hModule;
  ModuleCallbackSet* pCallbacks;
  BYTE* pbBuffer;
  PFN* apfnModule;
  DWORD dwColourUse;
  DWORD flTranslation;
  LONG bRecording;
};

struct RendererStateB {
  RendererStateC c;
  RendererTailB b;
};

extern const RendererModuleTable kRndBRecords;

// Reductions of a call's raster operation for the map. *pbInverted is set when the result
// inverts the destination.
MIX RndB_ReduceMix(MIX mix, ULONG ulBrushColour, BOOL* pbInverted);
BYTE RndB_ReduceRop3(BYTE rop3, ULONG ulBrushColour, BOOL* pbInverted);
// The Paint mix (1 to 16) of a ROP3 that uses no source, 0 for any other.
MIX RndB_PaintMixOfRop3(BYTE rop3);
// The mark of a colour under the translation flags, and of the flags alone.
DWORD RndB_MarkOfColour(DWORD dwColour, DWORD flTranslation);
DWORD RndB_MarkOfFlags(DWORD flTranslation);
