/*
 * Reads an indexed image's palette straight out of its colour translation object, so the caller
 * gets a pointer into that table, not a copy.
 */
#include "support/pdl/table_palette.h"

#include "plat/engine.h"

namespace pdltest {

DWORD* TablePalette(PDEV*, PVOID record, ULONG, FLONG, ULONG* count) {
  auto* colors = static_cast<XlImageColourBlock*>(record);
  *count = 0;
  if (colors == nullptr || colors->pxlo == nullptr || colors->pxlo->pulXlate == nullptr) return nullptr;
  *count = colors->pxlo->cEntries;
  return reinterpret_cast<DWORD*>(colors->pxlo->pulXlate);
}

}  // namespace pdltest
