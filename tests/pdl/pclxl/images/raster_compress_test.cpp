// The row encoders: exact encodings of small cases, and round trips through decoders written
// from the public definitions on the row kinds that pages carry, within the stated growth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "pdl/pclxl/images/xl_raster_compress.h"
#include "support/xlstream/xl_image_decoders.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Rle(const Bytes& row, size_t padded) {
  Bytes out(RLE_MaxEncodedSize(padded) + 16, 0xEE);
  const DWORD n = RLE_EncodeRow(row.data(), static_cast<DWORD>(padded), static_cast<DWORD>(row.size()), out.data());
  out.resize(n);
  return out;
}
Bytes Rle(const Bytes& row) { return Rle(row, row.size()); }

// The encoding; the encoder may use its output area as scratch, but never past the stated most.
Bytes Delta(const Bytes& row, const Bytes& seed) {
  const size_t most = DeltaRow_MaxEncodedSize(row.size());
  Bytes out(most + 16, 0xEE);
  const DWORD n = DeltaRow_EncodeRow(row.data(), static_cast<DWORD>(row.size()), seed.data(), out.data());
  EXPECT_EQ(std::count(out.begin() + static_cast<ptrdiff_t>(most), out.end(), 0xEE), 16) << "written past the most";
  out.resize(n);
  return out;
}

Bytes Repeat(size_t n, uint8_t b) { return Bytes(n, b); }

TEST(RleEncode, KnownEncodings) {
  EXPECT_EQ(Rle(Repeat(8, 0)), (Bytes{0xF9, 0x00}));
  EXPECT_EQ(Rle(Bytes{1, 2, 3, 4, 5, 6, 7, 8}), (Bytes{0x07, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(Rle(Repeat(300, 0xAA)), (Bytes{0x81, 0xAA, 0x81, 0xAA, 0xD5, 0xAA}));
  EXPECT_EQ(Rle(Repeat(129, 7)), (Bytes{0x81, 7, 0x00, 7}));
  EXPECT_EQ(Rle(Bytes{1, 2, 3, 3, 4}), (Bytes{0x04, 1, 2, 3, 3, 4}));  // the pair joins the literal
  EXPECT_EQ(Rle(Bytes{9, 9, 9, 9, 9}, 8), (Bytes{0xFC, 9, 0x02, 0, 0, 0}));
  EXPECT_TRUE(Rle(Bytes{}, 0).empty());
}

TEST(RleEncode, LiteralsHoldAtMost128Bytes) {
  Bytes row(129);
  for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 7 + 1);
  const Bytes out = Rle(row);
  ASSERT_EQ(out.size(), 131u);
  EXPECT_EQ(out[0], 127);
  EXPECT_EQ(out[129], 0);
  EXPECT_EQ(out[130], row[128]);
}

// Rows as pages have them.
struct RowKind {
  const char* name;
  Bytes (*make)(size_t n, unsigned seed);
};

Bytes Blank(size_t n, unsigned) { return Bytes(n, 0); }
Bytes HalftonedText(size_t n, unsigned seed) {
  std::mt19937 g(seed);
  Bytes row(n, 0);
  for (size_t i = 0; i < n;) {
    const size_t gap = g() % 40, ink = g() % 12;
    i += gap;
    for (size_t k = 0; k < ink && i < n; ++k, ++i) row[i] = (g() & 1) ? 0xFF : static_cast<uint8_t>(0xAA >> (g() % 2));
  }
  return row;
}
Bytes Photographic(size_t n, unsigned seed) {
  std::mt19937 g(seed);
  Bytes row(n);
  int v = 128;
  for (auto& b : row) {
    v = std::clamp(v + static_cast<int>(g() % 9) - 4, 0, 255);
    b = static_cast<uint8_t>(v);
  }
  return row;
}
Bytes Alternating(size_t n, unsigned seed) {
  Bytes row(n);
  for (size_t i = 0; i < n; ++i) row[i] = (i + seed) % 2 ? 0x55 : 0xAA;
  return row;
}
// A single byte and two pairs, over and over: the costliest input of the run-length code.
Bytes SingleAndPairs(size_t n, unsigned seed) {
  static const uint8_t kCycle[] = {1, 2, 2, 3, 3};
  Bytes row(n);
  for (size_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(kCycle[(i + seed) % 5] + 8 * ((i / 5) % 2));
  return row;
}
Bytes Noise(size_t n, unsigned seed) {
  std::mt19937 g(seed);
  Bytes row(n);
  for (auto& b : row) b = static_cast<uint8_t>(g());
  return row;
}

const RowKind kKinds[] = {{"blank", Blank}, {"text", HalftonedText}, {"photo", Photographic},
                          {"alternating", Alternating}, {"pairs", SingleAndPairs}, {"noise", Noise}};

TEST(RleEncode, RoundTripsWithinGrowth) {
  for (const RowKind& kind : kKinds) {
    for (size_t n : {1u, 2u, 3u, 127u, 128u, 129u, 255u, 256u, 1000u, 4961u}) {
      for (unsigned seed = 0; seed < 3; ++seed) {
        const Bytes row = kind.make(n, seed);
        const size_t padded = (n + 3) / 4 * 4;
        const Bytes enc = Rle(row, padded);
        EXPECT_LE(enc.size(), RLE_MaxEncodedSize(padded)) << kind.name << " " << n;
        EXPECT_LE(enc.size(), 2 * padded) << kind.name << " " << n;
        auto dec = xlstream::DecodeRle(enc);
        ASSERT_TRUE(dec.has_value()) << kind.name << " " << n;
        Bytes expect = row;
        expect.resize(padded, 0);
        EXPECT_EQ(*dec, expect) << kind.name << " " << n;
        for (size_t i = 0; i < enc.size();) {  // 0x80 is never written as a control
          ASSERT_NE(enc[i], 0x80);
          i += enc[i] < 0x80 ? enc[i] + 2u : 2u;
        }
      }
    }
  }
}

// The run-length code as the format's encoder states it, step by step: each byte with the run of
// equal real bytes behind it; a run of one joins or opens a literal of at most 128 bytes; a
// longer run is a repeat of at most 128; a two-byte repeat right behind a literal that has room
// joins the literal when a single byte follows.
Bytes PlainRle(const Bytes& row, size_t padded) {
  enum { Start, Literal, AfterRepeat, RepeatAfterLiteral } state = Start;
  Bytes out;
  size_t literal = 0, repeat = 0;
  for (size_t i = 0; i < padded;) {
    const uint8_t b = i < row.size() ? row[i] : 0;
    size_t r = 1;
    if (i < row.size())
      while (i + r < row.size() && row[i + r] == b) ++r;
    i += r;
    for (bool done = false; !done;) {
      if (state == RepeatAfterLiteral) {
        if (r == 1 && out[repeat] == 0xFF && out[literal] <= 125) {
          out[literal] = static_cast<uint8_t>(out[literal] + 2);
          out[repeat] = out[repeat + 1];  // both copies are literal bytes now
          state = out[literal] == 127 ? Start : Literal;
        } else {
          state = AfterRepeat;
        }
        continue;
      }
      if (r == 1) {
        if (state == Literal) {
          out.push_back(b);
          if (++out[literal] == 127) state = Start;
        } else {
          literal = out.size();
          out.push_back(0);
          out.push_back(b);
          state = Literal;
        }
        done = true;
        continue;
      }
      state = state == Literal ? RepeatAfterLiteral : AfterRepeat;
      const size_t now = std::min<size_t>(r, 128);
      repeat = out.size();
      out.push_back(static_cast<uint8_t>(257 - now));
      out.push_back(b);
      r -= now;
      done = r == 0;
    }
  }
  return out;
}

// Runs of every length up to past two repeats, at every position of a word, before and after
// literals, and cut short by the end of the real bytes.
TEST(RleEncode, MatchesTheStatedSteps) {
  for (size_t before = 0; before < 10; ++before) {
    for (size_t run : {1u, 2u, 3u, 7u, 8u, 9u, 15u, 16u, 17u, 127u, 128u, 129u, 130u, 256u, 257u, 300u}) {
      for (size_t after : {0u, 1u, 2u, 5u}) {
        Bytes row;
        for (size_t k = 0; k < before; ++k) row.push_back(static_cast<uint8_t>(100 + k));
        row.insert(row.end(), run, 0x5A);
        for (size_t k = 0; k < after; ++k) row.push_back(static_cast<uint8_t>(k % 2 ? 0x5A : 7));
        const size_t padded = (row.size() + 3) / 4 * 4;
        ASSERT_EQ(Rle(row, padded), PlainRle(row, padded)) << before << " " << run << " " << after;
      }
    }
  }
  for (const RowKind& kind : kKinds) {
    const Bytes row = kind.make(1000, 5);
    EXPECT_EQ(Rle(row, 1000), PlainRle(row, 1000)) << kind.name;
  }
}

// The run-length encoding of a row placed `align` bytes into a buffer that ends where the row
// ends, written `align` bytes into an area of exactly the stated most between guard bytes.
struct PlacedRle {
  Bytes encoded;
  bool guardsKept;
};
PlacedRle RlePlaced(const Bytes& row, size_t padded, size_t align) {
  constexpr size_t kGuard = 24;
  constexpr uint8_t kGuardByte = 0xA5;
  const size_t most = RLE_MaxEncodedSize(padded);
  Bytes rowArea(align + row.size()), outArea(kGuard + align + most + kGuard, kGuardByte);
  std::copy(row.begin(), row.end(), rowArea.begin() + static_cast<ptrdiff_t>(align));
  BYTE* out = outArea.data() + kGuard + align;
  const DWORD written =
      RLE_EncodeRow(rowArea.data() + align, static_cast<DWORD>(padded), static_cast<DWORD>(row.size()), out);
  PlacedRle placed{Bytes(out, out + std::min<size_t>(written, most)), written <= most};
  for (size_t k = 0; k < kGuard + align; ++k) placed.guardsKept &= outArea[k] == kGuardByte;
  for (size_t k = kGuard + align + most; k < outArea.size(); ++k) placed.guardsKept &= outArea[k] == kGuardByte;
  return placed;
}

// A row of runs whose lengths are drawn from `lengths`, each run's byte differing from the one
// before; a byte of value 0 now and then meets the padding zeros.
Bytes RunRow(size_t n, const std::vector<size_t>& lengths, std::mt19937& g) {
  Bytes row;
  uint8_t b = static_cast<uint8_t>(g());
  while (row.size() < n) {
    b = static_cast<uint8_t>(b + 1 + g() % (g() % 4 == 0 ? 1 : 255));
    if (g() % 8 == 0) b = 0;
    if (!row.empty() && row.back() == b) ++b;
    row.insert(row.end(), std::min(lengths[g() % lengths.size()], n - row.size()), b);
  }
  return row;
}

// Every real length up to past four blocks of sixteen pairs, padded to a multiple of 4 and not
// padded, at 16 alignments: every run structure for the short rows (rows of two byte values give
// every way to cut a row into runs), random mixes of single bytes, pairs and longer runs for the
// others. Each encoding is the stated steps', stays inside its area and decodes back.
TEST(RleEncode, EveryLengthAndAlignmentMatchesTheStatedSteps) {
  std::mt19937 g(37);
  const std::vector<std::vector<size_t>> kMixes = {{1},          {2},    {3},           {1, 2},
                                                   {1, 1, 1, 2}, {1, 3}, {1, 2, 3, 17}, {5, 1, 40}};
  for (size_t m = 0; m <= 70; ++m) {
    std::vector<Bytes> rows;
    if (m <= 10) {
      for (unsigned bits = 0; bits < (1u << m); ++bits) {
        Bytes row(m);
        for (size_t i = 0; i < m; ++i) row[i] = (bits >> i & 1) ? 0x3C : 0x00;
        rows.push_back(row);
      }
    } else {
      for (const auto& mix : kMixes)
        for (int k = 0; k < 6; ++k) rows.push_back(RunRow(m, mix, g));
    }
    for (size_t r = 0; r < rows.size(); ++r) {
      for (size_t padded : {m, (m + 3) / 4 * 4}) {
        const Bytes expect = PlainRle(rows[r], padded);
        for (size_t align = 0; align < 16; ++align) {
          const PlacedRle placed = RlePlaced(rows[r], padded, align);
          ASSERT_TRUE(placed.guardsKept) << "m " << m << " row " << r << " align " << align;
          ASSERT_EQ(placed.encoded, expect) << "m " << m << " row " << r << " padded " << padded << " align " << align;
        }
        const auto decoded = xlstream::DecodeRle(expect);
        ASSERT_TRUE(decoded.has_value());
        Bytes full = rows[r];
        full.resize(padded, 0);
        EXPECT_EQ(*decoded, full) << "m " << m << " row " << r;
      }
    }
  }
}

// Page-wide rows: long stretches of single bytes that fill literals to their limit with pairs
// near it, repeats past the longest, and the screened mixes of mono pages.
TEST(RleEncode, LongRowsMatchTheStatedSteps) {
  std::mt19937 g(41);
  const std::vector<std::vector<size_t>> kMixes = {{1},
                                                   {1, 1, 1, 1, 1, 1, 2},
                                                   {1, 2},
                                                   {3, 1, 5},
                                                   {127, 128, 129, 1},
                                                   {300, 1, 2},
                                                   {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 200}};
  for (size_t m : {311u, 1240u, 4961u}) {
    for (const auto& mix : kMixes) {
      for (int k = 0; k < 3; ++k) {
        const Bytes row = RunRow(m, mix, g);
        const size_t padded = (m + 3) / 4 * 4;
        const Bytes expect = PlainRle(row, padded);
        const PlacedRle placed = RlePlaced(row, padded, g() % 16);
        ASSERT_TRUE(placed.guardsKept) << "m " << m;
        ASSERT_EQ(placed.encoded, expect) << "m " << m;
        const auto decoded = xlstream::DecodeRle(expect);
        ASSERT_TRUE(decoded.has_value());
        Bytes full = row;
        full.resize(padded, 0);
        EXPECT_EQ(*decoded, full) << "m " << m;
      }
    }
  }
}

TEST(DeltaRowEncode, KnownEncodings) {
  const Bytes seed(300, 0);
  EXPECT_TRUE(Delta(seed, seed).empty());
  Bytes row = seed;
  row[40] = 0x77;
  EXPECT_EQ(Delta(row, seed), (Bytes{0x1F, 0x09, 0x77}));
  row = seed;
  for (int i = 0; i < 10; ++i) row[i] = static_cast<uint8_t>(i + 1);
  EXPECT_EQ(Delta(row, seed), (Bytes{0xE0, 1, 2, 3, 4, 5, 6, 7, 8, 0x20, 9, 10}));
  row = seed;
  row[286] = 5;
  EXPECT_EQ(Delta(row, seed), (Bytes{0x1F, 0xFF, 0x00, 5}));
}

TEST(DeltaRowEncode, RoundTripsWithinGrowth) {
  for (const RowKind& kind : kKinds) {
    for (size_t n : {1u, 7u, 8u, 9u, 31u, 300u, 1000u, 14880u}) {
      std::vector<uint8_t> decoderSeed(n, 0);
      Bytes seed(n, 0);
      for (unsigned k = 0; k < 4; ++k) {
        const Bytes row = kind.make(n, k);
        const Bytes enc = Delta(row, seed);
        EXPECT_LE(enc.size(), DeltaRow_MaxEncodedSize(n)) << kind.name << " " << n;
        ASSERT_TRUE(xlstream::ApplyDeltaRow(enc, decoderSeed)) << kind.name << " " << n;
        EXPECT_EQ(decoderSeed, row) << kind.name << " " << n;
        seed = row;
      }
    }
  }
}

// The delta-row commands as the format defines them, byte by byte: a run of changed bytes is cut
// into commands of at most eight, the offset counts the unchanged bytes since the last command.
Bytes PlainDelta(const Bytes& row, const Bytes& seed) {
  Bytes out;
  size_t lastEnd = 0;
  auto command = [&](size_t start, size_t count) {
    const size_t offset = start - lastEnd;
    out.push_back(static_cast<uint8_t>(((count - 1) << 5) | std::min<size_t>(offset, 31)));
    if (offset >= 31) {
      size_t rest = offset - 31;
      for (; rest >= 255; rest -= 255) out.push_back(255);
      out.push_back(static_cast<uint8_t>(rest));
    }
    out.insert(out.end(), row.begin() + static_cast<ptrdiff_t>(start), row.begin() + static_cast<ptrdiff_t>(start + count));
    lastEnd = start + count;
  };
  for (size_t i = 0; i < row.size();) {
    if (row[i] == seed[i]) {
      ++i;
      continue;
    }
    size_t count = 1;
    while (count < 8 && i + count < row.size() && row[i + count] != seed[i + count]) ++count;
    command(i, count);
    i += count;
  }
  return out;
}

// Rows whose changed runs and unchanged gaps fall on every position of the encoder's word and
// window boundaries, and long gaps whose offsets need one or more extension bytes.
TEST(DeltaRowEncode, MatchesThePlainByteWalk) {
  std::mt19937 g(11);
  for (size_t n : {1u, 7u, 8u, 9u, 55u, 56u, 57u, 63u, 64u, 65u, 127u, 128u, 129u, 200u, 1000u, 7440u}) {
    for (int pattern = 0; pattern < 40; ++pattern) {
      Bytes seed(n), row(n);
      for (auto& b : seed) b = static_cast<uint8_t>(g());
      row = seed;
      // Runs of changed bytes of lengths 1..70 with gaps of 0..300 unchanged bytes.
      const size_t maxRun = 1 + pattern % 70 + (pattern > 30 ? 8 : 0), maxGap = pattern % 4 == 0 ? 300 : 1 + pattern % 9;
      for (size_t i = g() % 70; i < n;) {
        const size_t run = 1 + g() % maxRun;
        for (size_t k = 0; k < run && i < n; ++k, ++i) row[i] = static_cast<uint8_t>(seed[i] ^ (1 + g() % 255));
        i += g() % (maxGap + 1);
      }
      ASSERT_EQ(Delta(row, seed), PlainDelta(row, seed)) << "n " << n << " pattern " << pattern;
    }
  }
  // A single change after exactly 285, 286, 540 and 541 unchanged bytes: one and two extensions.
  for (size_t at : {30u, 31u, 285u, 286u, 540u, 541u, 796u}) {
    const Bytes seed(at + 70, 0x40);
    Bytes row = seed;
    row[at] = 1;
    row[at + 60] = 2;
    EXPECT_EQ(Delta(row, seed), PlainDelta(row, seed)) << "change at " << at;
  }
}

// A row and its seed placed `align` bytes into buffers that end where they end, so that a read
// past either is a read past the buffer, and the output `align` bytes into an area of exactly
// the stated most, between guard bytes that must stay as they are.
struct PlacedDelta {
  Bytes encoded;
  bool guardsKept;
};
PlacedDelta DeltaPlaced(const Bytes& row, const Bytes& seed, size_t align) {
  constexpr size_t kGuard = 24;
  constexpr uint8_t kGuardByte = 0xA5;
  const size_t n = row.size(), most = DeltaRow_MaxEncodedSize(n);
  Bytes rowArea(align + n), seedArea(align + n), outArea(kGuard + align + most + kGuard, kGuardByte);
  std::copy(row.begin(), row.end(), rowArea.begin() + static_cast<ptrdiff_t>(align));
  std::copy(seed.begin(), seed.end(), seedArea.begin() + static_cast<ptrdiff_t>(align));
  BYTE* out = outArea.data() + kGuard + align;
  const DWORD written = DeltaRow_EncodeRow(rowArea.data() + align, static_cast<DWORD>(n), seedArea.data() + align, out);
  PlacedDelta placed{Bytes(out, out + std::min<size_t>(written, most)), written <= most};
  for (size_t k = 0; k < kGuard + align; ++k) placed.guardsKept &= outArea[k] == kGuardByte;
  for (size_t k = kGuard + align + most; k < outArea.size(); ++k) placed.guardsKept &= outArea[k] == kGuardByte;
  return placed;
}

// A seed and a row that differs from it in stretches: changed and unchanged stretches alternate,
// their lengths drawn from `longest` (changed) and `gap` (unchanged); which comes first is random.
std::pair<Bytes, Bytes> StretchRows(size_t n, size_t longest, size_t gap, std::mt19937& g) {
  Bytes seed(n);
  for (auto& b : seed) b = static_cast<uint8_t>(g());
  Bytes row = seed;
  bool changed = g() % 2 == 0;
  for (size_t i = 0; i < n; changed = !changed) {
    const size_t length = 1 + g() % (changed ? longest : gap);
    for (size_t k = 0; k < length && i < n; ++k, ++i)
      if (changed) row[i] = static_cast<uint8_t>(seed[i] ^ (1 + g() % 255));
  }
  return {row, seed};
}

// Every length up to past a window and its next command, at 16 alignments: every pattern of
// changed bytes for the short rows, and for the longer ones random stretches of every mix, from
// single bytes to whole windows, with gaps from none to past an offset's extension byte. Each
// encoding is the plain byte walk's, stays inside its area and decodes back to the row.
TEST(DeltaRowEncode, EveryLengthAndAlignmentMatchesThePlainWalk) {
  std::mt19937 g(29);
  const size_t kMixes[][2] = {{1, 1},  {1, 3},  {3, 1},  {7, 2},  {8, 1},   {9, 1},  {16, 1},
                              {20, 4}, {40, 2}, {70, 1}, {2, 40}, {5, 300}, {70, 70}};
  for (size_t n = 0; n <= 70; ++n) {
    std::vector<std::pair<Bytes, Bytes>> cases;
    if (n <= 10) {
      for (unsigned mask = 0; mask < (1u << n); ++mask) {
        Bytes seed(n), row(n);
        for (size_t i = 0; i < n; ++i) {
          seed[i] = static_cast<uint8_t>(g());
          row[i] = (mask >> i & 1) ? static_cast<uint8_t>(seed[i] ^ (1 + g() % 255)) : seed[i];
        }
        cases.emplace_back(row, seed);
      }
    } else {
      for (const auto& mix : kMixes)
        for (int k = 0; k < 6; ++k) cases.push_back(StretchRows(n, mix[0], mix[1], g));
    }
    for (size_t c = 0; c < cases.size(); ++c) {
      const auto& [row, seed] = cases[c];
      const Bytes expect = PlainDelta(row, seed);
      for (size_t align = 0; align < 16; ++align) {
        const PlacedDelta placed = DeltaPlaced(row, seed, align);
        ASSERT_TRUE(placed.guardsKept) << "n " << n << " case " << c << " align " << align;
        ASSERT_EQ(placed.encoded, expect) << "n " << n << " case " << c << " align " << align;
      }
      Bytes decoded = seed;
      ASSERT_TRUE(xlstream::ApplyDeltaRow(expect, decoded)) << "n " << n << " case " << c;
      EXPECT_EQ(decoded, row) << "n " << n << " case " << c;
    }
  }
}

// Page-wide rows (the colour rows of an A4 page at 300 and 600 dpi, and a length that is no
// multiple of a word) with every mix of stretches, and long unchanged gaps whose offsets take
// several extension bytes.
TEST(DeltaRowEncode, LongRowsMatchThePlainWalk) {
  std::mt19937 g(31);
  const size_t kMixes[][2] = {{1, 1}, {8, 1}, {24, 1}, {24, 2}, {60, 3}, {200, 1}, {3, 40}, {10, 1000}, {1, 4000}};
  for (size_t n : {1021u, 7440u, 14880u}) {
    for (const auto& mix : kMixes) {
      for (int k = 0; k < 3; ++k) {
        const auto [row, seed] = StretchRows(n, mix[0], mix[1], g);
        const Bytes expect = PlainDelta(row, seed);
        const size_t align = g() % 16;
        const PlacedDelta placed = DeltaPlaced(row, seed, align);
        ASSERT_TRUE(placed.guardsKept) << "n " << n << " mix " << mix[0] << "/" << mix[1];
        ASSERT_EQ(placed.encoded, expect) << "n " << n << " mix " << mix[0] << "/" << mix[1];
        Bytes decoded = seed;
        ASSERT_TRUE(xlstream::ApplyDeltaRow(expect, decoded));
        EXPECT_EQ(decoded, row) << "n " << n << " mix " << mix[0] << "/" << mix[1];
      }
    }
  }
}

TEST(DeltaRowEncode, WorstCaseGrowth) {
  // Every byte changed: a command per 8 bytes.
  const Bytes seed(64, 0), row(64, 1);
  EXPECT_EQ(Delta(row, seed).size(), 72u);
  // Every other byte changed: a command per byte.
  Bytes alt(64, 0);
  for (size_t i = 0; i < alt.size(); i += 2) alt[i] = 1;
  EXPECT_EQ(Delta(alt, seed).size(), 64u);
  EXPECT_LE(DeltaRow_MaxEncodedSize(64), 2u * 64);
}

}  // namespace
