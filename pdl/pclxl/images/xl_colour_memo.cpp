#include "pdl/pclxl/images/xl_colour_memo.h"

#include "pdl/pclxl/state/pdl_heap.h"

namespace {

// Below this many pixels an image's colours rarely come back often enough to pay for the record.
constexpr unsigned long long kMemoMinPixels = 1ull << 14;

}  // namespace

void PDL_OpenColourMemo(PdlModuleState* state, unsigned long long pixels, XlColourMemo* memo) {
  *memo = XlColourMemo{nullptr};
  if (pixels < kMemoMinPixels) return;
  // The heap's blocks come zero-filled: every place starts empty.
  *memo = XlColourMemo{static_cast<DWORD*>(PDL_Alloc(state, sizeof(DWORD) * static_cast<size_t>(kXlMemoPlaces)))};
}

void PDL_CloseColourMemo(PdlModuleState* state, XlColourMemo* memo) {
  PDL_Free(state, memo->entries);
  *memo = XlColourMemo{nullptr};
}
