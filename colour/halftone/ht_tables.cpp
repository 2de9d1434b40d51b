// The tables are computed by the compiler: each cell's rank in a dispersed-dot (recursive 2 x 2)
// order spreads its thresholds evenly over the value range, ascending within the cell, and the
// leading cells of every table take the values this driver's screens have always started with.
#include "colour/halftone/ht_tables.h"

#include <array>
#include <cstddef>

namespace {

// Rank 0 .. n*n - 1 of cell (r, c) in the recursive 2 x 2 order; n a power of two. The lowest
// bits of the position give the highest digit, so neighbouring ranks land far apart.
constexpr DWORD DispersedRank(DWORD n, DWORD r, DWORD c) {
  constexpr DWORD kDigit[2][2] = {{0, 2}, {3, 1}};
  DWORD rank = 0;
  for (DWORD bit = 1; bit < n; bit <<= 1) rank = rank * 4 + kDigit[(r & bit) != 0][(c & bit) != 0];
  return rank;
}

template <class T, DWORD Planes, DWORD N, DWORD L, size_t PrefixCount>
constexpr std::array<T, Planes * N * N * L> Generate(DWORD maxValue, const std::array<T, PrefixCount>& prefix) {
  std::array<T, Planes * N * N * L> out{};
  const DWORD cells = N * N;
  for (DWORD p = 0; p < Planes; ++p) {
    for (DWORD r = 0; r < N; ++r) {
      for (DWORD c = 0; c < N; ++c) {
        // Each plane is the same order moved by a few cells, so the planes' dots do not coincide.
        const DWORD rank = DispersedRank(N, (r + 3 * p) % N, (c + 5 * p) % N);
        for (DWORD l = 0; l < L; ++l) {
          const DWORD v = ((l * cells + rank + 1) * maxValue) / (L * cells);
          out[((p * N + r) * N + c) * L + l] = static_cast<T>(v);
        }
      }
    }
  }
  for (size_t i = 0; i < PrefixCount; ++i) out[i] = prefix[i];
  return out;
}

template <size_t K>
constexpr std::array<WORD, K> Widen(const std::array<BYTE, K>& values) {
  std::array<WORD, K> out{};
  for (size_t i = 0; i < K; ++i) out[i] = static_cast<WORD>(values[i] * 4);
  return out;
}

constexpr std::array<BYTE, 8> kGray1Lead = {81, 155, 243, 249, 253, 238, 182, 101};
constexpr std::array<BYTE, 9> kGray2Lead = {50, 82, 114, 1, 1, 4, 231, 235, 239};
constexpr std::array<BYTE, 15> kGray4Lead = {2, 2, 2, 2, 2, 2, 2, 2, 3, 4, 5, 8, 14, 22, 34};
constexpr std::array<BYTE, 8> kColour1Lead = {16, 32, 64, 160, 20, 36, 72, 176};
constexpr std::array<BYTE, 9> kColour2Lead = {44, 60, 76, 0, 12, 28, 225, 233, 239};
constexpr std::array<BYTE, 15> kColour4Lead = {47, 51, 55, 58, 62, 66, 70, 74, 77, 81, 85, 89, 93, 97, 101};
constexpr std::array<WORD, 15> kGray4WideLead = {40, 48, 60, 72, 84, 100, 116, 132, 144, 168, 180, 196, 220, 232, 252};

constexpr auto kGray1 = Generate<BYTE, 1, 16, 1>(HT_BUILTIN_MAX_8, kGray1Lead);
constexpr auto kGray2 = Generate<BYTE, 1, 16, 3>(HT_BUILTIN_MAX_8, kGray2Lead);
constexpr auto kGray4 = Generate<BYTE, 1, 8, 15>(HT_BUILTIN_MAX_8, kGray4Lead);
constexpr auto kColour1 = Generate<BYTE, 4, 16, 1>(HT_BUILTIN_MAX_8, kColour1Lead);
constexpr auto kColour2 = Generate<BYTE, 4, 16, 3>(HT_BUILTIN_MAX_8, kColour2Lead);
constexpr auto kColour4 = Generate<BYTE, 4, 8, 15>(HT_BUILTIN_MAX_8, kColour4Lead);
constexpr auto kGray1Wide = Generate<WORD, 1, 16, 1>(HT_BUILTIN_MAX_16, Widen(kGray1Lead));
constexpr auto kGray2Wide = Generate<WORD, 1, 16, 3>(HT_BUILTIN_MAX_16, Widen(kGray2Lead));
constexpr auto kGray4Wide = Generate<WORD, 1, 8, 15>(HT_BUILTIN_MAX_16, kGray4WideLead);
constexpr auto kColour1Wide = Generate<WORD, 4, 16, 1>(HT_BUILTIN_MAX_16, Widen(kColour1Lead));
constexpr auto kColour2Wide = Generate<WORD, 4, 16, 3>(HT_BUILTIN_MAX_16, Widen(kColour2Lead));
constexpr auto kColour4Wide = Generate<WORD, 4, 8, 15>(HT_BUILTIN_MAX_16, Widen(kColour4Lead));

constexpr HtBuiltInTable kTables[2][3] = {
    {
        {1, 16, 1, kGray1.size(), kGray1.data(), kGray1Wide.data()},
        {1, 16, 3, kGray2.size(), kGray2.data(), kGray2Wide.data()},
        {1, 8, 15, kGray4.size(), kGray4.data(), kGray4Wide.data()},
    },
    {
        {4, 16, 1, kColour1.size(), kColour1.data(), kColour1Wide.data()},
        {4, 16, 3, kColour2.size(), kColour2.data(), kColour2Wide.data()},
        {4, 8, 15, kColour4.size(), kColour4.data(), kColour4Wide.data()},
    },
};

}  // namespace

const HtBuiltInTable& HT_BuiltInTable(DWORD planes, DWORD bits) {
  const DWORD depth = bits == 4 ? 2 : bits == 2 ? 1 : 0;
  return kTables[planes == 4 ? 1 : 0][depth];
}
