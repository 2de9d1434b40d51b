// Engine surfaces (bitmaps and device surfaces) and engine devices.
#pragma once

#include <memory>
#include <vector>

#include "platform/engine/eng_color.h"
#include "plat/engine.h"

namespace xleng {

struct EngDevice {
  std::vector<DRVFN> functions;
  ULONG driverVersion = 0;
  DHPDEV dhpdev = nullptr;
};

struct EngSurface {
  SURFOBJ so{};
  BYTE* ownBits = nullptr;  // bits the engine allocated (64-byte aligned), else the caller's
  EngDevice* device = nullptr;
  FLONG hooks = 0;
  bool banding = false;
  std::unique_ptr<EngPalette> palette;
  // Run-length sources: the decoded image.
  std::vector<BYTE> decoded;
  LONG decodedStride = 0;
  std::vector<BYTE> compressed;
};

EngSurface* SurfaceFromHandle(HSURF h);
EngSurface* SurfaceFromObject(SURFOBJ* pso);
EngDevice* DeviceFromHandle(HDEV h);
// The driver's function of a surface's device (INDEX_Drv* number), or NULL.
PFN DriverFunctionForSurface(SURFOBJ* pso, ULONG iFunc);

// An engine bitmap for internal work; released with DeleteSurface.
// A stride below what a row needs is raised to the 32-bit aligned minimum.
EngSurface* NewBitmap(LONG cx, LONG cy, ULONG iFormat, bool bTopDown, bool bZero = true, LONG stride = 0);
void DeleteSurface(EngSurface* s);

}  // namespace xleng
