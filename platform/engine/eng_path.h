// Engine paths: figures of lines and cubic Béziers in 28.4 coordinates, their enumeration in
// batches, and flattening into polylines for filling and stroking.
#pragma once

#include <memory>
#include <vector>

#include "plat/engine.h"

namespace xleng {

struct Figure {
  std::vector<POINTFIX> pts;  // pts[0] is the start point
  std::vector<BYTE> bezier;   // per point from index 1: 1 when it belongs to a Bézier
  bool closed = false;
};

struct Polyline {
  std::vector<POINTFIX> pts;
  bool closed = false;
};

// Where an enumeration of clipped cosmetic lines stands.
struct ClipLineState {
  std::vector<Polyline> polys;
  std::vector<RECTL> region;  // visible area, banded
  std::size_t poly = 0;
  std::size_t seg = 0;
  std::vector<RUN> runs;  // runs of the current segment not yet handed out
  std::size_t run = 0;
  POINTFIX a{}, b{};
  LONG style = 0;
  bool loaded = false;
};

// A path handed out again is set back field by field (eng_path.cpp, PathPool::Clear): a field
// added here is set back there too.
struct EngPath {
  PATHOBJ po{};
  std::vector<Figure> figures;
  bool open = false;  // the last figure takes further segments
  POINTFIX current{};
  bool hasCurrent = false;
  // Enumeration state.
  std::size_t eFig = 0;
  std::size_t ePt = 0;
  std::vector<POINTFIX> batch;
  std::unique_ptr<ClipLineState> clipLines;
  Figure spare;  // the storage of a kept path's first figure, taken by its next one
};

EngPath* NewPath();
EngPath* PathFromObject(PATHOBJ* ppo);
void FreePath(EngPath* p);
void UpdatePathFlags(EngPath* p);

// Flattens a path's figures (Béziers to within a quarter pixel). False for a foreign object.
bool FlattenPath(PATHOBJ* ppo, std::vector<Polyline>& out);
void FlattenBezier(POINTFIX p0, POINTFIX p1, POINTFIX p2, POINTFIX p3, std::vector<POINTFIX>& out);

ULONG PathBatchLimit();

}  // namespace xleng
