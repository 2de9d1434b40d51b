// The test library's image decoders against the public definitions of PackBits run-length
// and delta-row compression, and whole images decoded across ReadImage blocks.
#include <gtest/gtest.h>

#include "support/xlstream/xl_image_decoders.h"
#include "support/xlstream/xl_job_view.h"
#include "tests/tools/xldump/xl_fixture_bytes.h"

namespace xlstream {
namespace {

using xltest::Bytes;
using xltest::Cat;

TEST(DecodeRle, LiteralAndRepeatRuns) {
  struct Case {
    Bytes in, out;
  };
  for (const Case& c : {Case{{0xF9, 0x00}, Bytes(8, 0x00)},
                        Case{{0x07, 1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
                        Case{{0x04, 1, 2, 3, 3, 4}, {1, 2, 3, 3, 4}},
                        Case{{0xFC, 0x09, 0x02, 0, 0, 0}, {9, 9, 9, 9, 9, 0, 0, 0}},
                        Case{{0x80, 0x00, 0x42}, {0x42}},  // 128 is no operation
                        Case{{}, {}}}) {
    auto decoded = DecodeRle(c.in);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, c.out);
  }
  auto long_run = DecodeRle(Bytes{0x81, 0xAA, 0x81, 0xAA, 0xD5, 0xAA});
  ASSERT_TRUE(long_run.has_value());
  EXPECT_EQ(*long_run, Bytes(300, 0xAA));
}

TEST(DecodeRle, RunsCutShortAreRejected) {
  EXPECT_FALSE(DecodeRle(Bytes{0x05, 1, 2}).has_value());
  EXPECT_FALSE(DecodeRle(Bytes{0xFF}).has_value());
}

TEST(ApplyDeltaRow, ReplacesBytesAtOffsetsCountedFromTheLastReplacement) {
  // Three rows of five bytes: each row's first offset counts from the row start, later ones
  // from the byte after the previous replacement.
  std::vector<uint8_t> seed(5, 0);
  ASSERT_TRUE(ApplyDeltaRow(Bytes{0x01, 0xFF}, seed));
  EXPECT_EQ(seed, (Bytes{0x00, 0xFF, 0x00, 0x00, 0x00}));
  ASSERT_TRUE(ApplyDeltaRow(Bytes{0x02, 0xF0}, seed));
  EXPECT_EQ(seed, (Bytes{0x00, 0xFF, 0xF0, 0x00, 0x00}));
  ASSERT_TRUE(ApplyDeltaRow(Bytes{0x00, 0x0F, 0x22, 0xAA, 0xAA}, seed));
  EXPECT_EQ(seed, (Bytes{0x0F, 0xFF, 0xF0, 0xAA, 0xAA}));
}

TEST(ApplyDeltaRow, LongOffsetsAndEightByteReplacements) {
  std::vector<uint8_t> seed(300, 0);
  ASSERT_TRUE(ApplyDeltaRow(Bytes{0x1F, 0x09, 0x77}, seed));  // 31 + 9
  EXPECT_EQ(seed[40], 0x77);
  ASSERT_TRUE(ApplyDeltaRow(Bytes{0x1F, 0xFF, 0x00, 0x55}, seed));  // 31 + 255 + 0
  EXPECT_EQ(seed[286], 0x55);
  std::vector<uint8_t> ten(10, 0);
  ASSERT_TRUE(ApplyDeltaRow(Bytes{0xE0, 1, 2, 3, 4, 5, 6, 7, 8, 0x20, 9, 10}, ten));
  EXPECT_EQ(ten, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(ApplyDeltaRow, CommandsCutShortOrPastTheRowAreRejected) {
  std::vector<uint8_t> seed(4, 0);
  EXPECT_FALSE(ApplyDeltaRow(Bytes{0x20, 0x01}, seed));        // two bytes announced, one there
  EXPECT_FALSE(ApplyDeltaRow(Bytes{0x1F}, seed));              // offset byte missing
  EXPECT_FALSE(ApplyDeltaRow(Bytes{0x03, 0x01, 0x00, 0x02}, seed));  // second lands at byte 4
  EXPECT_FALSE(ApplyDeltaRow(Bytes{0xE0, 1, 2, 3, 4, 5, 6, 7, 8}, seed));
}

TEST(DeltaRowDecoder, RowsCarryTheirByteCountAndTheSeedCarriesAcrossBlocks) {
  DeltaRowDecoder decoder(3);
  std::vector<std::vector<uint8_t>> rows;
  // Block 1: row 0 sets byte 1; row 1 has no commands (a copy of row 0).
  ASSERT_TRUE(decoder.decodeBlock(Bytes{0x02, 0x00, 0x01, 0x11, 0x00, 0x00}, 2, rows)) << decoder.error();
  // Block 2: row 2 changes byte 2 only; byte 1 comes from the seed of block 1.
  ASSERT_TRUE(decoder.decodeBlock(Bytes{0x02, 0x00, 0x02, 0x22}, 1, rows)) << decoder.error();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (Bytes{0x00, 0x11, 0x00}));
  EXPECT_EQ(rows[1], (Bytes{0x00, 0x11, 0x00}));
  EXPECT_EQ(rows[2], (Bytes{0x00, 0x11, 0x22}));
  EXPECT_FALSE(decoder.decodeBlock(Bytes{0x05, 0x00, 0x00}, 1, rows));  // count past the block
  EXPECT_FALSE(decoder.decodeBlock(Bytes{0x00, 0x00, 0x00}, 1, rows));  // a byte left over
}

// SetColorSpace, then BeginImage with the given colour depth enum, width and height.
Bytes ImageHead(uint8_t colorSpace, uint8_t depth, uint8_t width, uint8_t height) {
  return {0xC0, colorSpace, 0xF8, 0x03, 0x6A,
          0xC0, 0x00, 0xF8, 0x64, 0xC0, depth, 0xF8, 0x62, 0xC1, width, 0x00, 0xF8, 0x6C,
          0xC1, height, 0x00, 0xF8, 0x6B, 0xD1, width, 0x00, height, 0x00, 0xF8, 0x67, 0xB0};
}

Bytes ReadImage(uint8_t start, uint8_t rows, uint8_t compression, const Bytes& data) {
  return Cat({{0xC1, start, 0x00, 0xF8, 0x6D, 0xC1, rows, 0x00, 0xF8, 0x63, 0xC0, compression, 0xF8, 0x65, 0xB1,
               0xFB, static_cast<uint8_t>(data.size())},
              data});
}

TEST(DecodeImage, GrayRleRowsArePaddedToFourBytesAndSpreadOverBlocks) {
  // 5 pixels of 8-bit gray: 5 bytes a row, sent as 8 with the padding.
  const Bytes page = Cat({ImageHead(1, 2, 5, 3), ReadImage(0, 2, 1, {0xFC, 0x09, 0x02, 0, 0, 0, 0x04, 1, 2, 3, 4, 5,
                                                                      0xFE, 0x00}),
                          ReadImage(2, 1, 0, {7, 7, 7, 7, 7, 0, 0, 0}), {0xB2}});
  const JobView view(xltest::PjlJob(page));
  ASSERT_TRUE(view.ok()) << view.errorText();
  const DecodedRaster image = view.image();
  ASSERT_TRUE(image.ok) << image.error;
  EXPECT_EQ(image.width, 5u);
  EXPECT_EQ(image.components, 1u);
  EXPECT_EQ(image.rowBytes, 5u);
  EXPECT_EQ(image.blocks, 2u);
  EXPECT_EQ(image.rows, (std::vector<Bytes>{{9, 9, 9, 9, 9}, {1, 2, 3, 4, 5}, {7, 7, 7, 7, 7}}));
}

TEST(DecodeImage, RgbDeltaRowRowsAreNotPaddedAndKeepTheirSeed) {
  // 2 pixels of 8-bit RGB: 6 bytes a row.
  const Bytes page = Cat({ImageHead(2, 2, 2, 2), ReadImage(0, 1, 3, {0x02, 0x00, 0x00, 0x10}),
                          ReadImage(1, 1, 3, {0x02, 0x00, 0x05, 0x30}), {0xB2}});
  const JobView view(xltest::PjlJob(page));
  ASSERT_TRUE(view.ok()) << view.errorText();
  const DecodedRaster image = view.image();
  ASSERT_TRUE(image.ok) << image.error;
  EXPECT_EQ(image.components, 3u);
  EXPECT_EQ(image.rows, (std::vector<Bytes>{{0x10, 0, 0, 0, 0, 0}, {0x10, 0, 0, 0, 0, 0x30}}));
}

TEST(DecodeImage, ReportsBlocksThatDoNotFitTheImage) {
  const Bytes wrongSize = Cat({ImageHead(1, 2, 5, 1), ReadImage(0, 1, 0, {1, 2, 3, 4, 5}), {0xB2}});
  EXPECT_NE(JobView(xltest::PjlJob(wrongSize)).image().error.find("holds 5 bytes for 1 rows of 8"), std::string::npos);
  const Bytes missingRow = Cat({ImageHead(1, 2, 4, 2), ReadImage(0, 1, 0, {1, 2, 3, 4}), {0xB2}});
  EXPECT_EQ(JobView(xltest::PjlJob(missingRow)).image().error, "row 1 never sent");
  EXPECT_FALSE(JobView(xltest::PjlJob({})).image().ok);
}

TEST(DecodeRastPattern, OneBitPatternRows) {
  // BeginRastPattern: 8 x 2 pixels, 1 bit, pattern 1, session persistence; rows of 1 byte, padded to 4.
  const Bytes head = {0xC0, 0x00, 0xF8, 0x64, 0xC0, 0x00, 0xF8, 0x62, 0xC1, 0x08, 0x00, 0xF8, 0x6C,
                      0xC1, 0x02, 0x00, 0xF8, 0x6B, 0xD1, 0x08, 0x00, 0x02, 0x00, 0xF8, 0x67,
                      0xC3, 0x01, 0x00, 0xF8, 0x69, 0xC0, 0x02, 0xF8, 0x68, 0xB3};
  const Bytes read = {0xC1, 0x00, 0x00, 0xF8, 0x6D, 0xC1, 0x02, 0x00, 0xF8, 0x63, 0xC0, 0x00, 0xF8, 0x65, 0xB4,
                      0xFA, 0x08, 0x00, 0x00, 0x00, 0xAA, 0, 0, 0, 0x55, 0, 0, 0};
  const JobView view(xltest::PjlJob(Cat({head, read, {0xB5}})));
  ASSERT_TRUE(view.ok()) << view.errorText();
  const DecodedRaster pattern = view.rastPattern();
  ASSERT_TRUE(pattern.ok) << pattern.error;
  EXPECT_EQ(pattern.rows, (std::vector<Bytes>{{0xAA}, {0x55}}));
}

}  // namespace
}  // namespace xlstream
