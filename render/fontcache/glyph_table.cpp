// Glyph tables of the font slots: which direct ids are in the printer and which codes hold the
// hashed ids.
#include <cstring>

#include "plat/heap.h"
#include "render/fontcache/download_font_cache.h"

namespace {

// Rounds up to whole 16-bit words: 473 bits take 30 words.
DWORD Words(DWORD bits) { return (bits + 15) / 16; }
bool Bit(const WORD* words, DWORD i) { return (words[i / 16] >> (i % 16)) & 1; }
void SetBit(WORD* words, DWORD i) { words[i / 16] = WORD(words[i / 16] | (1u << (i % 16))); }

// Visits the hash entries from the code's home entry, wrapping once; answers the first entry
// that is empty (*empty set) or holds the code, or -1 after a full walk.
LONG Probe(const FontSlot* slot, WORD code, bool* empty) {
  const DWORD n = slot->codeMap->hashEntries;
  if (n == 0) return -1;
  // With 896 entries, 0x00A0 and 0x0420 (160 and 1056) share home entry 160; whichever comes
  // second goes to entry 161.
  const DWORD home = DWORD(code) % n;
  for (DWORD k = 0; k < n; ++k) {
    const DWORD e = (home + k) % n;
    // An empty entry ends the search because a code is stored in the first empty entry of its
    // walk. Clearing a single entry would hide codes stored behind it.
    if (!Bit(slot->glyphs.hashUsed, e)) {
      *empty = true;
      return LONG(e);
    }
    if (slot->glyphs.hashCodes[e] == code) {
      *empty = false;
      return LONG(e);
    }
  }
  return -1;
}

}  // namespace

const GlyphCodeMap* DLC_FindCodeMap(const DownloadFontCache* cache, WORD code) {
  for (DWORD i = 0; i < cache->codeMapCount; ++i)
    if (DLC_FindRange(&cache->codeMaps[i], code) != nullptr) return &cache->codeMaps[i];
  return nullptr;
}

DWORD DLC_GlyphTableSize(const GlyphCodeMap* map) {
  // For 473 direct ids and 551 hash entries this is 30 + 551 + 35 = 616 words, or 1232 bytes.
  return (Words(map->directIds) + map->hashEntries + Words(map->hashEntries)) * DWORD(sizeof(WORD));
}

BOOL DLC_AllocGlyphTable(DownloadFontCache* cache, const GlyphCodeMap* map, FontSlot* slot) {
  // One zeroed block holds all three tables, so a new slot starts with no glyph loaded. The table
  // pointers point into it and must not be freed separately.
  auto* block = static_cast<WORD*>(HeapAlloc(cache->heap, HEAP_ZERO_MEMORY, DLC_GlyphTableSize(map)));
  if (block == nullptr) return FALSE;
  slot->glyphBlock = block;
  slot->glyphs.directLoaded = block;
  slot->glyphs.hashCodes = block + Words(map->directIds);
  slot->glyphs.hashUsed = slot->glyphs.hashCodes + map->hashEntries;
  return TRUE;
}

// Answers 1 for loaded, 0 for not loaded and -1 for a code outside the map. A full hash table
// without the code also gives 0; DLC_AssignGlyphId then refuses it.
LONG DLC_IsGlyphLoaded(const FontSlot* slot, WORD code) {
  const GlyphCodeRange* r = DLC_FindRange(slot->codeMap, code);
  if (r == nullptr) return -1;
  if (r->kind == kGlyphRangeDirect) return Bit(slot->glyphs.directLoaded, DWORD(r->firstGlyphId) + code - r->firstCode);
  bool empty = false;
  const LONG e = Probe(slot, code, &empty);
  return e >= 0 && !empty ? 1 : 0;
}

// Changes no table entry, so the glyph must be marked before an id is assigned to another code;
// otherwise both could get the same one.
LONG DLC_AssignGlyphId(FontSlot* slot, WORD code) {
  const GlyphCodeRange* r = DLC_FindRange(slot->codeMap, code);
  if (r == nullptr) return -1;
  if (r->kind == kGlyphRangeDirect) return LONG(r->firstGlyphId) + code - r->firstCode;
  // After one full walk, later hashed codes are refused without probing, even those already
  // stored. Callers therefore ask DLC_IsGlyphLoaded first.
  if (slot->hashFull == 0) {
    bool empty = false;
    const LONG e = Probe(slot, code, &empty);
    if (e >= 0) return LONG(r->firstGlyphId) + e;
  }
  slot->hashFull = 1;
  return -1;
}

BOOL DLC_MarkGlyph(FontSlot* slot, WORD code, WORD glyphId) {
  const GlyphCodeMap* map = slot->codeMap;
  // Reverses the id calculation: with 128 direct ids, id 288 is hash entry 160.
  if (glyphId < map->directIds) {
    SetBit(slot->glyphs.directLoaded, glyphId);
  } else if (DWORD(glyphId - map->directIds) < map->hashEntries) {
    const DWORD e = DWORD(glyphId - map->directIds);
    slot->glyphs.hashCodes[e] = code;
    SetBit(slot->glyphs.hashUsed, e);
  }
  return TRUE;
}

// Expects the codes to be placed already. A hashed code that is not stored gives FALSE, with the
// ids before it already written; a direct code is translated without looking at its loaded bit.
BOOL DLC_TranslateString(const FontSlot* slot, DWORD byteLength, const BYTE* codes, BYTE* glyphIds) {
  const GlyphCodeMap* map = slot->codeMap;
  const DWORD step = map->bytesPerChar == 1 ? 1 : 2;
  const bool wide = slot->glyphIdSpace > 256;
  BYTE* out = glyphIds;
  for (DWORD at = 0; at + step <= byteLength; at += step) {
    // Two-byte codes are read high byte first, whatever the machine's byte order.
    const WORD code = step == 2 ? WORD((codes[at] << 8) | codes[at + 1]) : codes[at];
    const GlyphCodeRange* r = DLC_FindRange(map, code);
    if (r == nullptr) return FALSE;
    LONG id;
    if (r->kind == kGlyphRangeDirect) {
      id = LONG(r->firstGlyphId) + code - r->firstCode;
    } else {
      bool empty = false;
      const LONG e = Probe(slot, code, &empty);
      if (e < 0 || empty) return FALSE;
      id = LONG(r->firstGlyphId) + e;
    }
    // Wide ids are also written high byte first: 288 becomes 0x01, 0x20. The output needs two
    // bytes per character then.
    if (wide) *out++ = BYTE(id >> 8);
    *out++ = BYTE(id);
  }
  return TRUE;
}
