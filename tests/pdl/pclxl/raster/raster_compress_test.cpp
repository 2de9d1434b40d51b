// The row encoders: exact encodings of small cases, and round trips through decoders written
// from the public definitions on the row kinds that pages carry, within the stated growth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "pdl/pclxl/xl_raster_compress.h"
#include "tests/support/xlstream/xl_image_decoders.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Encodes a row of row.size() bytes as if it were padded bytes long. The 16 spare bytes and the
// 0xEE fill keep unwritten space apart from zero padding, and the result is cut to the returned
// length.
Bytes Rle(const Bytes& row, size_t padded) {
  Bytes out(RLE_MaxEncodedSize(padded) + 16, 0xEE);
  const DWORD n = RLE_EncodeRow(row.data(), static_cast<DWORD>(padded), static_cast<DWORD>(row.size()), out.data());
  out.resize(n);
  return out;
}
Bytes Rle(const Bytes& row) { return Rle(row, row.size()); }

// The encoder gets a single length for both buffers, so the seed must hold at least as many bytes
// as the row.
Bytes Delta(const Bytes& row, const Bytes& seed) {
  Bytes out(DeltaRow_MaxEncodedSize(row.size()) + 16, 0xEE);
  const DWORD n = DeltaRow_EncodeRow(row.data(), static_cast<DWORD>(row.size()), seed.data(), out.data());
  out.resize(n);
  return out;
}

Bytes Repeat(size_t n, uint8_t b) { return Bytes(n, b); }

TEST(RleEncode, KnownEncodings) {
  // A control above 0x80 repeats the next byte 257 minus control times: 257 - 0xF9 = 8.
  EXPECT_EQ(Rle(Repeat(8, 0)), (Bytes{0xF9, 0x00}));
  EXPECT_EQ(Rle(Bytes{1, 2, 3, 4, 5, 6, 7, 8}), (Bytes{0x07, 1, 2, 3, 4, 5, 6, 7, 8}));
  // A run stops at 128 bytes, so 300 splits into 128 + 128 + 44, and 257 - 44 is 0xD5.
  EXPECT_EQ(Rle(Repeat(300, 0xAA)), (Bytes{0x81, 0xAA, 0x81, 0xAA, 0xD5, 0xAA}));
  // The one byte left after a full run of 128 goes out as a literal, whose control is its length
  // less one.
  EXPECT_EQ(Rle(Repeat(129, 7)), (Bytes{0x81, 7, 0x00, 7}));
  EXPECT_EQ(Rle(Bytes{1, 2, 3, 3, 4}), (Bytes{0x04, 1, 2, 3, 3, 4}));  // the pair joins the literal
  // The row is 5 bytes and is padded to 8. The nines form a run, and the three zero padding bytes
  // come out as a literal of 3.
  EXPECT_EQ(Rle(Bytes{9, 9, 9, 9, 9}, 8), (Bytes{0xFC, 9, 0x02, 0, 0, 0}));
  EXPECT_TRUE(Rle(Bytes{}, 0).empty());
}

TEST(RleEncode, LiteralsHoldAtMost128Bytes) {
  Bytes row(129);
  // Neighbouring values differ by 7, so no run can form and the 129 bytes split into literals of
  // 128 and 1: 1 + 128 + 1 + 1 = 131 bytes.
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
// Gaps of 0 to 39 zero bytes alternate with 0 to 11 ink bytes of 0xFF, 0xAA or 0x55. When both
// lengths come out zero the loop just draws again.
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
// A random walk with steps of -4 to 4, held within 0 to 255, so neighbours are close but seldom
// form long runs.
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
  // Adding 8 to every second group of five keeps equal bytes from meeting across groups: seed 0
  // gives 1 2 2 3 3 9 10 10 11 11.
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
    // The lengths sit on both sides of the 128-byte limit and of 256, and several are no multiple
    // of 4 so that padding takes part.
    for (size_t n : {1u, 2u, 3u, 127u, 128u, 129u, 255u, 256u, 1000u, 4961u}) {
      for (unsigned seed = 0; seed < 3; ++seed) {
        const Bytes row = kind.make(n, seed);
        // Rounds up to a multiple of 4: 129 becomes 132 and 4961 becomes 4964.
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
          // A literal takes its control plus control + 1 data bytes, a run takes two bytes in
          // total, so the walk lands on controls and not on data.
          i += enc[i] < 0x80 ? enc[i] + 2u : 2u;
        }
      }
    }
  }
}

TEST(DeltaRowEncode, KnownEncodings) {
  const Bytes seed(300, 0);
  EXPECT_TRUE(Delta(seed, seed).empty());
  Bytes row = seed;
  row[40] = 0x77;
  // The top three bits of a command hold the byte count less one, the low five the offset. Offset
  // 31 means that another byte adds to it: 31 + 9 = 40.
  EXPECT_EQ(Delta(row, seed), (Bytes{0x1F, 0x09, 0x77}));
  row = seed;
  for (int i = 0; i < 10; ++i) row[i] = static_cast<uint8_t>(i + 1);
  // One command replaces at most 8 bytes, so ten go out as 8 and 2. The second offset counts from
  // the end of the first replacement and is therefore 0.
  EXPECT_EQ(Delta(row, seed), (Bytes{0xE0, 1, 2, 3, 4, 5, 6, 7, 8, 0x20, 9, 10}));
  row = seed;
  row[286] = 5;
  // An offset byte of 255 calls for a further one, so 286 = 31 + 255 needs a closing 0.
  EXPECT_EQ(Delta(row, seed), (Bytes{0x1F, 0xFF, 0x00, 5}));
}

TEST(DeltaRowEncode, RoundTripsWithinGrowth) {
  for (const RowKind& kind : kKinds) {
    for (size_t n : {1u, 7u, 8u, 9u, 31u, 300u, 1000u, 14880u}) {
      // The decoder updates its own seed in place while the encoder is handed the previous source
      // row, so an error in one row would also spoil the next.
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

TEST(DeltaRowEncode, WorstCaseGrowth) {
  // Every byte changed: a command per 8 bytes.
  const Bytes seed(64, 0), row(64, 1);
  // 64 bytes make 8 commands of 1 + 8 bytes, 72 in all.
  EXPECT_EQ(Delta(row, seed).size(), 72u);
  // Every other byte changed: a command per byte.
  Bytes alt(64, 0);
  for (size_t i = 0; i < alt.size(); i += 2) alt[i] = 1;
  // The 32 changed bytes lie one apart and take a command and a data byte each.
  EXPECT_EQ(Delta(alt, seed).size(), 64u);
  EXPECT_LE(DeltaRow_MaxEncodedSize(64), 2u * 64);
}

}  // namespace
