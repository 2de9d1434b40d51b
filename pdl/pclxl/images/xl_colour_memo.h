// A record of the colours one image's pixels converted to, so that a colour seen again on a later
// row is not sent through the colour translation and the device colour a second time.
//
// It gives exactly what the per-pixel path gives. During one drawing call the translation and the
// device colour are fixed functions of the colour, but for their caches' starting entries: the
// ICC cube cache answers black for an unseen black (its empty entry has key 0), and the device
// colour's cache answers its primed value for white. A colour that the translation turns into
// black or white is therefore never recorded, and always asked for: every other recorded result is
// what a second request would answer. Skipping that request changes nothing later either, as a
// cache's starting entry is left once and for all by the first request of a colour, which the
// record only keeps.
#pragma once

#include "plat/basetypes.h"

struct PdlModuleState;

struct XlColourMemo {
  DWORD* entries;  // the converted colour in bits 0..23, the colour's tag and a mark in 24..31
  DWORD indexBits;
};

// Scratch bytes a pixel PDL_ConvertThroughMemo needs for a row.
inline constexpr DWORD kXlMemoWorkBytesPerPixel = 10;

// A record sized for an image of `pixels` source pixels; none (entries null) for images too
// small to repay it or when memory is short, and the conversion then goes pixel by pixel.
void PDL_OpenColourMemo(PdlModuleState* state, unsigned long long pixels, XlColourMemo* memo);
void PDL_CloseColourMemo(PdlModuleState* state, XlColourMemo* memo);

// Where a colour (0x00BBGGRR) stands in the record and the tag that tells it from the other
// colours of that place.
struct XlMemoPlace {
  DWORD index;
  DWORD mark;
};
inline XlMemoPlace PDL_MemoPlace(const XlColourMemo& memo, DWORD colour);

// Converts a row of RGB triples in place: recorded colours from the record, the others through
// `translate` and then `device` (each maps a row of triples in place, pixel by pixel), as one row
// of those colours in their order; their results are then recorded. `work` holds
// kXlMemoWorkBytesPerPixel bytes a pixel. Without a record both run on the row as it is.
template <class Translate, class Device>
void PDL_ConvertThroughMemo(const XlColourMemo& memo, BYTE* rgb, DWORD pixels, BYTE* work, Translate translate,
                            Device device);

// ---- implementation ----

namespace xlmemo {

inline DWORD TripleAt(const BYTE* p) { return p[0] | (p[1] << 8) | (static_cast<DWORD>(p[2]) << 16); }

inline void PutTriple(BYTE* p, DWORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
  p[2] = static_cast<BYTE>(v >> 16);
}

inline constexpr DWORD kValueMask = 0xFFFFFF;
inline constexpr DWORD kBlack = 0;
inline constexpr DWORD kWhite = 0xFFFFFF;
inline constexpr DWORD kColourBits = 24;
inline constexpr DWORD kMarkBit = 0x80000000;
// An odd multiplier makes the product modulo 2^24 a one-to-one scramble of the colour, as is the
// shift-and-xor after it; its top bits give the place, the rest the tag, so place and tag name
// the colour alone. Neighbouring colours of a photograph land far apart.
inline constexpr DWORD kScramble = 0x9E3779;
// The record is far larger than the processor's nearest caches: a place is fetched this many
// pixels before it is read.
inline constexpr DWORD kFetchAhead = 16;

}  // namespace xlmemo

inline XlMemoPlace PDL_MemoPlace(const XlColourMemo& memo, DWORD colour) {
  DWORD h = (colour * xlmemo::kScramble) & xlmemo::kValueMask;
  h ^= h >> 12;
  const DWORD tagBits = xlmemo::kColourBits - memo.indexBits;
  return {h >> tagBits, xlmemo::kMarkBit | ((h & ((1u << tagBits) - 1)) << xlmemo::kColourBits)};
}

template <class Translate, class Device>
void PDL_ConvertThroughMemo(const XlColourMemo& memo, BYTE* rgb, DWORD pixels, BYTE* work, Translate translate,
                            Device device) {
  if (memo.entries == nullptr || work == nullptr) {
    translate(rgb, pixels);
    device(rgb, pixels);
    return;
  }
  DWORD* at = reinterpret_cast<DWORD*>(work);
  BYTE* asked = work + sizeof(DWORD) * static_cast<size_t>(pixels);
  BYTE* translated = asked + 3 * static_cast<size_t>(pixels);
  DWORD misses = 0;
  for (DWORD i = 0; i < pixels; ++i) {
    if (i + xlmemo::kFetchAhead < pixels) {
      const DWORD ahead = xlmemo::TripleAt(rgb + 3 * static_cast<size_t>(i + xlmemo::kFetchAhead));
      __builtin_prefetch(memo.entries + PDL_MemoPlace(memo, ahead).index);
    }
    BYTE* p = rgb + 3 * static_cast<size_t>(i);
    const DWORD colour = xlmemo::TripleAt(p);
    const XlMemoPlace place = PDL_MemoPlace(memo, colour);
    const DWORD e = memo.entries[place.index];
    if ((e & ~xlmemo::kValueMask) == place.mark) {
      xlmemo::PutTriple(p, e);
      continue;
    }
    at[misses] = i;
    xlmemo::PutTriple(asked + 3 * static_cast<size_t>(misses), colour);
    ++misses;
  }
  if (misses == 0) return;
  translate(asked, misses);
  for (size_t k = 0; k < 3 * static_cast<size_t>(misses); ++k) translated[k] = asked[k];
  device(asked, misses);
  for (DWORD j = 0; j < misses; ++j) {
    BYTE* p = rgb + 3 * static_cast<size_t>(at[j]);
    const DWORD colour = xlmemo::TripleAt(p);
    const DWORD result = xlmemo::TripleAt(asked + 3 * static_cast<size_t>(j));
    xlmemo::PutTriple(p, result);
    const DWORD middle = xlmemo::TripleAt(translated + 3 * static_cast<size_t>(j));
    if (middle == xlmemo::kBlack || middle == xlmemo::kWhite) continue;
    const XlMemoPlace place = PDL_MemoPlace(memo, colour);
    memo.entries[place.index] = place.mark | result;
  }
}
