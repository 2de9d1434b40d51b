#include "colour/halftone/module/module_screens.h"

#include <array>

namespace {

constexpr DWORD kMaxThreshold = 254;

// Thresholds from a key per cell: the cells ranked by key (ties by position), rank r getting
// (r + 1) x 254 / cells, so the first cells to print are the smallest keys.
template <DWORD N, class Key>
constexpr std::array<BYTE, N * N> Ranked(Key key) {
  std::array<BYTE, N * N> out{};
  for (DWORD i = 0; i < N * N; ++i) {
    DWORD rank = 0;
    const DWORD ki = key(i / N, i % N);
    for (DWORD j = 0; j < N * N; ++j) {
      const DWORD kj = key(j / N, j % N);
      if (kj < ki || (kj == ki && j < i)) ++rank;
    }
    out[i] = static_cast<BYTE>((rank + 1) * kMaxThreshold / (N * N));
  }
  return out;
}

// Four dots a tile, one in each 8 x 8 quarter, growing in turn from their centres: a clustered
// dot with the resolution of a 16 x 16 tile whose rows repeat every eight pixels but for the
// one dot a level that is ahead, so the rows still compress into runs of equal bytes.
constexpr DWORD DotKey(DWORD r, DWORD c) {
  constexpr DWORD kQuarterOrder[2][2] = {{0, 2}, {3, 1}};
  constexpr int half = HTM_DOT_SIZE / 2;
  const int dr = 2 * static_cast<int>(r % half) + 1 - half, dc = 2 * static_cast<int>(c % half) + 1 - half;
  return static_cast<DWORD>(dr * dr + dc * dc) * 4 + kQuarterOrder[r / half][c / half];
}

// Horizontal lines growing from the tile's middle rows.
constexpr DWORD LineKey(DWORD r, DWORD c) {
  const int d = 2 * static_cast<int>(r) + 1 - static_cast<int>(HTM_LINE_SIZE);
  return static_cast<DWORD>((d < 0 ? -d : d) * 16 + ((c * 5) % HTM_LINE_SIZE));
}

}  // namespace

constexpr std::array<BYTE, HTM_DOT_SIZE* HTM_DOT_SIZE> kHtmDotScreen = Ranked<HTM_DOT_SIZE>(DotKey);
constexpr std::array<BYTE, HTM_LINE_SIZE* HTM_LINE_SIZE> kHtmLineScreen = Ranked<HTM_LINE_SIZE>(LineKey);
