// Drawing on a surface the driver manages: the engine draws into a temporary bitmap of the
// area the call can change, having read the device's pixels there through the driver's
// DrvCopyBits, and hands the result back through DrvCopyBits.
#pragma once

#include <functional>

#include "plat/engine.h"

namespace xleng {

// True for surfaces without engine bits (device surfaces and device bitmaps).
bool IsDeviceManaged(SURFOBJ* pso);

// Runs draw(temporary surface, clip) for a device-managed destination over area (device
// coordinates; the temporary surface uses the same coordinates). FALSE when the driver has
// no copy function, the area is empty of pixels to change (TRUE then) or memory runs out.
BOOL DrawThroughDevice(SURFOBJ* pso, RECTL area, CLIPOBJ* pco, const std::function<BOOL(SURFOBJ*, CLIPOBJ*)>& draw);

}  // namespace xleng
