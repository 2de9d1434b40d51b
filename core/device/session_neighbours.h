// What the device session calls in the drawing and rendering layer at enable, surface set-up,
// document start and end: the renderer object's creation and deletion, the band output, the
// image-filter chain and the density level.
#pragma once

#include "plat/basetypes.h"
#include "render/image/density_level.h"
#include "render/image/image_filter_chain.h"
#include "render/raster/band_image_output.h"
#include "render/raster/renderer_factory.h"
