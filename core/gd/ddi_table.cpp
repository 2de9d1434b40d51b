// The table of DDI functions handed to the graphics engine by DrvEnableDriver, in its fixed
// order. Entries whose implementation (or router to the filter module) is not built yet point
// at the refusing entries of ddi_unbuilt.cpp.
#include "core/gd/ddi_unbuilt.h"
#include "core/gd/driver_state.h"

namespace {

// The engine casts each entry back to its own prototype; void (*)() is the neutral step.
template <class F>
PFN Entry(F f) {
  return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(f));
}

const DRVFN kDdiTable[DDI_TABLE_ENTRIES] = {
    {INDEX_DrvDisableDriver, Entry(&DrvDisableDriver)},
    {INDEX_DrvQueryDeviceSupport, Entry(&UNBUILT_DrvQueryDeviceSupport)},
    {INDEX_DrvGradientFill, Entry(&DrvGradientFill)},
    {INDEX_DrvAlphaBlend, Entry(&DrvAlphaBlend)},
    {INDEX_DrvTransparentBlt, Entry(&DrvTransparentBlt)},
    {INDEX_DrvStretchBltROP, Entry(&DrvStretchBltROP)},
    {INDEX_DrvPlgBlt, Entry(&DrvPlgBlt)},
    {INDEX_DrvIcmCreateColorTransform, Entry(&UNBUILT_DrvIcmCreateColorTransform)},
    {INDEX_DrvIcmDeleteColorTransform, Entry(&UNBUILT_DrvIcmDeleteColorTransform)},
    {INDEX_DrvIcmCheckBitmapBits, Entry(&UNBUILT_DrvIcmCheckBitmapBits)},
    {INDEX_DrvEnablePDEV, Entry(&DrvEnablePDEV)},
    {INDEX_DrvCompletePDEV, Entry(&DrvCompletePDEV)},
    {INDEX_DrvDisablePDEV, Entry(&DrvDisablePDEV)},
    {INDEX_DrvEnableSurface, Entry(&DrvEnableSurface)},
    {INDEX_DrvDisableSurface, Entry(&DrvDisableSurface)},
    {INDEX_DrvResetPDEV, Entry(&DrvResetPDEV)},
    {INDEX_DrvRealizeBrush, Entry(&DrvRealizeBrush)},
    {INDEX_DrvDitherColor, Entry(&DrvDitherColor)},
    {INDEX_DrvStrokePath, Entry(&DrvStrokePath)},
    {INDEX_DrvFillPath, Entry(&DrvFillPath)},
    {INDEX_DrvStrokeAndFillPath, Entry(&DrvStrokeAndFillPath)},
    {INDEX_DrvPaint, Entry(&DrvPaint)},
    {INDEX_DrvLineTo, Entry(&DrvLineTo)},
    {INDEX_DrvBitBlt, Entry(&DrvBitBlt)},
    {INDEX_DrvCopyBits, Entry(&DrvCopyBits)},
    {INDEX_DrvStretchBlt, Entry(&DrvStretchBlt)},
    {INDEX_DrvTextOut, Entry(&DrvTextOut)},
    {INDEX_DrvEscape, Entry(&DrvEscape)},
    {INDEX_DrvDrawEscape, Entry(&DrvDrawEscape)},
    {INDEX_DrvQueryFont, Entry(&DrvQueryFont)},
    {INDEX_DrvQueryFontTree, Entry(&DrvQueryFontTree)},
    {INDEX_DrvQueryFontData, Entry(&DrvQueryFontData)},
    {INDEX_DrvSendPage, Entry(&DrvSendPage)},
    {INDEX_DrvStartPage, Entry(&DrvStartPage)},
    {INDEX_DrvEndDoc, Entry(&DrvEndDoc)},
    {INDEX_DrvStartDoc, Entry(&DrvStartDoc)},
    {INDEX_DrvGetGlyphMode, Entry(&DrvGetGlyphMode)},
    {INDEX_DrvFontManagement, Entry(&DrvFontManagement)},
    {INDEX_DrvQueryAdvanceWidths, Entry(&DrvQueryAdvanceWidths)},
    {INDEX_DrvStartBanding, Entry(&UNBUILT_DrvStartBanding)},
    {INDEX_DrvNextBand, Entry(&UNBUILT_DrvNextBand)},
};

}  // namespace

const DRVFN* DDI_Table() { return kDdiTable; }

BOOL DDI_HasIcmEntries() {
  // The engine may send colour-managed calls only when every entry it would call draws them.
  for (const DRVFN& f : kDdiTable) {
    if ((f.iFunc == INDEX_DrvIcmCreateColorTransform &&
         f.pfn == Entry(&UNBUILT_DrvIcmCreateColorTransform)) ||
        (f.iFunc == INDEX_DrvIcmDeleteColorTransform && f.pfn == Entry(&UNBUILT_DrvIcmDeleteColorTransform)) ||
        (f.iFunc == INDEX_DrvIcmCheckBitmapBits && f.pfn == Entry(&UNBUILT_DrvIcmCheckBitmapBits))) {
      return FALSE;
    }
  }
  return TRUE;
}
