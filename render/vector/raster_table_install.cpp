// Table A: the raster path's forwards and colour-session functions by function id, installed at
// device set-up after the PDL module's entries and the core's defaults and before table B.
// The forwards and the colour sessions are built with the renderers; until then their entries
// carry no function and install nothing.
#include "contracts/function_cast.h"
#include "core/device/rendering_interface.h"
#include "contracts/device/slot_table.h"
#include "contracts/device/pdev.h"

namespace {

constexpr DWORD kRasterTableCount = 27;

const FunctionPair kRasterTable[kRasterTableCount] = {
    {1, nullptr},  {3, nullptr},  {5, nullptr},  {7, nullptr},  {9, nullptr},  {11, nullptr}, {13, nullptr},
    {15, nullptr}, {17, nullptr}, {20, nullptr}, {22, nullptr}, {24, nullptr}, {26, nullptr}, {28, nullptr},
    {55, nullptr}, {56, nullptr}, {57, nullptr}, {58, nullptr}, {59, nullptr}, {60, nullptr}, {61, nullptr},
    {75, nullptr}, {62, nullptr}, {76, nullptr}, {77, nullptr}, {78, nullptr}, {79, nullptr},
};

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

void Rdr_InstallFunctions(PDEV* pdev, const FunctionTableRecord* pRecord) {
  if (pdev == nullptr || pRecord == nullptr || pRecord->cPairs == 0 || pRecord->pPairs == nullptr) return;
  for (DWORD i = 0; i < pRecord->cPairs; ++i) {
    const FunctionPair& pair = pRecord->pPairs[i];
    if (!KnownId(pair.iIndex)) continue;
    const DWORD slot = SLOT_SlotOfIndex(pair.iIndex);
    if (slot < GFX_SLOT_COUNT && pdev->slots.apfnSlot[slot] == nullptr) pdev->slots.apfnSlot[slot] = pair.pfn;
  }
}

void Rdr_FillDriverTable(PDEV* pdev) {
  if (pdev == nullptr) return;
  for (const FunctionPair& pair : kRasterTable) {
    const DWORD slot = SLOT_SlotOfIndex(pair.iIndex);
    // An entry not built yet leaves the default the core placed there.
    if (slot < SVC_DEFAULT_HANDLER_COUNT && pair.pfn != nullptr) pdev->services.apfnDefault[slot] = pair.pfn;
  }
}
