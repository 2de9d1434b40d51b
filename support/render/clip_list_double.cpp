/*
 * Implements a clip rectangle list that callers use through its table of four functions. SetClip
 * refills the list from a clip object or a bounding rectangle, and GetCount and GetRects report
 * what it last stored. CreateClipList allocates the object and its Release entry deletes it;
 * pointers from GetRects end with that, or with the next SetClip.
 */
#include "support/render/clip_list_double.h"

#include <algorithm>
#include <vector>

#include "contracts/device/pdev.h"
#include "contracts/services/gdi_services_calls.h"


namespace rendertest {

namespace {

struct ClipListDouble {
  ClipRectList list;  // must stay first: the object's address is the interface
  std::vector<RECTL> rects;
};

ClipListDouble* Of(ClipRectList* self) { return reinterpret_cast<ClipListDouble*>(self); }

RECTL Ordered(RECTL r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}

bool Cut(RECTL* r, const RECTL& bound) {
  r->left = std::max(r->left, bound.left);
  r->top = std::max(r->top, bound.top);
  r->right = std::min(r->right, bound.right);
  r->bottom = std::min(r->bottom, bound.bottom);
  // False when nothing is left, which includes rectangles that only share an edge.
  return r->left < r->right && r->top < r->bottom;
}

void Release(ClipRectList* self) { delete Of(self); }

BOOL SetClip(ClipRectList* self, CLIPOBJ* pco, const RECTL* prclBound, DWORD mode) {
  if (self == nullptr) return FALSE;
  std::vector<RECTL>& out = Of(self)->rects;
  out.clear();
  if (pco == nullptr && prclBound == nullptr) return TRUE;
  if (pco == nullptr || pco->iDComplexity == DC_TRIVIAL || pco->iDComplexity == DC_RECT) {
    // A simple clip contributes its own bounds uncut; prclBound is used only without a clip
    // object.
    out.push_back(pco != nullptr ? pco->rclBounds : Ordered(*prclBound));
    return TRUE;
  }
  if (prclBound == nullptr) return FALSE;
  const RECTL bound = Ordered(*prclBound);
  PDEV* pdev = self->owner;
  GdiSvc_CLIPOBJ_cEnumStart(pdev, pco, FALSE, CT_RECTANGLES, CD_ANY, 0);
  for (BOOL more = TRUE; more;) {
    struct {
      ULONG c;
      RECTL arcl[1];
    } one{};
    // The buffer holds one rectangle per call. The last one can arrive together with FALSE, so it
    // is handled before the loop tests the result.
    more = GdiSvc_CLIPOBJ_bEnum(pdev, pco, sizeof(one), reinterpret_cast<ULONG*>(&one));
    if (one.c == 0 || one.c == static_cast<ULONG>(-1)) continue;
    RECTL r = Ordered(one.arcl[0]);
    if (!Cut(&r, bound)) continue;
    if (!out.empty()) {
      RECTL& last = out.back();
      const bool sameBand = r.top == last.top && r.bottom == last.bottom;
      // Pieces of one band that touch or overlap are joined: 0 to 10 and 10 to 20 become 0 to 20.
      if (sameBand && r.left <= last.right && r.right >= last.left) {
        last.left = std::min(last.left, r.left);
        last.right = std::max(last.right, r.right);
        continue;
      }
    }
    out.push_back(r);
  }
  if (mode == CLIP_MERGE_NONE || out.size() < 2) return TRUE;
  std::vector<RECTL> merged{out.front()};
  for (size_t i = 1; i < out.size(); ++i) {
    RECTL& last = merged.back();
    const RECTL& r = out[i];
    // Stacks rectangles with equal left and right edges when no gap lies between them: rows 0 to 5
    // and 5 to 9 become 0 to 9.
    if (r.left == last.left && r.right == last.right && last.top <= r.top && r.top <= last.bottom) {
      last.bottom = std::max(last.bottom, r.bottom);
    } else {
      merged.push_back(r);
    }
  }
  out = std::move(merged);
  return TRUE;
}

ULONG GetCount(ClipRectList* self) { return self != nullptr ? static_cast<ULONG>(Of(self)->rects.size()) : 0; }

RECTL* GetRects(ClipRectList* self) {
  return self != nullptr && !Of(self)->rects.empty() ? Of(self)->rects.data() : nullptr;
}

}  // namespace

BOOL CreateClipList(PDEV* pdev, PVOID* ppObject) {
  if (ppObject == nullptr) return FALSE;
  auto* object = new ClipListDouble{};
  object->list.entries = {Release, SetClip, GetCount, GetRects};
  object->list.owner = pdev;
  *ppObject = object;
  return TRUE;
}

}  // namespace rendertest
