// One resident font's metric file in the PFM layout, measured from a free font with FreeType.
//
// Layout written (little-endian): the 117-byte header; for a proportional font the width table
// (dfLastChar - dfFirstChar + 2 words, the last one the average width); the 30-byte extension
// (offsets of the extended metrics, the width table and the driver information; no kerning or
// origin tables); the device name, the face name, the 52-byte extended metrics, and the driver
// information: a word with its size (8), a version word 0x0200, the 32-bit offset of the
// selection string, then the selection string with a terminating zero.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/fontmetrics/resident_faces.h"

namespace fontmetrics {

inline constexpr int kMasterUnits = 8782;  // design units of the scalable resident fonts
inline constexpr int kPfmResolution = 600;

std::string SelectionString(const ResidentFace& face);
// Empty with *error set when the font file cannot be read.
std::vector<uint8_t> BuildPfm(const ResidentFace& face, const std::string& fontRoot, std::string* error);

}  // namespace fontmetrics
