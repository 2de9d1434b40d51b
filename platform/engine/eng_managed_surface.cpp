#include "platform/engine/eng_managed_surface.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/engine/eng_bitmap.h"
#include "platform/engine/eng_region.h"
#include "platform/engine/eng_surface.h"
#include "plat/engine_builders.h"

namespace xleng {
namespace {

thread_local int t_depth = 0;  // a driver that falls back on the engine again is refused

BOOL CopyThroughDriver(SURFOBJ* pso, SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* pco, RECTL* prcl, POINTL* pptl) {
  if (PFN pfn = DriverFunctionForSurface(pso, INDEX_DrvCopyBits)) {
    PFN_DrvCopyBits copy;
    std::memcpy(&copy, &pfn, sizeof(pfn));
    return copy(dst, src, pco, nullptr, prcl, pptl);
  }
  if (PFN pfn = DriverFunctionForSurface(pso, INDEX_DrvBitBlt)) {
    PFN_DrvBitBlt blt;
    std::memcpy(&blt, &pfn, sizeof(pfn));
    return blt(dst, src, nullptr, pco, nullptr, prcl, pptl, nullptr, nullptr, nullptr, 0xCCCC);
  }
  return FALSE;
}

}  // namespace

bool IsDeviceManaged(SURFOBJ* pso) { return pso && pso->iType != STYPE_BITMAP && !pso->pvScan0; }

BOOL DrawThroughDevice(SURFOBJ* pso, RECTL area, CLIPOBJ* pco, const std::function<BOOL(SURFOBJ*, CLIPOBJ*)>& draw) {
  if (t_depth > 0) return FALSE;
  int bpp = BitsPerPixel(pso->iBitmapFormat);
  if (bpp == 0) return FALSE;
  area = RectIntersect(RectOrdered(area), RECTL{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy});
  if (pco && pco->iDComplexity != DC_TRIVIAL) area = RectIntersect(area, pco->rclBounds);
  if (RectEmpty(area)) return TRUE;
  // Rows keep the device's width so that pixels keep their byte positions; only the rows of
  // the area exist.
  RECTL mem = area;
  LONG h = mem.bottom - mem.top;
  std::uint64_t stride = StrideBytes(mem.right, bpp);
  std::uint64_t size = stride * static_cast<std::uint64_t>(h);
  if (size > (1ull << 30)) return FALSE;
  BYTE* bits = static_cast<BYTE*>(std::calloc(1, static_cast<std::size_t>(size)));
  if (!bits) return FALSE;
  // A bitmap in device coordinates whose memory covers only the area's rows: the clip keeps
  // every access inside them.
  std::uintptr_t first = reinterpret_cast<std::uintptr_t>(bits) - static_cast<std::uintptr_t>(mem.top) * stride;
  EngSurface* tmp = NewBitmap(1, 1, pso->iBitmapFormat, true);
  if (!tmp) {
    std::free(bits);
    return FALSE;
  }
  tmp->so.sizlBitmap = SIZEL{mem.right, mem.bottom};
  tmp->so.pvScan0 = reinterpret_cast<PVOID>(first);
  tmp->so.pvBits = bits;
  tmp->so.cjBits = static_cast<ULONG>(size);
  tmp->so.lDelta = static_cast<LONG>(stride);
  if (EngSurface* dev = SurfaceFromObject(pso)) {
    if (dev->palette) tmp->palette = std::make_unique<EngPalette>(*dev->palette);
  }
  CLIPOBJ* clip = EngBld_ClipFromRects(&area, 1);
  BOOL ok = FALSE;
  if (clip) {
    ++t_depth;
    if (pco && pco->iDComplexity == DC_COMPLEX) {
      std::vector<RECTL> parts;
      ClipArea(pco, area, parts);
      EngBld_SetClipRects(clip, parts.data(), static_cast<ULONG>(parts.size()));
    }
    POINTL at{mem.left, mem.top};
    RECTL local = mem;
    // Read the device's pixels, draw, and write back what the call may change.
    ok = CopyThroughDriver(pso, &tmp->so, pso, nullptr, &local, &at) && draw(&tmp->so, clip) &&
         CopyThroughDriver(pso, pso, &tmp->so, clip, &local, &at);
    --t_depth;
    EngDeleteClip(clip);
  }
  DeleteSurface(tmp);
  std::free(bits);
  return ok;
}

}  // namespace xleng
