// What the core calls in the drawing and rendering layer, as answered until that layer is linked
// in: no download-font cache. Each definition goes away with the layer's own.
#include "core/gd/pdev.h"
#include "core/gd/rendering_interface.h"
#include "core/gd/slot_table.h"

PVOID DLC_GetSlot(DownloadFontCache*, ULONG) { return nullptr; }
BOOL DLC_Fits(DownloadFontCache*, ULONG) { return FALSE; }
void DLC_AddCacheMemory(DownloadFontCache*, ULONG) {}

