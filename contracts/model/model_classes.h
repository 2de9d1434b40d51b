// The numbering of model classes, shared by the class catalogue and the compiler of the model data
// files that fills it.
#pragma once

#include "plat/basetypes.h"

// The highest model class number a catalogue may describe.
inline constexpr DWORD kHighestModelClass = 81;
