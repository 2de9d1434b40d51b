// A gray/halftone context for the tests, freed with its rows.
#pragma once

#include <vector>

#include "colour/gray_rows.h"
#include "support/colour/driver_heap.h"

namespace graytest {

// A printer that no colour module serves: its dither contexts keep the built-in matrices.
inline constexpr const char* kModelWithoutModule = "Kyrel vD C4000 series PCL5c";

class Context {
 public:
  Context(DWORD kind, DWORD halftoneMode, DWORD errorBytes = 0, DWORD toneFlag = 0, const char* model = nullptr,
          WORD pdlKind = 0)
      : c_((colourtest::EnsureDriverHeap(), GRY_Create(kind, 0, halftoneMode, errorBytes, toneFlag, model, pdlKind))) {}
  ~Context() {
    GRY_FreeRows(c_);
    GRY_Destroy(c_);
  }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  GrayRowContext* get() const { return c_; }
  GrayRowContext* operator->() const { return c_; }

  // Rows of 8-bit gray levels without a colour table, source and output `width` wide.
  bool PrepareGray(LONG width) { return GRY_PrepareRows(c_, nullptr, 8, width, width, 0) != FALSE; }

 private:
  GrayRowContext* c_;
};

using Bytes = std::vector<BYTE>;

}  // namespace graytest
