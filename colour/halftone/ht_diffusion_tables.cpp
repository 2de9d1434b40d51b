// The curves start and end with the values the screens have always had and rise evenly between;
// the noise rows pair every value with its opposite, so each row's noise sums to zero.
#include "colour/halftone/ht_diffusion_tables.h"

#include <array>

namespace {

constexpr size_t kLead = 8;

// Curve of 256 values: the eight given first and last values, a straight rise between them.
constexpr std::array<BYTE, 256> Curve(const std::array<BYTE, kLead>& first, const std::array<BYTE, kLead>& last) {
  std::array<BYTE, 256> out{};
  for (size_t i = 0; i < kLead; ++i) {
    out[i] = first[i];
    out[256 - kLead + i] = last[i];
  }
  const int from = first[kLead - 1], to = last[0];
  const int a = kLead - 1, b = 256 - kLead;
  for (int i = a + 1; i < b; ++i) out[i] = static_cast<BYTE>(from + ((to - from) * (i - a) + (b - a) / 2) / (b - a));
  return out;
}

constexpr std::array<BYTE, 256> Identity() {
  std::array<BYTE, 256> out{};
  for (int i = 0; i < 256; ++i) out[i] = static_cast<BYTE>(i);
  return out;
}

constexpr HtNoiseRows Noise() {
  constexpr signed char kRow0Lead[16] = {15, -15, 0, 0, -9, 9, -3, 3, -6, 6, -14, 14, -16, 16, 1, -1};
  HtNoiseRows out{};
  DWORD state = 0x2545F491u;
  for (DWORD r = 0; r < HT_NOISE_SIDE; ++r) {
    for (DWORD c = 0; c < HT_NOISE_SIDE; c += 2) {
      state = state * 1103515245u + 12345u;
      const int v = static_cast<int>((state >> 16) % 33) - 16;
      out[r][c] = static_cast<signed char>(v);
      out[r][c + 1] = static_cast<signed char>(-v);
    }
  }
  for (DWORD c = 0; c < 16; ++c) out[0][c] = kRow0Lead[c];
  return out;
}

}  // namespace

constexpr HtToneCurve kHtToneColour = Identity();
constexpr HtToneCurve kHtToneGrayBit2 = Curve({0, 5, 10, 15, 20, 25, 29, 33}, {189, 199, 208, 218, 227, 236, 246, 255});
constexpr HtToneCurve kHtToneGrayBit1 = Curve({0, 1, 2, 3, 4, 5, 6, 6}, {200, 208, 215, 223, 231, 239, 247, 255});
constexpr HtToneCurve kHtToneGrayPlain = Curve({0, 1, 3, 4, 5, 6, 8, 9}, {253, 254, 254, 254, 254, 254, 255, 255});
constexpr HtToneCurve kHtToneSerpentine =
    Curve({0, 5, 8, 11, 13, 16, 18, 20}, {250, 251, 251, 252, 253, 253, 254, 255});
constexpr HtNoiseRows kHtSerpentineNoise = Noise();
