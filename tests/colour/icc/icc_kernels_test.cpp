// The post-conversion kernels: the tables keep the maxima, sums and telling values they are
// tuned to, the rules' worked values, and the cube against a plain tetrahedral interpolation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "colour/icc/icc_context.h"
#include "colour/icc/icc_kernels.h"

namespace {

TEST(IccKernelTables, LightTableRisesThroughItsTellingValues) {
  const IccKernelTables& t = ICC_KernelTables();
  const struct {
    int index, value;
  } kTelling[] = {{0, 0}, {1, 2}, {256, 48}, {1024, 111}, {2048, 168}, {3072, 215}, {4095, 255}};
  for (const auto& v : kTelling) EXPECT_EQ(t.light[v.index], v.value) << v.index;
  EXPECT_TRUE(std::is_sorted(std::begin(t.light), std::end(t.light)));
}

TEST(IccKernelTables, WeightTablesKeepTheirMaximaAndValuesAtTheMiddle) {
  const IccKernelTables& t = ICC_KernelTables();
  const struct {
    const WORD* table;
    int max, at128;
  } kWeights[] = {
      {t.a[0], 1280, 406}, {t.a[1], 2303, 730}, {t.a[2], 512, 162},
      {t.b[0], 895, 197},  {t.b[1], 2635, 578}, {t.b[2], 565, 124},
  };
  for (const auto& w : kWeights) {
    EXPECT_EQ(w.table[0], 0);
    EXPECT_EQ(w.table[255], w.max);
    EXPECT_EQ(w.table[128], w.at128);
    EXPECT_TRUE(std::is_sorted(w.table, w.table + 256));
  }
  EXPECT_EQ(t.a[0][255] + t.a[1][255] + t.a[2][255], 4095);
  const int kMixMax[3][3] = {{2750, 1209, 136}, {47, 3945, 102}, {74, 302, 3719}};
  for (int k = 0; k < 3; ++k) {
    int sum = 0;
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(t.mix[k][j][255], kMixMax[k][j]);
      EXPECT_EQ(t.mix[k][j][0], 0);
      sum += t.mix[k][j][255];
    }
    // Every sum of three entries indexes the light table.
    EXPECT_LE(sum, 4095);
  }
  const int kByteMax[3] = {53, 184, 18}, kByteAt128[3] = {27, 92, 9};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(t.s[k][255], kByteMax[k]);
    EXPECT_EQ(t.s[k][128], kByteAt128[k]);
  }
  EXPECT_EQ(t.s[0][255] + t.s[1][255] + t.s[2][255], 255);
}

TEST(IccKernelRules, WorkedValuesOfTheGrayRules) {
  EXPECT_EQ(ICC_GrayFormula1(255, 255, 255), 255);
  EXPECT_EQ(ICC_GrayFormula3(255, 255, 255), 255);
  EXPECT_EQ(ICC_GrayFormula2(100, 100, 100), 100);
  EXPECT_EQ(ICC_GrayA(255, 255, 255), 255);
  EXPECT_EQ(ICC_GrayB(0, 0, 0), 0);
  EXPECT_EQ(ICC_GrayS(255, 255, 255), 255);
  // Format 4 reads its channels from byte 2 down: formula 1 of bytes (0, 0, 255) weighs the
  // first channel, of bytes (255, 0, 0) the third.
  const IccClassKernels k = ICC_ChooseKernels(true, ICC_GRAY_METHOD_VIDEO, 2, 0);
  EXPECT_EQ(k.grayOne(nullptr, 0xFF0000, ICC_FORMAT_GRAY_BGR), 76);
  EXPECT_EQ(k.grayOne(nullptr, 0x0000FF, ICC_FORMAT_GRAY_BGR), 28);
  const BYTE line[8] = {0, 0, 255, 7, 255, 0, 0, 7};
  BYTE gray[2] = {};
  k.grayLine(nullptr, line, gray, 2, ICC_FORMAT_GRAY_BGRX);
  EXPECT_EQ(gray[0], 76);
  EXPECT_EQ(gray[1], 28);
}

TEST(IccKernelChoice, KernelsFollowGrayMethodOutputModeAndForm) {
  const BYTE c1 = 200, c2 = 100, c3 = 50;
  const DWORD colour = c1 | c2 << 8 | c3 << 16;
  const struct {
    bool profile;
    DWORD method;
    BYTE gray;
  } kGray[] = {
      {true, 1, ICC_GrayA(c1, c2, c3)},  {false, 1, ICC_GrayB(c1, c2, c3)},       {true, 3, ICC_GrayFormula3(c1, c2, c3)},
      {true, 4, ICC_GrayFormula1(c1, c2, c3)}, {true, 5, ICC_GrayS(c1, c2, c3)}, {false, 2, ICC_GrayFormula2(c1, c2, c3)},
      {true, 9, ICC_GrayFormula2(c1, c2, c3)},
  };
  for (const auto& g : kGray) EXPECT_EQ(ICC_ChooseKernels(g.profile, g.method, 2, 0).grayOne(nullptr, colour, 3), g.gray);
  // Monochrome output writes the gray into all three channels; colour output of a profile class
  // has no output kernel.
  const IccClassKernels mono = ICC_ChooseKernels(true, 2, ICC_OUTPUT_MODE_MONO, ICC_OUTPUT_FORM_CURVES);
  const BYTE a = ICC_GrayA(c1, c2, c3);
  EXPECT_EQ(mono.outputOne(nullptr, colour, 0), static_cast<DWORD>(a | a << 8 | a << 16));
  EXPECT_EQ(ICC_ChooseKernels(true, 2, 2, ICC_OUTPUT_FORM_TABLES).outputOne, nullptr);
  EXPECT_EQ(ICC_ChooseKernels(false, 2, 2, 7).outputOne, nullptr);
  // Mixing: each channel a light-table sum of its row.
  const IccKernelTables& t = ICC_KernelTables();
  const IccClassKernels mix = ICC_ChooseKernels(false, 2, 2, ICC_OUTPUT_FORM_CURVES);
  DWORD want = 0;
  for (int k = 0; k < 3; ++k) want |= static_cast<DWORD>(t.light[t.mix[k][0][c1] + t.mix[k][1][c2] + t.mix[k][2][c3]]) << (8 * k);
  EXPECT_EQ(mix.outputOne(nullptr, colour, 0), want);
}

// A plain tetrahedral interpolation: the cube as a function on the unit cube, split by the
// order of the three fractions.
void Reference(const std::vector<BYTE>& cube, const BYTE in[3], BYTE out[3]) {
  int g[3], n[3], f[3];
  for (int k = 0; k < 3; ++k) {
    g[k] = in[k] / 17;
    f[k] = in[k] % 17;
    n[k] = std::min(g[k] + 1, 15);
  }
  auto at = [&](int i1, int i2, int i3, int ch) { return cube[4 * (i3 * 256 + i2 * 16 + i1) + ch]; };
  int order[3] = {0, 1, 2};
  std::stable_sort(order, order + 3, [&](int x, int y) { return f[x] > f[y]; });
  for (int ch = 0; ch < 3; ++ch) {
    int idx[3] = {g[0], g[1], g[2]};
    int sum = (17 - f[order[0]]) * at(idx[0], idx[1], idx[2], ch);
    const int w[3] = {f[order[0]] - f[order[1]], f[order[1]] - f[order[2]], f[order[2]]};
    for (int s = 0; s < 3; ++s) {
      idx[order[s]] = n[order[s]];
      sum += w[s] * at(idx[0], idx[1], idx[2], ch);
    }
    out[ch] = static_cast<BYTE>(sum / 17);
  }
}

TEST(IccKernelCube, InterpolatesAsTheTetrahedralRuleAndCachesByColour) {
  std::vector<BYTE> cube(4 * ICC_CUBE_NODES);
  for (DWORD i3 = 0; i3 < 16; ++i3)
    for (DWORD i2 = 0; i2 < 16; ++i2)
      for (DWORD i1 = 0; i1 < 16; ++i1) {
        BYTE* node = &cube[4 * (i3 * 256 + i2 * 16 + i1)];
        node[0] = static_cast<BYTE>(255 - i2 * 17);
        node[1] = static_cast<BYTE>((i1 * 13 + i3 * 7) % 256);
        node[2] = static_cast<BYTE>(std::min<DWORD>(255, i1 * i2 + i3 * 9 + 5));
      }
  for (int v = 0; v < 4096; v += 7) {
    const BYTE in[3] = {BYTE(v * 5), BYTE(v * 11 + 3), BYTE(v * 3 + 1)};
    BYTE got[3], want[3];
    ICC_CubeInterpolate(cube.data(), in, got);
    Reference(cube, in, want);
    ASSERT_EQ(std::vector<BYTE>(got, got + 3), std::vector<BYTE>(want, want + 3)) << v;
  }
  // Every input, on random nodes.
  std::vector<BYTE> noisy(cube.size());
  std::mt19937 g(31);
  for (BYTE& b : noisy) b = static_cast<BYTE>(g());
  for (DWORD colour = 0; colour <= 0xFFFFFF; ++colour) {
    const BYTE in[3] = {BYTE(colour), BYTE(colour >> 8), BYTE(colour >> 16)};
    BYTE got[3], want[3];
    ICC_CubeInterpolate(noisy.data(), in, got);
    Reference(noisy, in, want);
    ASSERT_TRUE(got[0] == want[0] && got[1] == want[1] && got[2] == want[2]) << std::hex << colour;
  }
  // Through the kernel with a cache: black finds the empty entry (key 0, bytes 0) and comes
  // back as black without interpolation; a repeated colour gives the stored result.
  std::vector<IccCubeCacheEntry> cache(ICC_CUBE_CACHE_ENTRIES);
  IccClassPart part{};
  part.secondTable = cube.data();
  part.cache = cache.data();
  const IccClassKernels k = ICC_ChooseKernels(false, 2, 2, ICC_OUTPUT_FORM_TABLES);
  EXPECT_EQ(k.outputOne(&part, 0, 0), 0u);
  const BYTE in[3] = {40, 200, 90};
  BYTE want[3];
  Reference(cube, in, want);
  const DWORD colour = 40 | 200 << 8 | 90 << 16;
  const DWORD expected = want[0] | want[1] << 8 | static_cast<DWORD>(want[2]) << 16;
  EXPECT_EQ(k.outputOne(&part, colour, 0), expected);
  EXPECT_EQ(cache[(200 >> 1) + 40 + 2 * 90].key, colour);
  EXPECT_EQ(k.outputOne(&part, colour, 0), expected);
  // Without a cube the colour stays.
  IccClassPart bare{};
  EXPECT_EQ(k.outputOne(&bare, colour, 0), colour);
  BYTE line[4] = {40, 200, 90, 0x33};
  k.outputLine(&part, line, line, 1, 2);
  EXPECT_EQ(line[3], 0x33);
}

// The engine runs a line or colour-array kernel where its callers asked for single colours: every
// kind's line and array forms must give each pixel what the single-colour form gives that colour,
// in every format and for every choice of kernels, the cube's cache filling in the same order
// (one part each).
TEST(IccKernelChoice, LineKernelsGiveEachPixelWhatTheSingleColourKernelGives) {
  std::mt19937 g(49);
  std::vector<BYTE> cube(4 * ICC_CUBE_NODES);
  for (BYTE& b : cube) b = static_cast<BYTE>(g());
  std::vector<DWORD> colours = {0, 0xFFFFFF, 0x010101, 0x808080};
  for (int i = 0; i < 3000; ++i) colours.push_back(g() & 0xFFFFFF);
  for (bool profile : {false, true}) {
    for (DWORD method : {1u, 2u, 3u, 4u, 5u}) {
      for (WORD output : {ICC_OUTPUT_MODE_MONO, WORD{2}}) {
        for (DWORD form : {ICC_OUTPUT_FORM_NONE, ICC_OUTPUT_FORM_CURVES, ICC_OUTPUT_FORM_TABLES}) {
          const IccClassKernels k = ICC_ChooseKernels(profile, method, output, form);
          for (DWORD format = 0; format < ICC_FORMAT_COUNT; ++format) {
            SCOPED_TRACE(std::to_string(profile) + " " + std::to_string(method) + " " + std::to_string(output) + " " +
                         std::to_string(form) + " " + std::to_string(format));
            const bool gray = ICC_IsGrayFormat(format);
            if (gray ? k.grayOne == nullptr : k.outputOne == nullptr) continue;
            std::vector<IccCubeCacheEntry> cacheOne(ICC_CUBE_CACHE_ENTRIES), cacheLine(ICC_CUBE_CACHE_ENTRIES),
                cacheArray(ICC_CUBE_CACHE_ENTRIES);
            IccClassPart one{}, line{}, array{};
            one.secondTable = line.secondTable = array.secondTable = cube.data();
            one.cache = cacheOne.data();
            line.cache = cacheLine.data();
            array.cache = cacheArray.data();
            const PFN_IccColours inPlace = gray ? k.grayColours : k.outputColours;
            ASSERT_NE(inPlace, nullptr);
            std::vector<DWORD> rewritten = colours;
            inPlace(&array, rewritten.data(), static_cast<DWORD>(rewritten.size()), format);
            const DWORD step = format % 3 == 2 ? 4 : 3;
            std::vector<BYTE> pixels(step * colours.size()), out(step * colours.size());
            for (size_t i = 0; i < colours.size(); ++i)
              for (DWORD b = 0; b < step; ++b) pixels[step * i + b] = static_cast<BYTE>(colours[i] >> (8 * b));
            const DWORD n = static_cast<DWORD>(colours.size());
            if (gray) {
              ASSERT_NE(k.grayLine, nullptr);
              k.grayLine(&line, pixels.data(), out.data(), n, format);
            } else {
              ASSERT_NE(k.outputLine, nullptr);
              k.outputLine(&line, pixels.data(), out.data(), n, format);
            }
            for (size_t i = 0; i < colours.size(); ++i) {
              if (gray) {
                const BYTE want = k.grayOne(&one, colours[i], format);
                ASSERT_EQ(out[i], want) << i;
                ASSERT_EQ(rewritten[i], want) << i;
              } else {
                const DWORD want = k.outputOne(&one, colours[i], format);
                for (DWORD b = 0; b < 3; ++b) ASSERT_EQ(out[step * i + b], static_cast<BYTE>(want >> (8 * b))) << i;
                ASSERT_EQ(rewritten[i], want) << i;
              }
            }
          }
        }
      }
    }
  }
}

// The cube's array form on every colour, in a scattered order: each
// result against a plain tetrahedral interpolation written here, and the cache against the
// single-colour form fed the same colours.
TEST(IccKernelChoice, CubeColoursKernelGivesEveryColourItsInterpolation) {
  std::mt19937 g(2081);
  // A third of the nodes full, so that many sums reach their bound of 17 x 255.
  std::vector<BYTE> cube(4 * ICC_CUBE_NODES);
  for (BYTE& b : cube) b = g() % 3 == 0 ? BYTE{255} : static_cast<BYTE>(g());
  const IccClassKernels k = ICC_ChooseKernels(false, 2, 2, ICC_OUTPUT_FORM_TABLES);
  ASSERT_NE(k.outputColours, nullptr);
  auto node = [&](int i1, int i2, int i3, int ch) {
    return static_cast<int>(cube[4 * (std::min(i3, 15) * 256 + std::min(i2, 15) * 16 + std::min(i1, 15)) + ch]);
  };
  auto plain = [&](int c1, int c2, int c3) {
    const int gi[3] = {c1 / 17, c2 / 17, c3 / 17}, f[3] = {c1 % 17, c2 % 17, c3 % 17};
    // Walk the tetrahedron: the channel with the largest fraction steps first, the earlier of
    // equal fractions first.
    int order[3] = {0, 1, 2};
    std::stable_sort(order, order + 3, [&](int a, int b) { return f[a] > f[b]; });
    DWORD out = 0;
    for (int ch = 0; ch < 3; ++ch) {
      int at[3] = {gi[0], gi[1], gi[2]};
      int sum = (17 - f[order[0]]) * node(at[0], at[1], at[2], ch);
      for (int s = 0; s < 3; ++s) {
        ++at[order[s]];
        const int w = f[order[s]] - (s < 2 ? f[order[s + 1]] : 0);
        sum += w * node(at[0], at[1], at[2], ch);
      }
      out |= static_cast<DWORD>(sum / 17) << (8 * ch);
    }
    return out;
  };
  for (DWORD format : {ICC_FORMAT_RGB, ICC_FORMAT_BGR}) {
    SCOPED_TRACE(format);
    std::vector<IccCubeCacheEntry> cacheOne(ICC_CUBE_CACHE_ENTRIES), cacheArray(ICC_CUBE_CACHE_ENTRIES);
    IccClassPart one{}, array{};
    one.secondTable = array.secondTable = cube.data();
    one.cache = cacheOne.data();
    array.cache = cacheArray.data();
    // Each group asks 56 colours not asked before, scattered by an odd stride, then its first 8
    // again, which the cache answers.
    constexpr DWORD kGroup = 64, kNew = 56;
    DWORD colours[kGroup];
    for (DWORD base = 0; base < (1u << 24); base += kNew) {
      for (DWORD i = 0; i < kNew; ++i) colours[i] = ((base + i) * 0x9E3779u) & 0xFFFFFF;
      std::copy(colours, colours + kGroup - kNew, colours + kNew);
      DWORD asked[kGroup];
      std::copy(colours, colours + kGroup, asked);
      k.outputColours(&array, colours, kGroup, format);
      for (DWORD i = 0; i < kGroup; ++i) {
        const DWORD c = asked[i];
        const bool reversed = format == ICC_FORMAT_BGR;
        const int low = c & 0xFF, middle = c >> 8 & 0xFF, high = c >> 16 & 0xFF;
        const DWORD got = reversed ? plain(high, middle, low) : plain(low, middle, high);
        const DWORD want = reversed ? (got >> 16 & 0xFF) | (got & 0xFF00) | (got & 0xFF) << 16 : got;
        // A fresh cache's entries answer black for black, which the engine never asks.
        if (c != 0) {
          ASSERT_EQ(colours[i], want) << std::hex << c;
        }
        ASSERT_EQ(colours[i], k.outputOne(&one, c, format)) << std::hex << c;
      }
    }
    ASSERT_EQ(0, std::memcmp(cacheOne.data(), cacheArray.data(), sizeof(IccCubeCacheEntry) * ICC_CUBE_CACHE_ENTRIES));
  }
}

}  // namespace
