// The area a path may reach in the stream: every point of a path goes out as a 16-bit value and
// every step between two points as a 16-bit difference, so a figure that leaves this square is
// cut to it before it is written. The square holds the page with a wide margin, so what is cut
// away is never on the sheet.
#pragma once

#include <vector>

#include "plat/basetypes.h"
#include "plat/ddi.h"

// Inclusive bounds in device pixels. No two points inside differ by more than 32,766 on an axis
// and every point fits a signed 16-bit value.
struct XlPathArea {
  LONG left, top, right, bottom;
};

// Half the side of the area: its side, 2 x 16,383, is the longest step a 16-bit difference holds.
inline constexpr LONG kXlPathAreaHalf = 16383;

// The square centred on a page of the given size (its centre held where the square still fits
// signed 16-bit values).
XlPathArea XL_PathAreaAround(LONG pageWidth, LONG pageHeight);

bool XL_PointInArea(const XlPathArea& area, LONG x, LONG y);

// A figure in absolute pixels: a start point and the segments after it. A closed figure ends
// with its closing line; an open one is filled as if closed, so its closing line counts too.
enum class XlSegmentKind { Line, Bezier };
struct XlSegment {
  XlSegmentKind kind;
  POINTL c1, c2;  // the control points of a curve
  POINTL to;
};
struct XlFigure {
  POINTL start{};
  std::vector<XlSegment> segments;
  bool closed = false;
};

// The part of a figure inside the area, ready to write. Fills keep exactly the covered pixels
// inside the area under either fill rule; strokes keep every drawn segment's part inside the
// area and gain connecting lines along the area's edge only, off the sheet. A curve that crosses
// the edge is divided until each piece lies inside (kept a curve) or wholly beyond one side
// (taken as its chord, which is then cut away). An open figure stays open: the segment left out
// is the one its fill closes by. No segments: nothing of the figure is inside.
XlFigure XL_ClipFigureToArea(const XlFigure& figure, const XlPathArea& area);
