// Trimming an image to the part that changes the page: margins of one-bit images whose bytes
// leave the destination as it is, and margins of a background colour around a colour image.
#pragma once

#include "plat/basetypes.h"
#include "plat/engine.h"

// Background of a margin trim.
inline constexpr DWORD kImgBackgroundWhite = 1;
inline constexpr DWORD kImgBackgroundBlack = 2;
inline constexpr DWORD kImgBackgroundCorner = 3;  // the pixel at the source rectangle's top-left

// Results of Img_FindContentBounds.
inline constexpr LONG kImgContentNone = 0;      // nothing but background
inline constexpr LONG kImgContentTrimmed = 1;   // the rectangles shrank
inline constexpr LONG kImgContentWhole = 2;     // content touches every edge
inline constexpr LONG kImgContentUnknown = -1;  // not a format or mode this can look at

// Within the source rectangle of a one-bit image, bytes of only 0 bits (Zeros) or only 1 bits
// (Ones) change nothing; the source rectangle shrinks to the rows and byte columns that hold any
// other bit, and the destination rectangle's edges move by the same amounts. Nothing changes
// when every byte is a no-op, or when the rectangles are not the same upright size.
void Img_TrimMonoZeros(SURFOBJ* image, RECTL* src, RECTL* dst);
void Img_TrimMonoOnes(SURFOBJ* image, RECTL* src, RECTL* dst);

// The bounding box of the pixels of a 24- or 32-bit image that differ from the background
// (first three bytes compared). A trimmed source rectangle takes the destination with it: by
// the same offsets without stretching, scaled with Img_ScaleDestRect with stretching.
LONG Img_FindContentBounds(SURFOBJ* image, XLATEOBJ* pxlo, RECTL* dst, BOOL stretch, DWORD background, RECTL* src);

// The destination rectangle of a source rectangle cut from `oldSrc` to `newSrc`: each edge the
// destination edge whose mapping back lands on the source edge, so that no source pixel that is
// kept loses the destination pixels that showed it.
void Img_ScaleDestRect(RECTL* dst, const RECTL* newSrc, const RECTL* oldSrc);
