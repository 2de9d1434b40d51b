/*
 * Stores the caller's service table pointer in the device; null devices are skipped.
 */
#include "render/geometry/page_transform_services.h"

void RndXf_SetServices(PDEV* pdev, const PageTransformServices* services) {
  if (pdev != nullptr) pdev->Bridges.pageTransform = services;
}
