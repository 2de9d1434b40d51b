#include "pdl/pclxl/images/xl_colour_memo.h"

#include "pdl/pclxl/module/pdl_module.h"

namespace {

// Below this many pixels an image's colours rarely come back often enough to pay for the record.
constexpr unsigned long long kMemoMinPixels = 1ull << 14;
// A page-sized image gets 2^18 places (1 MiB), a smaller one 2^17.
constexpr unsigned long long kMemoLargePixels = 1ull << 20;
constexpr DWORD kLargeIndexBits = 18, kSmallIndexBits = 17;
constexpr DWORD kColourBits = 24;
constexpr DWORD kMarkBit = 0x80000000;
// An odd multiplier makes the product modulo 2^24 a one-to-one scramble of the colour, as is the
// shift-and-xor after it; its top bits give the place, the rest the tag, so place and tag name
// the colour alone. Neighbouring colours of a photograph land far apart.
constexpr DWORD kScramble = 0x9E3779;

}  // namespace

XlMemoPlace PDL_MemoPlace(const XlColourMemo& memo, DWORD colour) {
  DWORD h = (colour * kScramble) & xlmemo::kValueMask;
  h ^= h >> 12;
  const DWORD tagBits = kColourBits - memo.indexBits;
  return {h >> tagBits, kMarkBit | ((h & ((1u << tagBits) - 1)) << kColourBits)};
}

void PDL_OpenColourMemo(PdlModuleState* state, unsigned long long pixels, XlColourMemo* memo) {
  *memo = XlColourMemo{nullptr, 0};
  if (pixels < kMemoMinPixels) return;
  const DWORD bits = pixels >= kMemoLargePixels ? kLargeIndexBits : kSmallIndexBits;
  const size_t bytes = sizeof(DWORD) << bits;
  // The heap's blocks come zero-filled: every place starts empty.
  auto* entries = static_cast<DWORD*>(PDL_Alloc(state, bytes));
  if (entries == nullptr) return;
  *memo = XlColourMemo{entries, bits};
}

void PDL_CloseColourMemo(PdlModuleState* state, XlColourMemo* memo) {
  PDL_Free(state, memo->entries);
  *memo = XlColourMemo{nullptr, 0};
}
