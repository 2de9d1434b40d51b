// Interfaces 14 and 15: the image-scaling module behind the registry. Number 14 hands out the
// module's line-by-line steps (the rendering modules drive them); number 15 scales a whole
// 24-bit bitmap. Each object holds its own load of the module and one scaler created for the
// device's page size.
#pragma once

// The slot tables below keep their slot numbers in one aligned column.
// clang-format off
#include "contracts/modules/image_scaling_module.h"
#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "plat/engine_objects.h"

struct ImageScalingObject;

struct ImageScalingSteps {  // number 14
  void (*pfnRelease)(ImageScalingObject* self);
  LONG (*pfnBegin)(ImageScalingObject* self, const SIZEL* pSrc, const SIZEL* pDst, ULONG ulBytesPerPixel,
                   ULONG ulBitsPerPixel, ULONG ulFlags, ULONG ulFilter);
  LONG (*pfnQuery)(ImageScalingObject* self, const POINTL* pA, const POINTL* pB, POINTL* pC, POINTL* pD);
  ULONG (*pfnStep)(ImageScalingObject* self, const BYTE* pSrcLine, BYTE* pDstLine);
  LONG (*pfnEnd)(ImageScalingObject* self);
};

struct BitmapScaler {  // number 15
  void (*pfnRelease)(ImageScalingObject* self);
  SURFOBJ* (*pfnScaleBitmap24)(ImageScalingObject* self, const SURFOBJ* pSource, const SIZEL* pDstSize);
  void (*pfnFreeBitmap)(ImageScalingObject* self, SURFOBJ* pBitmap);
};

inline constexpr DWORD VARIT_STEP_METHOD_COUNT = 5;

struct ImageScalingObject {
  PFN apfnMethod[VARIT_STEP_METHOD_COUNT];  // the methods of its number (3 used for number 15)
  VaritHandle hScaler;
  HMODULE hModule;
  const VaritFunctionTable* pTable;
};

// Bytes per line of a scaled 24-bit bitmap: 3 x (width + 1), rounded down to a multiple of 4.
inline constexpr LONG VSCL_Stride(LONG lWidth) { return (3 * (lWidth + 1)) & ~3; }
// clang-format on
