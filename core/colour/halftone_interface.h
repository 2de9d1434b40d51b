// The halftoning interface as the core builds it: the object's layout with the colour engine behind it.
#pragma once

#include "colour/halftone/halftone_engine.h"
#include "contracts/services/halftone_interface.h"
