/*
 * Turns a string's glyph records into printer text and images. DLC_PrintGlyphRecords places each
 * glyph of mode 1 and gathers neighbours that share a slot into one pending run, which
 * DLC_FlushRun translates and prints. The pending run is flushed before an image is drawn, which
 * keeps the output in string order.
 */
#include "render/fontcache/download_text.h"

#include "plat/heap.h"

LONG DLC_FlushRun(DownloadFontCache* /*cache*/, const DownloadTextOps* ops, FontSlot* slot, DWORD first, DWORD count,
                  const BYTE* codes, DWORD byteLength, HANDLE heap) {
  if (byteLength == 0 || count == 0) return kRunPrinted;
  void* context = ops->placement.context;
  auto* ids = static_cast<BYTE*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, SIZE_T(byteLength) + 1));
  if (ids == nullptr) return kRunFailed;
  LONG result;
  if (DLC_TranslateString(slot, byteLength, codes, ids)) {
    // Codes take two bytes each, so 6 code bytes make 3 ids: 6 bytes in a wide id space, 3 in a
    // narrow one.
    const DWORD idBytes = slot->glyphIdSpace > 256 ? byteLength : byteLength / 2;
    result = ops->printRun(context, slot, first, count, ids, idBytes) ? kRunPrinted : kRunFailed;
    if (result == kRunPrinted) DLC_CountPrinted(slot, count);
  } else {
    // The glyphs were placed but their ids are not known: draw them rather than drop them.
    result = kRunAsImages;
    for (DWORD i = 0; i < count && result != kRunFailed; ++i)
      if (!ops->drawImage(context, first + i)) result = kRunFailed;
  }
  HeapFree(heap, 0, ids);
  return result;
}

BOOL DLC_PrintGlyphRecords(DownloadFontCache* cache, const DownloadTextOps* ops, GlyphRecord* records, DWORD n,
                           const BYTE* codes, HANDLE heap) {
  void* context = ops->placement.context;
  DWORD position = 0;
  DWORD previousCrossing = 0;
  bool pending = false;
  DWORD runFirst = 0, runCount = 0, runStart = 0, runLength = 0;
  FontSlot* runSlot = nullptr;
  auto flush = [&]() -> bool {
    if (!pending) return true;
    // Cleared before printing so that the same run cannot go out twice. A run drawn as images
    // counts as success.
    pending = false;
    return DLC_FlushRun(cache, ops, runSlot, runFirst, runCount, codes + runStart, runLength, heap) != kRunFailed;
  };
  for (DWORD i = 0; i < n; ++i) {
    GlyphRecord& r = records[i];
    if (r.mode == 1) {
      if (r.crossesClip != previousCrossing) ops->resetClip(context);
      // The high byte comes first: 0x30 0x42 gives 0x3042.
      const WORD code = r.byteCount >= 2 ? WORD((codes[position] << 8) | codes[position + 1]) : codes[position];
      if (ops->beginRecord != nullptr) ops->beginRecord(context, i);
      FontSlot* slot = nullptr;
      LONG placed;
      // Placement may ask for the pending run to be printed first; the same glyph is then tried
      // again with nothing pending.
      while ((placed = DLC_PlaceGlyph(cache, &ops->placement, code, pending, &slot)) == kPlaceFlushRun)
        if (!flush()) return FALSE;
      if (placed == kPlaceFatal) return FALSE;
      if (placed != kPlaceInPrinter || slot == nullptr) {
        // The caller's record itself is changed, which sends the glyph to drawImage below.
        r.mode = 0;
      } else {
        if (pending && slot != runSlot && !flush()) return FALSE;
        if (!pending) {
          pending = true;
          runFirst = i;
          runCount = 0;
          runStart = position;
          runLength = 0;
          runSlot = slot;
        }
        ++runCount;
        runLength += r.byteCount;
      }
    }
    // Reads one record ahead, so records[n] must exist; its zero byte count differs from the last
    // glyph's and ends the run.
    const DWORD nextBytes = records[i + 1].byteCount;
    if ((r.mode != 1 || nextBytes != r.byteCount) && !flush()) return FALSE;
    if (r.mode == 0 && !ops->drawImage(context, i)) return FALSE;
    position += r.byteCount;
    previousCrossing = r.crossesClip;
  }
  return flush();
}
