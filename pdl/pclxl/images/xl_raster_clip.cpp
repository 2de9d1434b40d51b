// The polygon clip list of a complex clip: clip rectangles that touch one below the other are
// stacked into staircase polygons of at most 128 rows, so that an image under a complex clip
// goes out once per polygon rather than once per rectangle.
#include <cstddef>
#include <cstring>

#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/state/pdl_heap.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "pdl/pclxl/images/xl_raster_blit.h"

namespace {

constexpr LONG kClipPolygonRows = 128;

struct Stack {
  LONG top;
  DWORD first;  // rectangle indexes, chained through `next`
  DWORD last;
};

// Appends a move to the outline, merging it with the move before when both are vertical.
void AddMove(POINTL* points, DWORD& count, LONG dx, LONG dy) {
  if (dx == 0 && dy == 0) return;
  if (dx == 0 && count > 1 && points[count - 1].x == 0) {
    points[count - 1].y += dy;
    return;
  }
  points[count++] = POINTL{dx, dy};
}

// The outline of one stack: along the top to the right, down the right side, along the bottom
// to the left and up the left side, every point after the first relative to the one before.
PolygonClipRecord* BuildPolygon(PdlModuleState* state, const RECTL* rects, const DWORD* next, const Stack& stack) {
  DWORD m = 1;
  for (DWORD i = stack.first; i != stack.last; i = next[i]) ++m;
  // The start, the top, the bottom, and at most two moves per rectangle on each side.
  const size_t most = 4 * static_cast<size_t>(m) + 3;
  const size_t bytes = offsetof(PolygonClipRecord, points) + most * sizeof(POINTL);
  auto* polygon = static_cast<PolygonClipRecord*>(PDL_Alloc(state, bytes));
  auto* order = static_cast<DWORD*>(PDL_Alloc(state, sizeof(DWORD) * m));
  if (polygon == nullptr || order == nullptr) {
    PDL_Free(state, polygon);
    PDL_Free(state, order);
    return nullptr;
  }
  m = 0;
  for (DWORD i = stack.first;; i = next[i]) {
    order[m++] = i;
    if (i == stack.last) break;
  }
  const RECTL& first = rects[order[0]];
  const RECTL& last = rects[order[m - 1]];
  POINTL* p = polygon->points;
  DWORD n = 0;
  p[n++] = POINTL{first.left, first.top};
  AddMove(p, n, first.right - first.left, 0);
  LONG x = first.right, y = first.top;
  LONG left = first.left, right = first.right;
  for (DWORD j = 0; j < m; ++j) {
    const RECTL& r = rects[order[j]];
    AddMove(p, n, r.right - x, 0);
    AddMove(p, n, 0, r.bottom - y);
    x = r.right;
    y = r.bottom;
    if (r.left < left) left = r.left;
    if (r.right > right) right = r.right;
  }
  AddMove(p, n, last.left - last.right, 0);
  x = last.left;
  for (DWORD j = m; j-- > 0;) {
    const RECTL& r = rects[order[j]];
    AddMove(p, n, r.left - x, 0);
    AddMove(p, n, 0, r.top - y);
    x = r.left;
    y = r.top;
  }
  polygon->count = n;
  polygon->reserved[0] = static_cast<DWORD>(left);
  polygon->reserved[1] = static_cast<DWORD>(first.top);
  polygon->reserved[2] = static_cast<DWORD>(right);
  polygon->reserved[3] = static_cast<DWORD>(last.bottom);
  polygon->reserved[4] = 0;
  PDL_Free(state, order);
  return polygon;
}

}  // namespace

RECTL PDL_PolygonBounds(const PolygonClipRecord* polygon) {
  return RECTL{static_cast<LONG>(polygon->reserved[0]), static_cast<LONG>(polygon->reserved[1]),
               static_cast<LONG>(polygon->reserved[2]), static_cast<LONG>(polygon->reserved[3])};
}

XlClipPolygonList* PDL_BuildClipPolygons(PDEV* pdev, const RECTL* rects, DWORD count) {
  PdlModuleState* state = PDL_State(pdev);
  if (rects == nullptr) return nullptr;
  auto* list = static_cast<XlClipPolygonList*>(PDL_Alloc(state, sizeof(XlClipPolygonList)));
  auto* copy = static_cast<RECTL*>(PDL_Alloc(state, sizeof(RECTL) * (count + 1)));
  auto* next = static_cast<DWORD*>(PDL_Alloc(state, sizeof(DWORD) * (count + 1)));
  auto* stacks = static_cast<Stack*>(PDL_Alloc(state, sizeof(Stack) * (count + 1)));
  bool ok = list != nullptr && copy != nullptr && next != nullptr && stacks != nullptr;
  DWORD stackCount = 0;
  if (ok) {
    std::memset(list, 0, sizeof(*list));
    for (DWORD i = 0; i < count; ++i) {
      const RECTL& r = rects[i];
      copy[i] = r;
      next[i] = i;
      if (r.left >= r.right || r.top >= r.bottom) continue;
      // The first stack whose last rectangle ends where this one begins, overlapping it, decides.
      DWORD k = 0;
      for (; k < stackCount; ++k) {
        const RECTL& l = copy[stacks[k].last];
        if (l.bottom == r.top && l.left < r.right && r.left < l.right) break;
      }
      if (k < stackCount && static_cast<long long>(r.bottom) - stacks[k].top <= kClipPolygonRows) {
        RECTL& l = copy[stacks[k].last];
        if (l.left == r.left && l.right == r.right) {
          l.bottom = r.bottom;
        } else {
          next[stacks[k].last] = i;
          stacks[k].last = i;
        }
      } else {
        stacks[stackCount++] = Stack{r.top, i, i};
      }
    }
    list->polygons = static_cast<PolygonClipRecord**>(PDL_Alloc(state, sizeof(PolygonClipRecord*) * (stackCount + 1)));
    ok = list->polygons != nullptr;
    for (DWORD k = 0; ok && k < stackCount; ++k) {
      list->polygons[k] = BuildPolygon(state, copy, next, stacks[k]);
      ok = list->polygons[k] != nullptr;
      if (ok) ++list->count;
    }
  }
  PDL_Free(state, copy);
  PDL_Free(state, next);
  PDL_Free(state, stacks);
  if (!ok) {
    PDL_FreePolygonList(pdev, list);
    PDL_SetJobStateFlags(pdev, PDEV_STATE_ALLOC_FAILED);
    return nullptr;
  }
  list->cursor.next = list->polygons;
  return list;
}

BOOL PDL_FreePolygonList(PDEV* pdev, XlClipPolygonList* list) {
  if (list == nullptr) return TRUE;
  PdlModuleState* state = PDL_State(pdev);
  if (list->polygons != nullptr) {
    for (DWORD k = 0; k < list->count; ++k) PDL_Free(state, list->polygons[k]);
    PDL_Free(state, list->polygons);
  }
  PDL_Free(state, list);
  return TRUE;
}
