// Pixel-level access to bitmaps of every format: a view of the rows of a surface and reads and
// writes of single pixels and packed rows. Pixels of 1 and 4 bits are packed from the most
// significant end of each byte; wider pixels are little-endian.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "plat/engine.h"

namespace xleng {

inline int BitsPerPixel(ULONG iFormat) {
  switch (iFormat) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

// Bytes of one row of cx pixels, unpadded, in 64-bit arithmetic.
inline std::uint64_t RowBytes(LONG cx, int bpp) { return (static_cast<std::uint64_t>(cx) * bpp + 7) / 8; }
// Bytes of one row padded to 32 bits, as engine bitmaps are laid out.
inline std::uint64_t StrideBytes(LONG cx, int bpp) {
  return ((static_cast<std::uint64_t>(cx) * bpp + 31) / 32) * 4;
}

// The rows of a bitmap in one of the six plain formats.
struct View {
  BYTE* scan0 = nullptr;
  std::ptrdiff_t delta = 0;
  ULONG format = 0;
  int bpp = 0;
  LONG cx = 0;
  LONG cy = 0;
  BYTE* Row(LONG y) const { return scan0 + static_cast<std::ptrdiff_t>(y) * delta; }
};

// A view of a surface's bits (the decoded image for run-length sources). False for surfaces
// without bits, unknown formats or inconsistent fields.
bool ViewOf(SURFOBJ* pso, View& v);

inline ULONG ReadPixel(const View& v, LONG x, LONG y) {
  const BYTE* row = v.Row(y);
  switch (v.bpp) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xFu;
    case 8: return row[x];
    case 16: return static_cast<ULONG>(row[2 * x]) | (static_cast<ULONG>(row[2 * x + 1]) << 8);
    case 24: {
      const BYTE* p = row + 3 * static_cast<std::ptrdiff_t>(x);
      return static_cast<ULONG>(p[0]) | (static_cast<ULONG>(p[1]) << 8) | (static_cast<ULONG>(p[2]) << 16);
    }
    case 32: {
      ULONG u;
      std::memcpy(&u, row + 4 * static_cast<std::ptrdiff_t>(x), 4);
      return u;
    }
    default: return 0;
  }
}

// Stores a pixel value into a packed row at pixel index x.
inline void PutRowPixel(BYTE* row, int bpp, LONG x, ULONG value) {
  switch (bpp) {
    case 1: {
      BYTE m = static_cast<BYTE>(0x80u >> (x & 7));
      if (value & 1) row[x >> 3] |= m; else row[x >> 3] &= static_cast<BYTE>(~m);
      break;
    }
    case 4: {
      BYTE& b = row[x >> 1];
      if (x & 1) b = static_cast<BYTE>((b & 0xF0) | (value & 0x0F));
      else b = static_cast<BYTE>((b & 0x0F) | ((value & 0x0F) << 4));
      break;
    }
    case 8: row[x] = static_cast<BYTE>(value); break;
    case 16:
      row[2 * x] = static_cast<BYTE>(value);
      row[2 * x + 1] = static_cast<BYTE>(value >> 8);
      break;
    case 24: {
      BYTE* p = row + 3 * static_cast<std::ptrdiff_t>(x);
      p[0] = static_cast<BYTE>(value);
      p[1] = static_cast<BYTE>(value >> 8);
      p[2] = static_cast<BYTE>(value >> 16);
      break;
    }
    case 32: std::memcpy(row + 4 * static_cast<std::ptrdiff_t>(x), &value, 4); break;
    default: break;
  }
}

inline void WritePixel(const View& v, LONG x, LONG y, ULONG value) { PutRowPixel(v.Row(y), v.bpp, x, value); }

// Keeps only the bits a pixel of this depth holds.
inline ULONG PixelMask(int bpp) { return bpp >= 32 ? 0xFFFFFFFFu : ((1u << bpp) - 1u); }

// Fills a packed row's pixels [x0, x1) with one value, leaving the other pixels as they are.
void FillRowPixels(BYTE* row, int bpp, LONG x0, LONG x1, ULONG value);

// Decodes run-length compressed bits (4 or 8 bits per pixel, rows from the bottom unless
// top-down) into a plain bitmap of cx by cy. Damaged input ends the decode; what was decoded
// stays. Returns false when the sizes are unusable.
bool DecodeRle(const BYTE* pj, std::size_t cj, bool b4bpp, LONG cx, LONG cy, bool bTopDown,
               std::vector<BYTE>& out, LONG& stride);

}  // namespace xleng
