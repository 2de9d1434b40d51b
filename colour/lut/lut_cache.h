// The colour caches every cached kernel shares: per type and variant 893 colours, indexed by
// R + (G >> 1) + 2B, primed with white.
#pragma once

#include "colour/lut/lut_context.h"

// Looks a colour up in the type's cache plane and converts it on a miss.
template <class Convert>
inline DWORD CmCached(CmContext* ctx, DWORD colour, DWORD variant, DWORD slot, Convert convert) {
  colour &= CM_WHITE;
  CmCacheEntry& e = ctx->TypeBlocks[slot].Cache[variant & 1][CmCacheIndex(colour)];
  if (e.Key == colour) return e.Value;
  const DWORD value = convert(colour);
  e.Key = colour;
  e.Value = value;
  return value;
}

// Ten-bit outputs through the ten-bit cache of the type when it has one.
template <class Convert>
inline void CmCachedWide(CmContext* ctx, DWORD colour, DWORD variant, DWORD slot, DWORD out[CM_CHANNELS],
                         Convert convert) {
  colour &= CM_WHITE;
  CmWideCacheEntry* cache = ctx->WideTypeTables[slot].Cache[variant & 1];
  CmWideCacheEntry* e = cache != nullptr ? &cache[CmCacheIndex(colour)] : nullptr;
  if (e != nullptr && e->Key == colour) {
    out[CM_CH_Y] = e->Y;
    out[CM_CH_M] = e->M;
    out[CM_CH_C] = e->C;
    out[CM_CH_K] = e->K;
    return;
  }
  convert(colour, out);
  if (e != nullptr) *e = {colour, out[CM_CH_C], out[CM_CH_M], out[CM_CH_Y], out[CM_CH_K]};
}

inline void CmWriteWidePixel(BYTE* destination, DWORD i, const DWORD out[CM_CHANNELS]) {
  WORD* p = reinterpret_cast<WORD*>(destination) + 4 * static_cast<SIZE_T>(i);
  p[0] = static_cast<WORD>(out[CM_CH_K]);
  p[1] = static_cast<WORD>(out[CM_CH_Y]);
  p[2] = static_cast<WORD>(out[CM_CH_M]);
  p[3] = static_cast<WORD>(out[CM_CH_C]);
}
