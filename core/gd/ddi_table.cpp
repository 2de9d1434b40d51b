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
    {INDEX_DrvGradientFill, Entry(&UNBUILT_DrvGradientFill)},
    {INDEX_DrvAlphaBlend, Entry(&UNBUILT_DrvAlphaBlend)},
    {INDEX_DrvTransparentBlt, Entry(&UNBUILT_DrvTransparentBlt)},
    {INDEX_DrvStretchBltROP, Entry(&UNBUILT_DrvStretchBltROP)},
    {INDEX_DrvPlgBlt, Entry(&UNBUILT_DrvPlgBlt)},
    {INDEX_DrvIcmCreateColorTransform, Entry(&UNBUILT_DrvIcmCreateColorTransform)},
    {INDEX_DrvIcmDeleteColorTransform, Entry(&UNBUILT_DrvIcmDeleteColorTransform)},
    {INDEX_DrvIcmCheckBitmapBits, Entry(&UNBUILT_DrvIcmCheckBitmapBits)},
    {INDEX_DrvEnablePDEV, Entry(&UNBUILT_DrvEnablePDEV)},
    {INDEX_DrvCompletePDEV, Entry(&UNBUILT_DrvCompletePDEV)},
    {INDEX_DrvDisablePDEV, Entry(&UNBUILT_DrvDisablePDEV)},
    {INDEX_DrvEnableSurface, Entry(&UNBUILT_DrvEnableSurface)},
    {INDEX_DrvDisableSurface, Entry(&UNBUILT_DrvDisableSurface)},
    {INDEX_DrvResetPDEV, Entry(&UNBUILT_DrvResetPDEV)},
    {INDEX_DrvRealizeBrush, Entry(&UNBUILT_DrvRealizeBrush)},
    {INDEX_DrvDitherColor, Entry(&UNBUILT_DrvDitherColor)},
    {INDEX_DrvStrokePath, Entry(&UNBUILT_DrvStrokePath)},
    {INDEX_DrvFillPath, Entry(&UNBUILT_DrvFillPath)},
    {INDEX_DrvStrokeAndFillPath, Entry(&UNBUILT_DrvStrokeAndFillPath)},
    {INDEX_DrvPaint, Entry(&UNBUILT_DrvPaint)},
    {INDEX_DrvLineTo, Entry(&UNBUILT_DrvLineTo)},
    {INDEX_DrvBitBlt, Entry(&UNBUILT_DrvBitBlt)},
    {INDEX_DrvCopyBits, Entry(&UNBUILT_DrvCopyBits)},
    {INDEX_DrvStretchBlt, Entry(&UNBUILT_DrvStretchBlt)},
    {INDEX_DrvTextOut, Entry(&UNBUILT_DrvTextOut)},
    {INDEX_DrvEscape, Entry(&UNBUILT_DrvEscape)},
    {INDEX_DrvDrawEscape, Entry(&UNBUILT_DrvDrawEscape)},
    {INDEX_DrvQueryFont, Entry(&UNBUILT_DrvQueryFont)},
    {INDEX_DrvQueryFontTree, Entry(&UNBUILT_DrvQueryFontTree)},
    {INDEX_DrvQueryFontData, Entry(&UNBUILT_DrvQueryFontData)},
    {INDEX_DrvSendPage, Entry(&UNBUILT_DrvSendPage)},
    {INDEX_DrvStartPage, Entry(&UNBUILT_DrvStartPage)},
    {INDEX_DrvEndDoc, Entry(&UNBUILT_DrvEndDoc)},
    {INDEX_DrvStartDoc, Entry(&UNBUILT_DrvStartDoc)},
    {INDEX_DrvGetGlyphMode, Entry(&UNBUILT_DrvGetGlyphMode)},
    {INDEX_DrvFontManagement, Entry(&UNBUILT_DrvFontManagement)},
    {INDEX_DrvQueryAdvanceWidths, Entry(&UNBUILT_DrvQueryAdvanceWidths)},
    {INDEX_DrvStartBanding, Entry(&UNBUILT_DrvStartBanding)},
    {INDEX_DrvNextBand, Entry(&UNBUILT_DrvNextBand)},
};

}  // namespace

const DRVFN* DDI_Table() { return kDdiTable; }
