// Table B: the vector path's functions by slot, installed into the empty slots of a PDEV at
// device set-up and always into the default handler array, so that a PDL module hook holding a
// slot can call through to the vector function of that slot.
#include "contracts/function_cast.h"
#include "render/rendering_interface.h"
#include "contracts/device/slot_table.h"
#include "render/image/image_filter_chain.h"
#include "render/image/vec_blits.h"
#include "render/text/vec_text.h"
#include "render/vector/vec_layer.h"

namespace {

constexpr DWORD kVecTableCount = 44;

BOOL Vec_PlgBlt() { return FALSE; }
ULONG_PTR CB_Nop() { return 0; }

template <typename F>
PFN Fn(F function) {
  return AsEntry(function);
}

// Entries whose function belongs to a part of the vector layer not built yet carry none, which
// leaves their slot to the engine's own handling.
const FunctionPair kVecTable[kVecTableCount] = {
    {0, Fn(&Vec_TextOut)},
    {2, Fn(&Vec_BitBlt)},
    {4, Fn(&Vec_CopyBits)},
    {6, Fn(&Vec_StretchBlt)},
    {8, Fn(&Vec_StrokePath)},
    {10, Fn(&Vec_FillPath)},
    {12, Fn(&Vec_StrokeAndFillPath)},
    {14, Fn(&Vec_Paint)},
    {16, Fn(&Vec_LineTo)},
    {19, Fn(&Vec_StretchBltROP)},
    {21, Fn(&Vec_AlphaBlend)},
    {23, Fn(&Vec_GradientFill)},
    {25, Fn(&Vec_TransparentBlt)},
    {27, Fn(&Vec_PlgBlt)},
    {29, Fn(&Vec_GetBrushColor)},
    {30, Fn(&Vec_GetTextBrushColor)},
    {32, Fn(&Vec_SetLineAttributes)},
    {33, Fn(&Vec_FillRects)},
    {34, Fn(&Vec_FillPathByRects)},
    {35, Fn(&Vec_SelectClip)},
    {36, Fn(&Vec_DrawShape)},
    {37, Fn(&Vec_StrokeClipLines)},
    {38, Fn(&Vec_SelectBrush)},
    {39, Fn(&Vec_FillArea)},
    {40, Fn(&Vec_FillAreaSolid)},
    {41, Fn(&Vec_FillOpaqueRect)},
    {42, Fn(&Vec_CharSetToCodePage)},
    {43, Fn(&Vec_SendImage)},
    {44, Fn(&Vec_SetupImageState)},
    {45, Fn(&Vec_OutputImage)},
    {46, Fn(&Vec_TranslateColor)},
    {47, Fn(&Vec_DeviceFontTextOut)},
    {48, Fn(&Vec_DownloadFontTextOut)},
    {49, Fn(&Vec_BitmapTextOut)},
    {50, Fn(&Vec_HasDownloadCache)},
    {51, Fn(&CB_Nop)},
    {52, Fn(&Vec_CloseDownloadCache)},
    {53, Fn(&Vec_DrawGlyphBitmap)},
    {54, Fn(&Vec_OpenDownloadCache)},
    // Indexes 63 to 67 stand for slots 68 to 72 (SLOT_SlotOfIndex).
    {63, Fn(&Vec_IsNotPrivateUseChar)},
    {64, Fn(&Vec_GetCharByteCount)},
    {65, Fn(&Vec_DeviceTextBeginHook)},
    {66, Fn(&CB_Nop)},
    {67, Fn(&Vec_GetGlyphMatrix)},
};

bool KnownIndex(DWORD index) {
  for (const FunctionPair& pair : kVecTable) {
    if (pair.iIndex == index) return true;
  }
  return false;
}

}  // namespace

void Vec_GetFunctionTable(FunctionTableRecord* pRecord) {
  if (pRecord != nullptr) *pRecord = {FUNCTION_TABLE_VERSION, kVecTableCount, kVecTable};
}

void Vec_InstallFunctions(PDEV* pdev, const FunctionTableRecord* pRecord) {
  if (pdev == nullptr || pRecord == nullptr || pRecord->cPairs == 0 || pRecord->pPairs == nullptr) return;
  for (DWORD i = 0; i < pRecord->cPairs; ++i) {
    const FunctionPair& pair = pRecord->pPairs[i];
    if (!KnownIndex(pair.iIndex)) continue;
    const DWORD slot = SLOT_SlotOfIndex(pair.iIndex);
    if (slot < GFX_SLOT_COUNT && pdev->slots.apfnSlot[slot] == nullptr) pdev->slots.apfnSlot[slot] = pair.pfn;
  }
}

void Vec_FillDriverTable(PDEV* pdev) {
  if (pdev == nullptr) return;
  for (const FunctionPair& pair : kVecTable) {
    const DWORD slot = SLOT_SlotOfIndex(pair.iIndex);
    if (slot < SVC_DEFAULT_HANDLER_COUNT && pair.pfn != nullptr) pdev->services.apfnDefault[slot] = pair.pfn;
  }
}
