// Looking into an image for the filter chain: how many distinct pixel values it has, what a
// solid image's ROP becomes as a fill, and one-bit masks of where an image differs from a value.
#pragma once

#include "plat/basetypes.h"
#include "plat/engine.h"

struct PDEV;

inline constexpr LONG kImgOneColourFill = 1;   // fill with the colour, mix from the ROP
inline constexpr LONG kImgOneColourBrush = 2;  // fill with the brush, given mix
inline constexpr LONG kImgTwoColours = 3;
inline constexpr LONG kImgNothing = 4;
inline constexpr LONG kImgLeaveAlone = 5;

struct ImgColours {
  ULONG rgb[2];  // 0x00BBGGRR
  ULONG raw[2];  // the pixel values as stored
  LONG mix;
};

// Mix of a ROP3 that uses no pattern, the source as the pen; 0 for others.
LONG Img_Rop3ToMixSD(DWORD rop3);
// 1 or 2 distinct values of an 8-, 16-, 24- or 32-bit image (raw and RGB, in the order met; the
// RGB of an index from the translation's palette), -1 for more, an unreadable image or an index
// without a colour.
LONG Img_CountColours(PDEV* pdev, SURFOBJ* image, XLATEOBJ* pxlo, ImgColours* out);
// Code 1-5 for the image and the ROP4 of its call.
LONG Img_Classify(PDEV* pdev, SURFOBJ* image, XLATEOBJ* pxlo, DWORD rop4, ImgColours* out);
// Bit 1 where a pixel (or index) of `image` differs from `raw`; `mask` is a one-bit bitmap of at
// least the image's size.
BOOL Img_BuildMask(SURFOBJ* mask, SURFOBJ* image, ULONG raw);
