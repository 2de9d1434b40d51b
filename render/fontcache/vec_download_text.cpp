// Downloaded-font text on the vector path (graphics slot 48) and the document's download-font
// cache behind it (slots 50, 52 and 54): the glyph records of a string are placed in printer
// fonts through the cache, and what goes to the printer is written by the PDL module's font
// primitives.
#include <cstring>

#include "contracts/services/gdi_services_calls.h"
#include "contracts/device/pdev.h"
#include "pdl/pclxl/fonts/xl_font_download.h"
#include "plat/kernel.h"
#include "plat/spooler.h"
#include "render/fontcache/cache_values.h"
#include "render/fontcache/download_text.h"
#include "render/text/vec_text.h"
#include "render/vector/vec_layer.h"

namespace {

constexpr DWORD kPrimSetRopDefault = 15;
constexpr DWORD kPrimResetClip = 18;
constexpr DWORD kPrimGlyphSize = 34;
constexpr DWORD kPrimFontHeader = 36;
constexpr DWORD kPrimDownloadChar = 37;
constexpr DWORD kPrimDownloadedText = 38;
constexpr DWORD kPrimRemoveFont = 39;
constexpr DWORD kPrimFontCaps = 40;
constexpr DWORD kPrimHeaderEstimate = 41;
constexpr DWORD kPrimSameFont = 43;
constexpr DWORD kSlotGlyphPrep = 50;
constexpr DWORD kSlotReleasePrep = 51;
constexpr DWORD kSlotGlyphBitmap = 53;
constexpr DWORD kSlotOpenCache = 54;

constexpr DWORD kCapsLimit = 1, kCapsSlots = 2, kCapsInitialUsed = 3, kCapsSharedBuffer = 7;
constexpr DWORD kDmttDownloadOutline = 4;
constexpr DWORD kCapsWordText = 3;
constexpr DWORD kCapsWideCodeMap = 0x100000;
constexpr DWORD kGlyphFormatTrueType = 1;

using PFN_GlyphSize = DWORD (*)(PDEV*, PVOID, PVOID, PVOID, WORD, WORD, HGLYPH);
using PFN_FontHeader = BOOL (*)(PDEV*, PVOID, const IFIMETRICS*, XFORMOBJ*, FONTOBJ*);
using PFN_DownloadChar = BOOL (*)(PDEV*, HGLYPH, PVOID, const IFIMETRICS*, WORD, WORD, PVOID, PVOID, DWORD);
using PFN_DownloadedText = BOOL (*)(PDEV*, const GLYPHPOS*, PVOID, const BYTE*, const BYTE*, DWORD, BOOL);
using PFN_RemoveFont = BOOL (*)(PDEV*, PVOID, LONG, DWORD);
using PFN_FontCaps = DWORD (*)(PDEV*, DWORD, DWORD);
using PFN_HeaderEstimate = DWORD (*)(PDEV*, DWORD);
using PFN_SameFont = BOOL (*)(PDEV*, PVOID, FONTOBJ*, DWORD);
using PFN_ResetClip = BOOL (*)(PDEV*);
using PFN_SetRopDefault = BOOL (*)(PDEV*, DWORD);
using PFN_GlyphPrep = BOOL (*)(PDEV*, STROBJ*, FONTOBJ*, CLIPOBJ*, XFORMOBJ*, DownloadPrepValues*);
using PFN_ReleasePrep = ULONG_PTR (*)(PDEV*);
using PFN_GlyphBitmap = BOOL (*)(PDEV*, STROBJ*, FONTOBJ*, CLIPOBJ*, HGLYPH, const POINTL*);
using PFN_OpenCache = BOOL (*)(PDEV*, DownloadPrepValues*);

// A module without this primitive answers 0 to each question, which the cache setup reads as no
// shared buffer and nothing used initially.
DWORD FontCaps(PDEV* pdev, DWORD key, DWORD value) {
  auto caps = Vec_Prim<PFN_FontCaps>(pdev, kPrimFontCaps);
  return caps != nullptr ? caps(pdev, key, value) : 0;
}

// What the placement of one string's glyphs works on.
struct DownloadCall {
  PDEV* pdev;
  STROBJ* pstro;
  FONTOBJ* pfo;
  CLIPOBJ* pco;
  XFORMOBJ* pxo;
  const IFIMETRICS* ifi;
  GLYPHPOS* positions;
  // 1 means quarter-turned text; InitSlot then measures the cell along x instead of y.
  LONG orientation;
  DWORD downloadMode;
  DWORD record;     // the record being placed
  PVOID glyphData;  // the engine's data of that record's glyph, fetched for its size
};

// The context of each callback is the DownloadCall on the stack of Vec_DownloadFontTextOut, so it
// must not be kept beyond that call.
DownloadCall& Call(void* context) { return *static_cast<DownloadCall*>(context); }
HGLYPH Glyph(const DownloadCall& c) { return c.positions[c.record].hg; }

// Without the primitive no slot matches, and placement goes on to build a new one.
BOOL HoldsFont(void* context, const FontSlot* slot) {
  DownloadCall& c = Call(context);
  auto same = Vec_Prim<PFN_SameFont>(c.pdev, kPrimSameFont);
  return same != nullptr && same(c.pdev, const_cast<FontSlot*>(slot), c.pfo, slot->codeMapId);
}

DWORD HeaderEstimate(void* context) {
  DownloadCall& c = Call(context);
  auto estimate = Vec_Prim<PFN_HeaderEstimate>(c.pdev, kPrimHeaderEstimate);
  return estimate != nullptr ? estimate(c.pdev, 0) : kDlcHeaderEstimateBitmap;
}

// The slot's cell and advance from the font box and the average or widest advance, upright or
// quarter-turned.
BOOL InitSlot(void* context, DownloadFontCache* cache, FontSlot* slot, const GlyphCodeMap* map) {
  DownloadCall& c = Call(context);
  const IFIMETRICS* ifi = c.ifi;
  POINTL box[2] = {{ifi->rclFontBox.left, ifi->rclFontBox.top}, {ifi->rclFontBox.right, ifi->rclFontBox.bottom}};
  POINTL corners[2] = {};
  // A failed transform leaves a cell height of 0 instead of stopping the slot setup.
  if (!GdiSvc_XFORMOBJ_bApplyXform(c.pdev, c.pxo, XF_LTOL, 2, box, corners)) corners[0] = corners[1] = {0, 0};
  const bool fixedPitch = (ifi->jWinPitchAndFamily & 1) != 0;
  // The advance is a horizontal vector in font units. It is transformed and stored for fixed-pitch
  // fonts; for others both advance fields stay 0.
  POINTL advanceIn{map->id == 1 ? ifi->fwdAveCharWidth : ifi->fwdMaxCharInc, 0}, advance{};
  if (fixedPitch && !GdiSvc_XFORMOBJ_bApplyXform(c.pdev, c.pxo, XF_LTOL, 1, &advanceIn, &advance)) advance = {0, 0};
  DownloadFontInfo info{};
  info.cxMax = LONG(c.pfo->cxMax);
  info.variablePitch = (ifi->jWinPitchAndFamily >> 1) & 1;
  // A quarter turn swaps the axes, so the height of the font box appears as an x distance and the
  // advance as a y distance.
  if (c.orientation == 1) {
    info.angle = 2700;
    info.cellHeight = corners[1].x - corners[0].x;
    if (fixedPitch) info.advanceY = advance.y;
  } else {
    info.cellHeight = corners[0].y - corners[1].y;
    if (fixedPitch) info.advanceX = advance.x;
  }
  // The sign depends on the direction of the transformed axis: corners at y = -90 and y = 20 give
  // -110, stored as 110.
  if (info.cellHeight < 0) info.cellHeight = -info.cellHeight;
  info.cellHeight2 = info.cellHeight;
  const SlotDescriptor values{nullptr,       map->id, c.pfo->iUniq, DWORD(c.pfo->iTTUniq), DWORD(c.pfo->flFontType),
                              c.downloadMode};
  if (DLC_InitSlot(cache, slot, map, &info, &values)) return TRUE;
  // The FALSE below becomes kPlaceFatal in DLC_PlaceGlyph, which ends the string instead of
  // falling back to an image.
  Vec_SetOutOfMemory(c.pdev);
  return FALSE;
}

// FALSE, also when the primitive is absent, makes DLC_PlaceGlyph give the slot back and draw the
// glyph as an image.
BOOL DownloadHeader(void* context, FontSlot* slot) {
  DownloadCall& c = Call(context);
  auto header = Vec_Prim<PFN_FontHeader>(c.pdev, kPrimFontHeader);
  return header != nullptr && header(c.pdev, slot, c.ifi, c.pxo, c.pfo);
}

// Besides measuring, this leaves the glyph's data in the call for DownloadChar, so it has to run
// first for the same record. DLC_PlaceGlyph keeps that order.
DWORD GlyphSize(void* context, FontSlot* slot, WORD code) {
  DownloadCall& c = Call(context);
  auto size = Vec_Prim<PFN_GlyphSize>(c.pdev, kPrimGlyphSize);
  if (size == nullptr) return 0;
  c.glyphData = nullptr;
  ULONG_PTR format = 0;
  DLC_GetSlotDescriptorValue(slot, 5, &format);
  // TrueType fonts are measured from the glyph handle with null data; other formats need the
  // glyph's bits from the engine.
  if (format != kGlyphFormatTrueType) {
    HGLYPH hg = Glyph(c);
    GLYPHDATA* gd = nullptr;
    // A glyph without bits counts as size 0, which sends it to the image path.
    if (GdiSvc_FONTOBJ_cGetGlyphs(c.pdev, c.pfo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd)) != 1 ||
        gd == nullptr || gd->gdf.pgb == nullptr)
      return 0;
    c.glyphData = gd;
  }
  return size(c.pdev, c.glyphData, slot, nullptr, code, 0, Glyph(c));
}

// Uses the data GlyphSize fetched for the current record; it is null for TrueType fonts.
BOOL DownloadChar(void* context, FontSlot* slot, WORD code, WORD glyphId) {
  DownloadCall& c = Call(context);
  auto download = Vec_Prim<PFN_DownloadChar>(c.pdev, kPrimDownloadChar);
  return download != nullptr && download(c.pdev, Glyph(c), c.glyphData, c.ifi, code, glyphId, slot, nullptr, 0);
}

void RemoveFont(void* context, const FontSlot* slot) {
  DownloadCall& c = Call(context);
  if (auto remove = Vec_Prim<PFN_RemoveFont>(c.pdev, kPrimRemoveFont))
    remove(c.pdev, const_cast<FontSlot*>(slot), slot->identifier, 0);
}

// The run starts at index first of the positions array, while glyphIds already begins at the run's
// own first id.
BOOL PrintRun(void* context, FontSlot* slot, DWORD first, DWORD /*count*/, const BYTE* glyphIds, DWORD idBytes) {
  DownloadCall& c = Call(context);
  auto text = Vec_Prim<PFN_DownloadedText>(c.pdev, kPrimDownloadedText);
  // When the string does not use default placement, the primitive is told to follow the position
  // of each glyph.
  const BOOL explicitPositions = (c.pstro->flAccel & SO_FLAG_DEFAULT_PLACEMENT) == 0;
  return text != nullptr && text(c.pdev, &c.positions[first], slot, nullptr, glyphIds, idBytes, explicitPositions);
}

BOOL DrawImage(void* context, DWORD record) {
  DownloadCall& c = Call(context);
  // An image cannot go inside a character definition.
  XL_EndChar(c.pdev);
  // A module may supply its own glyph drawing in this slot; otherwise the common routine draws the
  // image.
  auto glyph = Vec_Slot<PFN_GlyphBitmap>(c.pdev, kSlotGlyphBitmap);
  if (glyph == nullptr) glyph = &Vec_DrawGlyphBitmap;
  const POINTL origin = c.positions[record].ptl;
  return glyph(c.pdev, c.pstro, c.pfo, c.pco, c.positions[record].hg, &origin);
}

// Restores both clip and raster operation through the module; a primitive that is absent is
// skipped.
void ResetClip(void* context) {
  DownloadCall& c = Call(context);
  if (auto reset = Vec_Prim<PFN_ResetClip>(c.pdev, kPrimResetClip)) reset(c.pdev);
  if (auto rop = Vec_Prim<PFN_SetRopDefault>(c.pdev, kPrimSetRopDefault)) rop(c.pdev, 1);
}

// Must run before the placement callbacks of a record, since Glyph looks up the handle through
// this index. Dropping the data pointer keeps one glyph's bits from being downloaded for another.
void BeginRecord(void* context, DWORD record) {
  Call(context).record = record;
  Call(context).glyphData = nullptr;
}

DownloadTextOps OpsFor(DownloadCall* call) {
  DownloadTextOps ops{};
  // The initializer is positional and must follow the member order of GlyphPlacementOps, with the
  // context first.
  ops.placement = {call,       &HoldsFont,    &HeaderEstimate, &InitSlot, &DownloadHeader,
                   &GlyphSize, &DownloadChar, &RemoveFont};
  ops.printRun = &PrintRun;
  ops.drawImage = &DrawImage;
  ops.resetClip = &ResetClip;
  ops.beginRecord = &BeginRecord;
  return ops;
}

// Does the same as RemoveFont for callers that have just the device, because closing the cache
// happens outside any string.
BOOL RemoveFontOfSlot(PDEV* pdev, const FontSlot* slot) {
  auto remove = Vec_Prim<PFN_RemoveFont>(pdev, kPrimRemoveFont);
  return remove != nullptr && remove(pdev, const_cast<FontSlot*>(slot), slot->identifier, 0);
}

}  // namespace

// Can be called for each string: an existing cache is reused and just its current values are
// reported. When a new cache cannot be set up, the device is left without one, so a later call
// starts again.
BOOL Vec_OpenDownloadCache(PDEV* pdev, DownloadPrepValues* out) {
  if (pdev == nullptr || out == nullptr) return FALSE;
  if (DownloadFontCache* cache = pdev->pFontCache) {
    *out = {cache->descriptor->sharedBuffer, cache->descriptor->downloadMode, cache->descriptor->glyphFormat};
    return TRUE;
  }
  // A device without its own heap uses the process heap; the same choice is made for the buffer
  // and the cache.
  HANDLE heap = pdev->hHeap != nullptr ? pdev->hHeap : GetProcessHeap();
  DownloadDescriptor values{};
  // A size of 0 means the module needs no shared buffer, which is not an error.
  if (const DWORD bytes = FontCaps(pdev, kCapsSharedBuffer, 0); bytes != 0) {
    values.sharedBuffer = HeapAlloc(heap, HEAP_ZERO_MEMORY, bytes);
    if (values.sharedBuffer == nullptr) {
      Vec_SetOutOfMemory(pdev);
      return FALSE;
    }
  }
  values.initialUsed = FontCaps(pdev, kCapsInitialUsed, 0);
  auto getDevmode = pdev->services.svc.pfnGetDevmode;
  const auto* devmode = static_cast<const DEVMODEW*>(getDevmode != nullptr ? getDevmode(pdev) : pdev->pDevmode);
  // Without a device mode, or with another TrueType option, glyphs are downloaded as bitmaps.
  values.downloadMode =
      devmode != nullptr && devmode->dmTTOption == kDmttDownloadOutline ? kDlcModeOutline : kDlcModeBitmap;
  DownloadFontCache* cache = DLC_AllocCache(heap);
  if (cache == nullptr) {
    // No cache exists yet to hold the buffer, so it is freed here.
    if (values.sharedBuffer != nullptr) HeapFree(heap, 0, values.sharedBuffer);
    Vec_SetOutOfMemory(pdev);
    return FALSE;
  }
  pdev->pFontCache = cache;
  // The capability bit selects map W; without it map J applies. Both are constants, so the address
  // put into the configuration below stays valid as long as the cache lives.
  const GlyphCodeMap& map = (pdev->Caps[kCapsWordText] & kCapsWideCodeMap) != 0 ? DLC_CodeMapW() : DLC_CodeMapJ();
  const DownloadFontCacheConfig config{LONG(FontCaps(pdev, kCapsSlots, 0)), 1, &map, FontCaps(pdev, kCapsLimit, 0)};
  if (!DLC_InitCache(cache, &config, &values)) {
    DLC_DestroyCache(cache);
    pdev->pFontCache = nullptr;
    if (values.sharedBuffer != nullptr) HeapFree(heap, 0, values.sharedBuffer);
    Vec_SetOutOfMemory(pdev);
    return FALSE;
  }
  *out = {values.sharedBuffer, values.downloadMode, values.glyphFormat};
  return TRUE;
}

BOOL Vec_HasDownloadCache(PDEV* pdev) { return pdev != nullptr && pdev->pFontCache != nullptr; }

// The device pointer is cleared first, so Vec_HasDownloadCache already answers FALSE while the
// fonts are being removed. The slots must outlive the loop because the primitive gets each slot
// and its identifier.
void Vec_CloseDownloadCache(PDEV* pdev) {
  if (pdev == nullptr || pdev->pFontCache == nullptr) return;
  DownloadFontCache* cache = pdev->pFontCache;
  pdev->pFontCache = nullptr;
  for (LONG i = 0; i < cache->slotCount; ++i)
    if (cache->slots[i].identifier != 0) RemoveFontOfSlot(pdev, &cache->slots[i]);
  DLC_DestroyCache(cache);
}

// Frees the cache without writing RemoveFont, so nothing goes to the printer;
// Vec_CloseDownloadCache is the variant that does.
void Vec_ReleaseDownloadCache(PDEV* pdev) {
  if (pdev == nullptr || pdev->pFontCache == nullptr) return;
  DLC_DestroyCache(pdev->pFontCache);
  pdev->pFontCache = nullptr;
}

// Prints a string in four steps: copy the codes, open and prepare the cache, build glyph records,
// and hand them to DLC_PrintGlyphRecords. FALSE before the last step means nothing was printed
// here.
BOOL Vec_DownloadFontTextOut(PDEV* pdev, SURFOBJ* /*pso*/, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco,
                             BRUSHOBJ* pboFore) {
  if (pdev == nullptr || pstro == nullptr || pfo == nullptr || pstro->pwszOrg == nullptr) return FALSE;
  XFORMOBJ* pxo = GdiSvc_FONTOBJ_pxoGetXform(pdev, pfo);
  const IFIMETRICS* ifi = GdiSvc_FONTOBJ_pifi(pdev, pfo);
  if (pxo == nullptr || ifi == nullptr) return FALSE;
  // The top bit is masked off the glyph count, leaving at most 0x7FFFFFFF for the size
  // calculations.
  const SIZE_T n = pstro->cGlyphs & 0x7FFFFFFF;
  if (n == 0) return FALSE;
  // The records behind the code string keep their own alignment.
  constexpr SIZE_T kAlign = alignof(GlyphRecord) > alignof(GLYPHPOS) ? alignof(GlyphRecord) : alignof(GLYPHPOS);
  // Two bytes per code plus a two-byte terminator, rounded up to the alignment: 5 codes with an
  // alignment of 8 take 12 bytes, rounded to 16.
  const SIZE_T codeBytes = (2 * n + 2 + kAlign - 1) & ~(kAlign - 1);
  // One block holds codes, records and positions, each array with a spare zeroed entry at its end,
  // so a single HeapFree releases them.
  const SIZE_T bytes = codeBytes + (sizeof(GlyphRecord) + sizeof(GLYPHPOS)) * (n + 1);
  HANDLE heap = pdev->hHeap != nullptr ? pdev->hHeap : GetProcessHeap();
  auto* block = static_cast<BYTE*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, bytes));
  if (block == nullptr) {
    Vec_SetOutOfMemory(pdev);
    return FALSE;
  }
  BYTE* codes = block;
  auto* records = reinterpret_cast<GlyphRecord*>(block + codeBytes);
  auto* positions = reinterpret_cast<GLYPHPOS*>(block + codeBytes + sizeof(GlyphRecord) * (n + 1));
  for (SIZE_T i = 0; i < n; ++i) {
    // High byte first, the order in which DLC_TranslateString reads two-byte codes.
    codes[2 * i] = BYTE(pstro->pwszOrg[i] >> 8);
    codes[2 * i + 1] = BYTE(pstro->pwszOrg[i]);
  }
  BOOL result = FALSE;
  // The loop runs once; break is the common exit to the cleanup below it.
  do {
    DownloadPrepValues values{};
    auto open = Vec_Slot<PFN_OpenCache>(pdev, kSlotOpenCache);
    if (open == nullptr) open = &Vec_OpenDownloadCache;
    // Success of the open call is not enough: a replacement in the slot might not create a cache,
    // and the code below dereferences it.
    if (!open(pdev, &values) || pdev->pFontCache == nullptr) break;
    // Without the module's preparation the slot holds the cache question, which changes nothing.
    auto prep = Vec_Slot<PFN_GlyphPrep>(pdev, kSlotGlyphPrep);
    if (prep != nullptr && !prep(pdev, pstro, pfo, pco, pxo, &values)) break;
    DownloadDescriptor* descriptor = pdev->pFontCache->descriptor;
    // The preparation may have changed the values, so they are stored back before records are
    // built or glyphs placed.
    descriptor->sharedBuffer = values.sharedBuffer;
    descriptor->downloadMode = values.downloadMode;
    descriptor->glyphFormat = values.glyphFormat;
    const BOOL download = values.downloadMode != kDlcModeNone;
    // A negative count is a failure. Zero means there is nothing to draw and counts as success,
    // without touching the text color.
    const LONG count = Vec_BuildGlyphRecords(pdev, pstro, pfo, pco, pxo, codes, download, records, positions, ifi);
    if (count < 0) break;
    if (count == 0) {
      result = TRUE;
      break;
    }
    Vec_SelectTextColor(pdev, pboFore);
    // The first record's orientation stands for the whole string; the count check above ensures
    // that this record exists.
    DownloadCall call{pdev, pstro,  pfo, pco, pxo, ifi, positions, records[0].orientation, values.downloadMode,
                      0,    nullptr};
    const DownloadTextOps ops = OpsFor(&call);
    result = DLC_PrintGlyphRecords(pdev->pFontCache, &ops, records, DWORD(count), codes, heap);
  } while (false);
  // Runs on each way out of the loop, including when the cache could not be opened or the
  // preparation failed.
  if (auto release = Vec_Slot<PFN_ReleasePrep>(pdev, kSlotReleasePrep)) release(pdev);
  HeapFree(heap, 0, block);
  // The flag describes this string's clip and must not carry over to the next one.
  pdev->dwFontFlags &= ~VEC_TEXT_COMPLEX_CLIP;
  return result;
}
