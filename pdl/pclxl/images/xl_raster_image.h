// Raster image output: a source bitmap of a blit goes out as SetColorSpace with a palette where
// the image is indexed, BeginImage, ReadImage blocks of compressed rows and EndImage. Colour
// pages send RGB or RGB-indexed images, delta-row compressed; monochrome pages send gray or
// gray-indexed images, run-length compressed. Images beyond the 16-bit sizes of the stream, or
// with rows too long for one delta-row count, are sent as several images side by side.
#pragma once

#include "contracts/device/driver_services.h"
#include "encoding/pclxl/xl_vocabulary.h"
#include "plat/basetypes.h"
#include "plat/engine.h"

struct PDEV;

// The colour block of an image call: flags (0x1 set by the blits, 0x2 while a substitute
// translation is attached), the engine's translation object, the substitute.
using XlImageColourBlock = ColourTranslationRecord;

// The image parameter block of an image call: eight 32-bit words.
struct XlImageParams {
  DWORD size;      // 32
  DWORD ddiIndex;  // 18 BitBlt, 20 StretchBlt, 69 StretchBltROP, 71 AlphaBlend, 74 TransparentBlt
  DWORD rop4;      // low byte the foreground ROP3, next byte the background ROP3
  DWORD words34[2];
  DWORD blendFunction;
  DWORD transparentColour;
  DWORD word7;
};

inline constexpr DWORD kDdiIndexBitBlt = 18;
inline constexpr DWORD kDdiIndexStretchBlt = 20;
inline constexpr DWORD kDdiIndexStretchBltROP = 69;
inline constexpr DWORD kDdiIndexAlphaBlend = 71;
inline constexpr DWORD kDdiIndexTransparentBlt = 74;

// Whether a ROP3 reads the source, and the pattern.
constexpr bool XL_RopUsesSource(DWORD rop3) { return (((rop3 >> 2) ^ rop3) & 0x33) != 0; }
constexpr bool XL_RopUsesPattern(DWORD rop3) { return (((rop3 >> 4) ^ rop3) & 0x0F) != 0; }

// FALSE for a rectangle whose coordinates no page has (beyond 2^29 pixels either way).
bool PDL_ImageRectFitsPage(const RECTL& r);

// The pixels of `psoSrc` inside `prclSrc` drawn into `prclDst` (left > right or top > bottom:
// mirrored), as far as `prclClip` lets them show. TRUE when drawn or when nothing is visible;
// FALSE when nothing was drawn (no source, an unsupported source, no memory, aborted output) so
// that the caller can draw it another way.
BOOL PDL_DrawImage(PDEV* pdev, SURFOBJ* psoSrc, XlImageColourBlock* colors, PVOID icm, const RECTL* prclDst,
                   const RECTL* prclSrc, const RECTL* prclClip);

// A source bitmap as the writers read it: depth, how direct pixels become colours, and the
// palette (0x00BBGGRR entries) of an indexed source.
struct XlImageSource {
  SURFOBJ* so;
  DWORD bpp;
  DWORD paletteType;
  XLATEOBJ* pxlo;
  const DWORD* palette;
  ULONG entries;
  ULONG paletteId;  // the translation's iUniq; 0 when none or a substitute is attached
};

// Where an image goes: the source rectangle and the destination, both upright (the flip flags
// say which way the destination was mirrored), and the part of the destination the clip lets
// show.
struct XlImagePlacement {
  RECTL src;
  RECTL dst;
  RECTL visible;
  DWORD flips;
};

// A 0x00BBGGRR colour through the colour translation as it is set up for the image.
ULONG PDL_MapImagePixel(PDEV* pdev, ULONG rgb);
// The palette an indexed source is sent with: while the colour translation is active, a copy
// of the source's palette with every entry mapped, which `*allocation` then holds for the
// caller to free, and the palette loses its identity; otherwise the source's own. FALSE when
// the copy cannot be had.
BOOL PDL_BuildPaletteInfo(PDEV* pdev, XlImageSource* src, DWORD** allocation);
// The output was given up: the writers stop after the row in progress.
BOOL PDL_ImageOutputAborted(PDEV* pdev);

// Monochrome pages of a device that halftones its own images: whether the model and the
// settings ask for gray-palette images rather than halftoned ones.
BOOL PDL_GrayPaletteOption(PDEV* pdev);
// Halftoned 1-bit images through the gray and halftone object, row by row at the destination's
// resolution, the screen's phase taken from the page position. FALSE when the object cannot be
// had or refuses the source, without memory, or when the output was given up.
BOOL PDL_HalftoneImage(PDEV* pdev, const XlImageSource& src, const XlImagePlacement& place);
// Gray images with a gray palette for indexed sources: the whole source when the clip cuts
// nothing, else the visible rows and columns at the destination's resolution.
BOOL PDL_GrayPaletteImage(PDEV* pdev, const XlImageSource& src, const XlImagePlacement& place);

// BeginImage with the cursor at the destination's top-left corner.
void XL_BeginImageHeader(PDEV* pdev, XlColorMapping colorMapping, XlColorDepth colorDepth, DWORD sourceWidth,
                         DWORD sourceHeight, const RECTL* dst);
// The ColorDepth of rows of 1, 4 or 8 bits a pixel component (8 for anything else).
inline XlColorDepth XL_ColorDepthOfBits(DWORD bits) {
  return bits == 1 ? XlColorDepth::e1Bit : bits == 4 ? XlColorDepth::e4Bit : XlColorDepth::e8Bit;
}
void XL_EndImage(PDEV* pdev);

// A 1-bit mask ((w + 7) / 8 bytes a row, top row first, 1 = ink) drawn with the current brush.
BOOL PDL_DrawBitmap(PDEV* pdev, const BYTE* rows, const RECTL* rect);
