// Image classification and masks.
#include "render/image/image_analysis.h"

#include <cstring>

#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "render/image/translate_palette.h"
#include "plat/wstring.h"

namespace {

// Reduces a bitmap of 8, 16, 24 or 32 bits per pixel to at most two distinct raw values, and a
// one-colour image with its rop4 to a simpler operation and mix. Img_Classify clears the result,
// has Img_CountColours scan the pixels and translate what it found to RGB, then picks the case
// from the count, the colour and the rop. Img_BuildMask runs separately and compares raw pixel
// values, so it needs an entry of raw, not of rgb.
constexpr DWORD kSlotTranslateColour = 46;
using PFN_TranslateColour = DWORD (*)(PDEV*, XLATEOBJ*, ULONG, FLONG);

DWORD PixelBytes(ULONG format) {
  switch (format) {
    case BMF_8BPP: return 1;
    case BMF_16BPP: return 2;
    case BMF_24BPP: return 3;
    case BMF_32BPP: return 4;
    default: return 0;
  }
}

// Three- and four-byte pixels both yield only their low 24 bits, so 32-bit pixels that differ just
// in the top byte count as one colour.
ULONG RawAt(const BYTE* p, DWORD bytes) {
  if (bytes == 1) return p[0];
  return bytes == 2 ? (p[0] | (p[1] << 8)) : (p[0] | (p[1] << 8) | (static_cast<ULONG>(p[2]) << 16));
}

// Rows may run upwards, so the stride is compared by magnitude; the 64-bit arithmetic keeps the
// negation and the product from overflowing. Zero sizes pass and are left to the caller.
bool Readable(const SURFOBJ* so, DWORD bytes) {
  return so != nullptr && so->pvScan0 != nullptr && so->sizlBitmap.cx >= 0 && so->sizlBitmap.cy >= 0 &&
         static_cast<unsigned long long>(so->lDelta < 0 ? -static_cast<long long>(so->lDelta) : so->lDelta) >=
             static_cast<unsigned long long>(so->sizlBitmap.cx) * bytes;
}

int TrailingZeros(ULONG v) {
  int n = 0;
  while (v && !(v & 1)) {
    v >>= 1;
    ++n;
  }
  return n;
}

bool ToRgb(PDEV* pdev, SURFOBJ* image, XLATEOBJ* pxlo, ULONG raw, ULONG* rgb) {
  if (image->iBitmapFormat == BMF_16BPP) {
    // Without a translation object these 5-5-5 masks stand. Channels are scaled with rounding, so
    // 16 of 31 becomes 132, and red lands in the low byte.
    ULONG masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (pxlo != nullptr && XLATEOBJ_cGetPalette(pxlo, XO_SRCBITFIELDS, 3, masks) != 3) return false;
    if (masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F) {
      const ULONG r = static_cast<ULONG>(MulDiv(static_cast<int>((raw >> 10) & 31), 255, 31));
      const ULONG g = static_cast<ULONG>(MulDiv(static_cast<int>((raw >> 5) & 31), 255, 31));
      const ULONG b = static_cast<ULONG>(MulDiv(static_cast<int>(raw & 31), 255, 31));
      *rgb = r | (g << 8) | (b << 16);
      return true;
    }
    ULONG channel[3];
    for (int c = 0; c < 3; ++c) {
      const int shift = TrailingZeros(masks[c]);
      const ULONG top = masks[c] >> shift;
      // An empty mask would otherwise make the MulDiv divisor zero.
      if (top == 0) return false;
      channel[c] = static_cast<ULONG>(MulDiv(static_cast<int>((raw & masks[c]) >> shift), 255, static_cast<int>(top)));
    }
    *rgb = channel[0] | (channel[1] << 8) | (channel[2] << 16);
    return true;
  }
  auto translate = EntryAs<PFN_TranslateColour>(pdev->slots.apfnSlot[kSlotTranslateColour]);
  const DWORD code =
      translate != nullptr ? translate(pdev, pxlo, image->iBitmapFormat == BMF_32BPP ? 32 : 24, 0x80000002) : 4;
  // Code 4, also used when the slot is empty, keeps the value; 8 swaps the outer bytes, turning
  // 0x112233 into 0x332211.
  switch (code) {
    case 4: *rgb = raw & 0xFFFFFF; return true;
    case 8: *rgb = ((raw & 0xFF) << 16) | (raw & 0xFF00) | ((raw >> 16) & 0xFF); return true;
    case 0: return false;
    default: *rgb = XLATEOBJ_iXlate(pxlo, raw) & 0xFFFFFF; return true;
  }
}

}  // namespace

// Each listed code repeats one nibble, and the result is that nibble plus one: 0xCC gives 12 + 1 =
// 13. Unlisted codes give 0.
LONG Img_Rop3ToMixSD(DWORD rop3) {
  switch (rop3 & 0xFF) {
    case 0x00: return 1;
    case 0x11: return 2;
    case 0x22: return 3;
    case 0x33: return 4;
    case 0x44: return 5;
    case 0x66: return 7;
    case 0x77: return 8;
    case 0x88: return 9;
    case 0x99: return 10;
    case 0xBB: return 12;
    case 0xCC: return 13;
    case 0xDD: return 14;
    case 0xEE: return 15;
    case 0xFF: return 16;
    default: return 0;
  }
}

// Returns 1 or 2, or -1 for a third colour, an empty or unsupported image, or a failed
// translation; out may then be partly filled.
LONG Img_CountColours(PDEV* pdev, SURFOBJ* image, XLATEOBJ* pxlo, ImgColours* out) {
  const DWORD bytes = image != nullptr ? PixelBytes(image->iBitmapFormat) : 0;
  if (bytes == 0 || !Readable(image, bytes) || image->sizlBitmap.cx == 0 || image->sizlBitmap.cy == 0) return -1;
  LONG count = 0;
  for (LONG y = 0; y < image->sizlBitmap.cy; ++y) {
    const BYTE* row = static_cast<const BYTE*>(image->pvScan0) + static_cast<ptrdiff_t>(y) * image->lDelta;
    for (LONG x = 0; x < image->sizlBitmap.cx; ++x) {
      const ULONG v = RawAt(row + static_cast<size_t>(x) * bytes, bytes);
      if (count == 0) {
        out->raw[count++] = v;
      } else if (v != out->raw[0] && (count == 1 || v != out->raw[1])) {
        if (count == 2) return -1;
        out->raw[count++] = v;
      }
    }
  }
  // Duplicating the single value lets the translation below always handle two entries.
  if (count == 1) out->raw[1] = out->raw[0];
  if (bytes == 1) {
    // Indexes: their colours come from the translation's palette.
    ULONG entries = 0;
    DWORD* palette = SVC_BuildPalette(pdev, pxlo, 8, &entries);
    if (palette == nullptr) return -1;
    const bool known = out->raw[0] < entries && out->raw[1] < entries;
    if (known)
      for (int i = 0; i < 2; ++i) out->rgb[i] = palette[out->raw[i]] & 0xFFFFFF;
    SVC_FreePalette(pdev, palette);
    return known ? count : -1;
  }
  for (int i = 0; i < 2; ++i)
    if (!ToRgb(pdev, image, pxlo, out->raw[i], &out->rgb[i])) return -1;
  return count;
}

LONG Img_Classify(PDEV* pdev, SURFOBJ* image, XLATEOBJ* pxlo, DWORD rop4, ImgColours* out) {
  std::memset(out, 0, sizeof(*out));
  if (image == nullptr || PixelBytes(image->iBitmapFormat) == 0) return kImgLeaveAlone;
  const LONG n = Img_CountColours(pdev, image, pxlo, out);
  if (n < 0) return kImgLeaveAlone;
  if (n == 2) return kImgTwoColours;
  const DWORD fg = rop4 & 0xFF, bg = (rop4 >> 8) & 0xFF;
  const ULONG c = out->rgb[0];
  // Equal nibbles mean the rop ignores the pattern, so source and destination alone decide the
  // result.
  if ((((fg >> 4) ^ fg) & 0x0F) == 0) {
    out->mix = Img_Rop3ToMixSD(fg);
    return kImgOneColourFill;
  }
  // 0xB8 takes the pattern where the source is black and keeps the destination where it is white.
  // Both tests must precede the general ones below, which would turn the white case into a brush.
  if ((rop4 & 0xFFFF) == 0xB8B8 && c == 0) {
    out->mix = 13;
    return kImgOneColourBrush;
  }
  if ((rop4 & 0xFFFF) == 0xB8B8 && c == 0xFFFFFF) return kImgNothing;
  // 0xCC picks the rop bits for a white source, 0x33 those for a black one. With 0xC0, white gives
  // mix 1 and black gives 0.
  if (c == 0xFFFFFF && fg == bg) {
    out->mix = (fg & 0xCC) != 0 ? 1 : 0;
    return kImgOneColourBrush;
  }
  if (c == 0 && fg == bg) {
    out->mix = (fg & 0x33) != 0 ? 1 : 0;
    return kImgOneColourBrush;
  }
  // A single colour can end here too, with both entries equal.
  return kImgTwoColours;
}

BOOL Img_BuildMask(SURFOBJ* mask, SURFOBJ* image, ULONG raw) {
  const DWORD bytes = image != nullptr ? PixelBytes(image->iBitmapFormat) : 0;
  if (bytes == 0 || !Readable(image, bytes) || mask == nullptr || mask->iBitmapFormat != BMF_1BPP ||
      !Readable(mask, 0) || mask->sizlBitmap.cx < image->sizlBitmap.cx || mask->sizlBitmap.cy < image->sizlBitmap.cy)
    return FALSE;
  const LONG w = image->sizlBitmap.cx;
  for (LONG y = 0; y < image->sizlBitmap.cy; ++y) {
    const BYTE* row = static_cast<const BYTE*>(image->pvScan0) + static_cast<ptrdiff_t>(y) * image->lDelta;
    BYTE* m = static_cast<BYTE*>(mask->pvScan0) + static_cast<ptrdiff_t>(y) * mask->lDelta;
    // Clears only the bytes the image row covers; a width of 10 clears 2. Set bits then mark
    // pixels that differ from raw, leftmost pixel in the highest bit, so x = 9 sets 0x40 in byte
    // 1.
    std::memset(m, 0, (static_cast<size_t>(w) + 7) / 8);
    for (LONG x = 0; x < w; ++x)
      if (RawAt(row + static_cast<size_t>(x) * bytes, bytes) != raw) m[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
  }
  return TRUE;
}
