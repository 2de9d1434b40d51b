// The engine's device colour management, as the brush and translation builders see it.
#pragma once

#include "plat/engine.h"

// The colour transform to attach to a brush or translation being built, or NULL.
HANDLE EngIcm_CurrentTransform();
