// The colour module's tables, generated at build time with the printer's CMYK profiles: the
// printer's separation of sRGB colours, and its reproduction under colour-managed output.
// Grids hold the node of cells (r, g, b) at (b N + g) N + r.
#pragma once

inline constexpr unsigned kGrid16Nodes = 16 * 16 * 16;
inline constexpr unsigned kGrid32Nodes = 32 * 32 * 32;

// 8-bit nodes C, M, Y, K.
extern const unsigned char kGrid16Bytes[kGrid16Nodes * 4];
extern const unsigned char kGrid32Bytes[kGrid32Nodes * 4];
// 16-bit nodes Y, K, C, M, each 16 times a 12-bit density.
extern const unsigned short kGrid16Deep[kGrid16Nodes * 4];
extern const unsigned short kGrid32Deep[kGrid32Nodes * 4];
// The printer's reproduction of each node of the 16-point grid (inputs 17 n) under colour-managed
// output: the sRGB colour the printer gives back for it through the device profile, bytes R, G,
// B, node (r, g, b) at (b 16 + g) 16 + r.
inline constexpr unsigned kCubeNodes = kGrid16Nodes;
extern const unsigned char kGamutCube16[kCubeNodes * 3];
// 12-bit density of the black ink alone that prints each input gray level (0 black .. 255
// white) at its lightness.
extern const unsigned short kNeutralDensity[256];
