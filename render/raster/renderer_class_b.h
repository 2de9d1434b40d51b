// Renderer class B: the colour-use recorder around a mode-module renderer.
#pragma once

#include "plat/basetypes.h"
#include "render/raster/renderer_class_c.h"

// The colour-use map: a second surface of the mode module in four one-bit planes.
struct ColourUseMap {
  LONG bEnabled;
  RendererBandState band;
  RendererModuleRecord record;
  SIZEL sizl;
  ModeModuleSurface hSurface;
  SURFOBJ info;  // the map's surface, passed as the surface of every replay
  HMODULE hModule;
  ModuleCallbackSet* pCallbacks;
  BYTE* pbBuffer;
  PFN* apfnModule;
  DWORD flColourUse;    // the marks used since the last erase
  DWORD flTranslation;  // the mark kind of the call being replayed
};

struct RendererStateB {
  RendererStateC c;
  ColourUseMap map;
  LONG bRecording;  // set before the inner call; a nested call clears it
};

const RendererClass* RndB_Class();

// The colour a replay draws with, and by which its mix and ROP are reduced: the call's solid
// colour, a pattern brush as mid gray, no brush as black.
DWORD RndB_ReplayColour(const BRUSHOBJ* pbo);
// The mark of a colour under the translation flags (white marks nothing).
DWORD RndB_MarkOfColour(DWORD dwColour, DWORD flTranslation);
// The mix and ROP3 reductions of a replay for a brush colour; *pbInverted is set when the
// reduction met an inversion of what lay below.
DWORD RndB_ReduceMix(BYTE bMix, DWORD dwColour, bool* pbInverted);
BYTE RndB_ReduceRop3(BYTE bRop3, DWORD dwColour, bool* pbInverted);
// The mix (1 to 16) of a ROP3 that uses only the pattern and the destination.
BOOL RndB_Rop3AsMix(BYTE bRop3, DWORD* pdwMix);
