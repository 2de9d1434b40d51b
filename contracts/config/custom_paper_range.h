// The custom paper sizes a model takes: the smallest and largest of the printer description's
// custom-size ranges. The devmode merge holds a size to it; the host refuses a size outside it.
#pragma once

#include "plat/basetypes.h"

// Tenths of a millimetre.
struct CustomPaperRange {
  LONG minWidth, minLength;
  LONG maxWidth, maxLength;
};
