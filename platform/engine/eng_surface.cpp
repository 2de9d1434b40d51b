/*
 * Creates, finds and destroys engine surfaces and devices, and gives access to the pixels of
 * bitmaps. Handles and SURFOBJ pointers are plain object addresses, which the lookups check
 * against a shared registry before the object is used. A new surface is registered first and then
 * filled in; association later ties it to a device and its hooks. Pixel code goes through a view
 * that hides row order and run-length storage, the latter by reading an image decoded at creation.
 * Surfaces borrow their device, so they must be deleted or associated anew before that device is
 * deleted.
 */
#include "platform/engine/eng_surface.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/engine/eng_bitmap.h"
#include "platform/engine/eng_registry.h"
#include "plat/engine_control.h"

namespace xleng {
namespace {

// Largest bitmap the engine allocates: far beyond a page at printer resolution.
constexpr std::uint64_t kMaxBitmapBytes = 1ull << 30;
// At this width a row of 32-bit pixels takes 4 MiB, so computed strides fit a LONG.
constexpr LONG kMaxDimension = 1 << 20;

// Source of iUniq. A surface placed at the address of a deleted one still gets a different number,
// until the counter wraps.
std::atomic<ULONG> g_uniq{1};

// Relies on the uncompressed formats being numbered consecutively, with the run-length formats
// outside the range.
bool PlainFormat(ULONG f) { return f >= BMF_1BPP && f <= BMF_32BPP; }

EngSurface* NewSurfaceObject() {
  auto* s = new (std::nothrow) EngSurface();
  if (!s) return nullptr;
  // The handle is the object's own address. Because so is the first member, handle and SURFOBJ
  // pointer have the same value and both can be looked up in the registry.
  s->so.hsurf = reinterpret_cast<HSURF>(s);
  s->so.iUniq = g_uniq++;
  RegAdd(s, Kind::Surface);
  return s;
}

}  // namespace

EngSurface* SurfaceFromHandle(HSURF h) { return RegGet<EngSurface>(h, Kind::Surface); }

EngSurface* SurfaceFromObject(SURFOBJ* pso) { return RegGet<EngSurface>(pso, Kind::Surface); }

EngDevice* DeviceFromHandle(HDEV h) { return RegGet<EngDevice>(h, Kind::Device); }

// A registered surface answers with its associated device. For a SURFOBJ the registry does not
// know, or one without a device, the hdev field is tried instead. The first table entry with the
// number wins.
PFN DriverFunctionForSurface(SURFOBJ* pso, ULONG iFunc) {
  if (!pso) return nullptr;
  EngDevice* d = nullptr;
  if (EngSurface* s = SurfaceFromObject(pso)) d = s->device;
  if (!d) d = DeviceFromHandle(pso->hdev);
  if (!d) return nullptr;
  for (const DRVFN& f : d->functions)
    if (f.iFunc == iFunc) return f.pfn;
  return nullptr;
}

EngSurface* NewBitmap(LONG cx, LONG cy, ULONG iFormat, bool bTopDown, bool bZero, LONG minStride) {
  if (cx <= 0 || cy <= 0 || cx > kMaxDimension || cy > kMaxDimension || !PlainFormat(iFormat)) return nullptr;
  int bpp = BitsPerPixel(iFormat);
  // The wider of the aligned minimum and the caller's stride is used. A row of 10 pixels at 24
  // bits needs 32 bytes, so a request for 40 stays 40 and a request for 20 becomes 32.
  std::uint64_t stride = std::max<std::uint64_t>(StrideBytes(cx, bpp), minStride > 0 ? static_cast<std::uint64_t>(minStride) : 0);
  std::uint64_t size = stride * static_cast<std::uint64_t>(cy);
  if (size > kMaxBitmapBytes) return nullptr;
  // aligned_alloc expects a size that is a multiple of the alignment, so 100 bytes become 128.
  // cjBits still reports the unrounded size.
  std::size_t alloc = (static_cast<std::size_t>(size) + 63) & ~std::size_t{63};
  auto* bits = static_cast<BYTE*>(std::aligned_alloc(64, alloc));
  if (!bits) return nullptr;
  if (bZero) std::memset(bits, 0, alloc);
  EngSurface* s = NewSurfaceObject();
  if (!s) {
    // No surface owns the bits yet, so they have to be released here.
    std::free(bits);
    return nullptr;
  }
  s->ownBits = bits;
  SURFOBJ& so = s->so;
  so.sizlBitmap = {cx, cy};
  so.cjBits = static_cast<ULONG>(size);
  so.pvBits = bits;
  so.iBitmapFormat = iFormat;
  so.iType = STYPE_BITMAP;
  if (bTopDown) {
    so.pvScan0 = bits;
    so.lDelta = static_cast<LONG>(stride);
    so.fjBitmap = static_cast<USHORT>(BMF_TOPDOWN);
  } else {
    // Bottom-up storage: pvScan0 addresses the top row, which lies last in memory, and the
    // negative delta walks back. With 3 rows of 8 bytes it is bits + 16 with a delta of -8.
    so.pvScan0 = bits + (cy - 1) * stride;
    so.lDelta = -static_cast<LONG>(stride);
  }
  return s;
}

void DeleteSurface(EngSurface* s) {
  // The registry is asked before the object is touched, so an address that has already been
  // deleted is ignored.
  if (!s || !RegIs(s, Kind::Surface)) return;
  RegRemove(s);
  // ownBits is null when the caller supplied the memory, and free then does nothing; such memory
  // stays the caller's.
  std::free(s->ownBits);
  delete s;
}

// Describes the pixels of a surface for direct access, or returns false when there is nothing to
// address, as for a device surface without bits. The view borrows the memory and is valid only as
// long as the surface.
bool ViewOf(SURFOBJ* pso, View& v) {
  if (!pso) return false;
  if (pso->iBitmapFormat == BMF_4RLE || pso->iBitmapFormat == BMF_8RLE) {
    EngSurface* s = SurfaceFromObject(pso);
    // The decoded image hangs on the engine's own object, so a run-length SURFOBJ that is not
    // registered cannot be viewed.
    if (!s || s->decoded.empty()) return false;
    v.format = pso->iBitmapFormat == BMF_4RLE ? BMF_4BPP : BMF_8BPP;
    v.bpp = BitsPerPixel(v.format);
    v.cx = pso->sizlBitmap.cx;
    v.cy = pso->sizlBitmap.cy;
    v.scan0 = s->decoded.data();
    // Positive whatever the bitmap's own orientation, since DecodeRle writes its output top-down.
    v.delta = s->decodedStride;
    return true;
  }
  int bpp = BitsPerPixel(pso->iBitmapFormat);
  if (bpp == 0 || !pso->pvScan0 || pso->sizlBitmap.cx <= 0 || pso->sizlBitmap.cy <= 0) return false;
  std::uint64_t need = RowBytes(pso->sizlBitmap.cx, bpp);
  // Widened before negation, because the smallest LONG has no positive counterpart.
  std::uint64_t mag = pso->lDelta < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(pso->lDelta))
                                      : static_cast<std::uint64_t>(pso->lDelta);
  // With a stride shorter than a row, neighbouring rows would overlap and the last could run past
  // the buffer.
  if (mag < need) return false;
  v.scan0 = static_cast<BYTE*>(pso->pvScan0);
  v.delta = pso->lDelta;
  v.format = pso->iBitmapFormat;
  v.bpp = bpp;
  v.cx = pso->sizlBitmap.cx;
  v.cy = pso->sizlBitmap.cy;
  return true;
}

// Fills the half-open range from x0 up to but not including x1. The range is not checked against
// the row, so callers must clip first.
void FillRowPixels(BYTE* row, int bpp, LONG x0, LONG x1, ULONG value) {
  if (x1 <= x0) return;
  switch (bpp) {
    case 8: std::memset(row + x0, static_cast<int>(value & 0xFF), static_cast<std::size_t>(x1 - x0)); return;
    case 32:
      // memcpy copies the value without requiring the row to be aligned to 4 bytes.
      for (LONG x = x0; x < x1; ++x) std::memcpy(row + 4 * static_cast<std::ptrdiff_t>(x), &value, 4);
      return;
    case 1: {
      BYTE fill = (value & 1) ? 0xFF : 0x00;
      LONG b0 = x0 >> 3, b1 = (x1 - 1) >> 3;
      // The masks select the covered bits of the first and last byte, leftmost pixel in the
      // highest bit. For x0 = 3 and x1 = 13 they are 0x1F and 0xF8.
      BYTE m0 = static_cast<BYTE>(0xFFu >> (x0 & 7));
      BYTE m1 = static_cast<BYTE>(0xFFu << (7 - ((x1 - 1) & 7)));
      // When the range begins and ends in one byte, both masks must apply at once, or pixels
      // outside the range would be overwritten.
      if (b0 == b1) {
        BYTE m = m0 & m1;
        row[b0] = static_cast<BYTE>((row[b0] & ~m) | (fill & m));
        return;
      }
      row[b0] = static_cast<BYTE>((row[b0] & ~m0) | (fill & m0));
      if (b1 > b0 + 1) std::memset(row + b0 + 1, fill, static_cast<std::size_t>(b1 - b0 - 1));
      row[b1] = static_cast<BYTE>((row[b1] & ~m1) | (fill & m1));
      return;
    }
    default:
      for (LONG x = x0; x < x1; ++x) PutRowPixel(row, bpp, x, value);
      return;
  }
}

// Expands run-length data into a top-down image. Data that stops early still counts as success:
// whatever was decoded is kept, and false is returned only for sizes out of bounds.
bool DecodeRle(const BYTE* pj, std::size_t cj, bool b4bpp, LONG cx, LONG cy, bool bTopDown, std::vector<BYTE>& out,
               LONG& stride) {
  if (cx <= 0 || cy <= 0 || cx > kMaxDimension || cy > kMaxDimension) return false;
  int bpp = b4bpp ? 4 : 8;
  std::uint64_t st = StrideBytes(cx, bpp);
  if (st * static_cast<std::uint64_t>(cy) > kMaxBitmapBytes) return false;
  // Zeroed because delta and end-of-line codes can skip pixels, which then keep the value 0.
  out.assign(static_cast<std::size_t>(st * cy), 0);
  stride = static_cast<LONG>(st);
  LONG x = 0, line = 0;  // line counts from the first stored row
  std::size_t i = 0;
  auto put = [&](ULONG v) {
    // Pixels outside the image are dropped while x still advances, so an overlong run is cut at
    // the right edge and does not wrap into the next line.
    if (x < cx && line < cy) {
      LONG y = bTopDown ? line : cy - 1 - line;
      PutRowPixel(out.data() + static_cast<std::size_t>(y) * st, bpp, x, v);
    }
    ++x;
  };
  while (i + 1 < cj && line < cy) {
    BYTE n = pj[i], c = pj[i + 1];
    i += 2;
    if (n > 0) {
      // In 4-bit data the two nibbles alternate, high one first: a count of 3 with 0x12 yields 1,
      // 2, 1.
      for (BYTE k = 0; k < n; ++k) put(b4bpp ? ((k & 1) ? (c & 0xF) : (c >> 4)) : c);
      continue;
    }
    if (c == 0) {  // end of line
      x = 0;
      ++line;
    } else if (c == 1) {  // end of bitmap
      break;
    } else if (c == 2) {  // delta
      if (i + 1 >= cj) break;
      x += pj[i];
      line += pj[i + 1];
      i += 2;
    } else {  // absolute run of c pixels, padded to 16 bits
      // Five 4-bit pixels occupy 3 bytes, and the input then advances by 4 to keep the padding. A
      // run that reaches past the data ends the decoding.
      std::size_t bytes = b4bpp ? (static_cast<std::size_t>(c) + 1) / 2 : c;
      if (i + bytes > cj) break;
      for (BYTE k = 0; k < c; ++k) put(b4bpp ? ((k & 1) ? (pj[i + k / 2] & 0xF) : (pj[i + k / 2] >> 4)) : pj[i + k]);
      i += (bytes + 1) & ~std::size_t{1};
    }
  }
  return true;
}

}  // namespace xleng

using namespace xleng;

// The meaning of lWidth depends on the format: the byte length of the data for run-length bitmaps,
// the row stride for the others.
HBITMAP EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits) {
  if (sizl.cx <= 0 || sizl.cy <= 0 || sizl.cx > kMaxDimension || sizl.cy > kMaxDimension) return nullptr;
  if (iFormat == BMF_4RLE || iFormat == BMF_8RLE) {
    if (!pvBits || lWidth <= 0) return nullptr;
    EngSurface* s = NewSurfaceObject();
    if (!s) return nullptr;
    const BYTE* pj = static_cast<const BYTE*>(pvBits);
    // Run-length data is copied, so the caller may release its buffer afterwards. Plain bits
    // further down are used in place and must outlive the surface.
    s->compressed.assign(pj, pj + lWidth);
    if (!DecodeRle(s->compressed.data(), s->compressed.size(), iFormat == BMF_4RLE, sizl.cx, sizl.cy,
                   (fl & BMF_TOPDOWN) != 0, s->decoded, s->decodedStride)) {
      DeleteSurface(s);
      return nullptr;
    }
    s->so.sizlBitmap = sizl;
    s->so.cjBits = static_cast<ULONG>(lWidth);
    s->so.pvBits = s->compressed.data();
    s->so.pvScan0 = s->compressed.data();
    // Compressed rows have no fixed stride. ViewOf handles these formats before its stride check,
    // so the zero does no harm there.
    s->so.lDelta = 0;
    s->so.iBitmapFormat = iFormat;
    s->so.iType = STYPE_BITMAP;
    s->so.fjBitmap = static_cast<USHORT>(fl & BMF_TOPDOWN);
    return reinterpret_cast<HBITMAP>(s);
  }
  if (!PlainFormat(iFormat)) return nullptr;
  int bpp = BitsPerPixel(iFormat);
  bool topDown = (fl & BMF_TOPDOWN) != 0;
  if (!pvBits) {
    // The engine allocates; a caller's wider stride is kept, a narrower one raised.
    EngSurface* s = NewBitmap(sizl.cx, sizl.cy, iFormat, topDown, (fl & BMF_NOZEROINIT) == 0, lWidth);
    return reinterpret_cast<HBITMAP>(s);
  }
  // Caller's bits: lWidth is the row stride in bytes.
  std::uint64_t need = RowBytes(sizl.cx, bpp);
  // Unlike the allocating path, a narrow stride is refused here, since it describes memory that
  // already exists.
  if (lWidth <= 0 || static_cast<std::uint64_t>(lWidth) < need) return nullptr;
  std::uint64_t size = static_cast<std::uint64_t>(lWidth) * static_cast<std::uint64_t>(sizl.cy);
  if (size > kMaxBitmapBytes) return nullptr;
  EngSurface* s = NewSurfaceObject();
  if (!s) return nullptr;
  BYTE* bits = static_cast<BYTE*>(pvBits);
  SURFOBJ& so = s->so;
  so.sizlBitmap = sizl;
  so.cjBits = static_cast<ULONG>(size);
  so.pvBits = bits;
  so.iBitmapFormat = iFormat;
  so.iType = STYPE_BITMAP;
  if (topDown) {
    so.pvScan0 = bits;
    so.lDelta = lWidth;
    so.fjBitmap = static_cast<USHORT>(BMF_TOPDOWN);
  } else {
    so.pvScan0 = bits + static_cast<std::size_t>(sizl.cy - 1) * static_cast<std::size_t>(lWidth);
    so.lDelta = -lWidth;
  }
  return reinterpret_cast<HBITMAP>(s);
}

// Makes a surface without bits: pvScan0 stays null, so ViewOf refuses it and drawing is up to the
// driver. iFormatCompat must be one of the uncompressed formats.
HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
  if (sizl.cx <= 0 || sizl.cy <= 0 || sizl.cx > kMaxDimension || sizl.cy > kMaxDimension) return nullptr;
  if (!PlainFormat(iFormatCompat)) return nullptr;
  EngSurface* s = NewSurfaceObject();
  if (!s) return nullptr;
  s->so.dhsurf = dhsurf;
  s->so.sizlBitmap = sizl;
  s->so.iBitmapFormat = iFormatCompat;
  s->so.iType = STYPE_DEVICE;
  return s->so.hsurf;
}

HBITMAP EngCreateDeviceBitmap(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
  HSURF h = EngCreateDeviceSurface(dhsurf, sizl, iFormatCompat);
  if (EngSurface* s = SurfaceFromHandle(h)) s->so.iType = STYPE_DEVBITMAP;
  return reinterpret_cast<HBITMAP>(h);
}

BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
  EngSurface* s = SurfaceFromHandle(hsurf);
  if (!s || !hdev) return FALSE;
  // A device the engine did not make has no driver functions to call back; the association
  // still records the device and the hooks.
  EngDevice* d = DeviceFromHandle(hdev);
  s->device = d;
  // Bits outside HOOK_FLAGS are discarded. A second association replaces the device and the hooks
  // of the first.
  s->hooks = flHooks & HOOK_FLAGS;
  s->so.hdev = hdev;
  // A device surface belongs to the driver's PDEV; the driver names it as the surface's dhsurf
  // when the engine was not told the PDEV.
  s->so.dhpdev = d && d->dhpdev ? d->dhpdev : reinterpret_cast<DHPDEV>(s->so.dhsurf);
  return TRUE;
}

// Locking keeps no count and merely returns the address of the embedded SURFOBJ, which stays valid
// until the surface is deleted. Unlocking therefore has nothing to do.
SURFOBJ* EngLockSurface(HSURF hsurf) {
  EngSurface* s = SurfaceFromHandle(hsurf);
  return s ? &s->so : nullptr;
}

VOID EngUnlockSurface(SURFOBJ*) {}

BOOL EngDeleteSurface(HSURF hsurf) {
  EngSurface* s = SurfaceFromHandle(hsurf);
  if (!s) return FALSE;
  DeleteSurface(s);
  return TRUE;
}

BOOL EngMarkBandingSurface(HSURF hsurf) {
  EngSurface* s = SurfaceFromHandle(hsurf);
  if (!s) return FALSE;
  s->banding = true;
  return TRUE;
}

// The last parameter is ignored. Memory comes from malloc, so it has to be returned through
// EngFreeMem, and without FL_ZERO_MEMORY its content is undefined.
PVOID EngAllocMem(ULONG fl, ULONG cj, ULONG) {
  if (cj == 0) return nullptr;
  void* p = std::malloc(cj);
  if (p && (fl & FL_ZERO_MEMORY)) std::memset(p, 0, cj);
  return p;
}

VOID EngFreeMem(PVOID pv) { std::free(pv); }

// Controls.

HDEV EngCtl_CreateDevice(const DRVENABLEDATA* pded) {
  auto* d = new (std::nothrow) EngDevice();
  if (!d) return nullptr;
  if (pded) {
    d->driverVersion = pded->iDriverVersion;
    // The table is copied, so the driver's array need not outlive the call. One with more than
    // 4096 entries is left out, and the device is then created without functions.
    if (pded->pdrvfn && pded->c <= 4096) d->functions.assign(pded->pdrvfn, pded->pdrvfn + pded->c);
  }
  RegAdd(d, Kind::Device);
  return reinterpret_cast<HDEV>(d);
}

// Takes effect for later associations; surfaces already associated keep the dhpdev copied at that
// time.
BOOL EngCtl_SetDevicePdev(HDEV hdev, DHPDEV dhpdev) {
  EngDevice* d = DeviceFromHandle(hdev);
  if (!d) return FALSE;
  d->dhpdev = dhpdev;
  return TRUE;
}

VOID EngCtl_DeleteDevice(HDEV hdev) {
  EngDevice* d = DeviceFromHandle(hdev);
  if (!d) return;
  RegRemove(d);
  delete d;
}

PVOID EngCtl_GetDriverFunction(HDEV hdev, ULONG iFunc) {
  EngDevice* d = DeviceFromHandle(hdev);
  if (!d) return nullptr;
  for (const DRVFN& f : d->functions)
    if (f.iFunc == iFunc) return reinterpret_cast<PVOID>(f.pfn);
  return nullptr;
}

HDEV EngCtl_GetSurfaceDevice(HSURF hsurf) {
  EngSurface* s = SurfaceFromHandle(hsurf);
  return s && s->device ? reinterpret_cast<HDEV>(s->device) : nullptr;
}

FLONG EngCtl_GetSurfaceHooks(HSURF hsurf) {
  EngSurface* s = SurfaceFromHandle(hsurf);
  return s ? s->hooks : 0;
}

BOOL EngCtl_IsBandingSurface(HSURF hsurf) {
  EngSurface* s = SurfaceFromHandle(hsurf);
  return s && s->banding ? TRUE : FALSE;
}

BOOL EngCtl_SetSurfacePalette(HSURF hsurf, HPALETTE hpal) {
  EngSurface* s = SurfaceFromHandle(hsurf);
  if (!s) return FALSE;
  if (!hpal) {
    s->palette.reset();
    return TRUE;
  }
  EngPalette* p = PaletteFromHandle(hpal);
  if (!p) return FALSE;
  // The surface keeps its own copy, so later changes to the palette behind the handle do not reach
  // it.
  s->palette = std::make_unique<EngPalette>(*p);
  return TRUE;
}

HPALETTE EngCtl_GetSurfacePalette(HSURF hsurf) {
  EngSurface* s = SurfaceFromHandle(hsurf);
  if (!s) return nullptr;
  const EngPalette& p = SurfacePalette(&s->so);
  // The cast only satisfies the parameter type of EngCreatePalette. Each call makes a new palette,
  // separate from the surface's own.
  auto* copy = const_cast<ULONG*>(p.colors.data());
  return EngCreatePalette(p.mode, static_cast<ULONG>(p.colors.size()), copy, p.masks[0], p.masks[1], p.masks[2]);
}

ULONG EngCtl_GetPixel(SURFOBJ* pso, LONG x, LONG y) {
  View v;
  if (!ViewOf(pso, v) || x < 0 || y < 0 || x >= v.cx || y >= v.cy) return 0xFFFFFFFFu;
  return ReadPixel(v, x, y);
}

ULONG EngCtl_GetPixelRgb(SURFOBJ* pso, LONG x, LONG y) {
  ULONG v = EngCtl_GetPixel(pso, x, y);
  // At 32 bits per pixel all ones can be a real pixel, so the value is taken as the failure code
  // only at other depths.
  if (v == 0xFFFFFFFFu && BitsPerPixel(pso ? pso->iBitmapFormat : 0) != 32) return v;
  return PaletteToRgb(SurfacePalette(pso), v);
}

BOOL EngCtl_SetPixel(SURFOBJ* pso, LONG x, LONG y, ULONG iColor) {
  View v;
  if (!ViewOf(pso, v) || x < 0 || y < 0 || x >= v.cx || y >= v.cy) return FALSE;
  // The view shows the decoded copy; writing there would leave it out of step with the compressed
  // data.
  if (pso->iBitmapFormat == BMF_4RLE || pso->iBitmapFormat == BMF_8RLE) return FALSE;
  WritePixel(v, x, y, iColor);
  return TRUE;
}

ULONG EngCtl_LiveObjectCount() { return static_cast<ULONG>(RegCount()); }
