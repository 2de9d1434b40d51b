// The colour module of the printer family is one file serving every interface kind; each kind's
// part answers the two exports for its own kind, and the file's exports hand each call to the
// part of its kind.
#pragma once

#include "colour/colour_module_interface.h"

// Kind 1, the halftoning engine's part.
LONG CMI_HalftoneLevelInfo(const char* modelName, DWORD pdlKind, DWORD kind, const char* driverDirectory);
const ColourModuleEntryTable* CMI_HalftoneEntryPoint(DWORD kind, LONG level);
// Kind 3, the ICC engine's part.
LONG CMI_IccLevelInfo(const char* modelName, DWORD pdlKind, DWORD kind, const char* driverDirectory);
const ColourModuleEntryTable* CMI_IccEntryPoint(DWORD kind, LONG level);
