// Constant tables of the error-diffusion screens.
#pragma once

#include <array>

#include "plat/basetypes.h"

inline constexpr DWORD HT_NOISE_SIDE = 32;

using HtToneCurve = std::array<BYTE, 256>;
using HtNoiseRows = std::array<std::array<signed char, HT_NOISE_SIDE>, HT_NOISE_SIDE>;

// First kind: the colour tone table (identity in every plane) and the three gray curves.
extern const HtToneCurve kHtToneColour;
extern const HtToneCurve kHtToneGrayBit2;
extern const HtToneCurve kHtToneGrayBit1;
extern const HtToneCurve kHtToneGrayPlain;
// Second kind: the tone curve and the 32 x 32 threshold noise.
extern const HtToneCurve kHtToneSerpentine;
extern const HtNoiseRows kHtSerpentineNoise;
