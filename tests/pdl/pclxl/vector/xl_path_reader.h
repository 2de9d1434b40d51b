// The figures a decoded stream draws, followed from each SetCursor through its relative line and
// curve lists to its CloseSubPath, in absolute device pixels.
#pragma once

#include <cstddef>
#include <vector>

#include "support/xlstream/xl_job_view.h"

namespace pathtest {

struct Point {
  double x = 0, y = 0;
};

struct Segment {
  bool curve = false;
  Point c1, c2, to;
};

struct DrawnFigure {
  Point start;
  std::vector<Segment> segments;
  bool closed = false;
  size_t lists = 0;             // list operators that carried it
  bool leadingZeroSteps = true; // every line list began with a (0, 0) step
};

std::vector<DrawnFigure> ReadFigures(const xlstream::JobView& view);

// Points along a figure's outline, each curve taken as `steps` chords; a closed figure (or any
// figure when `asFilled`) ends with its closing line.
std::vector<Point> Outline(const DrawnFigure& figure, int steps, bool asFilled);

}  // namespace pathtest
