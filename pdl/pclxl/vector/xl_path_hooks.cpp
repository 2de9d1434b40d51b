// The module's graphics-slot hooks of the three path calls: the drawing itself is the vector
// path's, reached through the default handler of the same slot.
#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "pdl/pclxl/vector/xl_graphics.h"

namespace {

// Looks the slot up in the device's table of default handlers and reads the entry as the function
// type F. The slot alone picks the entry, so F has to be the signature that belongs to it; nothing
// here checks the pair.
template <typename F>
F DefaultHandler(PDEV* pdev, DWORD slot) {
  return EntryAs<F>(pdev->services.apfnDefault[slot]);
}

}  // namespace

BOOL PDL_StrokePath(PDEV* pdev, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                    POINTL* pptlBrush, LINEATTRS* pla, MIX mix) {
  // Taking the type from this function itself keeps hook and handler signatures in step. An empty
  // slot returns FALSE without drawing; otherwise the handler's result goes back unchanged.
  auto next = DefaultHandler<decltype(&PDL_StrokePath)>(pdev, GFX_STROKEPATH);
  return next != nullptr && next(pdev, pso, ppo, pco, pxo, pbo, pptlBrush, pla, mix);
}

BOOL PDL_FillPath(PDEV* pdev, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrush, MIX mix,
                  FLONG flOptions) {
  auto next = DefaultHandler<decltype(&PDL_FillPath)>(pdev, GFX_FILLPATH);
  return next != nullptr && next(pdev, pso, ppo, pco, pbo, pptlBrush, mix, flOptions);
}

BOOL PDL_StrokeAndFillPath(PDEV* pdev, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                           LINEATTRS* pla, BRUSHOBJ* pboFill, POINTL* pptlBrush, MIX mix, FLONG flOptions) {
  auto next = DefaultHandler<decltype(&PDL_StrokeAndFillPath)>(pdev, GFX_STROKEANDFILLPATH);
  return next != nullptr && next(pdev, pso, ppo, pco, pxo, pboStroke, pla, pboFill, pptlBrush, mix, flOptions);
}
