// The class 1 to 4 of a paper by the description's paper groups and families, steered by the
// installed options: the media a reconciled source falls back to for that paper.
#pragma once

#include "plat/basetypes.h"

struct PrinterDescription;

LONG MDL_GetPaperClass(const BYTE* deviceOptions, const PrinterDescription* description, SHORT paperId);
