/*
 * Checks the entry number against RDR_ENTRY_COUNT, so a bad number gives null, not a stray word.
 */
#include "core/services/renderer_entries.h"

#include "contracts/device/pdev.h"
#include "contracts/function_cast.h"

PFN RDR_Entry(const PDEV* pdev, DWORD iEntry) {
  if (pdev == nullptr || pdev->pRenderer == nullptr || iEntry >= RDR_ENTRY_COUNT) return nullptr;
  return EntryAt(pdev->pRenderer, iEntry);
}
