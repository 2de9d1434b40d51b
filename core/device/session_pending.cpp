// The neighbours of the device session that are built with their own subsystems, as the
// session meets them until then: the rendering layer builds an empty image-filter chain and
// applies no density level.
// Each definition goes away when the real one is linked in.
#include "contracts/device/pdev.h"
#include "core/device/session_neighbours.h"

void ApplyDensityLevel(PDEV*) {}
