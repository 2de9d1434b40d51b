// Image blits: ROP, brush and clip, then the image under each clip rectangle.
#include "pdl/pclxl/images/xl_raster_blit.h"

#include <algorithm>
#include <vector>

#include "contracts/function_cast.h"
#include "contracts/services/gdi_services_calls.h"
#include "contracts/device/pdev.h"
#include "contracts/services/service_objects.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/vector/xl_graphics.h"
#include "pdl/pclxl/images/xl_image_geometry.h"
#include "pdl/pclxl/images/xl_raster_image.h"

namespace {

constexpr DWORD kRopSourceCopy = 0xCC;
constexpr DWORD kSlotSelectBrush = 38;
constexpr DWORD kSlotSendImage = 43;  // the vector layer's image sender in the default handlers
constexpr DWORD kShapeFill = 2;
constexpr unsigned kIcmEntryRelease = 0;
constexpr unsigned kIcmEntrySelectTranslation = 6;
using PFN_SelectBrush = BOOL (*)(PDEV*, BRUSHOBJ*, POINTL*, DWORD, DWORD, LONG, PVOID, PFN);
using PFN_SendImage = BOOL (*)(PDEV*, SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XlImageColourBlock*, RECTL*, RECTL*,
                               POINTL*, BRUSHOBJ*, POINTL*, XlImageParams*);

bool RopFromCall(DWORD ddiIndex) {
  return ddiIndex == kDdiIndexBitBlt || ddiIndex == kDdiIndexStretchBltROP || ddiIndex == kDdiIndexAlphaBlend;
}

// Clip rectangles of the call, each cut to the destination; none when nothing is visible.
bool ClipRects(PDEV* pdev, CLIPOBJ* pco, const RECTL& dst, std::vector<RECTL>& out) {
  auto add = [&](const RECTL& r) {
    const RECTL c{std::max(r.left, dst.left), std::max(r.top, dst.top), std::min(r.right, dst.right),
                  std::min(r.bottom, dst.bottom)};
    if (c.left < c.right && c.top < c.bottom) out.push_back(c);
  };
  if (pco == nullptr || pco->iDComplexity == DC_TRIVIAL) {
    add(dst);
    return true;
  }
  if (pco->iDComplexity == DC_RECT) {
    add(pco->rclBounds);
    return true;
  }
  GdiSvc_CLIPOBJ_cEnumStart(pdev, pco, TRUE, CT_RECTANGLES, CD_ANY, 0);
  struct {
    ULONG c;
    RECTL arcl[16];
  } batch;
  BOOL more;
  do {
    more = GdiSvc_CLIPOBJ_bEnum(pdev, pco, sizeof(batch), reinterpret_cast<ULONG*>(&batch));
    for (ULONG i = 0; i < std::min<ULONG>(batch.c, 16); ++i) add(batch.arcl[i]);
  } while (more);
  return true;
}

// The application's colour management of the call, selected with the call's translation so that
// a transform the engine attached to it matches the image's colours; null when there is none.
PVOID ImageColourManagement(PDEV* pdev, const XlImageColourBlock* colors) {
  if (colors == nullptr || colors->pxlo == nullptr) return nullptr;
  PVOID object = nullptr;
  if (!PDL_GetInterface(pdev, QIF_APP_COLOR_MANAGEMENT, &object)) return nullptr;
  using PFN_SelectTranslation = void (*)(PVOID, XLATEOBJ*);
  if (auto select = EntryAs<PFN_SelectTranslation>(EntryAt(object, kIcmEntrySelectTranslation)))
    select(object, colors->pxlo);
  return object;
}

void ReleaseColourManagement(PVOID object) {
  if (object == nullptr) return;
  using PFN_Release = void (*)(PVOID);
  if (auto release = EntryAs<PFN_Release>(EntryAt(object, kIcmEntryRelease))) release(object);
}

// A rectangle that draws nothing (a source format the writers refuse, a row buffer that cannot
// be had) leaves the others standing and does not fail the blit: the rectangles before it are
// already in the printer's page. Only a clip that cannot be taken fails it.
BOOL DrawUnderClip(PDEV* pdev, SURFOBJ* psoSrc, CLIPOBJ* pco, XlImageColourBlock* colors, PVOID icm,
                   const RECTL* prclDst, const RECTL* prclSrc, const std::vector<RECTL>& rects, bool needSource) {
  auto draw = [&](const RECTL& r) {
    if (needSource) {
      PDL_DrawImage(pdev, psoSrc, colors, icm, prclDst, prclSrc, &r);
    } else {
      // Foreground and background differ and neither reads the source: the brush fills the area.
      PDL_DrawShape(pdev, &r, kShapeFill);
    }
  };
  if (pco != nullptr && pco->iDComplexity == DC_COMPLEX) {
    // A complex clip goes as polygons: each becomes the clip path, its bounds the image's clip.
    XlClipPolygonList* list = PDL_BuildClipPolygons(pdev, rects.data(), static_cast<DWORD>(rects.size()));
    if (list == nullptr) return FALSE;
    for (DWORD k = 0; k < list->count; ++k) {
      const RECTL bounds = PDL_PolygonBounds(list->polygons[k]);
      PDL_ClipToPolygon(pdev, &list->cursor, 0);
      draw(bounds);
    }
    PDL_FreePolygonList(pdev, list);
    return TRUE;
  }
  for (const RECTL& r : rects) draw(r);
  return TRUE;
}

}  // namespace

BOOL PDL_PrepareBlit(PDEV* pdev, SURFOBJ* /*psoSrc*/, CLIPOBJ* pco, XlImageColourBlock* /*colors*/, RECTL* /*prclDst*/,
                     BRUSHOBJ* pbo, POINTL* pptlBrush, XlImageParams* params, BOOL* /*visible*/) {
  DWORD fg = kRopSourceCopy, bg = kRopSourceCopy;
  const DWORD ddi = params ? params->ddiIndex : 0;
  // A stretch under a complex clip keeps the clip path it was given.
  if (pco == nullptr || ddi != kDdiIndexStretchBlt || pco->iDComplexity != DC_COMPLEX) PDL_ResetClipRect(pdev);
  if (params && RopFromCall(ddi)) {
    fg = params->rop4 & 0xFF;
    bg = (params->rop4 >> 8) & 0xFF;
  }
  if (fg == bg && !XL_RopUsesPattern(fg)) PDL_SetBrushColor(pdev, 0, nullptr);
  // A pattern the ROP uses is realised as the fill brush by the vector layer's brush selection.
  if (pbo != nullptr && (XL_RopUsesPattern(fg) || XL_RopUsesPattern(bg))) {
    if (auto select = EntryAs<PFN_SelectBrush>(pdev->slots.apfnSlot[kSlotSelectBrush]))
      select(pdev, pbo, pptlBrush, 2, 2, 0, nullptr, nullptr);
  }
  if (fg == bg) PDL_SetROP3(pdev, fg);
  return TRUE;
}

BOOL PDL_BitBltImage(PDEV* pdev, SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                     XlImageColourBlock* colors, RECTL* prclDst, RECTL* prclSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                     POINTL* pptlBrush, XlImageParams* params) {
  if (pdev == nullptr || prclDst == nullptr || params == nullptr) return FALSE;
  bool needSource = true;
  if (RopFromCall(params->ddiIndex)) {
    const DWORD fg = params->rop4 & 0xFF, bg = (params->rop4 >> 8) & 0xFF;
    if (fg == bg && !XL_RopUsesSource(fg)) {
      // One raster operation that reads no source: the vector layer's own image sender draws it.
      auto send = EntryAs<PFN_SendImage>(pdev->services.apfnDefault[kSlotSendImage]);
      return send != nullptr &&
             send(pdev, psoTrg, psoSrc, psoMask, pco, colors, prclDst, prclSrc, pptlMask, pbo, pptlBrush, params);
    }
    needSource = XL_RopUsesSource(fg) || XL_RopUsesSource(bg);
  }
  // A call that needs its source and has none, or whose destination lies where no page does,
  // cannot be drawn: the blit fails before anything is sent.
  if (needSource && (psoSrc == nullptr || prclSrc == nullptr || !PDL_ImageRectFitsPage(*prclDst))) return FALSE;
  RECTL dst = *prclDst;
  PDL_NormalizeRect(&dst, nullptr);
  std::vector<RECTL> rects;
  ClipRects(pdev, pco, dst, rects);
  BOOL visible = TRUE;
  PDL_PrepareBlit(pdev, psoSrc, pco, colors, prclDst, pbo, pptlBrush, params, &visible);
  PVOID icm = needSource ? ImageColourManagement(pdev, colors) : nullptr;
  const BOOL ok = DrawUnderClip(pdev, psoSrc, pco, colors, icm, prclDst, prclSrc, rects, needSource);
  ReleaseColourManagement(icm);
  return ok;
}
