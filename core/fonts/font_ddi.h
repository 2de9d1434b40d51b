// The engine's font queries about the device fonts, and its dither question.
#pragma once

#include "plat/ddi.h"
#include "plat/engine.h"

inline constexpr ULONG QFT_KERNPAIRS = 2;
inline constexpr ULONG QFT_GLYPHSET = 3;
inline constexpr ULONG FNT_QUERYESCSUPPORT = 8;
inline constexpr LONG FNT_FD_ERROR = -1;
inline constexpr LONG FNT_MAXEXTENTS_SIZE = 124;  // bytes the engine's device-metrics record takes
