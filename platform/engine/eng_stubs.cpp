// Entry points not built yet: each fails cleanly.
#include "plat/bitmap_io.h"
#include "plat/engine.h"
#include "plat/engine_builders.h"
#include "plat/engine_control.h"
#include "plat/usergdi.h"

VOID PATHOBJ_vEnumStartClipLines(PATHOBJ*, CLIPOBJ*, SURFOBJ*, LINEATTRS*) {}
BOOL PATHOBJ_bEnumClipLines(PATHOBJ*, ULONG, CLIPLINE*) { return FALSE; }
