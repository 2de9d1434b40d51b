#include "color/halftone/module/module_screens.h"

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

// Two dots a tile, centred on (N/4, N/4) and (3N/4, 3N/4): a 45-degree screen. Keys are squared
// distances in half cells to the nearer centre, the tile wrapping round.
constexpr DWORD DotKey(DWORD r, DWORD c) {
  constexpr int n = HTM_DOT_SIZE;
  auto wrap = [](int d) { return d < -n ? d + 2 * n : d > n ? d - 2 * n : d; };
  auto dist = [&](int cr, int cc) {
    const int dr = wrap(2 * static_cast<int>(r) + 1 - cr), dc = wrap(2 * static_cast<int>(c) + 1 - cc);
    return static_cast<DWORD>(dr * dr + dc * dc);
  };
  const DWORD a = dist(n / 2, n / 2), b = dist(3 * n / 2, 3 * n / 2);
  return a < b ? a : b;
}

// Horizontal lines growing from the tile's middle rows.
constexpr DWORD LineKey(DWORD r, DWORD c) {
  const int d = 2 * static_cast<int>(r) + 1 - static_cast<int>(HTM_LINE_SIZE);
  return static_cast<DWORD>((d < 0 ? -d : d) * 16 + ((c * 5) % HTM_LINE_SIZE));
}

}  // namespace

constexpr std::array<BYTE, HTM_DOT_SIZE * HTM_DOT_SIZE> kHtmDotScreen = Ranked<HTM_DOT_SIZE>(DotKey);
constexpr std::array<BYTE, HTM_LINE_SIZE * HTM_LINE_SIZE> kHtmLineScreen = Ranked<HTM_LINE_SIZE>(LineKey);
