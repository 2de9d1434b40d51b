// A clip-rectangle list (interface 7) for the rendering layer's tests, made without the core: it
// really clips. A trivial or rectangular clip is its bounds (the bound when there is no clip); a
// complex clip is the engine's rectangles, enumerated through the device's GDI-services object,
// cut to the bound, with pieces of one band that touch joined and, when merging is asked for,
// rectangles of one column that touch joined down the page.
#pragma once

#include "contracts/services/clip_rect_list.h"

namespace rendertest {

// A provider as the service-object query hands it out: a new object owned by pdev, released
// through its first entry.
BOOL CreateClipList(PDEV* pdev, PVOID* ppObject);

}  // namespace rendertest
