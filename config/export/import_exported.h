// Import of an exported devmode back into the internal layout: the item stream is read into
// blocks laid out in stream order, the module's part is handed to the module, and a devmode
// that points anywhere outside its own bytes is refused.
#pragma once

#include "plat/basetypes.h"

struct ConfigObject;
struct DEVMODEW;

inline constexpr SIZE_T kImportBufferSizeUnknown = ~static_cast<SIZE_T>(0);

// internal: a buffer of the object's internal devmode size. exportedBufferSize: the bytes the
// caller really holds at exported (kImportBufferSizeUnknown: its declared size is trusted).
// On FALSE the internal buffer may be partly written.
BOOL DM_ImportExported(ConfigObject* object, const DEVMODEW* exported, DEVMODEW* internal,
                       SIZE_T exportedBufferSize = kImportBufferSizeUnknown);
