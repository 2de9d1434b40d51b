/*
 * Turns a ternary raster operation code into a function that combines packed rows of bits. One row
 * function is instantiated per code at compile time, and a table indexed by the code hands out its
 * address, so nothing is decided per byte. The row functions know nothing of pixels: the masks for
 * the first and last byte confine the change to the wanted bits. A binary mix is widened to a
 * ternary code and can then use the same table.
 */
#include "platform/engine/eng_rop.h"

#include <cstdint>
#include <cstring>
#include <array>
#include <utility>

namespace xleng {
namespace {

// Index of a minterm: P << 2 | S << 1 | D.
template <unsigned C>
inline std::uint64_t RopWord(std::uint64_t p, std::uint64_t s, std::uint64_t d) {
  if constexpr (C == 0x00) return 0;
  else if constexpr (C == 0xFF) return ~std::uint64_t{0};
  else if constexpr (C == 0xCC) return s;
  else if constexpr (C == 0x33) return ~s;
  else if constexpr (C == 0xF0) return p;
  else if constexpr (C == 0x0F) return ~p;
  else if constexpr (C == 0xAA) return d;
  else if constexpr (C == 0x55) return ~d;
  else if constexpr (C == 0x5A) return p ^ d;
  else if constexpr (C == 0x66) return s ^ d;
  else if constexpr (C == 0x88) return s & d;
  else if constexpr (C == 0xEE) return s | d;
  else if constexpr (C == 0xC0) return p & s;
  else if constexpr (C == 0xA0) return p & d;
  else if constexpr (C == 0xFA) return p | d;
  else if constexpr (C == 0xB8) return (p & ~s) | (d & s);
  else if constexpr (C == 0xE2) return (d & ~s) | (p & s);
  else {
    // Bit i of C is the result for the inputs whose P, S, D spell i. With C = 0x96, bits 1, 2, 4
    // and 7 are set, which is p ^ s ^ d.
    std::uint64_t r = 0;
    if constexpr (C & 0x01) r |= ~p & ~s & ~d;
    if constexpr (C & 0x02) r |= ~p & ~s & d;
    if constexpr (C & 0x04) r |= ~p & s & ~d;
    if constexpr (C & 0x08) r |= ~p & s & d;
    if constexpr (C & 0x10) r |= p & ~s & ~d;
    if constexpr (C & 0x20) r |= p & ~s & d;
    if constexpr (C & 0x40) r |= p & s & ~d;
    if constexpr (C & 0x80) r |= p & s & d;
    return r;
  }
}

template <unsigned C>
inline BYTE RopByte(BYTE p, BYTE s, BYTE d) {
  return static_cast<BYTE>(RopWord<C>(p, s, d));
}

template <unsigned C>
void RopRow(BYTE* d, const BYTE* s, const BYTE* p, std::size_t n, BYTE m0, BYTE m1) {
  if (n == 0) return;
  if (n == 1) {
    // The only byte is both first and last, so both masks bind: 0x3F and 0xF0 leave just 0x30 to
    // change.
    BYTE m = m0 & m1;
    d[0] = static_cast<BYTE>((d[0] & ~m) | (RopByte<C>(p[0], s[0], d[0]) & m));
    return;
  }
  d[0] = static_cast<BYTE>((d[0] & ~m0) | (RopByte<C>(p[0], s[0], d[0]) & m0));
  std::size_t i = 1, last = n - 1;
  // The last byte stays out of the words because it needs m1. With n = 10, one word covers bytes 1
  // to 8 and byte 9 is left for the end.
  for (; i + 8 <= last; i += 8) {
    std::uint64_t pw = 0, sw = 0, dw;
    std::memcpy(&dw, d + i, 8);
    // A row that the operation ignores stays zero here. For P, the code's upper half is compared
    // with its lower: 0x66 has 6 in both, so p isn't loaded.
    if constexpr (((C >> 4) ^ C) & 0x0F) std::memcpy(&pw, p + i, 8);
    if constexpr (((C >> 2) ^ C) & 0x33) std::memcpy(&sw, s + i, 8);
    std::uint64_t r = RopWord<C>(pw, sw, dw);
    std::memcpy(d + i, &r, 8);
  }
  for (; i < last; ++i) d[i] = RopByte<C>(p[i], s[i], d[i]);
  d[last] = static_cast<BYTE>((d[last] & ~m1) | (RopByte<C>(p[last], s[last], d[last]) & m1));
}

// SRCCOPY and PATCOPY are copies; they get a plain memcpy for the middle.
template <>
void RopRow<0xCC>(BYTE* d, const BYTE* s, const BYTE*, std::size_t n, BYTE m0, BYTE m1) {
  if (n == 0) return;
  if (n == 1) {
    BYTE m = m0 & m1;
    d[0] = static_cast<BYTE>((d[0] & ~m) | (s[0] & m));
    return;
  }
  d[0] = static_cast<BYTE>((d[0] & ~m0) | (s[0] & m0));
  if (n > 2) std::memcpy(d + 1, s + 1, n - 2);
  d[n - 1] = static_cast<BYTE>((d[n - 1] & ~m1) | (s[n - 1] & m1));
}

template <>
void RopRow<0xF0>(BYTE* d, const BYTE*, const BYTE* p, std::size_t n, BYTE m0, BYTE m1) {
  RopRow<0xCC>(d, p, nullptr, n, m0, m1);
}

template <std::size_t... I>
constexpr auto MakeTable(std::index_sequence<I...>) {
  return std::array<RopRowFn, sizeof...(I)>{&RopRow<I>...};
}

}  // namespace

RopRowFn RopRowFunction(BYTE rop3) {
  // The table has an entry for each BYTE value, so the index needs no check.
  static const auto table = MakeTable(std::make_index_sequence<256>{});
  return table[rop3];
}

BYTE Rop3FromRop2(ULONG rop2) {
  // The mix minus one is a truth table over P and D. Code 13 gives 1100 in binary, set where P is
  // 1, so bits 4 to 7 of the result are set: 0xF0. S plays no part.
  ULONG v = (rop2 - 1) & 0xF;
  BYTE r = 0;
  for (unsigned i = 0; i < 8; ++i) {
    unsigned pbit = (i >> 2) & 1, dbit = i & 1;
    if ((v >> (pbit * 2 + dbit)) & 1) r |= static_cast<BYTE>(1u << i);
  }
  return r;
}

}  // namespace xleng
