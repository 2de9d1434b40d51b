// Names of the DDI functions by their index.
#include "tools/xlprint/ddi_names.h"

#include "plat/ddi.h"

namespace {

// One row ties an index to the text shown for it. A row owns nothing, so the table needs no set-up
// or release.
struct DdiName {
  // The search key. It is compared by value, so a row's position in the table says nothing about
  // its index.
  ULONG index;
  // A string literal, valid for the whole run. Nothing ties the text to the constant beside it: a
  // row with the wrong text still compiles and shows up only as a wrong name in a listing.
  const char* name;
};

// The array takes its size from its rows, so a new function needs one more row, at any place, and
// no count to update. If two rows had the same index, the earlier one would be found.
const DdiName kNames[] = {
    {INDEX_DrvEnablePDEV, "DrvEnablePDEV"},
    {INDEX_DrvCompletePDEV, "DrvCompletePDEV"},
    {INDEX_DrvDisablePDEV, "DrvDisablePDEV"},
    {INDEX_DrvEnableSurface, "DrvEnableSurface"},
    {INDEX_DrvDisableSurface, "DrvDisableSurface"},
    {INDEX_DrvAssertMode, "DrvAssertMode"},
    {INDEX_DrvOffset, "DrvOffset"},
    {INDEX_DrvResetPDEV, "DrvResetPDEV"},
    {INDEX_DrvDisableDriver, "DrvDisableDriver"},
    {INDEX_DrvCreateDeviceBitmap, "DrvCreateDeviceBitmap"},
    {INDEX_DrvDeleteDeviceBitmap, "DrvDeleteDeviceBitmap"},
    {INDEX_DrvRealizeBrush, "DrvRealizeBrush"},
    {INDEX_DrvDitherColor, "DrvDitherColor"},
    {INDEX_DrvStrokePath, "DrvStrokePath"},
    {INDEX_DrvFillPath, "DrvFillPath"},
    {INDEX_DrvStrokeAndFillPath, "DrvStrokeAndFillPath"},
    {INDEX_DrvPaint, "DrvPaint"},
    {INDEX_DrvBitBlt, "DrvBitBlt"},
    {INDEX_DrvCopyBits, "DrvCopyBits"},
    {INDEX_DrvStretchBlt, "DrvStretchBlt"},
    {INDEX_DrvSetPalette, "DrvSetPalette"},
    {INDEX_DrvTextOut, "DrvTextOut"},
    {INDEX_DrvEscape, "DrvEscape"},
    {INDEX_DrvDrawEscape, "DrvDrawEscape"},
    {INDEX_DrvQueryFont, "DrvQueryFont"},
    {INDEX_DrvQueryFontTree, "DrvQueryFontTree"},
    {INDEX_DrvQueryFontData, "DrvQueryFontData"},
    {INDEX_DrvSetPointerShape, "DrvSetPointerShape"},
    {INDEX_DrvMovePointer, "DrvMovePointer"},
    {INDEX_DrvLineTo, "DrvLineTo"},
    {INDEX_DrvSendPage, "DrvSendPage"},
    {INDEX_DrvStartPage, "DrvStartPage"},
    {INDEX_DrvEndDoc, "DrvEndDoc"},
    {INDEX_DrvStartDoc, "DrvStartDoc"},
    {INDEX_DrvGetGlyphMode, "DrvGetGlyphMode"},
    {INDEX_DrvSynchronize, "DrvSynchronize"},
    {INDEX_DrvSaveScreenBits, "DrvSaveScreenBits"},
    {INDEX_DrvGetModes, "DrvGetModes"},
    {INDEX_DrvFree, "DrvFree"},
    {INDEX_DrvDestroyFont, "DrvDestroyFont"},
    {INDEX_DrvQueryFontCaps, "DrvQueryFontCaps"},
    {INDEX_DrvLoadFontFile, "DrvLoadFontFile"},
    {INDEX_DrvUnloadFontFile, "DrvUnloadFontFile"},
    {INDEX_DrvFontManagement, "DrvFontManagement"},
    {INDEX_DrvQueryTrueTypeTable, "DrvQueryTrueTypeTable"},
    {INDEX_DrvQueryTrueTypeOutline, "DrvQueryTrueTypeOutline"},
    {INDEX_DrvGetTrueTypeFile, "DrvGetTrueTypeFile"},
    {INDEX_DrvQueryFontFile, "DrvQueryFontFile"},
    {INDEX_DrvMovePanning, "DrvMovePanning"},
    {INDEX_DrvQueryAdvanceWidths, "DrvQueryAdvanceWidths"},
    {INDEX_DrvSetPixelFormat, "DrvSetPixelFormat"},
    {INDEX_DrvDescribePixelFormat, "DrvDescribePixelFormat"},
    {INDEX_DrvSwapBuffers, "DrvSwapBuffers"},
    {INDEX_DrvStartBanding, "DrvStartBanding"},
    {INDEX_DrvNextBand, "DrvNextBand"},
    {INDEX_DrvGetDirectDrawInfo, "DrvGetDirectDrawInfo"},
    {INDEX_DrvEnableDirectDraw, "DrvEnableDirectDraw"},
    {INDEX_DrvDisableDirectDraw, "DrvDisableDirectDraw"},
    {INDEX_DrvQuerySpoolType, "DrvQuerySpoolType"},
    {INDEX_DrvIcmCreateColorTransform, "DrvIcmCreateColorTransform"},
    {INDEX_DrvIcmDeleteColorTransform, "DrvIcmDeleteColorTransform"},
    {INDEX_DrvIcmCheckBitmapBits, "DrvIcmCheckBitmapBits"},
    {INDEX_DrvIcmSetDeviceGammaRamp, "DrvIcmSetDeviceGammaRamp"},
    {INDEX_DrvGradientFill, "DrvGradientFill"},
    {INDEX_DrvStretchBltROP, "DrvStretchBltROP"},
    {INDEX_DrvPlgBlt, "DrvPlgBlt"},
    {INDEX_DrvAlphaBlend, "DrvAlphaBlend"},
    {INDEX_DrvSynthesizeFont, "DrvSynthesizeFont"},
    {INDEX_DrvGetSynthesizedFontFiles, "DrvGetSynthesizedFontFiles"},
    {INDEX_DrvTransparentBlt, "DrvTransparentBlt"},
    {INDEX_DrvQueryPerBandInfo, "DrvQueryPerBandInfo"},
    {INDEX_DrvQueryDeviceSupport, "DrvQueryDeviceSupport"},
    {INDEX_DrvDeriveSurface, "DrvDeriveSurface"},
    {INDEX_DrvQueryGlyphAttrs, "DrvQueryGlyphAttrs"},
    {INDEX_DrvNotify, "DrvNotify"},
    {INDEX_DrvSynchronizeSurface, "DrvSynchronizeSurface"},
    {INDEX_DrvResetDevice, "DrvResetDevice"},
};

}  // namespace

// Hands out the table's own pointer, which the caller must not free. The lookup changes no state,
// so threads may call it at the same time.
const char* XlpDdiName(ULONG index) {
  // A scan rather than direct indexing, so gaps in the numbering need no filler rows and the rows
  // need no sorting.
  for (const auto& n : kNames)
    if (n.index == index) return n.name;
  // Reached once every row has been compared. Null leaves the wording for an unknown index to the
  // caller, who must test for it before building a std::string from the result.
  return nullptr;
}
