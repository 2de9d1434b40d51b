/*
 * Turns loose rectangles into banded regions, keeps them in clip objects and answers what part of
 * an area is visible. A region is built by the union, stored through SetClipRegion, which derives
 * the bounds and complexity fields from it, and then read by area, by row or by enumeration. The
 * row search depends on the band order that the union sets up, so a stored region must already be
 * banded. An enumeration is started first and then drawn in batches from a copy of the region kept
 * in the clip.
 */
#include "platform/engine/eng_region.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "platform/engine/eng_registry.h"

namespace xleng {

// Cuts the plane at each distinct top and bottom, then joins the horizontal spans inside each
// band. Rectangles 0,0 to 10,10 and 5,5 to 15,15 give three bands: 0 to 10 down to y 5, 0 to 15
// down to y 10, and 5 to 15 down to y 15.
std::vector<RECTL> RegionUnion(const RECTL* prcl, std::size_t c) {
  if (c == 1) {  // the clip of most calls: its own band
    const RECTL r = RectOrdered(prcl[0]);
    return RectEmpty(r) ? std::vector<RECTL>{} : std::vector<RECTL>{r};
  }
  std::vector<RECTL> in;
  in.reserve(c);
  for (std::size_t i = 0; i < c; ++i) {
    RECTL r = RectOrdered(prcl[i]);
    if (!RectEmpty(r)) in.push_back(r);
  }
  std::vector<RECTL> out;
  if (in.empty()) return out;
  std::vector<LONG> ys;
  ys.reserve(in.size() * 2);
  for (const RECTL& r : in) {
    ys.push_back(r.top);
    ys.push_back(r.bottom);
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  // Sorted by top so that entered moves through the list once over the whole sweep.
  std::sort(in.begin(), in.end(), [](const RECTL& a, const RECTL& b) { return a.top < b.top; });
  // The rectangles that cover the band: every edge is a band boundary, so a rectangle begun at
  // or above the band's top and ending below it covers the whole band.
  std::vector<RECTL> active;
  std::size_t entered = 0;
  std::vector<std::pair<LONG, LONG>> spans, merged, prevSpans;
  std::size_t prevStart = 0, prevCount = 0;
  LONG prevBottom = 0;
  for (std::size_t k = 0; k + 1 < ys.size(); ++k) {
    LONG y0 = ys[k], y1 = ys[k + 1];
    std::erase_if(active, [y0](const RECTL& r) { return r.bottom <= y0; });
    for (; entered < in.size() && in[entered].top <= y0; ++entered) active.push_back(in[entered]);
    spans.clear();
    for (const RECTL& r : active) spans.emplace_back(r.left, r.right);
    std::sort(spans.begin(), spans.end());
    merged.clear();
    for (const auto& s : spans) {
      // Spans that merely touch are joined as well: 0 to 5 and 5 to 9 become 0 to 9.
      if (!merged.empty() && s.first <= merged.back().second)
        merged.back().second = std::max(merged.back().second, s.second);
      else
        merged.push_back(s);
    }
    if (merged.empty()) {
      prevCount = 0;
      continue;
    }
    // Equal spans directly below the last band stretch its rectangles instead of adding new ones,
    // which keeps the region short.
    if (prevCount && prevBottom == y0 && merged == prevSpans) {
      for (std::size_t i = 0; i < prevCount; ++i) out[prevStart + i].bottom = y1;
      prevBottom = y1;
      continue;
    }
    prevStart = out.size();
    prevCount = merged.size();
    prevBottom = y1;
    prevSpans = merged;
    for (const auto& s : merged) out.push_back(RECTL{s.first, y0, s.second, y1});
  }
  return out;
}

// A rectangle 30 rows tall beside a separate one covering its middle 10 rows is four rectangles in
// bands but two pieces here. A piece's bottom may then lie below that of a later piece, so the
// result cannot replace the banded list in RowClipper::Seek.
std::vector<RECTL> RegionPieces(const std::vector<RECTL>& region) {
  std::vector<RECTL> out;
  out.reserve(region.size());
  // The pieces still open at the bottom of the band above, left to right, and those of this band.
  std::vector<std::size_t> above, here;
  LONG bandTop = 0, aboveBottom = 0;
  std::size_t next = 0;  // of the pieces above, the first that may meet the next rectangle
  for (std::size_t i = 0; i < region.size(); ++i) {
    const RECTL& r = region[i];
    if (i == 0 || r.top != bandTop) {  // a new band
      above.swap(here);
      here.clear();
      // A band's rectangles share one bottom, so the previous rectangle gives it. For the first
      // band a value other than its top is chosen, so nothing is joined.
      aboveBottom = i == 0 ? r.top - 1 : region[i - 1].bottom;
      bandTop = r.top;
      next = 0;
    }
    std::size_t piece = out.size();
    // Both lists run from left to right, so next only moves forward within a band. A gap between
    // the bands starts new pieces.
    if (r.top == aboveBottom) {
      while (next < above.size() && out[above[next]].left < r.left) ++next;
      if (next < above.size() && out[above[next]].left == r.left && out[above[next]].right == r.right) piece = above[next++];
    }
    if (piece == out.size()) out.push_back(r);
    else out[piece].bottom = r.bottom;
    here.push_back(piece);
  }
  return out;
}

RECTL RegionBounds(const std::vector<RECTL>& region) {
  if (region.empty()) return RECTL{0, 0, 0, 0};
  RECTL b = region.front();
  for (const RECTL& r : region) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

EngClip* NewClip() {
  auto* c = new (std::nothrow) EngClip();
  if (!c) return nullptr;
  static std::atomic<ULONG> uniq{1};
  c->co.iUniq = uniq++;
  c->co.iDComplexity = DC_TRIVIAL;
  c->co.iFComplexity = FC_RECT;
  c->co.iMode = TC_RECTANGLES;
  RegAdd(c, Kind::Clip);
  return c;
}

EngClip* ClipFromObject(CLIPOBJ* pco) { return RegGet<EngClip>(pco, Kind::Clip); }

// Expects disjoint, banded rectangles and does not check them. The cached pieces and any running
// enumeration belong to the old region and are dropped.
void SetClipRegion(EngClip* c, std::vector<RECTL> region) {
  c->rects = std::move(region);
  c->pieces.clear();
  c->havePieces = false;
  c->order.clear();
  c->next = 0;
  c->co.rclBounds = RegionBounds(c->rects);
  // An empty region becomes DC_RECT with empty bounds, which hides everything; DC_TRIVIAL would
  // show everything.
  c->co.iDComplexity = c->rects.size() > 1 ? DC_COMPLEX : DC_RECT;
  // One rectangle or none is FC_RECT, two to four are FC_RECT4, five or more FC_COMPLEX.
  c->co.iFComplexity = c->rects.size() > 4 ? FC_COMPLEX : (c->rects.size() > 1 ? FC_RECT4 : FC_RECT);
  c->co.iMode = TC_RECTANGLES;
}

void ClipArea(CLIPOBJ* pco, const RECTL& area, std::vector<RECTL>& out) {
  out.clear();
  if (RectEmpty(area)) return;
  if (!pco || pco->iDComplexity == DC_TRIVIAL) {
    out.push_back(area);
    return;
  }
  EngClip* c = ClipFromObject(pco);
  // A rectangle clip is read from its public bounds rather than from the stored list.
  if (pco->iDComplexity == DC_RECT || !c) {
    RECTL r = RectIntersect(area, pco->rclBounds);
    if (!RectEmpty(r)) out.push_back(r);
    return;
  }
  // Cutting by one area keeps the band order, which RowClipper relies on.
  for (const RECTL& q : c->rects) {
    RECTL r = RectIntersect(area, q);
    if (!RectEmpty(r)) out.push_back(r);
  }
}

// The clip is cut to the area once, here; later changes to the clip are not seen by this object.
RowClipper::RowClipper(CLIPOBJ* pco, const RECTL& area) {
  ClipArea(pco, area, rects_);
  bounds_ = RegionBounds(rects_);
}

void RowClipper::Seek(LONG y) {
  // Rectangles are in bands sorted by top; find the first whose band may cover y.
  std::size_t lo = 0, hi = rects_.size();
  // Needs bottoms that never decrease, as bands give. Bottoms are exclusive: with 10, 20, 20, 30
  // and y 20 the answer is index 3. When no rectangle qualifies, band_ is the list's size and
  // ForSpan visits nothing.
  while (lo < hi) {  // first rectangle whose bottom is above y
    std::size_t mid = (lo + hi) / 2;
    if (rects_[mid].bottom <= y) lo = mid + 1; else hi = mid;
  }
  band_ = lo;
}

}  // namespace xleng

using namespace xleng;

CLIPOBJ* EngCreateClip() {
  EngClip* c = NewClip();
  return c ? &c->co : nullptr;
}

VOID EngDeleteClip(CLIPOBJ* pco) {
  EngClip* c = ClipFromObject(pco);
  if (!c) return;
  RegRemove(c);
  delete c;
}

// Fills order with a copy in the asked direction and sets the cursor to its start. 0xFFFFFFFF
// stands for failure or for more rectangles than cLimit.
ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL, ULONG iType, ULONG iDirection, ULONG cLimit) {
  EngClip* c = ClipFromObject(pco);
  if (!c || iType != CT_RECTANGLES) return 0xFFFFFFFFu;
  c->order.clear();
  c->next = 0;
  // Trivial and rectangle clips are their bounds, whoever set the fields.
  if (pco->iDComplexity == DC_TRIVIAL || pco->iDComplexity == DC_RECT) {
    if (!RectEmpty(pco->rclBounds)) c->order.push_back(pco->rclBounds);
  } else {
    c->order = c->rects;
  }
  std::vector<RECTL>& o = c->order;
  bool up = iDirection == CD_RIGHTUP || iDirection == CD_LEFTUP;
  bool left = iDirection == CD_LEFTDOWN || iDirection == CD_LEFTUP;
  if (up || left) {
    // Split into bands (same top), reverse band order and/or order within bands.
    std::vector<std::pair<std::size_t, std::size_t>> bands;
    for (std::size_t i = 0; i < o.size();) {
      std::size_t j = i;
      while (j < o.size() && o[j].top == o[i].top) ++j;
      bands.emplace_back(i, j);
      i = j;
    }
    std::vector<RECTL> r;
    r.reserve(o.size());
    // With bands A B above C D, right-up gives C D A B and left-up gives D C B A.
    if (up) std::reverse(bands.begin(), bands.end());
    for (auto [a, b] : bands) {
      if (left)
        for (std::size_t k = b; k > a; --k) r.push_back(o[k - 1]);
      else
        for (std::size_t k = a; k < b; ++k) r.push_back(o[k]);
    }
    o.swap(r);
  }
  ULONG n = static_cast<ULONG>(o.size());
  // The order is already in place, so CLIPOBJ_bEnum can still hand out the rectangles after this
  // result.
  if (cLimit != 0 && n > cLimit) return 0xFFFFFFFFu;
  return n;
}

// TRUE means rectangles remain, so the last batch comes with FALSE and its count still has to be
// used.
BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul) {
  EngClip* c = ClipFromObject(pco);
  if (!c || !pul || cj < sizeof(ULONG)) return FALSE;
  auto* er = reinterpret_cast<ENUMRECTS*>(pul);
  // A 40 byte buffer has 36 bytes after the count and takes two rectangles of 16. The size check
  // above keeps this unsigned subtraction from wrapping.
  std::size_t room = (cj - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL);
  if (room == 0) {  // a buffer that holds no rectangle would never finish
    er->c = 0;
    return FALSE;
  }
  std::size_t n = std::min(room, c->order.size() - std::min(c->next, c->order.size()));
  for (std::size_t i = 0; i < n; ++i) er->arcl[i] = c->order[c->next + i];
  er->c = static_cast<ULONG>(n);
  c->next += n;
  return c->next < c->order.size() ? TRUE : FALSE;
}
