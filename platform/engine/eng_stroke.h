// Widening of geometric lines into polygons: segments, joins, caps and dash styles.
#pragma once

#include <vector>

#include "platform/engine/eng_path.h"

namespace xleng {

struct WidenSpec {
  double width = 16;  // device units of 28.4
  ULONG join = JOIN_ROUND;
  ULONG cap = ENDCAP_ROUND;
  double miterLimit = 10;      // multiples of the width
  std::vector<double> dashes;  // on, off, on, ... lengths in 28.4 units; empty: solid
  double dashOffset = 0;
  bool startGap = false;
};

// Outline polygons of the stroked polylines, all with the same orientation so that their
// union fills by the winding rule.
void WidenPolylines(const std::vector<Polyline>& in, const WidenSpec& spec, std::vector<Polyline>& out);

}  // namespace xleng
