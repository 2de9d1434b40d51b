// The custom paper range of a printer description, and whether a size lies inside it.
#pragma once

#include "contracts/config/custom_paper_range.h"
#include "plat/basetypes.h"

struct PrinterDescription;

// FALSE when the description lists no custom-size range (the model takes no custom size).
BOOL CFG_GetCustomPaperRange(const PrinterDescription* desc, CustomPaperRange* range);

// Whether a width and length (tenths of a millimetre) lie inside the range, as given.
BOOL CFG_CustomPaperFits(const CustomPaperRange& range, LONG width, LONG length);
