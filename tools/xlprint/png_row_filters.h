// The filters of 8-bit RGB PNG rows undone, each row turned from the file's red, green, blue into
// the engine bitmap's blue, green, red in the same pass. Each filter has a plain kernel and, where
// the processor has them, vector kernels; the fastest set it runs is chosen once, at run time.
#pragma once

#include <cstddef>
#include <vector>

// Undoes one row: `filtered` holds the row's `pixels` RGB pixels as the file stores them (after
// the filter byte), `above` the row above as this already made it (blue, green, red; zeros above
// the first row), and `out` gets the row's blue, green, red bytes. `filtered` and `out` do not
// overlap; no byte is read or written past a row's 3 * `pixels` bytes.
using PngRowUnfilter = void (*)(const unsigned char* filtered, const unsigned char* above, unsigned char* out,
                                std::size_t pixels);

// The filter types of a row's first byte, in order.
constexpr int kPngFilterTypes = 5;

struct PngRowKernels {
  const char* name;
  PngRowUnfilter unfilter[kPngFilterTypes];  // by filter type: none, sub, up, average, Paeth
};

// Every kernel set this processor runs, the plain one first.
const std::vector<const PngRowKernels*>& AvailablePngRowKernels();
// The fastest of them.
const PngRowKernels& BestPngRowKernels();
