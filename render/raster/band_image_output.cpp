/*
 * Converts a rendered raster band into a 24-bit bitmap and draws it on the device's page surface
 * through the blit slot. Rnd_BandsGoOutAsImages tells whether the device's bands take this way,
 * and Rnd_WriteBandImage does the work for one band. The pixel format comes from the renderer's
 * state record, and the rows from the given surface or, if that has no bits, from the renderer's
 * surface information. Planar ink levels pass through Rnd_BandPixelColour; other formats are
 * converted in the loop itself.
 */
#include "render/raster/band_image_output.h"

#include <algorithm>

#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "plat/engine_draw.h"
#include "plat/engine_objects.h"
#include "plat/engine_types.h"
#include "render/raster/renderer_class_c.h"
#include "render/raster/renderer_class_de.h"
#include "render/raster/renderer_object.h"

namespace {

constexpr DWORD kVectorBitBltSlot = 2;
constexpr ROP4 kSourceCopy = 0xCCCC;

using PFN_BitBltSlot = BOOL (*)(PDEV*, SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*,
                                BRUSHOBJ*, POINTL*, ROP4);

// Pixels are packed from the high bits down. With 2 bits, x = 5 is the second pixel of byte 1, so
// the shift is 4. cBits has to divide 8 and x must not be negative.
DWORD LevelAt(const BYTE* pb, LONG x, DWORD cBits) {
  const DWORD perByte = 8 / cBits;
  const DWORD shift = 8 - cBits * (static_cast<DWORD>(x) % perByte + 1);
  return (pb[static_cast<DWORD>(x) / perByte] >> shift) & ((1u << cBits) - 1);
}

// Stretches a level to 0..255, so full ink is 255 at any depth: level 2 of 2 bits gives 2 * 255 /
// 3 = 170.
DWORD Ink255(DWORD level, DWORD cBits) { return level * 255 / ((1u << cBits) - 1); }

}  // namespace

// Returns the colour with red in the low byte. The planes of a row lie one after another, cbPlane
// bytes apart; unless cPlanes is 1, four of them are read, the last being black. A depth that does
// not divide 8 gives white.
DWORD Rnd_BandPixelColour(const BYTE* pbRow, LONG x, DWORD cPlanes, DWORD cBits, LONG cbPlane) {
  if (cBits == 0 || cBits > 8 || (8 % cBits) != 0) return 0xFFFFFF;
  if (cPlanes == 1) {
    const DWORD gray = 255 - Ink255(LevelAt(pbRow, x, cBits), cBits);
    return gray | gray << 8 | gray << 16;
  }
  const DWORD k = Ink255(LevelAt(pbRow + 3 * cbPlane, x, cBits), cBits);
  // Black is added to each ink and the sum capped. Two levels of 170 make 340, which counts as 255
  // and gives 0; without the cap the unsigned subtraction would wrap and spill into the other
  // channels.
  const DWORD r = 255 - std::min<DWORD>(255, Ink255(LevelAt(pbRow, x, cBits), cBits) + k);
  const DWORD g = 255 - std::min<DWORD>(255, Ink255(LevelAt(pbRow + cbPlane, x, cBits), cBits) + k);
  const DWORD b = 255 - std::min<DWORD>(255, Ink255(LevelAt(pbRow + 2 * cbPlane, x, cBits), cBits) + k);
  return r | g << 8 | b << 16;
}

// A stored hook result decides first. Otherwise bands go out as images when there is no band
// output query, or when the query offers no function.
BOOL Rnd_BandsGoOutAsImages(PDEV* pdev) {
  if (pdev == nullptr) return FALSE;
  // A device enabled again keeps the band output it had.
  if (pdev->pfnPdlHook.dwHook17Result != nullptr) return pdev->pfnPdlHook.dwHook17Result == AsEntry(Rnd_WriteBandImage);
  auto query = EntryAs<PFN (*)(PDEV*)>(pdev->pfnPdlHook.pfnBandOutput);
  return query == nullptr || query(pdev) == nullptr;
}

// Fails before creating anything if the band, its format or the blit slot is unusable. Once the
// bitmap exists, each way out releases it.
BOOL Rnd_WriteBandImage(PDEV* pdev, SURFOBJ* psoGiven, POINTL* pptlOrigin) {
  const RendererStateHead* state = Rnd_State(pdev);
  if (state == nullptr || psoGiven == nullptr || pptlOrigin == nullptr) return FALSE;
  // A renderer that emits its device surface describes the band's rows through its surface
  // information.
  SURFOBJ info{};
  SURFOBJ* psoBand = psoGiven;
  if (psoGiven->pvScan0 == nullptr) {
    auto get = EntryAs<BOOL (*)(PDEV*, SURFOBJ*)>(Rnd_Method(Rnd_Object(pdev), RND_SLOT_GET_SURFACE_INFO));
    if (get == nullptr || !get(pdev, &info) || info.pvScan0 == nullptr) return FALSE;
    psoBand = &info;
  }
  const LONG cx = psoBand->sizlBitmap.cx, cy = psoBand->sizlBitmap.cy;
  const DWORD cPlanes = state->record.wPlanes, cBits = state->record.wBitsPerPixel;
  if (cx <= 0 || cy <= 0 || cPlanes == 0) return FALSE;
  // The stride is negative for a bottom-up band, but the plane size needs its magnitude: 2480
  // bytes with 4 planes gives 620 per plane.
  const LONG cbRow = psoBand->lDelta < 0 ? -psoBand->lDelta : psoBand->lDelta;
  const LONG cbPlane = cbRow / static_cast<LONG>(cPlanes);
  // Each plane must hold a full row, or the loop would read past it. At 1 bit, 620 bytes hold 4960
  // pixels, so a width of 5000 is refused.
  if (cBits == 0 || static_cast<ULONGLONG>(cbPlane) * 8 < static_cast<ULONGLONG>(cx) * cBits) return FALSE;
  auto pfnBlt = EntryAs<PFN_BitBltSlot>(pdev->slots.apfnSlot[kVectorBitBltSlot]);
  if (pfnBlt == nullptr || pdev->hSurface == nullptr) return FALSE;

  const SIZEL sizl = {cx, cy};
  // Rows are padded to 4 bytes: 5 pixels need 15 bytes and take 16.
  const LONG cbImageRow = static_cast<LONG>(((static_cast<LONGLONG>(cx) * 24 + 31) / 32) * 4);
  HBITMAP hImage = EngCreateBitmap(sizl, cbImageRow, BMF_24BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* psoImage = hImage != nullptr ? EngLockSurface(reinterpret_cast<HSURF>(hImage)) : nullptr;
  if (psoImage == nullptr) {
    if (hImage != nullptr) EngDeleteSurface(reinterpret_cast<HSURF>(hImage));
    return FALSE;
  }
  // A renderer without a module draws in the engine's own formats: colours as they are, and
  // one-bit pixels white where set (ink where set once the band was inverted).
  const bool bEngineFormat = state->record.dwModuleFlag == 0;
  // The few-bit gray of the first page-description module marks white with set bits.
  const bool bWhiteBits = RndD_BandBitsMarkWhite(pdev) || RndC_BandBitsMarkWhite(pdev);
  for (LONG y = 0; y < cy; ++y) {
    const BYTE* src = static_cast<const BYTE*>(psoBand->pvScan0) + static_cast<LONG_PTR>(y) * psoBand->lDelta;
    BYTE* dst = static_cast<BYTE*>(psoImage->pvScan0) + static_cast<LONG_PTR>(y) * psoImage->lDelta;
    for (LONG x = 0; x < cx; ++x) {
      DWORD colour;
      if (cBits == 24) {
        colour = src[3 * x] | src[3 * x + 1] << 8 | static_cast<DWORD>(src[3 * x + 2]) << 16;
      } else if (cBits == 8 && cPlanes == 1) {
        // Tested before the engine format, so a single 8-bit plane is taken as gray as it stands,
        // with no ink conversion or inversion.
        colour = src[x] | static_cast<DWORD>(src[x]) << 8 | static_cast<DWORD>(src[x]) << 16;
      } else if (bEngineFormat) {
        const bool bSet = (src[x >> 3] & (0x80 >> (x & 7))) != 0;
        // A set bit is white while bInvert is 0 and black once it is not.
        colour = bSet != (state->bInvert != 0) ? 0xFFFFFF : 0;
      } else {
        colour = Rnd_BandPixelColour(src, x, cPlanes, cBits, cbPlane);
        // Flips each channel, so gray 0x55 becomes 0xAA.
        if (bWhiteBits) colour ^= 0xFFFFFF;
      }
      dst[3 * x] = static_cast<BYTE>(colour);
      dst[3 * x + 1] = static_cast<BYTE>(colour >> 8);
      dst[3 * x + 2] = static_cast<BYTE>(colour >> 16);
    }
  }
  SURFOBJ* psoPage = EngLockSurface(pdev->hSurface);
  // The rectangle has the band's own size, so the blit does not scale.
  RECTL rclDest = {pptlOrigin->x, pptlOrigin->y, pptlOrigin->x + cx, pptlOrigin->y + cy};
  POINTL ptlSrc = {0, 0};
  const BOOL bResult = psoPage != nullptr && pfnBlt(pdev, psoPage, psoImage, nullptr, nullptr, nullptr, &rclDest,
                                                    &ptlSrc, nullptr, nullptr, nullptr, kSourceCopy);
  if (psoPage != nullptr) EngUnlockSurface(psoPage);
  // The bitmap is unlocked before it is deleted, and this happens whether or not the blit
  // succeeded.
  EngUnlockSurface(psoImage);
  EngDeleteSurface(reinterpret_cast<HSURF>(hImage));
  return bResult;
}
