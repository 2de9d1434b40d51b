// The custom paper sizes a model takes: the smallest and largest of the printer description's
// custom-size ranges. The devmode merge holds a size to it; the host refuses a size outside it.
#pragma once

#include "plat/basetypes.h"

struct PrinterDescription;

// Tenths of a millimetre.
struct CustomPaperRange {
  LONG minWidth, minLength;
  LONG maxWidth, maxLength;
};

// FALSE when the description lists no custom-size range (the model takes no custom size).
BOOL CFG_GetCustomPaperRange(const PrinterDescription* desc, CustomPaperRange* range);

// Whether a width and length (tenths of a millimetre) lie inside the range, as given.
BOOL CFG_CustomPaperFits(const CustomPaperRange& range, LONG width, LONG length);
