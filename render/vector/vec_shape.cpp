// Recognising lines, rectangles and polygons in engine paths, writing them as single PCL XL
// shapes, and translating the engine's line attributes into the module's pen primitives.
#include <cstdlib>

#include "config/util/ut_bytes.h"
#include "plat/heap.h"
#include "render/vector/vec_layer.h"

namespace {

// Decides whether an engine path can go out as one line, rectangle, polyline or oval, and turns
// line attributes into pen calls. Vec_ClassifyPath enumerates the path twice, first to count and
// reject, then to copy; it thins the points, picks a kind from the module's capability flags and
// derives whole-pixel points. The VecShape it fills carries kind, points and bounds on to
// Vec_DrawShape, so classification has to come before drawing. The point arrays belong to the
// shape until Vec_FreeShape returns them to their heap, and they may be present even after a FALSE
// result.
constexpr unsigned long long kNearbyPoints = 32;

bool SamePoint(const POINTFIX& a, const POINTFIX& b) { return a.x == b.x && a.y == b.y; }

// Solid lines joined with mitres: the only lines that look the same as a rectangle primitive.
bool SolidMitre(const LINEATTRS* pla) {
  if (pla == nullptr) return true;
  return (pla->pstyle == nullptr || pla->cstyle == 0) && pla->iJoin == JOIN_MITER;
}

// Takes four points and tests the edge from p[3] back to p[0] as well. (0,0), (0,10), (10,10),
// (10,0) matches the first form; the second form takes outlines whose first edge is horizontal.
bool AlternatesAxes(const POINTFIX* p) {
  return (p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y) ||
         (p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x);
}

// Matches outlines that start in the middle of an edge, such as (5,0), (10,0), (10,10), (0,10),
// (0,0). Any n other than 5 is read as six points with the last repeating the first, so callers
// must pass 5 or 6.
bool MidEdgeRectangle(const POINTFIX* p, DWORD n) {
  if (n == 5) {
    return (p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[4].x &&
            (p[4].y == p[0].y || p[4].x == p[0].x)) ||
           (p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[4].y &&
            (p[4].x == p[0].x || p[4].y == p[0].y));
  }
  return (p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[4].x && p[4].y == p[0].y &&
          p[5].y == p[0].y && p[5].x == p[0].x) ||
         (p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[4].y && p[4].x == p[0].x &&
          p[5].x == p[0].x && p[5].y == p[0].y);
}

// Float product truncated towards zero, as an integer pixel width.
LONG ScaledWidth(FLOATL width, FLOATL scale) {
  const FLOATL w = width * scale;
  // Converting a float beyond the LONG range is undefined, so both ends are clamped first. The
  // lower end stops at -0x7FFFFFFF, which std::labs can negate without overflow.
  if (w >= 2147483647.0f) return 0x7FFFFFFF;
  if (w <= -2147483647.0f) return -0x7FFFFFFF;
  return static_cast<LONG>(w);
}

}  // namespace

// The heap must be the one the arrays came from. The VecShape itself is not freed, and the cleared
// pointers keep a second call from freeing twice.
void Vec_FreeShape(HANDLE heap, VecShape* shape) {
  if (shape == nullptr) return;
  if (shape->pptfx != nullptr) HeapFree(heap, 0, shape->pptfx);
  if (shape->pptlDevice != nullptr) HeapFree(heap, 0, shape->pptlDevice);
  shape->pptfx = nullptr;
  shape->pptlDevice = nullptr;
  shape->cPoints = 0;
}

// Replaces earlier device points, so it can run again. It reads cPoints + 1 entries of pptfx, and
// whoever changes cPoints must keep that many allocated.
BOOL Vec_ComputeDevicePoints(PDEV* pdev, VecShape* shape) {
  if (shape->pptlDevice != nullptr) HeapFree(pdev->hHeap, 0, shape->pptlDevice);
  shape->pptlDevice = nullptr;
  if (shape->pptfx == nullptr) return FALSE;
  // Room for the closing copy behind the count.
  const SIZE_T n = static_cast<SIZE_T>(shape->cPoints) + 1;
  shape->pptlDevice = static_cast<POINTL*>(HeapAlloc(pdev->hHeap, 0, sizeof(POINTL) * n));
  if (shape->pptlDevice == nullptr) {
    Vec_SetOutOfMemory(pdev);
    return FALSE;
  }
  // The shift drops the four fraction bits and rounds down: 40 (2.5 pixels) becomes 2, -8 (-0.5)
  // becomes -1.
  for (SIZE_T i = 0; i < n; ++i) shape->pptlDevice[i] = {shape->pptfx[i].x >> 4, shape->pptfx[i].y >> 4};
  return TRUE;
}

BOOL Vec_ClassifyPath(const RECTFX* bounds, PDEV* pdev, PATHOBJ* ppo, const LINEATTRS* pla, VecShape* shape) {
  shape->cbSize = sizeof(VecShape);
  shape->iKind = VEC_SHAPE_GENERAL;
  if (bounds != nullptr) {
    shape->rcfxBounds = *bounds;
    shape->rclDevice = {bounds->xLeft >> 4, bounds->yTop >> 4, bounds->xRight >> 4, bounds->yBottom >> 4};
  }
  const FLONG caps = Vec_Caps(pdev);
  if ((caps & (VEC_CAP_LINE | VEC_CAP_RECT | VEC_CAP_POLYLINE | VEC_CAP_OVAL)) == 0 || ppo == nullptr) return FALSE;
  // An oval is drawn from rclDevice alone, so bounds must have been passed. The kind stays
  // VEC_SHAPE_OVAL even when the capability is missing and the result is FALSE.
  if ((ppo->fl & PO_ELLIPSE) != 0) {
    shape->iKind = VEC_SHAPE_OVAL;
    return (caps & VEC_CAP_OVAL) != 0;
  }
  if ((ppo->fl & PO_BEZIERS) != 0 || (Vec_Caps2(pdev) & VEC_CAP2_NO_VECTOR_CLIP) != 0) return FALSE;
  GDIIF gdi = Vec_Gdi(pdev);
  if (gdi == nullptr) return FALSE;

  // The first pass turns down curves, a second subpath or a second closing before anything is
  // allocated.
  DWORD begins = 0, closes = 0;
  unsigned long long points = 0;
  FLONG lastFlags = 0;
  gdi->entries.pfnPATHOBJ_vEnumStart(gdi, ppo);
  for (BOOL more = TRUE; more;) {
    PATHDATA data{};
    more = gdi->entries.pfnPATHOBJ_bEnum(gdi, ppo, &data);
    if (data.count == 0 && !more) break;
    if ((data.flags & PD_BEZIERS) != 0) return FALSE;
    if ((data.flags & PD_BEGINSUBPATH) != 0 && ++begins > 1) return FALSE;
    if ((data.flags & PD_CLOSEFIGURE) != 0 && ++closes > 1) return FALSE;
    points += data.count;
    lastFlags = data.flags;
  }
  if (closes != 0 && (lastFlags & PD_CLOSEFIGURE) == 0) return FALSE;
  if (points == 0 || points > 0x0FFFFFFF) return FALSE;

  HANDLE heap = pdev->hHeap;
  // The points as enumerated are only a step on the way: a short path's stay on the stack.
  POINTFIX nearby[kNearbyPoints];
  auto* input = points <= kNearbyPoints
                    ? nearby
                    : static_cast<POINTFIX*>(HeapAlloc(heap, 0, sizeof(POINTFIX) * static_cast<SIZE_T>(points)));
  // The share for closes serves a closed single point: it becomes a line with cPoints 2, for which
  // Vec_ComputeDevicePoints reads 1 + 1 + 1 = 3 entries.
  shape->pptfx =
      static_cast<POINTFIX*>(HeapAlloc(heap, 0, sizeof(POINTFIX) * static_cast<SIZE_T>(points + closes + 1)));
  if (input == nullptr || shape->pptfx == nullptr) {
    if (input != nullptr && input != nearby) HeapFree(heap, 0, input);
    Vec_FreeShape(heap, shape);
    Vec_SetOutOfMemory(pdev);
    return FALSE;
  }
  DWORD n = 0;
  gdi->entries.pfnPATHOBJ_vEnumStart(gdi, ppo);
  for (BOOL more = TRUE; more;) {
    PATHDATA data{};
    more = gdi->entries.pfnPATHOBJ_bEnum(gdi, ppo, &data);
    // The test against points keeps the copy inside input even if this pass yields more than the
    // first one counted.
    for (ULONG i = 0; i < data.count && data.pptfx != nullptr && n < points; ++i) {
      if (n != 0 && SamePoint(input[n - 1], data.pptfx[i])) continue;
      input[n++] = data.pptfx[i];
    }
  }
  // Points on a straight run in one direction add nothing; a run that turns back stays.
  DWORD kept = 0;
  for (DWORD i = 0; i < n; ++i) {
    // The first and last points stay even when they lie within an edge across the closing seam;
    // MidEdgeRectangle deals with that case.
    if (i != 0 && i + 1 < n) {
      const long long ux = input[i].x - input[i - 1].x, uy = input[i].y - input[i - 1].y;
      const long long vx = input[i + 1].x - input[i].x, vy = input[i + 1].y - input[i].y;
      // 28.4 steps span 33 bits: their products need more than 64.
      if (static_cast<__int128>(ux) * vy == static_cast<__int128>(uy) * vx && static_cast<__int128>(ux) * vx >= 0 &&
          static_cast<__int128>(uy) * vy >= 0) {
        continue;
      }
    }
    shape->pptfx[kept++] = input[i];
  }
  if (input != nearby) HeapFree(heap, 0, input);
  n = kept;
  POINTFIX* p = shape->pptfx;
  const bool closed = closes == 1;
  shape->cPoints = n;
  shape->flPath = lastFlags;
  if (closed && n > 2 && !SamePoint(p[n - 1], p[0]))
    p[n] = p[0];
  else
    p[n] = p[n - 1];

  const bool solidMitre = SolidMitre(pla);
  BOOL result = FALSE;
  bool decided = false;
  // A closed single point counts as a line of no length. Without VEC_CAP_LINE nothing is decided
  // here, and the points can still go out as a polyline.
  if ((n == 1 && closed) || (n == 2 && !closed)) {
    if ((caps & VEC_CAP_LINE) != 0) {
      if (n == 1) p[1] = p[0];
      shape->cPoints = 2;
      shape->iKind = VEC_SHAPE_LINE;
      result = TRUE;
      decided = true;
    }
  } else if (n == 3 && closed && SamePoint(p[0], p[2]) && (caps & VEC_CAP_LINE) != 0 && solidMitre) {
    shape->cPoints = 2;
    shape->iKind = VEC_SHAPE_LINE;
    result = TRUE;
    decided = true;
  }
  if (!decided && (caps & VEC_CAP_RECT) != 0 && solidMitre) {
    // Five points ending where they began pass even if the path was not flagged as closed.
    if (((n == 4 && closed) || (n == 5 && SamePoint(p[4], p[0]))) && AlternatesAxes(p)) {
      shape->cPoints = 4;
      shape->iKind = VEC_SHAPE_RECT;
      result = TRUE;
      decided = true;
    } else if (closed && (n == 5 || n == 6) && MidEdgeRectangle(p, n)) {
      // Drops the mid-edge start, so that p[0] and p[2] become opposite corners, the two points
      // Vec_DrawShape uses for a rectangle.
      for (DWORD i = 0; i < 4; ++i) p[i] = p[i + 1];
      p[4] = p[0];
      shape->cPoints = 4;
      shape->iKind = VEC_SHAPE_RECT;
      result = TRUE;
      decided = true;
    }
  }
  if (!decided && (caps & VEC_CAP_POLYLINE) != 0) {
    shape->iKind = VEC_SHAPE_POLY;
    result = TRUE;
  }
  // This has to follow the last change of cPoints. It also runs for undecided shapes, whose device
  // points are then there despite the FALSE result.
  if (!Vec_ComputeDevicePoints(pdev, shape)) {
    shape->iKind = VEC_SHAPE_GENERAL;
    return FALSE;
  }
  return result;
}

BOOL Vec_SetLineAttributes(PDEV* pdev, LINEATTRS* pla, XFORMOBJ* pxo) {
  if (pla == nullptr) return FALSE;
  const bool geometric = (pla->fl & LA_GEOMETRIC) != 0;
  auto setWidth = Vec_Prim<BOOL (*)(PDEV*, DWORD)>(pdev, PRIM_SET_PEN_WIDTH);
  LONG width = 1;
  if (!geometric) {
    width = pla->elWidth.l;
  } else {
    GDIIF gdi = Vec_Gdi(pdev);
    XFORML m{};
    if (gdi == nullptr || pxo == nullptr) {
      m.eM11 = m.eM22 = 1.0f;
    } else {
      gdi->entries.pfnXFORMOBJ_iGetXform(gdi, pxo, &m);
    }
    if (m.eM12 == 0.0f && m.eM21 == 0.0f) {
      // A mirrored mapping flips the sign of one axis only: the pen is as wide either way.
      const LONG w1 = std::labs(ScaledWidth(pla->elWidth.e, m.eM11));
      const LONG w2 = std::labs(ScaledWidth(pla->elWidth.e, m.eM22));
      // One pen width cannot show different scales on the two axes, so the call gives up before
      // any pen primitive is used.
      if (w1 != w2) return FALSE;
      width = w1;
    } else {
      const bool rotation = m.eM11 == m.eM22 && m.eM21 * -1.0f == m.eM12;
      const bool reflection = m.eM11 == -m.eM22 && m.eM21 == m.eM12;
      if (!rotation && !reflection) return FALSE;
      // The scale is taken with four fraction bits and the width rounded to nearest. With eM11 3,
      // eM12 4 and elWidth 2, a hypotenuse of 80 gives w = 160, and ((160 >> 3) + 1) >> 1 is 10.
      // The unrotated branch truncates instead.
      const LONG h = UT_Hypot(ScaledWidth(16.0f, m.eM11), ScaledWidth(16.0f, m.eM12));
      const LONG w = ScaledWidth(pla->elWidth.e, static_cast<FLOATL>(h));
      width = ((w >> 3) + 1) >> 1;
    }
    if (width < 1) width = 1;
  }
  // The pen width is the one primitive that must exist and succeed; the results of those after it
  // are ignored.
  if (setWidth == nullptr || !setWidth(pdev, static_cast<DWORD>(width < 0 ? 0 : width))) return FALSE;
  if (auto join = Vec_Prim<BOOL (*)(PDEV*, ULONG)>(pdev, PRIM_SET_LINE_JOIN)) join(pdev, pla->iJoin);
  if (auto cap = Vec_Prim<BOOL (*)(PDEV*, ULONG)>(pdev, PRIM_SET_LINE_CAP)) cap(pdev, pla->iEndCap);
  if (auto miter = Vec_Prim<BOOL (*)(PDEV*, FLOAT)>(pdev, PRIM_SET_MITER_LIMIT)) miter(pdev, pla->eMiterLimit);
  if (!geometric && (pla->fl & LA_ALTERNATE) != 0) {
    if (auto alternate = Vec_Prim<BOOL (*)(PDEV*)>(pdev, PRIM_LINE_ALTERNATE)) alternate(pdev);
  } else if (pla->pstyle == nullptr || pla->cstyle == 0) {
    if (auto solid = Vec_Prim<BOOL (*)(PDEV*)>(pdev, PRIM_LINE_SOLID)) solid(pdev);
  } else if (auto gap = Vec_Prim<BOOL (*)(PDEV*, XFORMOBJ*, BOOL, BOOL, ULONG, FLOAT_LONG*, FLOAT_LONG)>(
                 pdev, PRIM_LINE_CUSTOM_GAP)) {
    gap(pdev, pxo, geometric, (pla->fl & LA_STARTGAP) != 0, pla->cstyle, pla->pstyle, pla->elStyleState);
  } else if (auto custom =
                 Vec_Prim<BOOL (*)(PDEV*, XFORMOBJ*, BOOL, ULONG, FLOAT_LONG*, FLOAT_LONG)>(pdev, PRIM_LINE_CUSTOM)) {
    custom(pdev, pxo, geometric, pla->cstyle, pla->pstyle, pla->elStyleState);
  }
  return TRUE;
}

// A null or general shape draws nothing and still returns TRUE, so the result alone does not prove
// output.
BOOL Vec_DrawShape(PDEV* pdev, VecShape* shape, DWORD paintType) {
  if (shape == nullptr) return TRUE;
  if (shape->iKind != VEC_SHAPE_GENERAL && shape->iKind != VEC_SHAPE_OVAL && shape->pptlDevice == nullptr) {
    return FALSE;
  }
  const POINTL* p = shape->pptlDevice;
  switch (shape->iKind) {
    case VEC_SHAPE_LINE: return VecP_DrawLine(pdev, p[0], p[1]);
    case VEC_SHAPE_RECT: {
      // The outline may run in either direction from any corner: p[0] (10,0) and p[2] (0,10) give
      // left 10 and right 0 until normalized.
      RECTL r{p[0].x, p[0].y, p[2].x, p[2].y};
      RectNormalize(&r);
      return VecP_DrawShape(pdev, &r, paintType);
    }
    case VEC_SHAPE_POLY: return VecP_DrawPolyline(pdev, p, shape->cPoints, shape->flPath & PD_CLOSEFIGURE, paintType);
    case VEC_SHAPE_OVAL: {
      auto oval = Vec_Prim<BOOL (*)(PDEV*, const RECTL*, DWORD)>(pdev, PRIM_DRAW_OVAL);
      return oval != nullptr ? oval(pdev, &shape->rclDevice, paintType) : FALSE;
    }
    default: return TRUE;
  }
}

BOOL Vec_DrawLineSegment(PDEV* pdev, POINTL from, POINTL to) {
  const FLONG caps = Vec_Caps(pdev);
  if ((caps & VEC_CAP_LINE) != 0) return VecP_DrawLine(pdev, from, to);
  if ((caps & VEC_CAP_POLYLINE) != 0) {
    const POINTL points[2] = {from, to};
    return VecP_DrawPolyline(pdev, points, 2, 0, PT_STROKE);
  }
  return FALSE;
}

BOOL Vec_DrawRect(PDEV* pdev, const RECTL* rect, DWORD paintType) {
  const FLONG caps = Vec_Caps(pdev);
  // Only a module with polylines but no rectangles gets the four corners. With neither capability
  // the rectangle primitive is still tried.
  if ((caps & VEC_CAP_RECT) == 0 && (caps & VEC_CAP_POLYLINE) != 0) {
    const POINTL corners[4] = {
        {rect->left, rect->top}, {rect->right, rect->top}, {rect->right, rect->bottom}, {rect->left, rect->bottom}};
    return VecP_DrawPolyline(pdev, corners, 4, PD_CLOSEFIGURE, paintType);
  }
  return VecP_DrawShape(pdev, rect, paintType);
}
