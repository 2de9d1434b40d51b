// The raster table: the raster path's forwards and colour-session functions by function id,
// installed at device set-up after the PDL module's entries and the core's defaults and before
// the vector table.
#include "contracts/function_cast.h"
#include "render/rendering_interface.h"
#include "contracts/device/slot_table.h"
#include "contracts/device/pdev.h"
#include "render/raster/colour_session.h"
#include "render/raster/raster_forwards.h"

namespace {

// Maps function ids to the raster path's functions and hands that mapping out in three ways. One
// function describes the table in a record, one installs a given record into the PDEV's slots, and
// one writes the table into the default handlers of the services block. Installing fills empty
// slots only, so whatever was installed earlier wins, while the default handlers are overwritten.
// Both writers turn an id into a slot number first and check it against the array they write to.
constexpr DWORD kRasterTableCount = 27;

const FunctionPair kRasterTable[kRasterTableCount] = {
    {1, AsEntry(Rdr_TextOut)},
    {3, AsEntry(Rdr_BitBlt)},
    {5, AsEntry(Rdr_CopyBits)},
    {7, AsEntry(Rdr_StretchBlt)},
    {9, AsEntry(Rdr_StrokePath)},
    {11, AsEntry(Rdr_FillPath)},
    {13, AsEntry(Rdr_StrokeAndFillPath)},
    {15, AsEntry(Rdr_Paint)},
    {17, AsEntry(Rdr_LineTo)},
    {20, AsEntry(Rdr_StretchBltROP)},
    {22, AsEntry(Rdr_AlphaBlend)},
    {24, AsEntry(Rdr_GradientFill)},
    {26, AsEntry(Rdr_TransparentBlt)},
    {28, AsEntry(Rdr_PlgBlt)},
    {55, AsEntry(ClrSess_Open)},
    {56, AsEntry(ClrSess_Close)},
    {57, AsEntry(ClrSess_MatchColor)},
    {58, AsEntry(ClrSess_MatchScanline)},
    {59, AsEntry(ClrSess_ConvertColorCMYK)},
    {60, AsEntry(ClrSess_SetConvertValue)},
    {61, AsEntry(ClrSess_ConvertScanline)},
    {75, AsEntry(ClrSess_ConvertChannelScanline)},
    {62, AsEntry(ClrSess_ResetConvert)},
    {76, AsEntry(ClrSess_GetIccObjectValue)},
    {77, AsEntry(ClrSess_GetLutObjectValue)},
    {78, AsEntry(ClrSess_GetHalftoneObjectValue)},
    {79, AsEntry(ClrSess_TestObjectProperty)},
};

// Limits an installed record to the ids of this table; a pair with another id is skipped, even
// when its slot is empty.
bool KnownId(DWORD id) {
  for (const FunctionPair& pair : kRasterTable) {
    if (pair.iIndex == id) return true;
  }
  return false;
}

}  // namespace

void Rdr_GetFunctionTable(FunctionTableRecord* pRecord) {
  if (pRecord != nullptr) *pRecord = {FUNCTION_TABLE_VERSION, kRasterTableCount, kRasterTable};
}

// Takes any record, not just the one from Rdr_GetFunctionTable, so the table pointer and count are
// checked before the loop.
void Rdr_InstallFunctions(PDEV* pdev, const FunctionTableRecord* pRecord) {
  if (pdev == nullptr || pRecord == nullptr || pRecord->cPairs == 0 || pRecord->pPairs == nullptr) return;
  for (DWORD i = 0; i < pRecord->cPairs; ++i) {
    const FunctionPair& pair = pRecord->pPairs[i];
    if (!KnownId(pair.iIndex)) continue;
    const DWORD slot = SLOT_SlotOfIndex(pair.iIndex);
    if (slot < GFX_SLOT_COUNT && pdev->slots.apfnSlot[slot] == nullptr) pdev->slots.apfnSlot[slot] = pair.pfn;
  }
}

// Leaves pdev->slots alone; these entries go to the services block.
void Rdr_FillDriverTable(PDEV* pdev) {
  if (pdev == nullptr) return;
  for (const FunctionPair& pair : kRasterTable) {
    const DWORD slot = SLOT_SlotOfIndex(pair.iIndex);
    if (slot < SVC_DEFAULT_HANDLER_COUNT) pdev->services.apfnDefault[slot] = pair.pfn;
  }
}
