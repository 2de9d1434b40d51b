// The LUT colour conversion interface as the core builds it: the object's layout with the colour engine behind it.
#pragma once

#include "colour/lut/lut_engine.h"
#include "contracts/services/lut_conversion_interface.h"
