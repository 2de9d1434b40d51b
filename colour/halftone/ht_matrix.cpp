// Turning threshold matrices and laying the planes of a screen out: one common tile, or each
// plane's own matrix.
#include <algorithm>
#include <cstring>
#include <numeric>

#include "colour/halftone/ht_screen.h"
#include "runtime/driver_state.h"
#include "plat/heap.h"

namespace {

// Rotates square threshold matrices by quarter turns and stores the four planes of a screen in one
// of two layouts. The common tile repeats each plane up to the least common multiple of the sizes,
// while separate storage packs the matrices one after another with an offset per plane. MatrixSize
// records the layout, positive for a tile side and -1 for separate matrices, and HT_PlaneMatrixOf
// relies on that sign. A cell holds at most 15 elements, which is also the size of the rotation's
// stack buffer.
constexpr DWORD kMaxCellElements = 15;

template <class T>
void SwapCells(T* a, T* b, DWORD cell) {
  for (DWORD e = 0; e < cell; ++e) {
    const T t = a[e];
    a[e] = b[e];
    b[e] = t;
  }
}

// One N x N matrix in place; four-cycles of cells for the quarter turns, pairs for the half turn.
template <class T>
void RotateOne(T* m, DWORD n, DWORD cell, DWORD rotation) {
  auto at = [&](DWORD r, DWORD c) { return m + (static_cast<SIZE_T>(r) * n + c) * cell; };
  if (rotation == 2) {
    const SIZE_T total = static_cast<SIZE_T>(n) * n;
    // Cell i trades places with its mirror from the end. For N = 3 the pairs are 0-8, 1-7, 2-6 and
    // 3-5, and the centre cell 4 stays.
    for (SIZE_T i = 0; i < total / 2; ++i) SwapCells(m + i * cell, m + (total - 1 - i) * cell, cell);
    return;
  }
  // Rotation 0 and values above 3 leave the matrix as it is.
  if (rotation != 1 && rotation != 3) return;
  T held[kMaxCellElements];
  for (DWORD r = 0; r < n / 2; ++r) {
    // Each ring stops one cell short of its corner, because that corner belongs to the cycle
    // started at c = r. N = 4 gives three cycles in ring 0 and one in ring 1, together 16 cells;
    // moving a cell twice would spoil the turn.
    for (DWORD c = r; c + 1 + r < n; ++c) {
      T* a = at(r, c);
      T* b = at(c, n - 1 - r);
      T* cc = at(n - 1 - r, n - 1 - c);
      T* d = at(n - 1 - c, r);
      std::memcpy(held, a, cell * sizeof(T));
      if (rotation == 1) {  // (r, c) moves to (c, N - 1 - r)
        std::memcpy(a, d, cell * sizeof(T));
        std::memcpy(d, cc, cell * sizeof(T));
        std::memcpy(cc, b, cell * sizeof(T));
        std::memcpy(b, held, cell * sizeof(T));
      } else {
        // The opposite direction: (r, c) moves to (N - 1 - c, r). With N = 4, cell (0, 1) goes to
        // (2, 0), where rotation 1 sends it to (1, 3).
        std::memcpy(a, b, cell * sizeof(T));
        std::memcpy(b, cc, cell * sizeof(T));
        std::memcpy(cc, d, cell * sizeof(T));
        std::memcpy(d, held, cell * sizeof(T));
      }
    }
  }
}

template <class T>
void Rotate(T* data, DWORD n, DWORD cell, DWORD count, DWORD rotation) {
  // The upper bound on the cell protects the fixed buffer in RotateOne.
  if (data == nullptr || n == 0 || cell == 0 || cell > kMaxCellElements) return;
  for (DWORD i = 0; i < count; ++i) RotateOne(data + static_cast<SIZE_T>(i) * n * n * cell, n, cell, rotation);
}

void RotateElements(void* data, DWORD n, DWORD cell, DWORD elementBytes, DWORD rotation) {
  if (elementBytes == 2) {
    Rotate(static_cast<WORD*>(data), n, cell, 1, rotation);
  } else {
    Rotate(static_cast<BYTE*>(data), n, cell, 1, rotation);
  }
}

PVOID Alloc(SIZE_T bytes) { return HeapAlloc(DDI_DriverHeap(), HEAP_ZERO_MEMORY, bytes); }

}  // namespace

void HT_RotateMatrices(BYTE* data, DWORD n, DWORD cellElements, DWORD count, DWORD rotation) {
  Rotate(data, n, cellElements, count, rotation);
}

void HT_RotateMatrices16(WORD* data, DWORD n, DWORD cellElements, DWORD count, DWORD rotation) {
  Rotate(data, n, cellElements, count, rotation);
}

DWORD HT_CommonTileSize(const DWORD sizes[4]) {
  ULONGLONG t = 1;
  for (DWORD p = 0; p < HT_MAX_PLANES; ++p) {
    if (sizes[p] == 0 || sizes[p] > HT_MAX_MATRIX_SIZE) return 0;
    t = std::lcm(t, static_cast<ULONGLONG>(sizes[p]));
    // Checking after each step keeps the running multiple small enough for the next one. Sizes 4,
    // 6, 8, 4 run through 4, 12, 24, 24; a multiple above the limit gives 0, meaning no common
    // tile.
    if (t > HT_MAX_MATRIX_SIZE) return 0;
  }
  return static_cast<DWORD>(t);
}

// Returns four t x t planes in one driver-heap block that the caller must free, or null. The
// screen is optional; without one no layout is recorded.
void* HT_BuildCommonTile(HtScreen* screen, DWORD rotation, DWORD cellElements, DWORD elementBytes,
                         const void* const matrices[4], const DWORD sizes[4]) {
  const DWORD t = HT_CommonTileSize(sizes);
  if (t == 0 || cellElements == 0 || cellElements > kMaxCellElements) return nullptr;
  const SIZE_T cellBytes = static_cast<SIZE_T>(cellElements) * elementBytes;
  const SIZE_T tileBytes = static_cast<SIZE_T>(t) * t * cellBytes;
  SIZE_T largest = 0;
  for (DWORD p = 0; p < HT_MAX_PLANES; ++p) {
    if (matrices[p] == nullptr) return nullptr;
    // One scratch buffer serves the four planes in turn, so it is sized for the largest.
    largest = std::max<SIZE_T>(largest, static_cast<SIZE_T>(sizes[p]) * sizes[p] * cellBytes);
  }
  auto* tile = static_cast<BYTE*>(Alloc(tileBytes * HT_MAX_PLANES));
  auto* turned = static_cast<BYTE*>(Alloc(largest));
  if (tile == nullptr || turned == nullptr) {
    if (tile != nullptr) HeapFree(DDI_DriverHeap(), 0, tile);
    if (turned != nullptr) HeapFree(DDI_DriverHeap(), 0, turned);
    return nullptr;
  }
  for (DWORD p = 0; p < HT_MAX_PLANES; ++p) {
    const DWORD s = sizes[p];
    std::memcpy(turned, matrices[p], static_cast<SIZE_T>(s) * s * cellBytes);
    // Turns the scratch copy, since the input matrices are const, and does so before repeating it
    // so that each repeat is turned in itself.
    RotateElements(turned, s, cellElements, elementBytes, rotation);
    BYTE* out = tile + p * tileBytes;
    for (DWORD y = 0; y < t; ++y) {
      for (DWORD x = 0; x < t; ++x) {
        // t is a multiple of s, so the repeats end exactly at the tile's edge. With s = 8 and t =
        // 24, column 17 reads column 1.
        std::memcpy(out + (static_cast<SIZE_T>(y) * t + x) * cellBytes,
                    turned + (static_cast<SIZE_T>(y % s) * s + x % s) * cellBytes, cellBytes);
      }
    }
  }
  HeapFree(DDI_DriverHeap(), 0, turned);
  if (screen != nullptr) screen->MatrixSize = static_cast<LONG>(t);
  return tile;
}

void* HT_StoreSeparateMatrices(HtScreen* screen, DWORD rotation, DWORD cellElements, DWORD elementBytes,
                               const void* const matrices[4], const DWORD sizes[4]) {
  if (cellElements == 0 || cellElements > kMaxCellElements) return nullptr;
  SIZE_T total = 0;
  for (DWORD p = 0; p < HT_MAX_PLANES; ++p) {
    if (matrices[p] == nullptr || sizes[p] == 0 || sizes[p] > HT_MAX_MATRIX_SIZE) return nullptr;
    // Sizes need no common multiple here, so this layout also takes sets that HT_CommonTileSize
    // refuses.
    total += static_cast<SIZE_T>(sizes[p]) * sizes[p] * cellElements;
  }
  auto* data = static_cast<BYTE*>(Alloc(total * elementBytes));
  if (data == nullptr) return nullptr;
  SIZE_T offset = 0;
  for (DWORD p = 0; p < HT_MAX_PLANES; ++p) {
    const DWORD s = sizes[p];
    const SIZE_T elements = static_cast<SIZE_T>(s) * s * cellElements;
    std::memcpy(data + offset * elementBytes, matrices[p], elements * elementBytes);
    RotateElements(data + offset * elementBytes, s, cellElements, elementBytes, rotation);
    // Offsets count elements, not bytes. With 3 elements per cell and sizes 4 and 8, plane 1
    // starts at 48 and plane 2 at 48 + 192 = 240.
    if (screen != nullptr) screen->PlaneMatrices[p] = {s, s, static_cast<DWORD>(offset)};
    offset += elements;
  }
  if (screen != nullptr) screen->MatrixSize = -1;
  return data;
}

void HT_PlaneMatrixOf(const HtScreen* s, DWORD plane, DWORD* size, DWORD* offset) {
  if (s->MatrixSize < 0) {
    const DWORD p = plane < HT_MAX_PLANES ? plane : 0;
    *size = s->PlaneMatrices[p].Width;
    *offset = s->PlaneMatrices[p].Offset;
    return;
  }
  // Planes of a common tile have equal size, so the offset is computed: n = 16 with 3 layers puts
  // plane 2 at 2 x 256 x 3 = 1536 elements.
  const DWORD n = static_cast<DWORD>(s->MatrixSize);
  // A gray screen holds one plane: every plane reads it.
  const DWORD p = plane < HT_PlaneCount(s) ? plane : 0;
  *size = n;
  *offset = p * n * n * HT_LayersOfBits(HT_BitsOfSelector(s->Params.ScreenSelector));
}
