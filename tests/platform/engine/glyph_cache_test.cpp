// The font cache: a glyph realised once per face, size, transform and simulation serves every
// font realised the same way; the glyphs are the same with the cache as without it, whatever
// stage is asked for first; the cache keeps to its limit without taking a live font's glyphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine_test_util.h"

using namespace engtest;

namespace {

constexpr SIZE_T kDefaultLimit = 8u << 20;
const char* kSans = "LiberationSans-Regular.ttf";
const char16_t kSample[] = u"Hamburg, Wien & Zürich: 42 %";

Font MakeFont(LONG em, FLONG sim = 0, const XFORML* xform = nullptr) {
  return Font(EngBld_CreateFontFromFile(kSans, em, xform, sim, 600));
}

HGLYPH Handle(FONTOBJ* f, char16_t ch) {
  const FD_GLYPHSET* gs = FONTOBJ_pfdg(f);
  for (ULONG r = 0; r < gs->cRuns; ++r)
    if (gs->awcrun[r].wcLow <= ch && ch < gs->awcrun[r].wcLow + gs->awcrun[r].cGlyphs)
      return gs->awcrun[r].phg[ch - gs->awcrun[r].wcLow];
  return 0;
}

// What a driver reads of a glyph: its metrics and ink, and its bits or its outline's points.
struct Seen {
  HGLYPH hg = 0;
  FIX fxD = 0, fxA = 0, fxAB = 0, fxInkTop = 0, fxInkBottom = 0;
  LONG advanceX = 0, advanceY = 0;
  RECTL ink{};
  std::vector<BYTE> bits;
  std::vector<POINTFIX> points;
  std::vector<FLONG> flags;
  bool operator==(const Seen& o) const {
    return hg == o.hg && fxD == o.fxD && fxA == o.fxA && fxAB == o.fxAB && fxInkTop == o.fxInkTop &&
           fxInkBottom == o.fxInkBottom && advanceX == o.advanceX && advanceY == o.advanceY &&
           std::memcmp(&ink, &o.ink, sizeof ink) == 0 && bits == o.bits &&
           std::equal(points.begin(), points.end(), o.points.begin(), o.points.end(),
                      [](const POINTFIX& a, const POINTFIX& b) { return a.x == b.x && a.y == b.y; }) &&
           flags == o.flags;
  }
};

Seen See(FONTOBJ* f, HGLYPH hg, ULONG mode) {
  Seen s;
  GLYPHDATA* gd = Glyph(f, hg, mode);
  if (gd == nullptr) return s;
  s.hg = gd->hg;
  s.fxD = gd->fxD, s.fxA = gd->fxA, s.fxAB = gd->fxAB, s.fxInkTop = gd->fxInkTop, s.fxInkBottom = gd->fxInkBottom;
  s.advanceX = gd->ptqD.x.u.HighPart, s.advanceY = gd->ptqD.y.u.HighPart;
  s.ink = gd->rclInk;
  if (mode == FO_GLYPHBITS) {
    const GLYPHBITS* gb = gd->gdf.pgb;
    const std::size_t size = offsetof(GLYPHBITS, aj) + (gb->sizlBitmap.cx + 7) / 8 * gb->sizlBitmap.cy;
    s.bits.assign(reinterpret_cast<const BYTE*>(gb), reinterpret_cast<const BYTE*>(gb) + size);
    return s;
  }
  for (const PathRecord& r : PathRecords(gd->gdf.ppo)) {
    s.points.insert(s.points.end(), r.pts.begin(), r.pts.end());
    s.flags.push_back(r.flags);
  }
  return s;
}

struct Counts {
  ULONG loaded = 0, rendered = 0;
};
Counts Now() {
  Counts c;
  EngCtl_GlyphCounts(&c.loaded, &c.rendered);
  return c;
}

class GlyphCache : public ::testing::Test {
 protected:
  void TearDown() override { EngCtl_SetGlyphCacheLimit(kDefaultLimit); }
};

TEST_F(GlyphCache, FontsRealisedAlikeShareTheirGlyphsAndOthersDoNot) {
  EngCtl_SetGlyphCacheLimit(kDefaultLimit);
  Font first = MakeFont(57);
  ASSERT_TRUE(first);
  std::vector<Seen> seen;
  for (char16_t ch : std::u16string(kSample)) seen.push_back(See(first.get(), Handle(first.get(), ch), FO_GLYPHBITS));
  first.reset();  // released: the cache keeps its glyphs for the next font realised alike
  Font again = MakeFont(57);
  const Counts before = Now();
  for (std::size_t i = 0; i < seen.size(); ++i)
    EXPECT_EQ(See(again.get(), Handle(again.get(), kSample[i]), FO_GLYPHBITS), seen[i]) << i;
  EXPECT_EQ(Now().loaded, before.loaded);
  const XFORML turned{0, -1, 1, 0, 0, 0};
  struct Other {
    const char* what;
    LONG em;
    FLONG sim;
    const XFORML* xform;
  } const others[] = {{"one pixel larger", 58, 0, nullptr},
                      {"emboldened", 57, FO_SIM_BOLD, nullptr},
                      {"slanted", 57, FO_SIM_ITALIC, nullptr},
                      {"turned", 57, 0, &turned}};
  for (const Other& o : others) {
    Font f = MakeFont(o.em, o.sim, o.xform);
    ASSERT_TRUE(f) << o.what;
    const Counts start = Now();
    See(f.get(), Handle(f.get(), u'H'), FO_GLYPHBITS);
    EXPECT_EQ(Now().loaded, start.loaded + 1) << o.what;
  }
}

TEST_F(GlyphCache, GlyphsAreTheSameWithTheCacheAsWithoutInEitherOrder) {
  const XFORML slanted{1, 0, 0.3f, 1, 0, 0};
  struct Realisation {
    LONG em;
    FLONG sim;
    const XFORML* xform;
  } const realisations[] = {{23, 0, nullptr}, {83, 0, nullptr}, {83, FO_SIM_BOLD, nullptr}, {140, FO_SIM_ITALIC, &slanted}};
  const std::u16string text = u"Ag @ \u00e9j.";  // a blank glyph among them
  for (const Realisation& r : realisations) {
    // Without the cache, every glyph asked for its bits first: what fonts always got.
    EngCtl_SetGlyphCacheLimit(0);
    std::vector<Seen> bits, outlines;
    {
      Font plain = MakeFont(r.em, r.sim, r.xform);
      ASSERT_TRUE(plain);
      for (char16_t ch : text) {
        bits.push_back(See(plain.get(), Handle(plain.get(), ch), FO_GLYPHBITS));
        outlines.push_back(See(plain.get(), Handle(plain.get(), ch), FO_PATHOBJ));
      }
    }
    for (SIZE_T limit : {SIZE_T{0}, kDefaultLimit}) {
      EngCtl_SetGlyphCacheLimit(limit);
      // The outline first: its ink box is that of the bits not yet rendered.
      Font f = MakeFont(r.em, r.sim, r.xform);
      for (std::size_t i = 0; i < text.size(); ++i) {
        const HGLYPH hg = Handle(f.get(), text[i]);
        EXPECT_EQ(See(f.get(), hg, FO_PATHOBJ), outlines[i]) << "em " << r.em << " glyph " << i << " limit " << limit;
        EXPECT_EQ(See(f.get(), hg, FO_GLYPHBITS), bits[i]) << "em " << r.em << " glyph " << i << " limit " << limit;
      }
    }
  }
}

TEST_F(GlyphCache, PlacingAStringLoadsMetricsAloneAndOutlinesRenderNothing) {
  EngCtl_SetGlyphCacheLimit(kDefaultLimit);
  Font f = MakeFont(61);
  const std::u16string text = u"abcdefgh";
  Counts start = Now();
  String s(EngBld_CreateString(f.get(), text.c_str(), static_cast<ULONG>(text.size()), POINTL{100, 100}, nullptr, FALSE));
  ASSERT_TRUE(s);
  EXPECT_EQ(Now().loaded, start.loaded + text.size());
  EXPECT_EQ(Now().rendered, start.rendered);
  start = Now();
  See(f.get(), Handle(f.get(), u'k'), FO_PATHOBJ);
  EXPECT_EQ(Now().rendered, start.rendered);
  // Drawing asks for the bits: rendered then, once each.
  ULONG c = 0;
  GLYPHPOS* gp = nullptr;
  STROBJ_vEnumStart(s.get());
  STROBJ_bEnum(s.get(), &c, &gp);
  ASSERT_EQ(c, text.size());
  EXPECT_NE(gp[0].pgdf->pgb, nullptr);
  EXPECT_EQ(Now().rendered, start.rendered + text.size());
}

TEST_F(GlyphCache, KeepsToItsLimitAndNeverTakesALiveFontsGlyphs) {
  constexpr SIZE_T kLimit = 96 << 10;
  EngCtl_SetGlyphCacheLimit(kLimit);
  Font live = MakeFont(31);
  const HGLYPH hg = Handle(live.get(), u'Q');
  GLYPHDATA* held = Glyph(live.get(), hg, FO_GLYPHBITS);
  ASSERT_NE(held, nullptr);
  const Seen before = See(live.get(), hg, FO_GLYPHBITS);
  for (LONG em = 120; em < 150; ++em) {
    Font f = MakeFont(em);
    for (char16_t ch : std::u16string(kSample)) See(f.get(), Handle(f.get(), ch), FO_GLYPHBITS);
  }
  EXPECT_LE(EngCtl_GlyphCacheBytes(), kLimit);
  EXPECT_GT(EngCtl_GlyphCacheBytes(), 0u);
  // The live font's record is the one it handed out, unchanged.
  EXPECT_EQ(Glyph(live.get(), hg, FO_GLYPHBITS), held);
  EXPECT_EQ(See(live.get(), hg, FO_GLYPHBITS), before);
  EngCtl_SetGlyphCacheLimit(0);
  EXPECT_EQ(EngCtl_GlyphCacheBytes(), 0u);
  EXPECT_EQ(See(live.get(), hg, FO_GLYPHBITS), before);
}

}  // namespace
