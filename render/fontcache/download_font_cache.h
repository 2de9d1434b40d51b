// The download-font cache of one document: which fonts the driver built in the printer (32
// slots), which glyphs each holds, and how much printer memory they are estimated to take.
// It writes nothing itself; the text layer and the PDL module consult it.
#pragma once

#include "contracts/device/download_prep_values.h"
#include "plat/basetypes.h"
#include "render/fontcache/glyph_code_map.h"

inline constexpr LONG kDlcDefaultSlotCount = 32;
inline constexpr DWORD kDlcDefaultMemoryLimit = 2097152;
inline constexpr DWORD kDlcPinnedUseCount = 0xFFFFFFFF;
inline constexpr DWORD kDlcHeaderEstimateOutline = 34880;
inline constexpr DWORD kDlcHeaderEstimateBitmap = 4604;

// DLC_UseCount operations.
inline constexpr DWORD kDlcUseSet = 1;
inline constexpr DWORD kDlcUseAdd = 2;
inline constexpr DWORD kDlcUsePin = 3;

struct DownloadFontInfo {
  LONG advanceX, advanceY;  // fixed pitch only; 0 for a variable-pitch font
  LONG cxMax;
  LONG cellHeight, cellHeight2;
  LONG variablePitch;
  LONG angle;  // tenths of a degree: 0 or 2700
};

struct DownloadDescriptor {
  PVOID sharedBuffer;  // owned by the cache
  DWORD initialUsed;
  DWORD downloadMode;  // kDlcMode*
  DWORD glyphFormat;
};

struct SlotDescriptor {
  PVOID workBuffer;
  DWORD codeMapId;
  DWORD iUniq;
  DWORD iTTUniq;
  DWORD flFontType;
  DWORD glyphFormat;  // 1 TrueType data, 2 bitmap glyphs
};

// Glyph table of a slot: the loaded bits of the direct ids, the code held by each hash entry,
// and the occupancy bits of the hash entries. Occupancy is kept apart from the code so that
// code 0 can be recorded like any other.
struct GlyphTable {
  WORD* directLoaded;  // (direct ids + 15) / 16 words
  WORD* hashCodes;     // hash entries
  WORD* hashUsed;      // (hash entries + 15) / 16 words
};

struct FontSlot {
  LONG identifier;  // 0 free; -1 - index while occupied
  DWORD codeMapId;
  DWORD glyphIdSpace;
  DownloadFontInfo info;
  const GlyphCodeMap* codeMap;
  DWORD hashFull;
  DWORD useCount;
  DWORD chargedMemory;
  GlyphTable glyphs;
  PVOID glyphBlock;  // the one allocation behind `glyphs`
  SlotDescriptor* descriptor;
};

struct DownloadFontCacheConfig {
  LONG slotCount;
  DWORD codeMapCount;
  const GlyphCodeMap* codeMaps;  // copied
  DWORD memoryLimit;
};

struct DownloadFontCache {
  HANDLE heap;
  LONG slotCount;
  DWORD codeMapCount;
  GlyphCodeMap* codeMaps;
  DWORD memoryLimit;
  DWORD memoryUsed;
  FontSlot* slots;
  DownloadDescriptor* descriptor;
};

// Zero-filled records from `heap`.
DownloadFontCache* DLC_AllocCache(HANDLE heap);
BOOL DLC_InitCache(DownloadFontCache* cache, const DownloadFontCacheConfig* config, const DownloadDescriptor* values);
// Frees every slot, the arrays, the descriptor with its shared buffer and the cache.
void DLC_DestroyCache(DownloadFontCache* cache);

FontSlot* DLC_GetSlot(DownloadFontCache* cache, LONG index);
LONG DLC_SlotIndex(const DownloadFontCache* cache, const FontSlot* slot);
FontSlot* DLC_AllocSlot(DownloadFontCache* cache);
BOOL DLC_InitSlot(DownloadFontCache* cache, FontSlot* slot, const GlyphCodeMap* map, const DownloadFontInfo* info,
                  const SlotDescriptor* values);
void DLC_ClearSlot(DownloadFontCache* cache, FontSlot* slot);
void DLC_FreeSlot(DownloadFontCache* cache, FontSlot* slot);
LONG DLC_OccupiedCount(const DownloadFontCache* cache);

FontSlot* DLC_SelectVictim(DownloadFontCache* cache);
DWORD DLC_UseCount(FontSlot* slot, DWORD operation, DWORD value);

BOOL DLC_Fits(const DownloadFontCache* cache, DWORD n);
BOOL DLC_HeaderFits(const DownloadFontCache* cache, DWORD e);
BOOL DLC_FitsWithHeadroom(const DownloadFontCache* cache, DWORD n, DWORD e);
void DLC_ChargeHeader(DownloadFontCache* cache, FontSlot* slot, DWORD e);
void DLC_ChargeGlyph(DownloadFontCache* cache, FontSlot* slot, DWORD n);
void DLC_AddCacheMemory(DownloadFontCache* cache, DWORD n);
void DLC_ReleaseSlotMemory(DownloadFontCache* cache, FontSlot* slot);
// Memory charged to no slot (the initial amount and DLC_AddCacheMemory): eviction cannot free it.
DWORD DLC_UnchargedMemory(const DownloadFontCache* cache);

// Glyph tables and code maps.
const GlyphCodeMap* DLC_FindCodeMap(const DownloadFontCache* cache, WORD code);
DWORD DLC_GlyphTableSize(const GlyphCodeMap* map);
BOOL DLC_AllocGlyphTable(DownloadFontCache* cache, const GlyphCodeMap* map, FontSlot* slot);
// 1 loaded, 0 not loaded, -1 code in no range of the slot's map.
LONG DLC_IsGlyphLoaded(const FontSlot* slot, WORD code);
// The id a code not yet loaded would get, or -1 (hash table full: the slot stays full).
LONG DLC_AssignGlyphId(FontSlot* slot, WORD code);
BOOL DLC_MarkGlyph(FontSlot* slot, WORD code, WORD glyphId);
// Codes two bytes each, high byte first, into glyph ids (two bytes high first when the
// glyph-id space exceeds 256, else one). FALSE when any code has no glyph in the printer.
BOOL DLC_TranslateString(const FontSlot* slot, DWORD byteLength, const BYTE* codes, BYTE* glyphIds);
