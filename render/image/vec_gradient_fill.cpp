// GradientFill on the vector path: the PDL module's gradient primitive when it has one, else the
// engine's own gradient, which draws into a bitmap and hands it back to the driver as an image.
#include "render/image/vec_blits.h"

namespace {

constexpr DWORD kDdiGradientFill = 68;
constexpr DWORD kPrimGradientFill = 46;

using PFN_GradientPrimitive = BOOL (*)(PDEV*, TRIVERTEX*, ULONG, PVOID, ULONG, ULONG, PVOID);

}  // namespace

BOOL Vec_GradientFill(PDEV* pdev, SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex,
                      PVOID pMesh, ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode) {
  if (pdev == nullptr) return FALSE;
  DdiCallRecord* saved =
      Vec_Push(pdev, kDdiGradientFill, psoDest, pco, pxlo, pVertex, static_cast<ULONG>(nVertex), pMesh,
               static_cast<ULONG>(nMesh), prclExtents, pptlDitherOrg, static_cast<ULONG>(ulMode));
  BOOL result = FALSE;
  bool engine = true;
  if (auto primitive = Vec_Prim<PFN_GradientPrimitive>(pdev, kPrimGradientFill)) {
    BOOL visible = TRUE;
    if (Vec_SelectClip(pdev, pco, nullptr, nullptr, &visible)) {
      engine = false;
      if (!visible) {
        result = TRUE;
      } else {
        PVOID colorTransform = Vec_OpenColourTransform(pdev, pxlo);
        result = primitive(pdev, pVertex, nVertex, pMesh, nMesh, ulMode, colorTransform);
        Vec_CloseColourTransform(colorTransform);
      }
    }
  }
  if (engine) {
    GDIIF gdi = Vec_Gdi(pdev);
    result = gdi != nullptr && gdi->entries.pfnEngGradientFill(gdi, psoDest, pco, pxlo, pVertex, nVertex, pMesh, nMesh,
                                                               prclExtents, pptlDitherOrg, ulMode);
  }
  Vec_Pop(pdev, saved);
  return result;
}
