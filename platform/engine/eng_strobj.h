// String objects the engine made (as opposed to copies a driver hands back).
#pragma once

#include "plat/engine.h"

namespace xleng {

bool IsEngineString(STROBJ* pstro);

}  // namespace xleng
