// Line attributes, lines, rectangles, polylines, whole paths and path clips as PCL XL. Paths are
// converted once into a record of pixel points, made relative and simplified, then written as
// relative line and curve lists.
#include <cstring>
#include <span>
#include <vector>

#include "config/util/ut_bytes.h"
#include "contracts/services/gdi_services_interface.h"
#include "contracts/device/pdev.h"
#include "pdl/pclxl/state/module_blocks.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/state/pdl_general.h"
#include "pdl/pclxl/state/pdl_heap.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "encoding/pclxl/xl_emitter.h"
#include "model_data/model_id_set_data.h"
#include "pdl/pclxl/vector/xl_graphics.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/vector/xl_path_area.h"
#include "pdl/pclxl/stream/xl_writer.h"
#include "plat/errors.h"

namespace {

// Pointer slots a path record starts with and gains each time it fills up: 1,024, then 2,048, then
// 3,072.
constexpr DWORD kSubpathGrowth = 1024;
// Bit of the CapabilityWord that lets PDL_CheckPointLimit try the with-feature tables first.
constexpr DWORD kFeaturePathLimits = 0x20000;
// Points one list operator carries: NumberOfPoints is 16-bit, and a line list counts its leading
// origin; a curve list holds whole curves (65,535 is a multiple of 3).
constexpr DWORD kLineListLimit = 65534;
constexpr DWORD kBezierListLimit = 65535;
// A path refused for the model's point limit.
constexpr DWORD kErrorPointLimit = ERROR_INVALID_PARAMETER;

// One batch of points from the path enumeration, or one run of a cut figure. The points are
// absolute pixels until MakeRelative turns them into steps; after that only the first point of a
// record with PD_BEGINSUBPATH is still absolute. The block is allocated with extra room behind the
// struct for the points past the first.
struct SubpathRecord {
  FLONG flags;
  DWORD count;
  POINTL points[1];  // count + 1 entries
};

// A whole path as an owned list of subpath records: the records, the list and this block are
// separate allocations, all released by FreePathRecord. The totals must follow any change to the
// list, since PDL_ClipToPath compares them to tell whether a clip is the one already set.
struct PathRecord {
  DWORD totalPoints;
  DWORD subpathCount;
  DWORD bezierSubpaths;
  DWORD lineSubpaths;
  DWORD capacity;
  SubpathRecord** subpaths;
};

// LineRelPath of one sint16 segment, up to its embedded data; the segment's point follows.
constexpr BYTE kOneSegmentBytes = 4;
// The caller must follow this with exactly the four bytes announced: x, then y, each a
// little-endian 16-bit step from the cursor. With any other amount the printer would read the
// wrong bytes as operators.
XlEmitter& OneSegmentHead(XlEmitter& e) {
  return e.UInt16(1)
      .Attr(XlAttr::NumberOfPoints)
      .Enum(XlDataType::eSInt16)
      .Attr(XlAttr::PointType)
      .Op(XlOp::LineRelPath)
      .DataLengthByte(kOneSegmentBytes);
}

// Holds a coordinate at the ends of the signed 16-bit range: 40000 becomes 32767, where a plain
// cast would wrap it to -25536.
SHORT Clamp16(LONG v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<SHORT>(v);
}

GDIIF Gdi(PDEV* pdev) { return pdev->pGdiServices; }

// Lists longer than one operator carries go out as several operators in a row. Each continues
// the figure from the point the one before ended at, so the figure stays one: its fill, its
// clip and the joins of its stroke are those of the whole list.
void WriteLineList(PDEV* pdev, DWORD n, const POINTL* points) {
  // A list of 70,000 steps goes out as 65,534 and then 4,466. The split needs no adjustment
  // because each step is relative to the point before it, and a count of zero writes no operator
  // at all.
  while (n > 0) {
    const DWORD k = n < kLineListLimit ? n : kLineListLimit;
    XL_LineRelPath(pdev, k, points);
    points += k;
    n -= k;
  }
}

void WriteBezierList(PDEV* pdev, DWORD n, const POINTL* points) {
  // A full chunk is 21,845 whole curves. n has to be a multiple of 3, which Simplify sees to by
  // dropping a leftover that fills no triple; otherwise the last operator would carry part of a
  // curve.
  while (n > 0) {
    const DWORD k = n < kBezierListLimit ? n : kBezierListLimit;
    XL_BezierRelPath(pdev, k, points);
    points += k;
    n -= k;
  }
}

// Worked out afresh at each call from the physical page size, so there is no stored square to
// renew when the geometry changes.
XlPathArea PathArea(PDEV* pdev) {
  const PdlPageGeometry& g = PDL_State(pdev)->geometry[0];
  return XL_PathAreaAround(g.physicalWidth, g.physicalHeight);
}

// Points on the edge count as inside, and so does an empty list.
bool AllInArea(const XlPathArea& area, const POINTL* points, DWORD count) {
  for (DWORD i = 0; i < count; ++i) {
    if (!XL_PointInArea(area, points[i].x, points[i].y)) return false;
  }
  return true;
}

// A figure of lines given by its absolute points, cut to the area: its absolute points again,
// the start first, a closed one without its closing point. Empty when nothing is inside.
std::vector<POINTL> ClipLinesToArea(const XlPathArea& area, const POINTL* points, DWORD count, bool closed) {
  // count must be at least 1, since the first point is read without a test.
  XlFigure figure;
  figure.start = points[0];
  figure.closed = closed;
  for (DWORD i = 1; i < count; ++i) figure.segments.push_back({XlSegmentKind::Line, {}, {}, points[i]});
  const XlFigure cut = XL_ClipFigureToArea(figure, area);
  std::vector<POINTL> out;
  if (cut.segments.empty()) return out;
  out.push_back(cut.start);
  for (const XlSegment& seg : cut.segments) out.push_back(seg.to);
  return out;
}

// Works on a half-built record too: subpathCount covers only the records already stored, so
// ConvertPath can call it from the middle of its loop.
void FreePathRecord(PdlModuleState* s, PathRecord* record) {
  if (record == nullptr) return;
  for (DWORD i = 0; i < record->subpathCount; ++i) PDL_Free(s, record->subpaths[i]);
  PDL_Free(s, record->subpaths);
  PDL_Free(s, record);
}

// Reads the path through the GDI enumeration into one record per batch and hands ownership to the
// caller, who must end with FreePathRecord. Returns null without GDI services, without a path or
// when memory runs out, having freed what it had built. The counters are incremented without being
// set first, so the code depends on PDL_Alloc returning zeroed memory.
PathRecord* ConvertPath(PDEV* pdev, PATHOBJ* ppo) {
  GDIIF gdi = Gdi(pdev);
  if (gdi == nullptr || ppo == nullptr) return nullptr;
  PdlModuleState* s = PDL_State(pdev);
  auto* record = static_cast<PathRecord*>(PDL_Alloc(s, sizeof(PathRecord)));
  if (record == nullptr) return nullptr;
  record->capacity = kSubpathGrowth;
  record->subpaths = static_cast<SubpathRecord**>(PDL_Alloc(s, sizeof(SubpathRecord*) * record->capacity));
  if (record->subpaths == nullptr) {
    PDL_Free(s, record);
    return nullptr;
  }
  gdi->entries.pfnPATHOBJ_vEnumStart(gdi, ppo);
  BOOL more = TRUE;
  while (more) {
    PATHDATA data{};
    more = gdi->entries.pfnPATHOBJ_bEnum(gdi, ppo, &data);
    // Batches without points are left out, so every record made here has at least one.
    // MakeRelative and ClipRecordToArea read points[count - 1] and rely on that. The continue
    // still passes the loop test, so an empty last batch ends the loop.
    if (data.count == 0 || data.pptfx == nullptr) continue;
    if (record->subpathCount == record->capacity) {
      const DWORD grown = record->capacity + kSubpathGrowth;
      auto** bigger = static_cast<SubpathRecord**>(PDL_Alloc(s, sizeof(SubpathRecord*) * grown));
      if (bigger == nullptr) {
        FreePathRecord(s, record);
        return nullptr;
      }
      std::memcpy(bigger, record->subpaths, sizeof(SubpathRecord*) * record->subpathCount);
      PDL_Free(s, record->subpaths);
      record->subpaths = bigger;
      record->capacity = grown;
    }
    auto* sub = static_cast<SubpathRecord*>(
        PDL_Alloc(s, sizeof(SubpathRecord) + sizeof(POINTL) * static_cast<SIZE_T>(data.count)));
    if (sub == nullptr) {
      FreePathRecord(s, record);
      return nullptr;
    }
    sub->flags = data.flags;
    sub->count = data.count;
    // From 28.4 fixed point to whole pixels by a shift, which rounds down on both sides of zero:
    // 40 (2.5) gives 2 and -8 (-0.5) gives -1.
    for (DWORD i = 0; i < data.count; ++i) sub->points[i] = {data.pptfx[i].x >> 4, data.pptfx[i].y >> 4};
    record->subpaths[record->subpathCount++] = sub;
    record->totalPoints += data.count;
    if ((data.flags & PD_BEZIERS) != 0) {
      ++record->bezierSubpaths;
    } else {
      ++record->lineSubpaths;
    }
  }
  return record;
}

// capacity only sizes the block; the caller sets count once the points are in. Returns null when
// memory runs out.
SubpathRecord* NewSubpath(PdlModuleState* s, FLONG flags, DWORD capacity) {
  auto* sub =
      static_cast<SubpathRecord*>(PDL_Alloc(s, sizeof(SubpathRecord) + sizeof(POINTL) * static_cast<SIZE_T>(capacity)));
  if (sub != nullptr) sub->flags = flags;
  return sub;
}

// The records of a cut figure: one that begins it at its start point (with the lines that
// follow), then one record for each run of curves or of lines.
bool AppendFigureRecords(PdlModuleState* s, const XlFigure& figure, std::vector<SubpathRecord*>* out) {
  // On failure only the records from this index on are freed and dropped; what the caller already
  // had in the list stays.
  const size_t first = out->size();
  size_t k = 0;
  const size_t n = figure.segments.size();
  bool begins = true;
  while (begins || k < n) {
    // The first record is a line record even when a curve comes first, and then holds the start
    // point alone. A start, two lines, a curve and a line become three records of 3, 3 and 1
    // points.
    const bool curves = !begins && figure.segments[k].kind == XlSegmentKind::Bezier;
    size_t end = k;
    while (end < n && (figure.segments[end].kind == XlSegmentKind::Bezier) == curves) ++end;
    const DWORD count = static_cast<DWORD>((end - k) * (curves ? 3 : 1) + (begins ? 1 : 0));
    SubpathRecord* sub = NewSubpath(s, (begins ? PD_BEGINSUBPATH : 0) | (curves ? PD_BEZIERS : 0), count);
    if (sub == nullptr) {
      for (size_t i = first; i < out->size(); ++i) PDL_Free(s, (*out)[i]);
      out->resize(first);
      return false;
    }
    DWORD at = 0;
    if (begins) sub->points[at++] = figure.start;
    for (size_t i = k; i < end; ++i) {
      const XlSegment& seg = figure.segments[i];
      if (curves) {
        sub->points[at++] = seg.c1;
        sub->points[at++] = seg.c2;
      }
      sub->points[at++] = seg.to;
    }
    sub->count = at;
    out->push_back(sub);
    begins = false;
    k = end;
  }
  // The close has to sit on the last record, since WriteSubpaths writes it straight after the
  // record that carries it.
  out->back()->flags |= PD_ENDSUBPATH | (figure.closed ? PD_CLOSEFIGURE : 0);
  return true;
}

// Cuts every figure that leaves the area to the area; figures inside keep their records. Works
// on absolute points, before the path is made relative. False when memory runs out (the record
// is then as it was).
bool ClipRecordToArea(PdlModuleState* s, PathRecord* record, const XlPathArea& area) {
  bool outside = false;
  for (DWORD i = 0; i < record->subpathCount && !outside; ++i) {
    const SubpathRecord* sub = record->subpaths[i];
    for (DWORD k = 0; k < sub->count && !outside; ++k)
      outside = !XL_PointInArea(area, sub->points[k].x, sub->points[k].y);
  }
  if (!outside) return true;
  // Without a start of its own the first figure would take previousEnd, which is still (0, 0) at
  // that point.
  record->subpaths[0]->flags |= PD_BEGINSUBPATH;
  // kept is the new order of the path, made holds the new records in it and replaced the old ones
  // that drop out. Nothing old is freed until the new list exists, so an early return only has to
  // free made.
  std::vector<SubpathRecord*> kept;
  std::vector<SubpathRecord*> made;
  std::vector<SubpathRecord*> replaced;
  POINTL figureStart{};
  POINTL previousEnd{};
  bool previousClosed = false;
  for (DWORD i = 0; i < record->subpathCount;) {
    // A figure runs to the next record that begins one, or to a close.
    DWORD end = i + 1;
    while (end < record->subpathCount && (record->subpaths[end]->flags & PD_BEGINSUBPATH) == 0 &&
           (record->subpaths[end - 1]->flags & PD_CLOSEFIGURE) == 0) {
      ++end;
    }
    const bool begins = (record->subpaths[i]->flags & PD_BEGINSUBPATH) != 0;
    XlFigure figure;
    // A figure that does not begin itself starts where the pen stands: at the start of the figure
    // before if that was closed, else at its end.
    figure.start = begins ? record->subpaths[i]->points[0] : previousClosed ? figureStart : previousEnd;
    figure.closed = (record->subpaths[end - 1]->flags & PD_CLOSEFIGURE) != 0;
    // Control points are tested along with the rest. A Bezier curve stays within the hull of its
    // four points, so when all of them lie in the square the curve does too.
    bool inside = XL_PointInArea(area, figure.start.x, figure.start.y);
    for (DWORD r = i; r < end; ++r) {
      const SubpathRecord* sub = record->subpaths[r];
      // The first point of a beginning record is the start already taken above, not a segment.
      const DWORD from = r == i && begins ? 1 : 0;
      for (DWORD k = from; k < sub->count; ++k)
        inside = inside && XL_PointInArea(area, sub->points[k].x, sub->points[k].y);
      if ((sub->flags & PD_BEZIERS) != 0) {
        for (DWORD k = from; k + 3 <= sub->count; k += 3) {
          figure.segments.push_back({XlSegmentKind::Bezier, sub->points[k], sub->points[k + 1], sub->points[k + 2]});
        }
      } else {
        for (DWORD k = from; k < sub->count; ++k)
          figure.segments.push_back({XlSegmentKind::Line, {}, {}, sub->points[k]});
      }
      previousEnd = sub->points[sub->count - 1];
    }
    figureStart = figure.start;
    previousClosed = figure.closed;
    // A figure that continues from the close of the one before is given its own start, as that
    // figure may have been cut and its first point moved.
    if (inside && begins) {
      for (DWORD r = i; r < end; ++r) kept.push_back(record->subpaths[r]);
    } else {
      for (DWORD r = i; r < end; ++r) replaced.push_back(record->subpaths[r]);
      const XlFigure cut = XL_ClipFigureToArea(figure, area);
      if (!cut.segments.empty()) {
        std::vector<SubpathRecord*> pieces;
        if (!AppendFigureRecords(s, cut, &pieces)) {
          for (SubpathRecord* sub : made) PDL_Free(s, sub);
          return false;
        }
        kept.insert(kept.end(), pieces.begin(), pieces.end());
        made.insert(made.end(), pieces.begin(), pieces.end());
      }
    }
    i = end;
  }
  // The extra slot keeps the size above zero when every figure was cut away; the record is then
  // still valid, with a subpathCount of 0.
  auto** list = static_cast<SubpathRecord**>(PDL_Alloc(s, sizeof(SubpathRecord*) * (kept.size() + 1)));
  if (list == nullptr) {
    for (SubpathRecord* sub : made) PDL_Free(s, sub);
    return false;
  }
  for (SubpathRecord* sub : replaced) PDL_Free(s, sub);
  PDL_Free(s, record->subpaths);
  record->subpaths = list;
  record->capacity = static_cast<DWORD>(kept.size() + 1);
  record->subpathCount = static_cast<DWORD>(kept.size());
  // Counted again from the new list, so the figures differ from those before the cut.
  // PDL_ClipToPath therefore stores its copy first.
  record->totalPoints = record->bezierSubpaths = record->lineSubpaths = 0;
  for (DWORD i = 0; i < record->subpathCount; ++i) {
    list[i] = kept[i];
    record->totalPoints += list[i]->count;
    ++((list[i]->flags & PD_BEZIERS) != 0 ? record->bezierSubpaths : record->lineSubpaths);
  }
  return true;
}

// Rewrites absolute points as steps, in place. A line point becomes relative to the one before it,
// while the three points of a curve are all relative to where that curve starts. Must run once
// only, and after ClipRecordToArea, which needs absolute points.
void MakeRelative(PathRecord* record) {
  if (record->subpathCount == 0) return;
  record->subpaths[0]->flags |= PD_BEGINSUBPATH;
  POINTL figureStart{};
  POINTL previousEnd{};
  bool previousClosed = false;
  for (DWORD i = 0; i < record->subpathCount; ++i) {
    SubpathRecord* sub = record->subpaths[i];
    POINTL* p = sub->points;
    const DWORD n = sub->count;
    const bool begins = (sub->flags & PD_BEGINSUBPATH) != 0;
    // After a close the pen is back at the start of the figure, so a record that goes on from
    // there is measured from that start and not from the last point listed.
    const POINTL base = previousClosed ? figureStart : previousEnd;
    // Both ends are saved before the loops overwrite them, because the next record may need them
    // as absolute points.
    const POINTL first = p[0];
    const POINTL last = p[n - 1];
    if (begins) figureStart = first;
    if ((sub->flags & PD_BEZIERS) == 0) {
      // Goes from back to front so that p[k - 1] is still absolute when it is subtracted: (10,10),
      // (15,10), (15,20) becomes (10,10), (5,0), (0,10).
      for (DWORD k = n - 1; k >= 1; --k) p[k] = {p[k].x - p[k - 1].x, p[k].y - p[k - 1].y};
      if (!begins) p[0] = {p[0].x - base.x, p[0].y - base.y};
    } else {
      const DWORD start = begins ? 1 : 0;
      if (n - start >= 3) {
        const POINTL origin = begins ? first : base;
        // Triples from the last one back, each relative to the end point of the one before it.
        DWORD triples = (n - start) / 3;
        for (DWORD t = triples; t-- > 0;) {
          const DWORD at = start + 3 * t;
          // From a start of (10,10) the curve (12,10) (14,12) (16,16) becomes (2,0) (4,2) (6,6). A
          // second curve (18,16) (20,18) (22,22) is measured from (16,16) and gives the same three
          // steps.
          const POINTL ref = t == 0 ? origin : p[at - 1];
          for (DWORD k = 0; k < 3; ++k) p[at + k] = {p[at + k].x - ref.x, p[at + k].y - ref.y};
        }
      }
    }
    previousEnd = last;
    previousClosed = (sub->flags & PD_CLOSEFIGURE) != 0;
  }
}

// Drops curves that go nowhere and joins straight runs of lines, in place. It must follow
// MakeRelative: only in steps does zero mean no movement and do parallel values mean one straight
// line.
void Simplify(PathRecord* record) {
  DWORD total = 0;
  for (DWORD i = 0; i < record->subpathCount; ++i) {
    SubpathRecord* sub = record->subpaths[i];
    POINTL* p = sub->points;
    if ((sub->flags & PD_BEZIERS) != 0) {
      const DWORD start = (sub->flags & PD_BEGINSUBPATH) != 0 ? 1 : 0;
      DWORD out = start;
      for (DWORD at = start; at + 3 <= sub->count; at += 3) {
        // With all three steps zero the curve never leaves its start, so dropping it moves nothing
        // that follows. A loop that merely ends where it began has other control points and is
        // kept.
        if (p[at].x == 0 && p[at].y == 0 && p[at + 1].x == 0 && p[at + 1].y == 0 && p[at + 2].x == 0 &&
            p[at + 2].y == 0) {
          continue;
        }
        for (DWORD k = 0; k < 3; ++k) p[out++] = p[at + k];
      }
      sub->count = out;
    } else if (sub->count >= 4) {
      // Lists of three points or fewer are left alone. The first entry is never merged because in
      // a beginning record it is a position, not a step.
      DWORD out = 2;  // the first point stays; the second starts the running vector
      for (DWORD k = 2; k < sub->count; ++k) {
        POINTL& a = p[out - 1];
        const POINTL b = p[k];
        // Products of 32-bit steps need more than 64 bits at the extremes.
        const __int128 cross1 = static_cast<__int128>(a.x) * b.y, cross2 = static_cast<__int128>(a.y) * b.x;
        // Steps are merged only if they are parallel and do not oppose each other on either axis:
        // (5,0) and (3,0) give (8,0), while (5,0) and (-3,0) stay apart, as the line reaches 5
        // before it turns back. A zero step passes the test and vanishes in the sum. The sum still
        // fits 16 bits because it joins two points of the area.
        if (cross1 == cross2 && static_cast<long long>(a.x) * b.x >= 0 && static_cast<long long>(a.y) * b.y >= 0) {
          a = {a.x + b.x, a.y + b.y};
        } else {
          p[out++] = b;
        }
      }
      sub->count = out;
    }
    total += sub->count;
  }
  record->totalPoints = total;
}

// A close counts as one more point, so a closed triangle given by three points counts 4.
// PDL_SendPath counts after cutting and simplifying, PDL_ClipToPath before either.
DWORD LimitCount(const PathRecord* record) {
  DWORD n = 0;
  for (DWORD i = 0; i < record->subpathCount; ++i) {
    n += record->subpaths[i]->count;
    if ((record->subpaths[i]->flags & PD_CLOSEFIGURE) != 0) ++n;
  }
  return n;
}

// Expects records already made relative. It leaves the current path built but unpainted; the
// caller then paints it or turns it into the clip.
void WriteSubpaths(PDEV* pdev, const PathRecord* record) {
  PdlModuleState* s = PDL_State(pdev);
  for (DWORD i = 0; i < record->subpathCount; ++i) {
    const SubpathRecord* sub = record->subpaths[i];
    const POINTL* list = sub->points;
    DWORD n = sub->count;
    const bool beziers = (sub->flags & PD_BEZIERS) != 0;
    if ((sub->flags & PD_BEGINSUBPATH) != 0) {
      // One new path holds all the figures. Starting another for a later figure would throw away
      // those already sent.
      if (i == 0) {
        const ModelGeneralBlock* general = PDL_General(s);
        // Where lineJoinReset is 1, a path that opens with curves gets a miter join first if the
        // cached join is 0. The cache is then marked unknown, so the next PDL_SetLineJoin goes out
        // even for the join that was cached before.
        if (beziers && general != nullptr && general->lineJoinReset == 1 && s->vector.lineJoin == 0) {
          XlEmitter(pdev).Enum(XlLineJoin::eMiterJoin).Attr(XlAttr::LineJoinStyle).Op(XlOp::SetLineJoin);
          s->vector.lineJoin = kXlUnknown;
        }
        XL_NewPath(pdev);
      }
      XL_SetCursor(pdev, list[0].x, list[0].y, TRUE);
      // The start has gone out as the cursor position, so only the steps after it belong in the
      // list.
      ++list;
      --n;
    }
    if (beziers) {
      WriteBezierList(pdev, n, list);
    } else {
      WriteLineList(pdev, n, list);
    }
    if ((sub->flags & PD_CLOSEFIGURE) != 0 && (sub->flags & PD_ENDSUBPATH) != 0) XlEmitter(pdev).Op(XlOp::CloseSubPath);
  }
}

// The point limits of the three path forms (1 polyline, 2 path of lines, 3 path of curves), each
// a list of model sets with their limit, and the lists that decide first while the path-limits
// feature bit is set.
constexpr std::span<const model_sets::ModelSetValue> kPointLimits[] = {
    model_sets::kPolylinePointLimits, model_sets::kPathPointLimits, model_sets::kBezierPointLimits};
constexpr std::span<const model_sets::ModelSetValue> kPointLimitsWithFeature[] = {
    model_sets::kPolylinePointLimitsWithFeature, model_sets::kPathPointLimitsWithFeature,
    model_sets::kBezierPointLimitsWithFeature};

// Rows are tried in order and the first one whose set holds the model wins, so their order matters
// when sets overlap. Null means the table has no limit for the model.
const model_sets::ModelSetValue* FirstRow(std::span<const model_sets::ModelSetValue> rows, LONG model) {
  for (const model_sets::ModelSetValue& row : rows) {
    if (ModelIn(model, row.models)) return &row;
  }
  return nullptr;
}

}  // namespace

// TRUE means the path may go out. A kind outside 1 to 3 has no limit.
BOOL PDL_CheckPointLimit(PDEV* pdev, DWORD n, DWORD kind) {
  if (kind < 1 || kind > 3) return TRUE;
  const LONG model = static_cast<LONG>(PDL_GetPrinterModelId(pdev));
  const model_sets::ModelSetValue* limit = FirstRow(kPointLimitsWithFeature[kind - 1], model);
  // The plain table decides both when the feature bit is off and when the feature table has no row
  // for the model.
  if (limit == nullptr || (PDL_PrivateValue(pdev, private_field::CapabilityWord) & kFeaturePathLimits) == 0) {
    limit = FirstRow(kPointLimits[kind - 1], model);
  }
  // The table value is the first count refused: with a value of 100, 99 points pass and 100 do
  // not. A model found in neither table passes with any count.
  return limit == nullptr || n < limit->value;
}

BOOL PDL_SetLineJoin(PDEV* pdev, ULONG join) {
  PdlVectorCaches& v = PDL_State(pdev)->vector;
  // The cache holds the caller's value, not the code sent. PDL_ResetVectorCaches puts kXlUnknown
  // here so that the first join after a reset goes out.
  if (v.lineJoin == join) return TRUE;
  v.lineJoin = join;
  const XlLineJoin code = join == JOIN_ROUND   ? XlLineJoin::eRoundJoin
                          : join == JOIN_BEVEL ? XlLineJoin::eBevelJoin
                          : join == JOIN_MITER ? XlLineJoin::eMiterJoin
                                               : XlLineJoin::eNoJoin;
  XlEmitter(pdev).Enum(code).Attr(XlAttr::LineJoinStyle).Op(XlOp::SetLineJoin);
  return TRUE;
}

BOOL PDL_SetLineCap(PDEV* pdev, ULONG cap) {
  PdlVectorCaches& v = PDL_State(pdev)->vector;
  if (v.lineCap == cap) return TRUE;
  v.lineCap = cap;
  // A cap that is neither round nor square is sent as a butt cap, whatever its value.
  const XlLineCap code = cap == ENDCAP_ROUND    ? XlLineCap::eRoundCap
                         : cap == ENDCAP_SQUARE ? XlLineCap::eSquareCap
                                                : XlLineCap::eButtCap;
  XlEmitter(pdev).Enum(code).Attr(XlAttr::LineCapStyle).Op(XlOp::SetLineCap);
  return TRUE;
}

BOOL PDL_SetMiterLimit(PDEV* pdev, FLOAT limit) {
  PdlVectorCaches& v = PDL_State(pdev)->vector;
  if (limit == v.miterLimit) return TRUE;
  // Limits below 1 are raised to 1. The fraction is lost only on sending: 10.7 goes out as 10, in
  // a single byte, while the cache keeps 10.7. A limit of 300 needs the 16-bit form.
  const FLOAT m = limit > 1.0f ? limit : 1.0f;
  v.miterLimit = m;
  // Limits past 16 bits are sent as the largest the attribute holds rather than wrapped.
  const LONG n = m >= 65535.0f ? 65535 : static_cast<LONG>(m);
  if (n <= 255) {
    XlEmitter(pdev).UByte(static_cast<BYTE>(n)).Attr(XlAttr::MiterLength).Op(XlOp::SetMiterLimit);
  } else {
    XlEmitter(pdev).UInt16(static_cast<WORD>(n)).Attr(XlAttr::MiterLength).Op(XlOp::SetMiterLimit);
  }
  return TRUE;
}

BOOL PDL_SetPenWidth(PDEV* pdev, DWORD width) {
  // Raising 0 to 1 before the comparison also keeps 0 free as the reset mark:
  // PDL_ResetVectorCaches stores 0, which no width can match here, so the next width goes out.
  if (width == 0) width = 1;
  PdlVectorCaches& v = PDL_State(pdev)->vector;
  if (v.penWidth == width) return TRUE;
  v.penWidth = width;
  XL_SetPenWidth(pdev, width);
  return TRUE;
}

BOOL PDL_LineType_SOLID(PDEV* pdev) {
  PdlVectorCaches& v = PDL_State(pdev)->vector;
  // The solid, alternate and custom calls share this one field, so setting one kind makes the next
  // call for another kind go out.
  if (v.lineType == kXlLineSolid) return TRUE;
  v.lineType = kXlLineSolid;
  XlEmitter(pdev).UByte(0).Attr(XlAttr::SolidLine).Op(XlOp::SetLineDash);
  return TRUE;
}

BOOL PDL_LineType_ALTERNATE(PDEV* pdev) {
  PdlVectorCaches& v = PDL_State(pdev)->vector;
  if (v.lineType == kXlLineAlternate) return TRUE;
  v.lineType = kXlLineAlternate;
  // One dot on, one dot off.
  static const WORD kAlternate[] = {1, 1};
  XlEmitter(pdev).UInt16Array(kAlternate, 2).Attr(XlAttr::LineDashStyle).Op(XlOp::SetLineDash);
  return TRUE;
}

// Returns the length in whole pixels after the transform, measured along the x axis if horizontal
// is set and along y otherwise.
LONG PDL_TransformLength(PDEV* pdev, XFORMOBJ* pxo, FLOAT length, BOOL horizontal) {
  GDIIF gdi = Gdi(pdev);
  // To 28.4 fixed point, so 10.0 becomes 160. The bound 2147483520 used below is the largest float
  // under 2 to the 31st, which keeps the cast from overflowing.
  const FLOAT scaled = length * 16.0f;
  // Lengths past what 28.4 holds are held at its edge.
  const LONG fixed = scaled >= 2147483520.0f    ? 0x7FFFFF80
                     : scaled <= -2147483520.0f ? -0x7FFFFF80
                                                : static_cast<LONG>(scaled);
  // The length is laid out from the origin along one axis. Measuring between the two transformed
  // points leaves out any shift the transform contains.
  POINTL points[2] = {{horizontal ? fixed : 0, horizontal ? 0 : fixed}, {0, 0}};
  POINTFIX out[2] = {};
  if (gdi == nullptr || !gdi->entries.pfnXFORMOBJ_bApplyXform(gdi, pxo, 0, 2, points, out)) {
    // Without GDI services or when the transform fails, the length is used untransformed.
    out[0] = {fixed, 0};
    out[1] = {0, 0};
    if (!horizontal) out[0] = {0, fixed};
  }
  const LONG h = UT_Hypot(out[0].x - out[1].x, out[0].y - out[1].y);
  // Back to whole pixels with halves rounded up: 168 (10.5) gives (21 + 1) >> 1 = 11, while 167
  // gives (20 + 1) >> 1 = 10.
  return ((h >> 3) + 1) >> 1;
}

BOOL PDL_LineType_CUSTOM(PDEV* pdev, XFORMOBJ* pxo, BOOL geometric, ULONG count, const FLOAT_LONG* dashes,
                         FLOAT_LONG /*styleState*/) {
  // A null array means no dashes whatever count says, and a longer pattern is cut to the size of
  // the local array.
  if (dashes == nullptr) count = 0;
  if (count > kXlMaxDashes) count = kXlMaxDashes;
  LONG lengths[kXlMaxDashes] = {};
  // Dashes that are not geometric scale with the print quality: at 600 a dash of 3 becomes 3 x 12
  // = 36. Geometric ones go through the transform instead.
  const LONG perDot = PDL_PrintQuality(pdev) / 50;
  for (ULONG i = 0; i < count; ++i) {
    if (geometric) {
      lengths[i] = PDL_TransformLength(pdev, pxo, dashes[i].e, TRUE);
    } else {
      const long long length = static_cast<long long>(dashes[i].l) * perDot;
      lengths[i] = length > 0x7FFFFFFF ? 0x7FFFFFFF : length < -0x7FFFFFFF ? -0x7FFFFFFF : static_cast<LONG>(length);
    }
  }
  PdlVectorCaches& v = PDL_State(pdev)->vector;
  // The computed lengths are compared, not the caller's values, so the same pattern goes out again
  // once a new transform or quality gives it other lengths.
  if (v.lineType == kXlLineCustom && v.dashCount == count &&
      std::memcmp(v.dashes, lengths, sizeof(LONG) * count) == 0) {
    return TRUE;
  }
  v.lineType = kXlLineCustom;
  v.dashCount = count;
  std::memcpy(v.dashes, lengths, sizeof(lengths));
  // The head announces count values, so exactly that many 16-bit words must follow before the
  // attribute.
  XlEmitter(pdev).ArrayHead(XlTag::uint16_array, static_cast<WORD>(count));
  // Lengths are 16-bit: held at the ends of that range, never wrapped into another length.
  for (ULONG i = 0; i < count; ++i) {
    const LONG held = lengths[i] < 0 ? 0 : lengths[i] > 0xFFFF ? 0xFFFF : lengths[i];
    XlEmitter(pdev).RawLe16(static_cast<WORD>(held));
  }
  XlEmitter(pdev).Attr(XlAttr::LineDashStyle).Op(XlOp::SetLineDash);
  return TRUE;
}

// With a null brush the paint operator draws the outline alone. The null brush stays selected, so
// a later fill has to select its brush again.
void PDL_StrokeCurrentPath(PDEV* pdev) {
  XL_SelectNullBrush(pdev);
  XL_PaintPath(pdev);
}

// The counterpart of PDL_StrokeCurrentPath: with a null pen only the inside is painted, and a
// later stroke has to select its pen again.
void PDL_FillCurrentPath(PDEV* pdev) {
  XL_SelectNullPen(pdev);
  XL_PaintPath(pdev);
}

void PDL_FillRectl(PDEV* pdev, const RECTL* rect) { PDL_FillRect(pdev, rect); }

BOOL PDL_DrawLine(PDEV* pdev, POINTL from, POINTL to) {
  const XlPathArea area = PathArea(pdev);
  const POINTL ends[2] = {from, to};
  if (!AllInArea(area, ends, 2)) {
    const std::vector<POINTL> cut = ClipLinesToArea(area, ends, 2, false);
    if (cut.size() != 2) return TRUE;  // nothing of it on the sheet
    from = cut[0];
    to = cut[1];
  }
  XL_NewPath(pdev);
  XL_SetCursor(pdev, from.x, from.y, TRUE);
  {
    // head has a block of its own so that its bytes are handed over before the next emitter adds
    // the point.
    XlEmitter head(pdev);
    OneSegmentHead(head);
  }
  // Both ends lie in the area, so the step fits 16 bits.
  XlEmitter(pdev).RawLe16(static_cast<WORD>(to.x - from.x)).RawLe16(static_cast<WORD>(to.y - from.y));
  PDL_StrokeCurrentPath(pdev);
  return TRUE;
}

// Mode 1 strokes, 2 fills and 3 does both. Unlike lines and paths, a rectangle is not cut to the
// path area; its sides are held within 16 bits instead.
BOOL PDL_DrawShape(PDEV* pdev, const RECTL* rect, DWORD mode) {
  if (rect == nullptr || mode < 1 || mode > 3) return FALSE;
  const RECTL r{Clamp16(rect->left), Clamp16(rect->top), Clamp16(rect->right), Clamp16(rect->bottom)};
  // Decides modes 1 and 3 only: with the profile flag they use the rectangle operator, without it
  // a path begun at the top left corner. Mode 2 goes to PDL_FillRect either way.
  const bool rectangleOperator = PDL_TestProfileFlags(pdev, kProfileRectangleOperator) != 0;
  if (mode == 2) {
    PDL_FillRectl(pdev, &r);
    return TRUE;
  }
  if (mode == 1) {
    if (rectangleOperator) {
      XL_NewPath(pdev);
      XL_Rectangle(pdev, &r, FALSE);
      XL_SelectNullBrush(pdev);
      XL_PaintPath(pdev);
    } else {
      XL_NewPath(pdev);
      XL_SetCursor(pdev, r.left, r.top, TRUE);
      XL_RectanglePath(pdev, &r);
      PDL_StrokeCurrentPath(pdev);
    }
    return TRUE;
  }
  if (rectangleOperator) {
    XL_Rectangle(pdev, &r, TRUE);
  } else {
    XL_NewPath(pdev);
    XL_SetCursor(pdev, r.left, r.top, TRUE);
    XL_RectanglePath(pdev, &r);
    // Neither pen nor brush is set to null here, so the paint uses both as they are selected.
    XL_PaintPath(pdev);
  }
  return TRUE;
}

// Takes absolute points. Mode 1 strokes, 2 fills and any other value does both. A stroke gets a
// closing segment only if closed is set and there are more than two points; the other modes close
// the subpath in any case.
BOOL PDL_DrawPolyline(PDEV* pdev, const POINTL* points, DWORD count, DWORD closed, DWORD mode) {
  if (count == 0) return TRUE;
  if (points == nullptr) return FALSE;
  // A polyline that leaves the area is cut to it; a stroke keeps its closing segment as drawn.
  std::vector<POINTL> cut;
  const XlPathArea area = PathArea(pdev);
  if (!AllInArea(area, points, count)) {
    std::vector<POINTL> figure(points, points + count);
    const bool close = closed != 0 && count > 2;
    // For a stroke the closing segment is added as an ordinary one and the figure is cut as an
    // open one. closed is cleared afterwards, since that segment is already among the points and
    // the cut ends must not be joined.
    if (close && mode == 1) figure.push_back(points[0]);
    cut = ClipLinesToArea(area, figure.data(), static_cast<DWORD>(figure.size()), close && mode != 1);
    if (cut.empty()) return TRUE;  // nothing of it on the sheet
    points = cut.data();
    count = static_cast<DWORD>(cut.size());
    if (mode == 1) closed = 0;
  }
  // Checked on the points left after cutting, before a closing point is added.
  if (!PDL_CheckPointLimit(pdev, count, 1)) {
    PDL_SetLastError(pdev, kErrorPointLimit);
    return FALSE;
  }
  // A figure that already ends on its first point needs no further step. The points (0,0), (10,0),
  // (10,10) do, and get a fourth entry, the step (-10,-10).
  const bool addClose =
      closed != 0 && count > 2 && (points[count - 1].x != points[0].x || points[count - 1].y != points[0].y);
  const DWORD n = addClose ? count + 1 : count;
  PdlModuleState* s = PDL_State(pdev);
  auto* rel = static_cast<POINTL*>(PDL_Alloc(s, sizeof(POINTL) * static_cast<SIZE_T>(n)));
  if (rel == nullptr) return FALSE;
  rel[0] = points[0];
  for (DWORD i = 1; i < count; ++i) rel[i] = {points[i].x - points[i - 1].x, points[i].y - points[i - 1].y};
  if (addClose) rel[count] = {points[0].x - points[count - 1].x, points[0].y - points[count - 1].y};
  XL_NewPath(pdev);
  XL_SetCursor(pdev, rel[0].x, rel[0].y, TRUE);
  if (n == 1) {
    // A lone point is drawn as a one-dot diagonal step.
    XlEmitter dot(pdev);
    OneSegmentHead(dot).RawLe16(1).RawLe16(1);
    // dot lives until the end of this block, so it is flushed by hand; otherwise the paint
    // operator could come ahead of the segment.
    dot.Flush();
    PDL_StrokeCurrentPath(pdev);
  } else if (mode == 1) {
    WriteLineList(pdev, n - 1, rel + 1);
    PDL_StrokeCurrentPath(pdev);
  } else {
    WriteLineList(pdev, n - 1, rel + 1);
    XlEmitter(pdev).Op(XlOp::CloseSubPath);
    if (mode == 2) {
      PDL_FillCurrentPath(pdev);
    } else {
      XL_PaintPath(pdev);
    }
  }
  PDL_Free(s, rel);
  return TRUE;
}

// Builds the current path without painting it, which is left to PDL_PaintPath. The order of the
// steps is fixed: cutting needs absolute points and simplifying needs steps. The limit is checked
// on the points that would really be written and before any of them is, so a refused path has sent
// nothing.
BOOL PDL_SendPath(PDEV* pdev, PATHOBJ* ppo, DWORD /*unused*/) {
  PathRecord* record = ConvertPath(pdev, ppo);
  if (record == nullptr) return FALSE;
  PdlModuleState* s = PDL_State(pdev);
  if (!ClipRecordToArea(s, record, PathArea(pdev))) {
    FreePathRecord(s, record);
    return FALSE;
  }
  MakeRelative(record);
  Simplify(record);
  bool beziers = false;
  // One record of curves is enough to put the whole path under the curve limit.
  for (DWORD i = 0; i < record->subpathCount; ++i) beziers = beziers || (record->subpaths[i]->flags & PD_BEZIERS);
  if (!PDL_CheckPointLimit(pdev, LimitCount(record), beziers ? 3 : 2)) {
    FreePathRecord(s, record);
    PDL_SetLastError(pdev, kErrorPointLimit);
    return FALSE;
  }
  // Nothing of it reaches the sheet: an empty current path, so the paint that follows paints
  // nothing rather than the path before.
  if (record->subpathCount == 0) XL_NewPath(pdev);
  WriteSubpaths(pdev, record);
  FreePathRecord(s, record);
  return TRUE;
}

// Paints the path that PDL_SendPath left. Mode 3 uses pen and brush as they stand, and a mode
// outside 1 to 3 paints nothing and returns FALSE.
BOOL PDL_PaintPath(PDEV* pdev, DWORD mode) {
  switch (mode) {
    case 1: PDL_StrokeCurrentPath(pdev); return TRUE;
    case 2: PDL_FillCurrentPath(pdev); return TRUE;
    case 3: XL_PaintPath(pdev); return TRUE;
    default: return FALSE;
  }
}

BOOL PDL_SetFillMode(PDEV* pdev, FLONG options) {
  PdlVectorCaches& v = PDL_State(pdev)->vector;
  const LONG w = (options & FP_WINDINGMODE) != 0 ? 1 : 0;
  if (v.fillMode == w) return TRUE;
  // The -1 stored by a reset equals neither 0 nor 1, so the first call afterwards writes both
  // modes. The clip mode goes out as even-odd whichever fill mode was asked for.
  v.fillMode = w;
  XL_SetFillMode(pdev, w == 1 ? XlClipMode::eNonZeroWinding : XlClipMode::eEvenOdd);
  XL_SetClipMode(pdev, XlClipMode::eEvenOdd);
  return TRUE;
}

// Makes the path of the clip object the current clip. TRUE with *visible set to FALSE means that
// nothing of it meets rect and that no clip was written: the one before is still in force. bounds
// receives the pixel bounds of the whole path, before any cutting.
BOOL PDL_ClipToPath(PDEV* pdev, CLIPOBJ* pco, const RECTL* rect, RECTL* bounds, BOOL* visible) {
  if (visible != nullptr) *visible = TRUE;
  GDIIF gdi = Gdi(pdev);
  if (gdi == nullptr || pco == nullptr) return FALSE;
  // From here on the path has to go back through pfnEngDeletePath on every way out. The record
  // holds its own copy of the points, so the path can go as soon as its bounds are read.
  PATHOBJ* ppo = gdi->entries.pfnCLIPOBJ_ppoGetPath(gdi, pco);
  if (ppo == nullptr) return FALSE;
  PdlModuleState* s = PDL_State(pdev);
  PathRecord* record = ConvertPath(pdev, ppo);
  if (record == nullptr) {
    gdi->entries.pfnEngDeletePath(gdi, ppo);
    return FALSE;
  }
  if (!PDL_CheckPointLimit(pdev, LimitCount(record), record->bezierSubpaths != 0 ? 3 : 2)) {
    gdi->entries.pfnEngDeletePath(gdi, ppo);
    FreePathRecord(s, record);
    PDL_SetLastError(pdev, kErrorPointLimit);
    return FALSE;
  }
  RECTFX fx{};
  gdi->entries.pfnPATHOBJ_vGetBounds(gdi, ppo, &fx);
  gdi->entries.pfnEngDeletePath(gdi, ppo);
  const RECTL b{fx.xLeft >> 4, fx.yTop >> 4, fx.xRight >> 4, fx.yBottom >> 4};
  if (bounds != nullptr) *bounds = b;
  PdlVectorCaches& v = s->vector;
  // The clip already in the printer is kept if the id, the clip state and all four counts agree.
  // An id of 0 never matches, which is why clipUniq is set to 0 below wherever no clip gets
  // written.
  if (pco->iUniq != 0 && pco->iUniq == v.clipUniq && v.clipState == kXlClipPath &&
      record->totalPoints == v.clipPoints && record->subpathCount == v.clipSubpaths &&
      record->bezierSubpaths == v.clipBezierSubpaths && record->lineSubpaths == v.clipLineSubpaths) {
    FreePathRecord(s, record);
    return TRUE;
  }
  // Stored before cutting and simplifying change the counts, so that the next call compares like
  // with like.
  v.clipUniq = pco->iUniq;
  v.clipPoints = record->totalPoints;
  v.clipSubpaths = record->subpathCount;
  v.clipBezierSubpaths = record->bezierSubpaths;
  v.clipLineSubpaths = record->lineSubpaths;
  if (!ClipRecordToArea(s, record, PathArea(pdev))) {
    v.clipUniq = 0;
    FreePathRecord(s, record);
    return FALSE;
  }
  MakeRelative(record);
  Simplify(record);
  // A clip wholly off the sheet leaves nothing of the clip inside the area.
  const bool meets = record->subpathCount != 0 && (rect == nullptr || (b.left <= rect->right && b.top <= rect->bottom &&
                                                                       rect->left <= b.right && rect->top <= b.bottom));
  if (meets) {
    // An option word of 0 selects even-odd. Going through the cached setter makes a later winding
    // fill send its own mode again.
    PDL_SetFillMode(pdev, 0);
    WriteSubpaths(pdev, record);
    FreePathRecord(s, record);
    XL_SetClipReplace(pdev);
    v.clipState = kXlClipPath;
  } else {
    v.clipUniq = 0;
    FreePathRecord(s, record);
    if (visible != nullptr) *visible = FALSE;
  }
  return TRUE;
}

BOOL PDL_ClipToPolygon(PDEV* pdev, PolygonClipCursor* cursor, DWORD /*unused*/) {
  // Each call takes one record and moves the cursor past it. The list ends at a null pointer,
  // where the call still returns TRUE but stays put, so the caller must look at the cursor to know
  // when to stop.
  if (cursor == nullptr || cursor->next == nullptr || *cursor->next == nullptr) return TRUE;
  const PolygonClipRecord* record = *cursor->next;
  if (record->count != 0) {
    // The record holds its first point as a position and the others as steps, while the area test
    // needs positions: (100,100), (50,0), (0,50) adds up to (100,100), (150,100), (150,150).
    std::vector<POINTL> absolute(record->count);
    absolute[0] = record->points[0];
    for (DWORD i = 1; i < record->count; ++i) {
      absolute[i] = {absolute[i - 1].x + record->points[i].x, absolute[i - 1].y + record->points[i].y};
    }
    const XlPathArea area = PathArea(pdev);
    std::vector<POINTL> rel(record->points, record->points + record->count);
    if (!AllInArea(area, absolute.data(), record->count)) {
      std::vector<POINTL> cut = ClipLinesToArea(area, absolute.data(), record->count, true);
      // Wholly off the sheet: a clip of no area, so that nothing shows through it.
      if (cut.empty()) cut = {{area.left, area.top}, {area.left, area.top}};
      // The cut points are absolute, so they are turned back into a position followed by steps,
      // the form the writing below expects.
      rel.assign(cut.size(), POINTL{});
      rel[0] = cut[0];
      for (size_t i = 1; i < cut.size(); ++i) rel[i] = {cut[i].x - cut[i - 1].x, cut[i].y - cut[i - 1].y};
    }
    XL_NewPath(pdev);
    XL_SetCursor(pdev, rel[0].x, rel[0].y, TRUE);
    WriteLineList(pdev, static_cast<DWORD>(rel.size() - 1), rel.data() + 1);
    XlEmitter(pdev).Op(XlOp::CloseSubPath);
    XL_SetClipReplace(pdev);
    // Tells PDL_ClipToPath that its path is no longer the clip, so it sends even a path with the
    // id it sent last.
    PDL_State(pdev)->vector.clipState = kXlClipPolygon;
  }
  // A record without points is passed over too, and leaves the clip as it was.
  ++cursor->next;
  return TRUE;
}
