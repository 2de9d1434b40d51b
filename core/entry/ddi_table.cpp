// The table of DDI functions handed to the graphics engine by DrvEnableDriver, in its fixed
// order. The entries a filter module may take are its routers.
#include "core/filter/filter_routers.h"
#include "plat/ddi.h"
#include "runtime/driver_state.h"
#include "core/entry/driver_entry.h"

namespace {

// The engine casts each entry back to its own prototype; void (*)() is the neutral step.
template <class F>
PFN Entry(F f) {
  return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(f));
}

const DRVFN kDdiTable[DDI_TABLE_ENTRIES] = {
    {INDEX_DrvDisableDriver, Entry(&DrvDisableDriver)},
    {INDEX_DrvQueryDeviceSupport, Entry(&DrvQueryDeviceSupport)},
    {INDEX_DrvGradientFill, Entry(&SP_DrvGradientFill)},
    {INDEX_DrvAlphaBlend, Entry(&SP_DrvAlphaBlend)},
    {INDEX_DrvTransparentBlt, Entry(&SP_DrvTransparentBlt)},
    {INDEX_DrvStretchBltROP, Entry(&SP_DrvStretchBltROP)},
    {INDEX_DrvPlgBlt, Entry(&SP_DrvPlgBlt)},
    {INDEX_DrvIcmCreateColorTransform, Entry(&SP_DrvIcmCreateColorTransform)},
    {INDEX_DrvIcmDeleteColorTransform, Entry(&SP_DrvIcmDeleteColorTransform)},
    {INDEX_DrvIcmCheckBitmapBits, Entry(&DrvIcmCheckBitmapBits)},
    {INDEX_DrvEnablePDEV, Entry(&SP_DrvEnablePDEV)},
    {INDEX_DrvCompletePDEV, Entry(&SP_DrvCompletePDEV)},
    {INDEX_DrvDisablePDEV, Entry(&SP_DrvDisablePDEV)},
    {INDEX_DrvEnableSurface, Entry(&SP_DrvEnableSurface)},
    {INDEX_DrvDisableSurface, Entry(&SP_DrvDisableSurface)},
    {INDEX_DrvResetPDEV, Entry(&SP_DrvResetPDEV)},
    {INDEX_DrvRealizeBrush, Entry(&SP_DrvRealizeBrush)},
    {INDEX_DrvDitherColor, Entry(&DrvDitherColor)},
    {INDEX_DrvStrokePath, Entry(&SP_DrvStrokePath)},
    {INDEX_DrvFillPath, Entry(&SP_DrvFillPath)},
    {INDEX_DrvStrokeAndFillPath, Entry(&SP_DrvStrokeAndFillPath)},
    {INDEX_DrvPaint, Entry(&SP_DrvPaint)},
    {INDEX_DrvLineTo, Entry(&SP_DrvLineTo)},
    {INDEX_DrvBitBlt, Entry(&SP_DrvBitBlt)},
    {INDEX_DrvCopyBits, Entry(&SP_DrvCopyBits)},
    {INDEX_DrvStretchBlt, Entry(&SP_DrvStretchBlt)},
    {INDEX_DrvTextOut, Entry(&SP_DrvTextOut)},
    {INDEX_DrvEscape, Entry(&SP_DrvEscape)},
    {INDEX_DrvDrawEscape, Entry(&SP_DrvDrawEscape)},
    {INDEX_DrvQueryFont, Entry(&DrvQueryFont)},
    {INDEX_DrvQueryFontTree, Entry(&DrvQueryFontTree)},
    {INDEX_DrvQueryFontData, Entry(&DrvQueryFontData)},
    {INDEX_DrvSendPage, Entry(&SP_DrvSendPage)},
    {INDEX_DrvStartPage, Entry(&SP_DrvStartPage)},
    {INDEX_DrvEndDoc, Entry(&SP_DrvEndDoc)},
    {INDEX_DrvStartDoc, Entry(&SP_DrvStartDoc)},
    {INDEX_DrvGetGlyphMode, Entry(&DrvGetGlyphMode)},
    {INDEX_DrvFontManagement, Entry(&DrvFontManagement)},
    {INDEX_DrvQueryAdvanceWidths, Entry(&DrvQueryAdvanceWidths)},
    {INDEX_DrvStartBanding, Entry(&DrvStartBanding)},
    {INDEX_DrvNextBand, Entry(&DrvNextBand)},
};

}  // namespace

const DRVFN* DDI_Table() { return kDdiTable; }

BOOL DDI_HasIcmEntries() {
  // The engine may send colour-managed calls only when every entry it would call is in the table.
  int found = 0;
  for (const DRVFN& f : kDdiTable) {
    if ((f.iFunc == INDEX_DrvIcmCreateColorTransform || f.iFunc == INDEX_DrvIcmDeleteColorTransform ||
         f.iFunc == INDEX_DrvIcmCheckBitmapBits) &&
        f.pfn != nullptr) {
      ++found;
    }
  }
  return found == 3 ? TRUE : FALSE;
}
