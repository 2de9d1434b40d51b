// The renderer classes B to F, as the factory chooses among them.
#pragma once

#include "render/raster/renderer_object.h"

const RendererClass* RndB_Class();
const RendererClass* RndC_Class();
const RendererClass* RndD_Class();
const RendererClass* RndE_Class();
const RendererClass* RndF_Class();
