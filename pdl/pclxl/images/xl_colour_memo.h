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
// record only keeps. None of this depends on where a colour stands in the record: any layout
// whose set and tag together name the colour alone answers a colour only with a result of that
// colour, and as every result of one colour is the same, a colour recorded twice answers the
// same from either place.
#pragma once

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "plat/basetypes.h"

struct PdlModuleState;

// Sets of four places; a colour may stand in any place of its set. The sets hold colours in the
// order they came, the oldest leaving for a new one: against one place a colour, this keeps a
// photograph's colours long enough to come back a few rows later.
inline constexpr DWORD kXlMemoSetBits = 16;
inline constexpr DWORD kXlMemoWays = 4;
inline constexpr DWORD kXlMemoPlaces = kXlMemoWays << kXlMemoSetBits;

struct XlColourMemo {
  DWORD* entries;  // kXlMemoPlaces: the converted colour in bits 0..23, the colour's tag in 24..31
};

// Scratch bytes a pixel PDL_ConvertThroughMemo needs for a row.
inline constexpr DWORD kXlMemoWorkBytesPerPixel = 10;

// A record for an image of `pixels` source pixels; none (entries null) for images too small to
// repay it or when memory is short, and the conversion then goes pixel by pixel.
void PDL_OpenColourMemo(PdlModuleState* state, unsigned long long pixels, XlColourMemo* memo);
void PDL_CloseColourMemo(PdlModuleState* state, XlColourMemo* memo);

// The set a colour (0x00BBGGRR) stands in and the tag that tells it from the other colours of
// that set, in the place of an entry. Bits 24..31 of the colour change neither: a pixel read as a
// word with the next pixel's first byte finds its place as it is.
struct XlMemoPlace {
  DWORD set;
  DWORD tag;
};
inline XlMemoPlace PDL_MemoPlace(DWORD colour);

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

// Four bytes from p, the first in bits 0..7 (the processor's own order).
inline DWORD WordAt(const BYTE* p) {
  DWORD v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

// Bits 0..23 of v to p, the first two bytes as one store, in the order WordAt reads them.
inline void PutTriple(BYTE* p, DWORD v) {
  const WORD low = static_cast<WORD>(v);
  std::memcpy(p, &low, sizeof(low));
  p[2] = static_cast<BYTE>(v >> 16);
}

inline constexpr DWORD kValueMask = 0xFFFFFF;
inline constexpr DWORD kBlack = 0;
inline constexpr DWORD kWhite = 0xFFFFFF;
inline constexpr DWORD kColourBits = 24;
inline constexpr DWORD kTagBits = kColourBits - kXlMemoSetBits;
// An odd multiplier makes the product modulo 2^24 a one-to-one scramble of the colour: its top
// bits give the set, the rest the tag, so set and tag name the colour alone. Neighbouring colours
// of a photograph land far apart, over all of the processor's cache sets; a set made of the
// colour's own low bits keeps a row's colours nearer but crowds them into a few cache sets and
// looks up slower.
inline constexpr DWORD kScramble = 0x9E3779;
// The record is far larger than the processor's nearest caches: a set is fetched this many
// pixels before it is read, and this many misses before a converted colour is put in it.
inline constexpr DWORD kFetchAhead = 16;
inline constexpr DWORD kRecordAhead = 8;

inline DWORD* SetOf(DWORD* entries, DWORD set) { return entries + kXlMemoWays * set; }

// A set's places are compared and moved as one 16-byte word.
static_assert(kXlMemoWays * sizeof(DWORD) == 16);

// The entry of the colour in its set, or 0. A word of 0 is an empty place: the one colour whose
// entry would be 0 (tag 0, converted to black) is never recorded. A colour missed twice in one
// row is recorded twice, but with the same converted colour both times, so whatever places
// answer, their entries are one entry; the four are compared at once, without a branch a place.
inline DWORD Find(const DWORD* set, DWORD tag) {
#if defined(__SSE2__)
  const __m128i places = _mm_loadu_si128(reinterpret_cast<const __m128i*>(set));
  const __m128i tagged = _mm_cmpeq_epi32(_mm_srli_epi32(places, kColourBits), _mm_set1_epi32(static_cast<int>(tag)));
  __m128i found = _mm_and_si128(places, tagged);
  found = _mm_or_si128(found, _mm_shuffle_epi32(found, _MM_SHUFFLE(1, 0, 3, 2)));
  found = _mm_or_si128(found, _mm_shuffle_epi32(found, _MM_SHUFFLE(2, 3, 0, 1)));
  return static_cast<DWORD>(_mm_cvtsi128_si32(found));
#else
  DWORD found = 0;
  for (DWORD k = 0; k < kXlMemoWays; ++k) found |= (set[k] >> kColourBits) == tag ? set[k] : 0;
  return found;
#endif
}

// Puts an entry first in its set, the others moving one place on and the last leaving.
inline void Insert(DWORD* set, DWORD entry) {
#if defined(__SSE2__)
  const __m128i places = _mm_loadu_si128(reinterpret_cast<const __m128i*>(set));
  const __m128i moved = _mm_or_si128(_mm_slli_si128(places, sizeof(DWORD)), _mm_cvtsi32_si128(static_cast<int>(entry)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(set), moved);
#else
  for (DWORD k = kXlMemoWays - 1; k > 0; --k) set[k] = set[k - 1];
  set[0] = entry;
#endif
}

// Looks pixel i (its triple in the low bytes of `word`, and while a byte follows the triple, that
// byte) up in the record and gives the count of misses with it. A photograph's pixels are found
// or not at random: no branch on it. A found pixel takes its converted colour; a missing one stays
// and is written down, in a place the next pixel takes over when this one was found. The word is
// written down whole: its fourth byte falls on the next place of the misses, or on the first byte
// of the translated copy, which is written after. (A word written over the row would stall the
// next pixel's read of it.) The count goes in and out by value: one the row's byte stores might
// stand for would be kept in memory, each pixel waiting on the one before.
inline DWORD LookUp(DWORD* entries, BYTE* rgb, DWORD i, DWORD word, DWORD* at, BYTE* asked, DWORD misses) {
  BYTE* p = rgb + 3 * static_cast<size_t>(i);
  const XlMemoPlace place = PDL_MemoPlace(word);
  const DWORD e = Find(SetOf(entries, place.set), place.tag);
  PutTriple(p, e != 0 ? e : word);
  at[misses] = i;
  std::memcpy(asked + 3 * static_cast<size_t>(misses), &word, sizeof(word));
  return misses + (e == 0 ? 1 : 0);
}

}  // namespace xlmemo

inline XlMemoPlace PDL_MemoPlace(DWORD colour) {
  const DWORD h = (colour * xlmemo::kScramble) & xlmemo::kValueMask;
  return {h >> xlmemo::kTagBits, h & ((1u << xlmemo::kTagBits) - 1)};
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
  DWORD* entries = memo.entries;
  DWORD misses = 0;
  DWORD i = 0;
  for (; i + xlmemo::kFetchAhead < pixels; ++i) {
    const DWORD ahead = xlmemo::WordAt(rgb + 3 * static_cast<size_t>(i + xlmemo::kFetchAhead));
    __builtin_prefetch(xlmemo::SetOf(entries, PDL_MemoPlace(ahead).set));
    misses = xlmemo::LookUp(entries, rgb, i, xlmemo::WordAt(rgb + 3 * static_cast<size_t>(i)), at, asked, misses);
  }
  for (; i + 1 < pixels; ++i)
    misses = xlmemo::LookUp(entries, rgb, i, xlmemo::WordAt(rgb + 3 * static_cast<size_t>(i)), at, asked, misses);
  if (i < pixels)
    misses = xlmemo::LookUp(entries, rgb, i, xlmemo::TripleAt(rgb + 3 * static_cast<size_t>(i)), at, asked, misses);
  if (misses == 0) return;
  translate(asked, misses);
  std::memcpy(translated, asked, 3 * static_cast<size_t>(misses));
  device(asked, misses);
  for (DWORD j = 0; j < misses; ++j) {
    if (j + xlmemo::kRecordAhead < misses) {
      const DWORD ahead = xlmemo::TripleAt(rgb + 3 * static_cast<size_t>(at[j + xlmemo::kRecordAhead]));
      __builtin_prefetch(xlmemo::SetOf(entries, PDL_MemoPlace(ahead).set));
    }
    BYTE* p = rgb + 3 * static_cast<size_t>(at[j]);
    const DWORD colour = xlmemo::TripleAt(p);
    const DWORD result = xlmemo::TripleAt(asked + 3 * static_cast<size_t>(j));
    xlmemo::PutTriple(p, result);
    const DWORD middle = xlmemo::TripleAt(translated + 3 * static_cast<size_t>(j));
    if (middle == xlmemo::kBlack || middle == xlmemo::kWhite) continue;
    // A colour met twice in the row is recorded twice: looking for it first would cost more than
    // the place it takes.
    const XlMemoPlace place = PDL_MemoPlace(colour);
    const DWORD entry = (place.tag << xlmemo::kColourBits) | result;
    if (entry != 0) xlmemo::Insert(xlmemo::SetOf(entries, place.set), entry);
  }
}
