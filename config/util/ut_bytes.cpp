// Code-page conversions of whole strings and small byte and bit helpers.
#include "config/util/ut_bytes.h"

#include <array>
#include <cstdint>

#include "plat/kernel.h"

namespace {

// 256-bit tables indexed by the byte.
using BitTable = std::array<std::uint32_t, 8>;

// Evaluates the predicate for the 256 byte values at compile time. Byte b owns bit b & 31 of word
// b >> 5, so 0x41 (65) is bit 1 of word 2; Test must index the same way.
constexpr BitTable MakeTable(bool (*differs)(unsigned)) {
  BitTable t{};
  for (unsigned b = 0; b < 256; ++b)
    if (differs(b)) t[b >> 5] |= 1u << (b & 31);
  return t;
}

constexpr bool NibblesDiffer(unsigned b) { return (b >> 4) != (b & 0xF); }
constexpr bool IsRepeatedPair(unsigned nibble) { return (nibble >> 2) == (nibble & 3); }
// 0x5A is 01 01 10 10, both halves repeat their pair, so the result is false; 0x1B is 00 01 10 11
// and gives true.
constexpr bool BitPairsDiffer(unsigned b) { return !(IsRepeatedPair(b >> 4) && IsRepeatedPair(b & 0xF)); }

constexpr BitTable kNibblesDiffer = MakeTable(NibblesDiffer);
constexpr BitTable kBitPairsDiffer = MakeTable(BitPairsDiffer);

constexpr BOOL Test(const BitTable& t, BYTE b) { return (t[b >> 5] >> (b & 31)) & 1; }

std::int64_t ISqrt(std::int64_t v) {
  if (v <= 0) return 0;
  std::int64_t r = 1;
  while (r * r <= v) r <<= 1;
  // The root now lies in [lo, hi), and halving keeps it there. For v = 10, r stops at 4, lo goes
  // from 2 to 3, and 3 is returned.
  std::int64_t lo = r >> 1, hi = r;
  while (lo + 1 < hi) {
    std::int64_t mid = (lo + hi) / 2;
    (mid * mid <= v ? lo : hi) = mid;
  }
  return lo;
}

}  // namespace

LPSTR UT_WideToAnsi(LPSTR pszDest, LPCWSTR pszSrc) {
  if (pszDest == nullptr) return nullptr;
  pszDest[0] = 0;
  if (pszSrc == nullptr) return pszDest;
  // The capacity comes from the source length, not from the caller, so the destination must really
  // have that room.
  int capacity = lstrlenW(pszSrc) * 2 + 2;
  if (WideCharToMultiByte(GetACP(), 0, pszSrc, -1, pszDest, capacity, nullptr, nullptr) == 0) pszDest[0] = 0;
  return pszDest;
}

LPWSTR UT_AnsiToWide(LPWSTR pszDest, LPCSTR pszSrc) {
  if (pszDest == nullptr) return nullptr;
  pszDest[0] = 0;
  if (pszSrc == nullptr) return pszDest;
  int capacity = lstrlenA(pszSrc) + 1;
  if (MultiByteToWideChar(GetACP(), 0, pszSrc, -1, pszDest, capacity) == 0) pszDest[0] = 0;
  return pszDest;
}

BOOL UT_NibblesDiffer(BYTE b) { return Test(kNibblesDiffer, b); }
BOOL UT_BitPairsDiffer(BYTE b) { return Test(kBitPairsDiffer, b); }

LONG UT_Hypot(LONG a, LONG b) {
  // Widened before negation, because the lowest LONG has no positive counterpart in 32 bits.
  std::int64_t x = a < 0 ? -static_cast<std::int64_t>(a) : a;
  std::int64_t y = b < 0 ? -static_cast<std::int64_t>(b) : b;
  std::int64_t result;
  if (a == 0) {
    result = y;
  } else if (b == 0) {
    result = x;
  } else {
    std::int64_t big = x > y ? x : y, small = x > y ? y : x;
    // The square is taken in 32-bit signed arithmetic, as the driver always has.
    auto square = static_cast<std::int32_t>(static_cast<std::uint32_t>(small) * static_cast<std::uint32_t>(small));
    // A smaller side of 50000 squares to 2500000000, which wraps to a negative number, and the
    // result is then just the larger side.
    if (square <= 0) {
      result = big;
    } else {
      // The first k >= 0 with (2B + 2 + k) k >= S², found directly instead of by counting.
      std::int64_t p = 2 * big + 2;
      // The root gives an estimate that the two loops correct to the exact k. For (3, 4), p = 10
      // and the square is 9: the root of 136 is 11, k starts at 0, rises to 1, and the result is 4
      // + 1 + 1 = 6.
      std::int64_t k = (ISqrt(p * p + 4 * static_cast<std::int64_t>(square)) - p) / 2;
      while (k > 0 && (p + k - 1) * (k - 1) >= square) --k;
      while ((p + k) * k < square) ++k;
      result = big + k + 1;
    }
  }
  return static_cast<LONG>(result > 0x7FFFFFFF ? 0x7FFFFFFF : result);
}

void UT_CopyBitsAt(BYTE* pDest, const BYTE* pSrc, ULONG ulBitOffset, ULONG cBytes, ULONG cbSrc) {
  if (pDest == nullptr || pSrc == nullptr || cBytes == 0) return;
  const ULONG s = ulBitOffset & 7;
  const ULONG start = ulBitOffset >> 3;
  auto at = [&](ULONG i) -> unsigned { return start + i < cbSrc ? pSrc[start + i] : 0u; };
  for (ULONG i = 0; i + 1 < cBytes; ++i) pDest[i] = static_cast<BYTE>((at(i) << s) | (s ? at(i + 1) >> (8 - s) : 0));
  unsigned last = at(cBytes - 1) << s;
  // The first test keeps the unsigned subtraction from wrapping when the start lies past the
  // source.
  bool more = cbSrc > start && cbSrc - start > cBytes;
  if (more && s != 0) last |= at(cBytes) >> (8 - s);
  pDest[cBytes - 1] = static_cast<BYTE>(last);
}

void UT_ShiftRowLeft(const BYTE* pSrc, BYTE* pDest, ULONG cBits, ULONG shift) {
  if (pSrc == nullptr || pDest == nullptr || cBits == 0 || shift < 1 || shift > 7) return;
  if (cBits > 8 - shift) {
    // n counts the destination bytes that draw on two source bytes. 12 bits at shift 3 give n = 1,
    // and the remaining 4 bits come from pSrc[1] alone; 16 bits give n = 2 with nothing left over.
    ULONG n = ((cBits + shift - 9) >> 3) + 1;
    for (ULONG i = 0; i < n; ++i) pDest[i] = static_cast<BYTE>((pSrc[i] << shift) | (pSrc[i + 1] >> (8 - shift)));
    if (cBits > 8 * n) pDest[n] = static_cast<BYTE>(pSrc[n] << shift);
  } else {
    pDest[0] = static_cast<BYTE>(pSrc[0] << shift);
  }
}
