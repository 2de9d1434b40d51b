// Glyphs redrawn at the page's scale: a glyph under a plain uniform font scale is rendered again
// from its font through user-mode graphics at the scaled size; any other has the engine's bitmap
// stretched. The font wrapper then uses the new glyph in place of the engine's.
#pragma once

#include "core/transform/transform_block.h"

struct FontWrapHeader;

// Whether glyphs of a device need redrawing: the page is scaled or the resolution differs.
bool GLS_InForce(const PageTransform* pxf);

// Prepares the glyph-position record for a string (a copy of its positions).
BOOL GLS_BeginString(PageTransform* pxf, STROBJ* pstro);
// Appends positions the engine enumerated for the string, as far as the record has room.
void GLS_AppendPositions(PageTransform* pxf, const GLYPHPOS* pgp, ULONG c);
// Redraws one glyph at the new size; 1 with *ppgdOut the new record, 0 on failure.
ULONG GLS_ScaleGlyph(FontWrapHeader* pHeader, HGLYPH* phg, GLYPHDATA* pgdGdi, GLYPHDATA** ppgdOut);
// Releases what the record and the font header hold for the font.
void GLS_EndFont(FontWrapHeader* pHeader);
