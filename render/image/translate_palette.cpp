/*
 * Supplies colour tables that are either borrowed from a translation record or built on the
 * device's heap. SVC_GetTranslatePalette decides which, and stores a built table in
 * pdev->pXlatePalette. The next call that gets as far as building frees that table, so callers
 * must not keep it beyond that or free it themselves. A table taken directly from SVC_BuildPalette
 * belongs to the caller and goes back through SVC_FreePalette.
 */
#include "render/image/translate_palette.h"

#include <algorithm>

#include "contracts/device/driver_services.h"
#include "contracts/device/pdev.h"
#include "plat/engine.h"
#include "plat/heap.h"

DWORD* SVC_BuildPalette(PDEV* pdev, XLATEOBJ* pxlo, ULONG ulBits, ULONG* pcEntries) {
  if (pcEntries != nullptr) *pcEntries = 0;
  if (pdev == nullptr || pcEntries == nullptr || ulBits > 8) return nullptr;
  // The engine's count is trusted no further than the largest palette of these formats.
  ULONG cEntries = pxlo != nullptr ? std::min<ULONG>(pxlo->cEntries, SVC_MAX_PALETTE_ENTRIES) : (1u << ulBits);
  if (cEntries == 0) return nullptr;
  auto* palette = static_cast<DWORD*>(HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, cEntries * sizeof(DWORD)));
  if (palette == nullptr) return nullptr;
  constexpr DWORD kWhite = 0xFFFFFF;
  if (pxlo == nullptr) {
    // Without a translation, index 0 is black and 1 white for one-bit output, and the reverse for
    // other depths. Further entries stay zero from the allocation.
    palette[0] = pdev->wOutputBpp == 1 ? 0 : kWhite;
    if (cEntries > 1) palette[1] = pdev->wOutputBpp == 1 ? kWhite : 0;
  } else if (pdev->wRenderPath == 0 && pdev->wOutputBpp == 1) {
    // PaletteWork on the device is scratch space, overwritten by each call that takes this branch.
    ULONG cColours = XLATEOBJ_cGetPalette(pxlo, XO_SRCPALETTE, PDEV_PALETTE_WORK_ENTRIES,
                                          reinterpret_cast<ULONG*>(pdev->PaletteWork));
    cColours = std::min<ULONG>(cColours, PDEV_PALETTE_WORK_ENTRIES);
    if (cColours != 0) {
      cEntries = std::min(cEntries, cColours);
      for (ULONG i = 0; i < cEntries; ++i) palette[i] = pdev->PaletteWork[i] & kWhite;
    } else if (ulBits == 1) {
      // With no source palette to read, a one-bit image still works: any nonzero translated value
      // counts as white.
      for (ULONG i = 0; i < cEntries; ++i) palette[i] = XLATEOBJ_iXlate(pxlo, i) != 0 ? kWhite : 0;
    } else {
      HeapFree(pdev->hHeap, 0, palette);
      return nullptr;
    }
  } else {
    for (ULONG i = 0; i < cEntries; ++i) palette[i] = XLATEOBJ_iXlate(pxlo, i) & kWhite;
  }
  *pcEntries = cEntries;
  return palette;
}

void SVC_FreePalette(PDEV* pdev, DWORD* pPalette) {
  if (pdev != nullptr && pPalette != nullptr) HeapFree(pdev->hHeap, 0, pPalette);
}

DWORD* SVC_GetTranslatePalette(PDEV* pdev, PVOID pColourRecord, ULONG iFormat, FLONG flRequest, ULONG* pcEntries) {
  if (pcEntries != nullptr) *pcEntries = 0;
  const auto* record = static_cast<const ColourTranslationRecord*>(pColourRecord);
  if (pdev == nullptr || record == nullptr || pcEntries == nullptr) return nullptr;
  if ((record->flFlags & flRequest & 0x2) != 0 && record->pxloTable != nullptr) {
    *pcEntries = record->pxloTable->cEntries;
    // This table still belongs to the translation object and must not be passed to
    // SVC_FreePalette.
    return reinterpret_cast<DWORD*>(record->pxloTable->pulXlate);
  }
  if ((record->flFlags & 0x1) == 0) return nullptr;
  SVC_FreePalette(pdev, pdev->pXlatePalette);
  // Cleared at once, because an unsupported format returns below and would otherwise leave a
  // pointer to freed memory.
  pdev->pXlatePalette = nullptr;
  ULONG ulBits;
  switch (iFormat) {
    case BMF_1BPP: ulBits = 1; break;
    case BMF_4BPP:
    case BMF_4RLE: ulBits = 4; break;
    case BMF_8BPP:
    case BMF_8RLE: ulBits = 8; break;
    default: return nullptr;
  }
  pdev->pXlatePalette = SVC_BuildPalette(pdev, record->pxlo, ulBits, pcEntries);
  return pdev->pXlatePalette;
}
