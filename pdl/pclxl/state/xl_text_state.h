// Per-device text state: the current font key and height, the font-removed word, the text
// transform cache, the character-definition state and the PFM directory run.
#pragma once

#include "pdl/pclxl/state/font_state.h"
#include "plat/basetypes.h"

struct PDEV;

inline constexpr DWORD kCharDefinitionOpen = 82;
inline constexpr DWORD kCharDefinitionClosed = 84;

// The printer's character scale: upright (as every page starts), flipped across the baseline for
// a mirrored text transform, or unknown (a flip was sent before the last page boundary).
inline constexpr DWORD kCharScaleUpright = 0;
inline constexpr DWORD kCharScaleFlipped = 1;
inline constexpr DWORD kCharScaleUnknown = 2;

struct PdlTextState {
  DWORD fontKey;  // device font number, or downloaded font number + 16000; 0 = none
  LONG fontHeight;
  DWORD fontRemoved;
  SHORT xform[4];  // the text transform last sent as a character angle
  BOOL xformKnown;
  DWORD charScale;  // what the printer's character scale is known to be (kCharScale...)
  DWORD charDefinition;
  DWORD downloadedTextSize;
  SHORT downloadedCharAngle;  // degrees the printer turns the current call's outline glyphs
  BOOL downloadedCharFlip;    // and whether it flips them across their baseline
  DeviceFontDirectoryRun directoryRun;
  XlFontDownloadState download;
  DWORD downloadMode;               // the cache's download mode for the current text call
  struct XlTrueTypeData* trueType;  // the font preparation of the current text call, or null
};

// The device's text state (part of the module state); null for a device without module state.
PdlTextState* PDL_TextState(PDEV* pdev);
// Forgets the device's text state (device disabled).
void PDL_ReleaseTextState(PDEV* pdev);
// Start of a sheet: the next text selects its font again.
void PDL_ResetTextPageState(PDEV* pdev);
// Page end, page start, after a font header: the transform cache is unknown.
void PDL_InvalidateTextCaches(PDEV* pdev);
