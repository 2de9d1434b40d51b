// The rendering layer's page-transform table for devices made without the core: wrappers are
// never made, so each object is its own original, and values map through the page matrix with
// plain double arithmetic (a rectangle by its two corners, then ordered), rounded to nearest.
#pragma once

#include "render/geometry/page_transform_services.h"

namespace geomtest {

// Page matrix, point and rectangle kinds only; any other kind or matrix is refused.
const PageTransformServices* PlainPageTransform();

}  // namespace geomtest
