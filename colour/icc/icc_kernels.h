// What turns a matched RGB into what the page needs: gray bytes (lightness, 0 black, 255 white)
// for gray output and the post-conversion calls, and in-place rewrites of the matched RGB (gray
// into all three channels, channel mixing, a three-dimensional table). Each object class of an
// ICC context holds one kernel of each of the six kinds, chosen when the context is made.
#pragma once

#include "plat/basetypes.h"

struct IccClassPart;

// Formats of the ICC calls: 0 three bytes with byte 0 the first channel, 1 three bytes with byte
// 2 first, 2 four bytes with byte 2 first and byte 3 carried; 3 to 5 the same with a gray result.
inline constexpr DWORD ICC_FORMAT_RGB = 0;
inline constexpr DWORD ICC_FORMAT_BGR = 1;
inline constexpr DWORD ICC_FORMAT_BGRX = 2;
inline constexpr DWORD ICC_FORMAT_GRAY_RGB = 3;
inline constexpr DWORD ICC_FORMAT_GRAY_BGR = 4;
inline constexpr DWORD ICC_FORMAT_GRAY_BGRX = 5;
inline constexpr DWORD ICC_FORMAT_COUNT = 6;

inline bool ICC_IsGrayFormat(DWORD format) { return format >= ICC_FORMAT_GRAY_RGB && format < ICC_FORMAT_COUNT; }
// The colour format a gray format matches with.
inline DWORD ICC_ColourFormatOf(DWORD format) { return ICC_IsGrayFormat(format) ? format - 3 : format; }
inline bool ICC_FirstChannelAtByte2(DWORD format) { return ICC_ColourFormatOf(format) != ICC_FORMAT_RGB; }
inline DWORD ICC_PixelBytes(DWORD format) { return ICC_ColourFormatOf(format) == ICC_FORMAT_BGRX ? 4 : 3; }

// Three-dimensional table: 16 nodes a channel, node (i1, i2, i3) at i3 * 256 + i2 * 16 + i1, each
// node's bytes 0 to 2 the output channels.
inline constexpr DWORD ICC_CUBE_NODES_PER_CHANNEL = 16;
inline constexpr DWORD ICC_CUBE_NODES = 16 * 16 * 16;
inline constexpr DWORD ICC_CUBE_STEP = 17;
// Cache of recent cube results: entry (c2 >> 1) + c1 + 2 * c3.
inline constexpr DWORD ICC_CUBE_CACHE_ENTRIES = 893;
struct IccCubeCacheEntry {
  DWORD key;  // c1 | c2 << 8 | c3 << 16
  BYTE out[3];
  BYTE unused;
};

inline constexpr DWORD ICC_TABLE_BYTES = 256;

// Kernel kinds and their signatures.
using PFN_IccGrayOne = BYTE (*)(const IccClassPart* part, DWORD colour, DWORD format);
using PFN_IccGrayLine = void (*)(const IccClassPart* part, const BYTE* source, BYTE* destination, DWORD count,
                                 DWORD format);
using PFN_IccOutputOne = DWORD (*)(IccClassPart* part, DWORD colour, DWORD format);
using PFN_IccOutputLine = void (*)(IccClassPart* part, const BYTE* source, BYTE* destination, DWORD count,
                                   DWORD format);
// Colours held as the single-colour forms hold them, rewritten in place in their order: each gets
// what the single-colour form gives it (a gray level, or the rewritten colour).
using PFN_IccColours = void (*)(IccClassPart* part, DWORD* colours, DWORD count, DWORD format);

struct IccClassKernels {
  PFN_IccGrayOne grayOne;
  PFN_IccGrayLine grayLine;
  PFN_IccOutputOne outputOne;    // null: the matched colour as it is
  PFN_IccOutputLine outputLine;  // null: the matched line as it is
  PFN_IccColours grayColours;
  PFN_IccColours outputColours;  // null: the matched colours as they are
};

// Gray methods and output forms that choose the kernels.
inline constexpr DWORD ICC_GRAY_METHOD_A_B = 1;
inline constexpr DWORD ICC_GRAY_METHOD_PLAIN = 2;
inline constexpr DWORD ICC_GRAY_METHOD_SHIFT = 3;
inline constexpr DWORD ICC_GRAY_METHOD_VIDEO = 4;
inline constexpr DWORD ICC_GRAY_METHOD_BYTES = 5;
inline constexpr DWORD ICC_OUTPUT_FORM_NONE = 0;
inline constexpr DWORD ICC_OUTPUT_FORM_CURVES = 1;
inline constexpr DWORD ICC_OUTPUT_FORM_TABLES = 2;
inline constexpr WORD ICC_OUTPUT_MODE_MONO = 1;

IccClassKernels ICC_ChooseKernels(bool profileMode, DWORD grayMethod, WORD outputMode, DWORD outputForm);

// The constant tables, for the kernels and their tests.
struct IccKernelTables {
  BYTE light[4096];
  WORD a[3][256];
  WORD b[3][256];
  WORD mix[3][3][256];
  BYTE s[3][256];
};
const IccKernelTables& ICC_KernelTables();

// The rules, on three channel values.
BYTE ICC_GrayFormula1(BYTE c1, BYTE c2, BYTE c3);
BYTE ICC_GrayFormula2(BYTE c1, BYTE c2, BYTE c3);
BYTE ICC_GrayFormula3(BYTE c1, BYTE c2, BYTE c3);
BYTE ICC_GrayA(BYTE c1, BYTE c2, BYTE c3);
BYTE ICC_GrayB(BYTE c1, BYTE c2, BYTE c3);
BYTE ICC_GrayS(BYTE c1, BYTE c2, BYTE c3);
// Tetrahedral interpolation in a 16-node cube; null cube: the colour unchanged.
void ICC_CubeInterpolate(const BYTE* cube, const BYTE in[3], BYTE out[3]);
