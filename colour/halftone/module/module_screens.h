// The module's own screens: a clustered-dot screen and a line screen, 1-bit gray,
// thresholds 0..254 that grow each dot (or line) from its centre outwards.
#pragma once

#include <array>

#include "plat/basetypes.h"

inline constexpr DWORD HTM_DOT_SIZE = 16;
inline constexpr DWORD HTM_LINE_SIZE = 8;

extern const std::array<BYTE, HTM_DOT_SIZE * HTM_DOT_SIZE> kHtmDotScreen;
extern const std::array<BYTE, HTM_LINE_SIZE * HTM_LINE_SIZE> kHtmLineScreen;
