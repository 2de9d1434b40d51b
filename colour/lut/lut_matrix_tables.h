// The constant tables of mode 0 and of the pure-primary look-ups. The curves are known at a few
// points; between them they run straight (rounded to the nearest integer), so each is monotone
// through its known points.
#pragma once

#include <array>

#include "plat/basetypes.h"

struct CmCurvePoint {
  int at;
  int value;
};

template <std::size_t N>
constexpr std::array<int, 256> CmCurveThrough(const CmCurvePoint (&points)[N]) {
  std::array<int, 256> curve{};
  for (std::size_t i = 0; i + 1 < N; ++i) {
    const CmCurvePoint a = points[i], b = points[i + 1];
    for (int x = a.at; x <= b.at; ++x) {
      const int span = b.at - a.at;
      const int num = (b.value - a.value) * (x - a.at);
      // Round half away from zero, the same for rising and falling pieces.
      const int step = span == 0 ? 0 : (num >= 0 ? (2 * num + span) / (2 * span) : -((-2 * num + span) / (2 * span)));
      curve[static_cast<std::size_t>(x)] = a.value + step;
    }
  }
  return curve;
}

// Tone curve of the components.
inline constexpr CmCurvePoint kCmTonePoints[] = {{0, 255}, {7, 255},  {8, 247},  {16, 198}, {32, 148},
                                                 {64, 99}, {128, 49}, {192, 20}, {224, 9},  {240, 4},
                                                 {250, 1}, {254, 0},  {255, 0}};
// Corrections by the smallest toned component, per output.
inline constexpr CmCurvePoint kCmCorrectionC[] = {{0, 0},    {1, 0},     {2, -1},     {16, -6},   {32, -13},
                                                  {64, -29}, {128, -69}, {192, -121}, {255, -183}};
inline constexpr CmCurvePoint kCmCorrectionM[] = {{0, 0},    {1, 0},     {2, -1},     {16, -6},   {32, -14},
                                                  {64, -30}, {128, -69}, {192, -118}, {255, -174}};
inline constexpr CmCurvePoint kCmCorrectionY[] = {{0, 0},    {1, 0},     {2, -1},     {16, -6},   {32, -13},
                                                  {64, -31}, {128, -80}, {192, -148}, {255, -232}};
inline constexpr CmCurvePoint kCmCorrectionK[] = {{0, 0},   {1, 0},     {2, 2},     {16, 10},  {32, 24},
                                                  {64, 56}, {128, 148}, {192, 278}, {255, 436}};
// Gray to black, indexed by 255 minus a neutral gray level.
inline constexpr CmCurvePoint kCmGrayBlackPoints[] = {{0, 0},     {1, 1},     {8, 2},     {16, 3},   {32, 5},
                                                      {64, 13},   {96, 27},   {128, 39},  {160, 60}, {192, 97},
                                                      {224, 166}, {240, 222}, {248, 248}, {255, 255}};

inline constexpr std::array<int, 256> kCmToneCurve = CmCurveThrough(kCmTonePoints);
inline constexpr std::array<int, 256> kCmCorrection[4] = {
    CmCurveThrough(kCmCorrectionC), CmCurveThrough(kCmCorrectionM), CmCurveThrough(kCmCorrectionY),
    CmCurveThrough(kCmCorrectionK)};
inline constexpr std::array<int, 256> kCmGrayToBlack = CmCurveThrough(kCmGrayBlackPoints);

// Matrix coefficients as fractions (numerator, denominator), outputs C, M, Y, K by toned red,
// green, blue.
struct CmFraction {
  int num;
  int den;
};
inline constexpr CmFraction kCmMatrix[4][3] = {
    {{45, 1}, {-99, 8}, {-3, 1}},
    {{-75, 4}, {165, 4}, {3, 2}},
    {{-19, 8}, {-31, 2}, {177, 4}},
    {{-15, 8}, {-43, 8}, {-23, 8}},
};

// The product of a coefficient and a toned component, rounded down (towards minus infinity, also
// for negative products).
constexpr int CmFloorProduct(CmFraction f, int v) {
  const int p = f.num * v;
  return p >= 0 ? p / f.den : -((-p + f.den - 1) / f.den);
}

// Corner colours C, M, Y, K by (R & 1) | (G & 2) | (B & 4).
inline constexpr BYTE kCmPrimariesA[8][4] = {{0, 0, 0, 255},   {0, 255, 204, 0}, {255, 0, 204, 0}, {0, 0, 255, 0},
                                             {255, 204, 0, 0}, {0, 255, 0, 0},   {255, 0, 0, 0},   {0, 0, 0, 0}};
inline constexpr BYTE kCmPrimariesB[8][4] = {{0, 0, 0, 255},   {0, 255, 179, 0}, {255, 0, 179, 0}, {0, 0, 255, 0},
                                             {255, 179, 0, 0}, {0, 255, 0, 0},   {255, 0, 0, 0},   {0, 0, 0, 0}};
