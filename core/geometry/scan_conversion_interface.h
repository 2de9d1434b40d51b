// Service interface 16: the scan converter behind a small object. A caller starts a conversion
// of a path and/or a clip, then takes the resulting rectangle records one at a time.
#pragma once

#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "plat/engine.h"
#include "render/geometry/scan_conversion_object.h"

struct PDEV;

// The transform flags and page rectangle of a device: the page transform's while it is active;
// otherwise no flags and the surface.
void SCAN_TransformState(PDEV* pdev, FLONG* pflTransform, RECTL* prclPage);
