// The LUT colour conversion engine: RGB colours of drawing objects to device colour (packed 8-bit
// CMYK, ten-bit CMYK as four values, or an 8-bit gray ink value), per object type, with tables a
// colour module supplies at creation and built-in defaults without one.
#pragma once

#include "colour/lut/colour_engine_params.h"
#include "plat/basetypes.h"

struct LutEngine;

// Scanline pixel formats of the engine.
inline constexpr DWORD CM_FORMAT_RGB = 0;   // R, G, B
inline constexpr DWORD CM_FORMAT_BGRX = 1;  // B, G, R, skipped byte
inline constexpr DWORD CM_FORMAT_BGR = 2;   // B, G, R

// Parameter flags.
inline constexpr WORD CM_FLAG_COLOUR = 0x01;
inline constexpr WORD CM_FLAG_HALFTONE_WRAPPER = 0x20;
inline constexpr WORD CM_FLAG_SPECIAL = 0x40;
inline constexpr WORD CM_FLAG_TEN_BIT = 0x80;

// Builds the engine and loads its colour module; null only when memory runs out.
LutEngine* CM_Create(const ColourEngineParams* params, const char* modelName, WORD pdlKind);
// Releases the colour module and everything the engine allocated; a null engine is accepted.
void CM_Delete(LutEngine* engine);
// Colour 0x00BBGGRR -> packed device colour (cyan in the low byte), or in gray mode the gray ink
// byte; -1 for a null engine.
DWORD CM_ConvertColor(LutEngine* engine, DWORD colour, DWORD variant, DWORD objectId);
// Four separate outputs K, Y, M, C; 1, or 0 when an output it needs is missing.
BOOL CM_ConvertColorCMYK(LutEngine* engine, BYTE red, BYTE green, BYTE blue, DWORD* black, DWORD* yellow,
                         DWORD* magenta, DWORD* cyan, DWORD variant, DWORD objectId);
// Converts count pixels lead pixels into source; the first lead and last trail outputs are zero.
LONG CM_ConvertScanline(LutEngine* engine, const BYTE* source, BYTE* destination, DWORD lead, DWORD count, DWORD trail,
                        DWORD format, DWORD variant, DWORD objectId);
LONG CM_ConvertScanlineWide(LutEngine* engine, const BYTE* source, BYTE* destination, DWORD lead, DWORD count,
                            DWORD trail, DWORD format, DWORD variant, DWORD objectId);
// The black value of a gray level (0..255, 255 white) for an object id; -1 for a null engine.
LONG CM_ConvertChannelValue(LutEngine* engine, DWORD grayLevel, DWORD objectId);
BOOL CM_ConvertChannelScanline(LutEngine* engine, const BYTE* source, void* destination, DWORD lead, DWORD count,
                               DWORD trail, DWORD objectId);
BOOL CM_GetObjectValue(LutEngine* engine, DWORD objectId, DWORD resolution, WORD* value);
BOOL CM_TestObjectProperty(LutEngine* engine, DWORD objectId, DWORD test, DWORD* passes);
