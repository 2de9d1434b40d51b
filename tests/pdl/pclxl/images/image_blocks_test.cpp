// The ReadImage block writer, decoded: block headers, padding of run-length rows, the delta-row
// seed carried over calls and block boundaries, and refusals that leave no half-written image.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/session/session_resets.h"
#include "pdl/pclxl/images/xl_image_blocks.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/images/xl_raster_image.h"
#include "pdl/pclxl/session/xl_session.h"
#include "support/pdl/fake_core_device.h"
#include "support/xlstream/xl_job_view.h"

namespace {

using pdltest::FakeCoreDevice;
using xlstream::AttrInt;
using xlstream::JobView;
using Bytes = std::vector<uint8_t>;

// Gives each test its own enabled fake device with the graphics and page state reset. A test sets
// colorMode first, then opens the image with Begin, feeds rows to an XlImageBlocks between
// PDL_BeginImageBlocks and PDL_EndImageBlocks, closes it with XL_EndImage and reads the stream
// back through Decode.
class ImageBlocks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dev.EnableForJob());
    PDL_ResetGraphicsState(pdev());
    PDL_ResetPageState(pdev());
  }
  // The heap is checked last, after the document reset and Disable, so a block still live here has
  // no owner left to free it.
  void TearDown() override {
    PDL_EndDocReset(pdev());
    dev.Disable();
    EXPECT_TRUE(dev.heap.live.empty()) << "blocks left on the heap";
  }
  PDEV* pdev() { return dev.pdev(); }
  // BeginImage of `width` pixels, `height` rows: 8-bit gray, or RGB on a colour page.
  void Begin(DWORD width, DWORD height) {
    // The colour mode is read here, so a test has to set it before calling Begin. The raw bytes go
    // out ahead of the image header, and on colour pages only.
    if (dev.state()->modes.colorMode) {
      const BYTE rgb[] = {0xC0, 0x02, 0xF8, 0x03, 0x6A};
      XL_WriteData(pdev(), rgb, sizeof(rgb));
    }
    // The destination has the same size as the source, so the image is placed one to one.
    const RECTL dst{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    XL_BeginImageHeader(pdev(), XlColorMapping::eDirectPixel, XlColorDepth::e8Bit, width, height, &dst);
  }
  JobView Decode() {
    // Bytes may still sit in the output buffer; without the flush dev.output could end in the
    // middle of the image.
    XL_FlushOutput(pdev());
    JobView view = JobView::Fragment(dev.output);
    EXPECT_TRUE(view.ok()) << view.errorText();
    return view;
  }
  FakeCoreDevice dev;
};

// The same seed gives the same bytes, which the delta-row tests use to make equal rows. About one
// byte in eight is forced to 0x40, the rest are fresh draws.
Bytes Random(size_t n, unsigned seed) {
  std::mt19937 g(seed);
  Bytes b(n);
  for (auto& v : b) v = static_cast<uint8_t>(g() % 8 == 0 ? 0x40 : g());
  return b;
}

TEST_F(ImageBlocks, MonochromeRowsArePaddedToFourBytes) {
  dev.state()->modes.colorMode = 0;
  Bytes rows;
  // Each byte names its row and column, row 9 column 4 being 148, so a shifted or swapped row
  // cannot compare equal.
  for (int r = 0; r < 10; ++r)
    for (int c = 0; c < 5; ++c) rows.push_back(static_cast<uint8_t>(r * 16 + c));
  Begin(5, 10);
  XlImageBlocks blocks;
  ASSERT_TRUE(PDL_BeginImageBlocks(pdev(), &blocks));
  ASSERT_TRUE(PDL_AddImageRows(pdev(), &blocks, 5, rows.data(), 5, 5, 10, 0, 0));
  PDL_EndImageBlocks(pdev(), &blocks);
  XL_EndImage(pdev());
  const JobView v = Decode();
  const auto reads = v.all("ReadImage");
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(AttrInt(*reads[0], "StartLine"), 0);
  EXPECT_EQ(AttrInt(*reads[0], "BlockHeight"), 10);
  EXPECT_EQ(AttrInt(*reads[0], "CompressMode"), 1);
  const auto image = v.image();
  ASSERT_TRUE(image.ok) << image.error;
  // Five bytes are padded to eight in the stream; the decoded rows must come back as the five that
  // were sent.
  for (size_t r = 0; r < 10; ++r)
    EXPECT_EQ(image.rows[r], Bytes(rows.begin() + 5 * r, rows.begin() + 5 * r + 5));
}

TEST_F(ImageBlocks, InversionLeavesTheCallersRowsAlone) {
  dev.state()->modes.colorMode = 0;
  const Bytes row{0x00, 0x0F, 0xF0, 0xFF};
  const Bytes copy = row;
  Begin(4, 1);
  XlImageBlocks blocks;
  ASSERT_TRUE(PDL_BeginImageBlocks(pdev(), &blocks));
  ASSERT_TRUE(PDL_AddImageRows(pdev(), &blocks, 4, row.data(), 4, 4, 1, kXlImageRowsInvert, 0));
  PDL_EndImageBlocks(pdev(), &blocks);
  XL_EndImage(pdev());
  // The inverted bytes must be made in the writer's own storage: 0x0F goes out as 0xF0 while the
  // caller still holds 0x0F.
  EXPECT_EQ(row, copy);
  const auto image = Decode().image();
  ASSERT_TRUE(image.ok) << image.error;
  EXPECT_EQ(image.rows[0], (Bytes{0xFF, 0xF0, 0x0F, 0x00}));
}

// Colour rows over 512 KB: several blocks whose start lines count the rows sent, decoded with a
// seed that carries from block to block; sent in one call or row by row, the image is the same.
TEST_F(ImageBlocks, DeltaRowSeedBelongsToTheImage) {
  dev.state()->modes.colorMode = 1;
  const DWORD width = 1200, rowBytes = 3 * width, height = 400;
  Bytes rows;
  for (DWORD r = 0; r < height; ++r) {
    // Rows 0 and 1 share seed 0, rows 2 and 3 seed 1, and so on. Even if each second row shrinks
    // to almost nothing, 200 differing rows of 3600 bytes leave about 720,000 bytes, more than one
    // block holds.
    const Bytes row = Random(rowBytes, r / 2);  // pairs of equal rows
    rows.insert(rows.end(), row.begin(), row.end());
  }
  for (int rowByRow = 0; rowByRow < 2; ++rowByRow) {
    dev.output.clear();
    Begin(width, height);
    XlImageBlocks blocks;
    ASSERT_TRUE(PDL_BeginImageBlocks(pdev(), &blocks));
    if (rowByRow) {
      for (DWORD r = 0; r < height; ++r)
        ASSERT_TRUE(PDL_AddImageRows(pdev(), &blocks, width, rows.data() + r * rowBytes, rowBytes, rowBytes, 1, 0, r));
    } else {
      ASSERT_TRUE(PDL_AddImageRows(pdev(), &blocks, width, rows.data(), rowBytes, rowBytes, height, 0, 0));
    }
    PDL_EndImageBlocks(pdev(), &blocks);
    XL_EndImage(pdev());
    const JobView v = Decode();
    const auto reads = v.all("ReadImage");
    ASSERT_GE(reads.size(), 2u);
    // Counts the rows of the blocks seen so far, which is where the next block must start. A
    // missing BlockHeight adds 0 and so shows up as a wrong start line or total.
    int64_t next = 0;
    for (const auto* read : reads) {
      EXPECT_EQ(AttrInt(*read, "StartLine"), next);
      EXPECT_EQ(AttrInt(*read, "CompressMode"), 3);
      next += AttrInt(*read, "BlockHeight").value_or(0);
      EXPECT_LE(read->data.bytes.size(), kXlImageBlockDataBytes);
    }
    EXPECT_EQ(next, height);
    const auto image = v.image();
    ASSERT_TRUE(image.ok) << image.error;
    ASSERT_EQ(image.rows.size(), height);
    // A repeated row is stored only as "no change", so it decodes correctly only if the seed
    // before it survived the call or block boundary.
    for (DWORD r = 0; r < height; ++r)
      ASSERT_EQ(image.rows[r], Bytes(rows.begin() + r * rowBytes, rows.begin() + (r + 1) * rowBytes)) << r;
  }
}

TEST_F(ImageBlocks, RepeatedColourRowIsTwoZeroBytes) {
  dev.state()->modes.colorMode = 1;
  const Bytes row = Random(30, 1);
  Bytes two = row;
  two.insert(two.end(), row.begin(), row.end());
  Begin(10, 2);
  XlImageBlocks blocks;
  ASSERT_TRUE(PDL_BeginImageBlocks(pdev(), &blocks));
  ASSERT_TRUE(PDL_AddImageRows(pdev(), &blocks, 10, two.data(), 30, 30, 2, 0, 0));
  EXPECT_EQ(blocks.dataLength >= 2u, true);
  // The block is inspected while still open; its row data starts behind the space kept for the
  // header.
  const BYTE* data = blocks.buffer + kXlImageBlockHeaderBytes;
  const DWORD firstRow = data[0] | (data[1] << 8);
  // Each row is a two-byte count, low byte first, then that many bytes. Were the first count 31,
  // the length would be 2 + 31 + 2 = 35, with the second row's zero count at offsets 33 and 34.
  EXPECT_EQ(blocks.dataLength, 2 + firstRow + 2);
  EXPECT_EQ(data[2 + firstRow], 0);
  EXPECT_EQ(data[3 + firstRow], 0);
  PDL_EndImageBlocks(pdev(), &blocks);
  XL_EndImage(pdev());
  const auto image = Decode().image();
  ASSERT_TRUE(image.ok) << image.error;
  EXPECT_EQ(image.rows[1], row);
}

TEST_F(ImageBlocks, RefusalsWriteNothing) {
  dev.state()->modes.colorMode = 1;
  XlImageBlocks blocks;
  // Makes just the next allocation fail, the one PDL_BeginImageBlocks needs. Adding rows to the
  // unopened writer must then be refused, and ending it must leave it fit to be begun again.
  dev.heap.failAt = dev.heap.attempts + 1;
  EXPECT_FALSE(PDL_BeginImageBlocks(pdev(), &blocks));
  const Bytes row(16, 1);
  EXPECT_FALSE(PDL_AddImageRows(pdev(), &blocks, 4, row.data(), 16, 16, 1, 0, 0));
  PDL_EndImageBlocks(pdev(), &blocks);
  // A row longer than one delta-row count can carry, and more rows than one image holds.
  ASSERT_TRUE(PDL_BeginImageBlocks(pdev(), &blocks));
  const Bytes wide(PDL_MaxDeltaRowBytes() + 1, 1);
  EXPECT_FALSE(PDL_AddImageRows(pdev(), &blocks, 0, wide.data(), static_cast<DWORD>(wide.size()), 0, 1, 0, 0));
  // Starting at the last permitted row, the second of these two rows would fall one past the
  // limit.
  EXPECT_FALSE(PDL_AddImageRows(pdev(), &blocks, 4, row.data(), 16, 0, 2, 0, kXlMaxImageRows - 1));
  EXPECT_EQ(blocks.blockHeight, 0);
  PDL_EndImageBlocks(pdev(), &blocks);
  // No image header was written in this test, so any byte that appears after the flush came from
  // the block writer.
  XL_FlushOutput(pdev());
  EXPECT_TRUE(dev.output.empty());
}

}  // namespace
