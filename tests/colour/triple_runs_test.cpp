// Runs of equal RGB triples, found many bytes at a time, against the plain rule of comparing one
// pixel with the next; and the gray rows of direct colour, one gray a run, against the context's
// gray of each pixel. Rows of every length and alignment; a row that ends where readable memory
// ends shows any read past it, and guard bytes any write.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "colour/gray_halftone.h"
#include "colour/gray_pixel.h"
#include "colour/triple_runs.h"
#include "tests/colour/gray_test_context.h"

namespace {

using graytest::Bytes;

// Rows of runs of 1 to 20 equal pixels, some runs differing from the last in one byte only.
Bytes RowOfRuns(size_t pixels, std::mt19937& g) {
  Bytes row(3 * pixels);
  BYTE colour[3] = {1, 2, 3};
  for (size_t i = 0; i < pixels;) {
    const size_t run = 1 + g() % 20;
    if (g() % 2 == 0) {
      colour[g() % 3] ^= static_cast<BYTE>(1u << (g() % 8));
    } else {
      for (BYTE& c : colour) c = static_cast<BYTE>(g());
    }
    for (size_t k = 0; k < run && i < pixels; ++k, ++i) std::memcpy(&row[3 * i], colour, 3);
  }
  return row;
}

DWORD PlainRunEnd(const BYTE* rgb, DWORD start, DWORD pixels) {
  DWORD i = start + 1;
  while (i < pixels && std::memcmp(rgb + 3 * i, rgb + 3 * start, 3) == 0) ++i;
  return i;
}

// Memory that ends at a page no one may read: a row copied to its end is read past at once.
class RowAtTheEdge {
 public:
  RowAtTheEdge() {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    base_ = static_cast<BYTE*>(mmap(nullptr, 4 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (base_ != MAP_FAILED) mprotect(base_ + 3 * page_, page_, PROT_NONE);
  }
  ~RowAtTheEdge() {
    if (base_ != MAP_FAILED) munmap(base_, 4 * page_);
  }
  RowAtTheEdge(const RowAtTheEdge&) = delete;
  RowAtTheEdge& operator=(const RowAtTheEdge&) = delete;
  bool ok() const { return base_ != MAP_FAILED; }
  size_t capacity() const { return 3 * page_; }
  const BYTE* Place(const Bytes& row) {
    BYTE* at = base_ + 3 * page_ - row.size();
    std::memcpy(at, row.data(), row.size());
    return at;
  }

 private:
  size_t page_ = 0;
  BYTE* base_ = nullptr;
};

TEST(TripleRuns, EveryRunEndsWhereThePlainComparisonEndsIt) {
  std::mt19937 g(11);
  RowAtTheEdge edge;
  ASSERT_TRUE(edge.ok());
  for (DWORD pixels = 1; pixels <= 90; ++pixels) {
    for (int trial = 0; trial < 4; ++trial) {
      const Bytes row = RowOfRuns(pixels, g);
      // At the edge of readable memory, and at every alignment inside an ordinary buffer.
      const BYTE* atEdge = edge.Place(row);
      for (DWORD start = 0; start < pixels; ++start)
        ASSERT_EQ(GRY_TripleRunEnd(atEdge, start, pixels), PlainRunEnd(row.data(), start, pixels))
            << pixels << " pixels from " << start;
      for (size_t align = 0; align < 16; ++align) {
        Bytes buffer(align + row.size());
        std::memcpy(buffer.data() + align, row.data(), row.size());
        for (DWORD start = 0; start < pixels; ++start)
          ASSERT_EQ(GRY_TripleRunEnd(buffer.data() + align, start, pixels), PlainRunEnd(row.data(), start, pixels));
      }
    }
  }
  // A page-wide row of one colour, and one whose last byte differs.
  const DWORD wide = static_cast<DWORD>(edge.capacity() / 3);
  Bytes flat(3 * static_cast<size_t>(wide), 0x5A);
  EXPECT_EQ(GRY_TripleRunEnd(edge.Place(flat), 0, wide), wide);
  flat.back() = 0x5B;
  EXPECT_EQ(GRY_TripleRunEnd(edge.Place(flat), 0, wide), wide - 1);
}

// 24-bit rows through a fixed threshold: the gray of each pixel, as the context works it out one
// pixel at a time, decides its bit; each gray formula, rows of every length.
TEST(TripleRuns, DirectRowsTakeTheGrayOfEachPixel) {
  std::mt19937 g(13);
  constexpr size_t kGuard = 8;
  for (DWORD formula : {1u, 2u, 3u}) {
    for (LONG width = 1; width <= 70; ++width) {
      graytest::Context c(GRY_KIND_THRESHOLD, 0);
      GrayColourTable table{0, 4, 0, nullptr, 0};
      ASSERT_TRUE(GRY_PrepareRows(c.get(), &table, 24, width, width, 0));
      c->grayFormula = formula;
      c->pfnGray = GRY_FormulaFunction(formula);
      const Bytes row = RowOfRuns(static_cast<size_t>(width), g);
      const size_t bytes = (static_cast<size_t>(width) + 7) / 8;
      Bytes out(bytes + kGuard, 0xEE);
      ASSERT_EQ(GRY_ConvertRowA(c.get(), row.data(), nullptr, out.data(), 0, 0), static_cast<LONG>(bytes));
      Bytes want(bytes, 0);
      for (LONG i = 0; i < width; ++i) {
        const BYTE* p = &row[3 * static_cast<size_t>(i)];
        if (GRY_PixelGray(c.get(), p[0], p[1], p[2]) > 128) want[static_cast<size_t>(i) / 8] |= static_cast<BYTE>(0x80 >> (i % 8));
      }
      ASSERT_EQ(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(bytes)), want) << "formula " << formula << ", width " << width;
      ASSERT_EQ(Bytes(out.begin() + static_cast<std::ptrdiff_t>(bytes), out.end()), Bytes(kGuard, 0xEE));
    }
  }
}

}  // namespace
