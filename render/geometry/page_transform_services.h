// What the rendering layer needs of the page transform, which belongs to the core: the engine's
// object behind one of the transform's wrappers, and the mapping of a value through one of its
// matrices. The table is the rendering layer's; the core fills it when it sets a device's
// transform switch, and every caller reads it from the device it is handed.
#pragma once

#include "contracts/device/pdev.h"
#include "contracts/device/transform_block.h"

struct PageTransformServices {
  // The engine's object behind a wrapper, or the object itself while the switch is off.
  PVOID (*pfnOriginalObject)(PDEV* pdev, PVOID pvObject);
  // One value of a kind (XF_KIND_) through one of the matrices (XF_MATRIX_); FALSE for an unknown
  // kind or matrix.
  BOOL (*pfnMap)(PageTransform* pxf, PVOID pvOut, const void* pvIn, DWORD iKind, DWORD iMatrix, const SIZEL* psizl);
};

// Installs a device's table; the device keeps the pointer, so the table outlives the device.
void RndXf_SetServices(PDEV* pdev, const PageTransformServices* services);

inline const PageTransformServices* RndXf_Services(PDEV* pdev) {
  return pdev != nullptr ? pdev->Bridges.pageTransform : nullptr;
}

// A device without the table has no transform that could have wrapped the object.
inline PVOID RndXf_OriginalObject(PDEV* pdev, PVOID pvObject) {
  const PageTransformServices* services = RndXf_Services(pdev);
  if (services == nullptr || services->pfnOriginalObject == nullptr) return pvObject;
  return services->pfnOriginalObject(pdev, pvObject);
}

template <typename T>
T* RndXf_Original(PDEV* pdev, T* object) {
  return static_cast<T*>(RndXf_OriginalObject(pdev, object));
}

// Without the table nothing is mapped and the answer says so.
inline BOOL RndXf_Map(PDEV* pdev, PageTransform* pxf, PVOID pvOut, const void* pvIn, DWORD iKind, DWORD iMatrix,
                      const SIZEL* psizl) {
  const PageTransformServices* services = RndXf_Services(pdev);
  if (services == nullptr || services->pfnMap == nullptr) return FALSE;
  return services->pfnMap(pxf, pvOut, pvIn, iKind, iMatrix, psizl);
}
