#include "pdl/pclxl/images/xl_colour_memo.h"

#include "pdl/pclxl/state/pdl_heap.h"

namespace {

// Below this many pixels an image's colours rarely come back often enough to pay for the record.
constexpr unsigned long long kMemoMinPixels = 1ull << 14;
// A page-sized image gets 2^18 places (1 MiB), a smaller one 2^17.
constexpr unsigned long long kMemoLargePixels = 1ull << 20;
constexpr DWORD kLargeIndexBits = 18, kSmallIndexBits = 17;

}  // namespace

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
