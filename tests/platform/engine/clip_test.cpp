// Clip regions: rectangle unions against a pixel reference, enumeration in every direction and
// batch size, and clipped drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "engine_test_util.h"

using namespace engtest;

namespace {

// Starts an enumeration in direction dir and drains it, returning the rectangles in the order they
// were delivered. The count from the start call goes to pStartCount when the caller passes one, so
// it can be compared with what really arrives. Each batch must hold at most perCall rectangles.
std::vector<RECTL> EnumerateAll(CLIPOBJ* pco, ULONG dir, ULONG perCall, ULONG* pStartCount = nullptr) {
  ULONG n = CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, dir, 0);
  if (pStartCount) *pStartCount = n;
  // The buffer is one count word followed by four words a rectangle: perCall 3 gives 13 words, 52
  // bytes, which is room for exactly three. This size is what limits a batch.
  std::vector<ULONG> buf(1 + 4 * perCall);
  std::vector<RECTL> out;
  BOOL more;
  // Bounds the loop, so an enumeration that keeps reporting more ends after 100000 batches instead
  // of hanging the test run.
  int guard = 0;
  do {
    more = CLIPOBJ_bEnum(pco, static_cast<ULONG>(sizeof(ULONG) * buf.size()), buf.data());
    auto* er = reinterpret_cast<ENUMRECTS*>(buf.data());
    EXPECT_LE(er->c, perCall);
    // Copied before more is looked at, because the last batch arrives together with a FALSE return
    // and its rectangles would otherwise be lost.
    for (ULONG i = 0; i < er->c; ++i) out.push_back(er->arcl[i]);
  } while (more && ++guard < 100000);
  return out;
}

TEST(ClipRegion, UnionCoversExactlyTheRectanglesAndIsDisjoint) {
  for (int trial = 0; trial < 200; ++trial) {
    Rng rng(trial);
    std::vector<RECTL> in(1 + rng.Next() % 8);
    for (RECTL& r : in) {
      // Coordinates are 0 to 29 and right and bottom are exclusive, so each covered pixel fits the
      // 30 x 30 arrays below.
      r.left = static_cast<LONG>(rng.Next() % 30);
      r.top = static_cast<LONG>(rng.Next() % 30);
      r.right = static_cast<LONG>(rng.Next() % 30);  // possibly inverted or empty
      r.bottom = static_cast<LONG>(rng.Next() % 30);
    }
    Clip clip(EngBld_ClipFromRects(in.data(), static_cast<ULONG>(in.size())));
    ASSERT_TRUE(clip);
    std::vector<RECTL> got = EnumerateAll(clip.get(), CD_RIGHTDOWN, 3);
    bool ref[30][30] = {}, have[30][30] = {};
    // Works on a copy and sorts the edges, since an inverted rectangle is expected to cover the
    // same pixels as its sorted form: left 20, right 5 stands for columns 5 to 19. Equal edges
    // cover nothing.
    for (RECTL r : in) {
      if (r.left > r.right) std::swap(r.left, r.right);
      if (r.top > r.bottom) std::swap(r.top, r.bottom);
      for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x) ref[y][x] = true;
    }
    // Marking a pixel twice fails at once, which proves the pieces are disjoint; the comparison
    // with ref afterwards proves that none is missing or extra.
    for (const RECTL& r : got) {
      ASSERT_LT(r.left, r.right);
      ASSERT_LT(r.top, r.bottom);
      for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x) {
          ASSERT_FALSE(have[y][x]) << "overlap at " << x << "," << y;
          have[y][x] = true;
        }
    }
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 30; ++x) ASSERT_EQ(have[y][x], ref[y][x]) << "trial " << trial << " " << x << "," << y;
    // If all inputs were empty the union is empty too, and the complexity is left unchecked for
    // that case.
    if (!got.empty()) {
      EXPECT_EQ(clip->iDComplexity, got.size() > 1 ? DC_COMPLEX : DC_RECT);
    }
  }
}

TEST(ClipRegion, EnumerationOrdersAndBatches) {
  // Three bands: two rectangles at y 0, two at y 20 and one at y 40. Two bands have a left and a
  // right member, so the four directions give four different orders.
  RECTL rects[] = {{0, 0, 10, 10}, {20, 0, 30, 10}, {0, 20, 5, 30}, {10, 20, 15, 30}, {25, 40, 26, 41}};
  Clip clip(EngBld_ClipFromRects(rects, 5));
  ASSERT_EQ(clip->iDComplexity, DC_COMPLEX);
  EXPECT_EQ(clip->rclBounds.left, 0);
  EXPECT_EQ(clip->rclBounds.bottom, 41);
  // A batch of 1 makes the enumeration resume after every rectangle, 2 splits the five as 2, 2, 1,
  // 3 splits them as 3, 2, and 50 takes them in one call. The order must not depend on this.
  for (ULONG batch : {1u, 2u, 3u, 50u}) {
    ULONG n = 0;
    auto rd = EnumerateAll(clip.get(), CD_RIGHTDOWN, batch, &n);
    EXPECT_EQ(n, 5u);
    ASSERT_EQ(rd.size(), 5u);
    EXPECT_EQ(rd[0].left, 0);
    EXPECT_EQ(rd[1].left, 20);
    EXPECT_EQ(rd[4].top, 40);
    auto ld = EnumerateAll(clip.get(), CD_LEFTDOWN, batch);
    // Leftward order reverses only within a band: the top band still comes first, but its right
    // member, at x 20, leads.
    EXPECT_EQ(ld[0].left, 20);
    EXPECT_EQ(ld[1].left, 0);
    auto ru = EnumerateAll(clip.get(), CD_RIGHTUP, batch);
    // Upward order starts with the single rectangle at y 40, then takes the y 20 band from left to
    // right.
    EXPECT_EQ(ru[0].top, 40);
    EXPECT_EQ(ru[1].left, 0);
    EXPECT_EQ(ru[1].top, 20);
    auto lu = EnumerateAll(clip.get(), CD_LEFTUP, batch);
    // The exact reverse of CD_RIGHTDOWN, so the rectangle at the origin comes last.
    EXPECT_EQ(lu[0].top, 40);
    EXPECT_EQ(lu[1].left, 10);
    EXPECT_EQ(lu[4].left, 0);
    // CD_ANY promises no order, so only the number of rectangles is compared.
    EXPECT_EQ(EnumerateAll(clip.get(), CD_ANY, batch).size(), 5u);
  }
  // The last argument is a limit on the count. Five rectangles exceed 4, which is answered with
  // 0xFFFFFFFF, while a limit of 5 is just enough. The 0 passed by EnumerateAll sets no limit.
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip.get(), TRUE, CT_RECTANGLES, CD_ANY, 4), 0xFFFFFFFFu);
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip.get(), TRUE, CT_RECTANGLES, CD_ANY, 5), 5u);
}

TEST(ClipRegion, TrivialAndRectangleClipsEnumerateTheirBounds) {
  RECTL b{1, 2, 3, 4};
  Clip trivial(EngBld_TrivialClip(&b));
  auto t = EnumerateAll(trivial.get(), CD_ANY, 1);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].right, 3);
  Clip one(EngBld_ClipFromRects(&b, 1));
  EXPECT_EQ(one->iDComplexity, DC_RECT);
  EXPECT_EQ(EnumerateAll(one.get(), CD_ANY, 1).size(), 1u);
  // No rectangles make a real clip object that lets nothing through, which differs from a trivial
  // clip, whose bounds are enumerated as one rectangle.
  Clip none(EngBld_ClipFromRects(nullptr, 0));
  ASSERT_TRUE(none);
  EXPECT_TRUE(EnumerateAll(none.get(), CD_ANY, 4).empty());
}

TEST(ClipRegion, BadInputFailsCleanly) {
  // Five words hold the count and exactly one rectangle.
  ULONG buf[5];
  EXPECT_EQ(CLIPOBJ_cEnumStart(nullptr, TRUE, CT_RECTANGLES, CD_ANY, 0), 0xFFFFFFFFu);
  EXPECT_FALSE(CLIPOBJ_bEnum(nullptr, sizeof(buf), buf));
  RECTL r{0, 0, 2, 2};
  Clip c(EngBld_ClipFromRects(&r, 1));
  CLIPOBJ_cEnumStart(c.get(), TRUE, CT_RECTANGLES, CD_ANY, 0);
  EXPECT_FALSE(CLIPOBJ_bEnum(c.get(), 2, buf));  // smaller than the count word
  auto* er = reinterpret_cast<ENUMRECTS*>(buf);
  EXPECT_FALSE(CLIPOBJ_bEnum(c.get(), 4, buf));  // room for no rectangle
  // buf starts uninitialised, so this read relies on the failing call having stored a zero count
  // in the four bytes it was given.
  EXPECT_EQ(er->c, 0u);
  // A unique_ptr does not call its deleter for null, so null has to be passed directly here.
  EngDeleteClip(nullptr);
}

TEST(ClipRegion, PathOfAClipOutlinesItsRectangles) {
  RECTL rects[] = {{0, 0, 2, 2}, {4, 0, 6, 2}};
  Clip c(EngBld_ClipFromRects(rects, 2));
  Path p(CLIPOBJ_ppoGetPath(c.get()));
  ASSERT_TRUE(p);
  RECTFX b;
  PATHOBJ_vGetBounds(p.get(), &b);
  // Path coordinates are fixed point with 16 units a pixel, so the right edge at pixel 6 is 96.
  // The bounds span both rectangles and the gap between them.
  EXPECT_EQ(b.xRight, 6 * 16);
  EXPECT_EQ(b.yBottom, 2 * 16);
}

// The rectangles of a clip's path, one a figure of four corners.
std::vector<RECTL> PathRectangles(PATHOBJ* ppo) {
  std::vector<RECTL> out;
  std::vector<POINTFIX> figure;
  // A figure may be spread over several records, so points are gathered from the begin flag to the
  // end flag and judged only when the figure is complete.
  for (const PathRecord& r : PathRecords(ppo)) {
    if (r.flags & PD_BEGINSUBPATH) figure.clear();
    figure.insert(figure.end(), r.pts.begin(), r.pts.end());
    // A figure without exactly four points is left out of the result; the caller then sees its
    // pixels missing from the coverage.
    if ((r.flags & PD_ENDSUBPATH) && figure.size() == 4) {
      // The sides must alternate between horizontal and vertical, which makes corners 0 and 2
      // opposite each other. The rectangle built from them comes out upright only if the figure
      // starts at its top left corner.
      EXPECT_EQ(figure[0].y, figure[1].y);
      EXPECT_EQ(figure[1].x, figure[2].x);
      EXPECT_EQ(figure[2].y, figure[3].y);
      EXPECT_EQ(figure[3].x, figure[0].x);
      out.push_back(RECTL{figure[0].x / 16, figure[0].y / 16, figure[2].x / 16, figure[2].y / 16});
    }
  }
  return out;
}

TEST(ClipRegion, PathCoversTheUnionInOnePieceAScatteredRectangle) {
  for (int trial = 0; trial < 100; ++trial) {
    Rng rng(trial + 1000);
    // Apart from one another on a grid of 8-pixel cells, or anywhere (overlapping) in odd trials.
    const bool scattered = trial % 2 == 0;
    std::vector<RECTL> in(1 + rng.Next() % 40);
    for (std::size_t i = 0; i < in.size(); ++i) {
      // Scattered rectangles take one cell each, column i % 8 and row i / 8, with some moved down
      // by five rows.
      const LONG cx = scattered ? static_cast<LONG>(i % 8) * 8 : static_cast<LONG>(rng.Next() % 56);
      const LONG cy = scattered ? static_cast<LONG>(i / 8) * 8 + static_cast<LONG>(rng.Next() % 2) * 40 : static_cast<LONG>(rng.Next() % 88);
      // Within its cell a rectangle starts at offset 0 to 2 and ends at 4 to 7, exclusive, so
      // scattered neighbours have at least a pixel between them. The largest bottom is 87 + 7 =
      // 94, inside the 100 x 100 arrays.
      in[i] = RECTL{cx + static_cast<LONG>(rng.Next() % 3), cy + static_cast<LONG>(rng.Next() % 3),
                    cx + 4 + static_cast<LONG>(rng.Next() % 4), cy + 4 + static_cast<LONG>(rng.Next() % 4)};
    }
    if (scattered) {  // one rectangle a cell: drop those that share one
      std::set<std::pair<LONG, LONG>> cells;
      std::erase_if(in, [&](const RECTL& r) { return !cells.insert({r.left / 8, r.top / 8}).second; });
    }
    Clip clip(EngBld_ClipFromRects(in.data(), static_cast<ULONG>(in.size())));
    ASSERT_TRUE(clip);
    Path p(CLIPOBJ_ppoGetPath(clip.get()));
    ASSERT_TRUE(p);
    const std::vector<RECTL> pieces = PathRectangles(p.get());
    bool ref[100][100] = {}, have[100][100] = {};
    for (const RECTL& r : in)
      for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x) ref[y][x] = true;
    for (const RECTL& r : pieces)
      for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x) {
          ASSERT_FALSE(have[y][x]) << "trial " << trial << ": pieces overlap at " << x << "," << y;
          have[y][x] = true;
        }
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) ASSERT_EQ(have[y][x], ref[y][x]) << "trial " << trial << " " << x << "," << y;
    if (scattered) {
      // Separated rectangles must come back whole. Cutting the region into horizontal bands would
      // split neighbours whose tops differ, giving the right coverage but too many pieces.
      // Overlapping trials have no such fixed number.
      EXPECT_EQ(pieces.size(), in.size()) << "trial " << trial;
    }
  }
}

TEST(ClippedBlit, DrawsOnlyInsideComplexClip) {
  Surface dst = MakeBitmap(16, 16, BMF_8BPP);
  // The second rectangle runs to x 20, beyond the 16-pixel surface, so the surface edge has to
  // limit the drawing as well as the clip.
  RECTL rects[] = {{2, 2, 5, 5}, {8, 8, 20, 9}};
  Clip c(EngBld_ClipFromRects(rects, 2));
  Brush b(EngBld_SolidBrush(7));
  RECTL all{0, 0, 16, 16};
  ASSERT_TRUE(EngBitBlt(dst.get(), nullptr, nullptr, c.get(), nullptr, &all, nullptr, nullptr, b.get(), nullptr, 0xF0F0));
  int count = 0;
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 16; ++x) {
      bool in = (x >= 2 && x < 5 && y >= 2 && y < 5) || (y == 8 && x >= 8);
      EXPECT_EQ(EngCtl_GetPixel(dst.get(), x, y), in ? 7u : 0u);
      count += in;
    }
  // Counts the pixels the test itself expects, 3 x 3 plus the 8 from x 8 to 15 in row 8, as a
  // check on the condition above.
  EXPECT_EQ(count, 9 + 8);
}

}  // namespace

namespace {

// The clip is changed through its public fields after creation, so enumeration and painting must
// read those fields when called and not rely on what the clip was created with.
TEST(ClipRegion, FieldsSetByTheCallerAreHonoured) {
  Clip c(EngCreateClip());
  ASSERT_TRUE(c);
  EXPECT_EQ(c->iDComplexity, DC_TRIVIAL);
  c->iDComplexity = DC_RECT;
  c->rclBounds = RECTL{2, 3, 6, 7};
  EXPECT_EQ(CLIPOBJ_cEnumStart(c.get(), FALSE, CT_RECTANGLES, CD_ANY, 0), 1u);
  ULONG buf[5];
  // FALSE here means that no further batch follows, not that the call failed: the one rectangle is
  // still in the buffer.
  EXPECT_FALSE(CLIPOBJ_bEnum(c.get(), sizeof(buf), buf));
  EXPECT_EQ(reinterpret_cast<ENUMRECTS*>(buf)->arcl[0].right, 6);
  Surface s = MakeBitmap(10, 10, BMF_8BPP);
  Brush b(EngBld_SolidBrush(4));
  ASSERT_TRUE(EngPaint(s.get(), c.get(), b.get(), nullptr, R2_COPYPEN | (R2_COPYPEN << 8)));
  EXPECT_EQ(EngCtl_GetPixel(s.get(), 2, 3), 4u);
  // Right and bottom are exclusive, so (6, 7) is the first pixel diagonally outside the clip.
  EXPECT_EQ(EngCtl_GetPixel(s.get(), 6, 7), 0u);
}

}  // namespace
