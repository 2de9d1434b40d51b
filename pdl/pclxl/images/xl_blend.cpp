// Alpha blends and transparent blits of the module.
#include "pdl/pclxl/images/xl_blend.h"

#include <algorithm>
#include <cstdlib>

#include "contracts/device/call_record.h"
#include "contracts/services/gdi_services_interface.h"
#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "contracts/services/service_objects.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "pdl/pclxl/images/xl_image_geometry.h"
#include "pdl/pclxl/images/xl_raster_blit.h"

namespace {

constexpr DWORD kSlotAlphaBlend = 21;
constexpr DWORD kSlotOutputImage = 45;
constexpr DWORD kStageRop = 3;
constexpr DWORD kArgClip = 2;  // the clip object is the third argument of both calls
constexpr ROP4 kRopSourceCopy = 0xCCCC;
constexpr ROP4 kRopSourceOverDest = 0xCCAA;

using PFN_AlphaBlend = BOOL (*)(PDEV*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, BLENDOBJ*);
using PFN_OutputImage = BOOL (*)(PDEV*, SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XlImageColourBlock*, RECTL*, RECTL*,
                                 POINTL*, BRUSHOBJ*, POINTL*, XlImageParams*, DWORD, PFN);

CLIPOBJ* RecordedClip(PDEV* pdev) {
  auto get = PDL_Svc(pdev).pfnGetCallRecord;
  const DdiCallRecord* record = get != nullptr ? get(pdev) : &pdev->CallRecord;
  return record != nullptr ? reinterpret_cast<CLIPOBJ*>(record->args[kArgClip]) : nullptr;
}

// A locked engine bitmap made through the GDI services, released with Release.
struct TempBitmap {
  GDIIF gdi = nullptr;
  HBITMAP hbm = nullptr;
  SURFOBJ* so = nullptr;

  bool Create(LONG cx, LONG cy, LONG stride, ULONG format) {
    if (gdi == nullptr || cx <= 0 || cy <= 0) return false;
    hbm = gdi->entries.pfnEngCreateBitmap(gdi, SIZEL{cx, cy}, stride, format, BMF_TOPDOWN, nullptr);
    if (hbm == nullptr) return false;
    so = gdi->entries.pfnEngLockSurface(gdi, reinterpret_cast<HSURF>(hbm));
    return so != nullptr;
  }
  void Release() {
    if (so != nullptr) gdi->entries.pfnEngUnlockSurface(gdi, so);
    if (hbm != nullptr) gdi->entries.pfnEngDeleteSurface(gdi, reinterpret_cast<HSURF>(hbm));
    so = nullptr;
    hbm = nullptr;
  }
};

// An 8-bit source copied to 24 bits through the call's translation: the source rectangle lands
// at the bitmap's origin, and *prclSrc becomes (0, 0, width, height). Sources of other formats,
// and a one-bit device surface, are used as they are.
bool ConvertEightBitSource(PDEV* pdev, TempBitmap& copy, SURFOBJ** ppsoSrc, XLATEOBJ* pxlo, RECTL* prclSrc) {
  SURFOBJ* src = *ppsoSrc;
  if (src == nullptr || src->iBitmapFormat != BMF_8BPP || pdev->wRenderBpp == 1) return true;
  if (prclSrc == nullptr) return false;
  const LONG cx = src->sizlBitmap.cx, cy = src->sizlBitmap.cy;
  if (cx <= 0 || cy <= 0 || cx > 0x7FFFFFFF / 3 - 3) return false;
  if (!copy.Create(cx, cy, (3 * cx + 3) & ~3, BMF_24BPP)) return false;
  RECTL s = *prclSrc;
  PDL_NormalizeRect(&s, nullptr);
  if (s.left < 0 || s.top < 0 || s.right > cx || s.bottom > cy) return false;
  RECTL to{0, 0, s.right - s.left, s.bottom - s.top};
  POINTL from{s.left, s.top};
  if (!copy.gdi->entries.pfnEngBitBlt(copy.gdi, copy.so, src, nullptr, nullptr, pxlo, &to, &from, nullptr, nullptr,
                                      nullptr, kRopSourceCopy))
    return false;
  // A mirrored source rectangle stays mirrored over the copy.
  const bool flipX = prclSrc->left > prclSrc->right, flipY = prclSrc->top > prclSrc->bottom;
  *prclSrc = RECTL{flipX ? to.right : 0, flipY ? to.bottom : 0, flipX ? 0 : to.right, flipY ? 0 : to.bottom};
  *ppsoSrc = copy.so;
  return true;
}

// Under a trivial clip the image writer takes the whole destination; one reaching past the page
// gets a clip of the page instead. *nothing is set when no part of it is on the page.
CLIPOBJ* PageClip(SURFOBJ* psoDst, const RECTL* prclDst, CLIPOBJ* pco, bool* nothing) {
  *nothing = false;
  if ((pco != nullptr && pco->iDComplexity != DC_TRIVIAL) || psoDst == nullptr) return nullptr;
  RECTL d = *prclDst;
  PDL_NormalizeRect(&d, nullptr);
  const LONG cx = psoDst->sizlBitmap.cx, cy = psoDst->sizlBitmap.cy;
  if (d.left >= 0 && d.top >= 0 && d.right <= cx && d.bottom <= cy) return nullptr;
  d = RECTL{std::max<LONG>(d.left, 0), std::max<LONG>(d.top, 0), std::min(d.right, cx), std::min(d.bottom, cy)};
  if (d.left >= d.right || d.top >= d.bottom) {
    *nothing = true;
    return nullptr;
  }
  CLIPOBJ* clip = EngCreateClip();
  if (clip != nullptr) {
    clip->iDComplexity = DC_RECT;
    clip->iFComplexity = FC_RECT;
    clip->rclBounds = d;
  }
  return clip;
}

}  // namespace

BOOL PDL_AlphaBlend(PDEV* pdev, SURFOBJ* psoDst, SURFOBJ* psoSrc, XLATEOBJ* pxlo, RECTL* prclDst, RECTL* prclSrc,
                    BLENDOBJ* pBlendObj, PVOID /*colorTransform*/) {
  if (pdev == nullptr) return FALSE;
  PdlModuleState* s = PDL_State(pdev);
  CLIPOBJ* pco = RecordedClip(pdev);
  TempBitmap copy;
  PVOID gdi = nullptr;
  if (PDL_GetInterface(pdev, QIF_GDI_SERVICES, &gdi)) copy.gdi = static_cast<GDIIF>(gdi);
  s->modes.imageConverted = 1;
  RECTL source = prclSrc != nullptr ? *prclSrc : RECTL{};
  SURFOBJ* src = psoSrc;
  BOOL result = FALSE;
  if (ConvertEightBitSource(pdev, copy, &src, pxlo, prclSrc != nullptr ? &source : nullptr)) {
    auto blend = EntryAs<PFN_AlphaBlend>(pdev->services.apfnDefault[kSlotAlphaBlend]);
    result = blend != nullptr &&
             blend(pdev, psoDst, src, pco, pxlo, prclDst, prclSrc != nullptr ? &source : nullptr, pBlendObj);
  }
  s->modes.imageConverted = 0;
  copy.Release();
  if (copy.gdi != nullptr) copy.gdi->entries.pfnRelease(copy.gdi);
  return result;
}

BOOL PDL_TransparentBlt(PDEV* pdev, SURFOBJ* psoDst, SURFOBJ* psoSrc, XLATEOBJ* pxlo, RECTL* prclDst, RECTL* prclSrc,
                        ULONG iTransColor, ULONG /*ulReserved*/, PVOID /*colorTransform*/) {
  if (pdev == nullptr || psoSrc == nullptr || prclDst == nullptr || prclSrc == nullptr) return FALSE;
  const LONG cx = psoSrc->sizlBitmap.cx, cy = psoSrc->sizlBitmap.cy;
  if (cx <= 0 || cy <= 0 || cx > 0x7FFFFFF0) return FALSE;
  PdlModuleState* s = PDL_State(pdev);
  CLIPOBJ* pco = RecordedClip(pdev);
  PVOID gdi = nullptr;
  if (!PDL_GetInterface(pdev, QIF_GDI_SERVICES, &gdi)) return FALSE;
  TempBitmap mask, copy;
  mask.gdi = copy.gdi = static_cast<GDIIF>(gdi);
  BOOL result = FALSE;
  if (mask.Create(cx, cy, ((cx + 7) / 8 + 3) & ~3, BMF_1BPP)) {
    RECTL source = *prclSrc;
    PDL_NormalizeRect(&source, nullptr);
    // The mask covers the whole source bitmap; the image starts at the source rectangle's corner.
    POINTL maskOrigin{source.left, source.top};
    source = *prclSrc;
    auto push = pdev->services.svc.pfnDdiRecPush;
    DdiCallRecord* saved = push != nullptr
                               ? push(pdev, kDdiIndexStretchBltROP, DDIREC_PATH_VECTOR, psoDst, psoSrc, mask.so, pco,
                                      pxlo, static_cast<COLORADJUSTMENT*>(nullptr), static_cast<POINTL*>(nullptr),
                                      prclDst, &source, &maskOrigin, static_cast<ULONG>(COLORONCOLOR),
                                      static_cast<BRUSHOBJ*>(nullptr), static_cast<ULONG>(kRopSourceOverDest))
                               : DDIREC_POP_NOTHING;
    if (PDL_BuildTransparencyMask(mask.so, psoSrc, iTransColor)) {
      s->modes.imageConverted = 1;
      SURFOBJ* src = psoSrc;
      if (ConvertEightBitSource(pdev, copy, &src, pxlo, &source)) {
        XlImageColourBlock colors{1, pxlo, nullptr};
        XlImageParams params{32, kDdiIndexStretchBltROP, kRopSourceOverDest, {0, 0}, 0, 0, 0};
        // The writer itself draws no mask: the ROP stage turns the masked ROP4 into passes of
        // plain raster operations, whatever the size of the image.
        auto chain = EntryAs<PFN_OutputImage>(pdev->slots.apfnSlot[kSlotOutputImage]);
        RECTL dst = *prclDst;
        bool nothing = false;
        CLIPOBJ* page = PageClip(psoDst, &dst, pco, &nothing);
        result = nothing || (chain != nullptr &&
                             chain(pdev, psoDst, src, mask.so, page != nullptr ? page : pco, &colors, &dst, &source,
                                   &maskOrigin, nullptr, nullptr, &params, kStageRop, AsEntry(&PDL_BitBltImage)));
        if (page != nullptr) EngDeleteClip(page);
      }
      s->modes.imageConverted = 0;
    }
    if (saved != DDIREC_POP_NOTHING) {
      if (auto pop = pdev->services.svc.pfnDdiRecPop) pop(pdev, saved);
    }
  }
  copy.Release();
  mask.Release();
  mask.gdi->entries.pfnRelease(mask.gdi);
  return result;
}
