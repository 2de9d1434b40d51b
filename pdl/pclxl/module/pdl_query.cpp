// The three tables the core asks the module for. Every pair keeps its place; an entry whose
// function belongs to a part of the module not built yet carries no function, which leaves the
// core's slot empty for its own defaults.
#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "contracts/device/pdl_interface.h"
#include "model/profiles/page_setup_entries.h"
#include "pdl/pclxl/fonts/device_fonts.h"
#include "pdl/pclxl/module/device_info.h"
#include "pdl/pclxl/session/lifecycle_hooks.h"
#include "pdl/jobrecords/job_records.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/module/raster_surface_request.h"
#include "pdl/pclxl/images/xl_blend.h"
#include "pdl/pclxl/vector/xl_graphics.h"
#include "pdl/pclxl/images/xl_raster_blit.h"
#include "pdl/pclxl/images/xl_raster_image.h"
#include "pdl/pclxl/text/xl_text.h"
#include "pdl/pclxl/text/xl_text_download.h"

namespace {

template <typename F>
PFN Fn(F function) {
  return AsEntry(function);
}

constexpr DWORD kGlyphQuerySlot = 68;

// The core asks with its engine device; the resident fonts are resources of the driver file.
BOOL GetDeviceFonts(PDEV* pdev, HDEV /*hdev*/, PVOID** ppFonts, ULONG* pcFonts) {
  if (pdev == nullptr) return FALSE;
  return PDL_LoadResidentFonts(pdev, pdev->hModule, ppFonts, pcFonts);
}

// Graphics slot 68 as the vector text layer calls it: the glyph question, with the driver's
// default handler of that slot answering whatever the module leaves open.
using PFN_GlyphKind = DWORD (*)(PDEV*, WCHAR, const BYTE*, const DeviceTextFont*);
DWORD CheckGlyph(PDEV* pdev, WCHAR character, const BYTE* bytes, const DeviceTextFont* font) {
  auto fallback = pdev != nullptr ? EntryAs<PFN_GlyphKind>(pdev->services.apfnDefault[kGlyphQuerySlot]) : nullptr;
  const DWORD defaultAnswer = fallback != nullptr ? fallback(pdev, character, bytes, font) : 1;
  if (font == nullptr) return defaultAnswer;
  // Device text carries no downloaded glyph, so the two sizes are never compared here.
  const DWORD em = font->emWidth > 0 ? static_cast<DWORD>(font->emWidth) : 0;
  const GlyphQuery query{font->ifi, font->deviceFont, em, em, font->flags, nullptr};
  return PDL_CheckGlyph(pdev, &query, bytes, character, defaultAnswer);
}

const FunctionPair kLifecycle[kPdlLifecycleCount] = {
    {PDL_GET_STATE_SIZE, Fn(&PDL_GetStateSize)},
    {PDL_ENABLE_PDEV, Fn(&PDL_EnablePDEV)},
    {PDL_DISABLE_PDEV, Fn(&PDL_DisablePDEV)},
    {PDL_FILL_GDIINFO, Fn(&PDL_FillGdiInfo)},
    {PDL_FILL_DEVINFO, Fn(&PDL_FillDevInfo)},
    {PDL_GET_CAPS_BLOCK, Fn(&PDL_GetCapsBlock)},
    {PDL_GET_DEVICE_FONTS, Fn(&GetDeviceFonts)},
    {PDL_START_DOC, Fn(&PDL_StartDoc)},
    {PDL_START_PAGE, Fn(&PDL_StartPage)},
    {PDL_SEND_PAGE, Fn(&PDL_SendPage)},
    {PDL_END_DOC, Fn(&PDL_EndDoc)},
    {PDL_RESET_PDEV, Fn(&PDL_ResetPDEV)},
    {PDL_ESCAPE, Fn(&PDL_Escape)},
    {PDL_QUERY_DEVICE_INFO, Fn(&PDL_QueryDeviceInfo)},
    {PDL_GET_PRINTABLE_AREA, Fn(&PDL_GetPrintableArea)},
    {PDL_ORIENTATION_CHANGED, Fn(&PDL_OrientationChanged)},
    {PDL_SURFACE_HOOK, Fn(&PDL_SurfaceRequest)},
};

// Graphics slots: stroke, fill, stroke-and-fill, an open slot, the glyph query, blits, fonts.
const FunctionPair kDrawHooks[kPdlDrawHookCount] = {
    {8, Fn(&PDL_StrokePath)},
    {10, Fn(&PDL_FillPath)},
    {12, Fn(&PDL_StrokeAndFillPath)},
    {6, nullptr},
    {63, Fn(&CheckGlyph)},
    {43, Fn(&PDL_BitBltImage)},
    {44, Fn(&PDL_PrepareBlit)},
    {50, Fn(&PDL_ChooseFontMode)},
    {51, Fn(&PDL_DestroyFont)},
};

// Primitive numbers in table order.
const FunctionPair kPrimitives[kPdlPrimitiveCount] = {
    {0, Fn(&PDL_SetLineJoin)},
    {1, Fn(&PDL_SetLineCap)},
    {2, Fn(&PDL_SetMiterLimit)},
    {3, Fn(&PDL_SetPenWidth)},
    {4, Fn(&PDL_LineType_SOLID)},
    {5, Fn(&PDL_LineType_ALTERNATE)},
    {6, Fn(&PDL_LineType_CUSTOM)},
    {7, Fn(&MOP_True)},
    {8, Fn(&PDL_SetBrushBlack)},
    {9, Fn(&PDL_SetPenColor)},
    {10, Fn(&PDL_SetBrushColor)},
    {11, Fn(&PDL_SetPenHatch)},
    {12, Fn(&PDL_SetBrushHatch)},
    {13, Fn(&PDL_SetPenBitmapPattern)},
    {14, Fn(&PDL_SetBrushBitmapPattern)},
    {15, Fn(&PDL_SetROPDefault)},
    {16, Fn(&PDL_SetROP2)},
    {17, Fn(&PDL_SetROP3)},
    {19, Fn(&PDL_SetClipRect)},
    {18, Fn(&PDL_ResetClipRect)},
    {20, Fn(&PDL_ClipToPath)},
    {21, Fn(&PDL_DrawLine)},
    {22, Fn(&PDL_DrawShape)},
    {23, Fn(&PDL_DrawPolyline)},
    {26, Fn(&PDL_SendPath)},
    {27, Fn(&PDL_PaintPath)},
    {28, Fn(&PDL_SetFillMode)},
    {33, Fn(&PDL_DrawBitmap)},
    {30, Fn(&PDL_SetTextColor)},
    {31, Fn(&PDL_SelectDeviceFont)},
    {32, Fn(&PDL_DrawText)},
    {29, Fn(&PDL_DrawImage)},
    {36, Fn(&PDL_DownloadFontHeader)},
    {37, Fn(&PDL_DownloadChar)},
    {38, Fn(&PDL_DrawDownloadedText)},
    {39, Fn(&PDL_RemoveFont)},
    {34, Fn(&PDL_GetGlyphDataSize)},
    {35, Fn(&PDL_TransformGlyph)},
    {42, Fn(&PDL_WriteJobRecords)},
    {40, Fn(&PDL_GetFontCapsOf)},
    {41, Fn(&PDL_GetGlyphModeFlags)},
    {45, Fn(&PDL_TransparentBlt)},
    {44, Fn(&PDL_AlphaBlend)},
    {43, Fn(&PDL_IsSameFont)},
};

}  // namespace

BOOL PDL_QueryInterface(LPCWSTR /*pszPrinterName*/, DWORD dwKind, DWORD /*dwVersion*/, DWORD cbResult,
                        FunctionTableRecord* pResult) {
  if (pResult == nullptr || cbResult < sizeof(FunctionTableRecord)) return FALSE;
  pResult->dwVersion = FUNCTION_TABLE_VERSION;
  switch (dwKind) {
    case PDL_TABLE_LIFECYCLE:
      pResult->cPairs = kPdlLifecycleCount;
      pResult->pPairs = kLifecycle;
      break;
    case PDL_TABLE_DRAW_HOOKS:
      pResult->cPairs = kPdlDrawHookCount;
      pResult->pPairs = kDrawHooks;
      break;
    case PDL_TABLE_PRIMITIVES:
      pResult->cPairs = kPdlPrimitiveCount;
      pResult->pPairs = kPrimitives;
      break;
    default:
      pResult->cPairs = 0;
      pResult->pPairs = nullptr;
      break;
  }
  return TRUE;
}
