// Brush realisation: GDI asks the driver for its own form of a brush, and on the vector path
// the core builds it as one block the engine keeps with the brush: a header describing the
// pattern, the pattern bits converted for the printer, and a colour table.
#pragma once

#include "plat/basetypes.h"
#include "plat/engine.h"
#include "contracts/device/realized_brush.h"

struct PDEV;

// Bytes of one pattern row as stored: rows padded to 32 bits.
DWORD DDI_BrushRowBytes(DWORD width, ULONG format);
