#include "tools/xlprint/held_items.h"

#include <cassert>
#include <cstring>
#include <string_view>

namespace {

enum class Record : uint8_t { Values, Line };

// The built-in patterns a fill names; 0 is none.
constexpr std::string_view kPatterns[] = {"", "checker", "dots", "bricks"};

struct HeldFill {
  uint8_t kind, hatch, pattern;
  JobColor color;
};

struct HeldHead {
  uint8_t kind, style, join, cap;
  uint8_t winding, penPresent;
  HeldFill penBrush, fill;
  JobColor penColor, color;
  int32_t line, width;
  uint32_t points;
};

constexpr bool Plain(JobItemKind kind) {
  return kind == JobItemKind::Line || kind == JobItemKind::Rect || kind == JobItemKind::Polygon ||
         kind == JobItemKind::Bezier;
}

bool Small(uint32_t v, uint8_t* out) {
  *out = static_cast<uint8_t>(v);
  return v <= 0xFF;
}

bool HoldFill(const JobFill& fill, HeldFill* out) {
  out->kind = static_cast<uint8_t>(fill.kind);
  out->color = fill.color;
  for (std::size_t i = 0; i < std::size(kPatterns); ++i)
    if (fill.pattern == kPatterns[i]) {
      out->pattern = static_cast<uint8_t>(i);
      return Small(fill.hatch, &out->hatch);
    }
  return false;
}

void ReadFill(const HeldFill& held, JobFill* fill) {
  fill->kind = static_cast<JobFillKind>(held.kind);
  fill->color = held.color;
  fill->hatch = held.hatch;
  if (held.pattern == 0) fill->pattern.clear();
  else fill->pattern.assign(kPatterns[held.pattern]);
}

template <class T>
void Append(const T& value, std::vector<uint8_t>* held) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
  held->insert(held->end(), bytes, bytes + sizeof value);
}

template <class T>
T Take(const std::vector<uint8_t>& held, std::size_t* at) {
  T value;
  std::memcpy(&value, held.data() + *at, sizeof value);
  *at += sizeof value;
  return value;
}

// An item as it stands before its line sets anything: the reader's item is reset to it by
// assignment, which keeps the storage of its texts and points.
const JobItem& Blank() {
  static const JobItem blank{};
  return blank;
}

}  // namespace

bool HeldItemWriter::Values(const JobItem& item, std::vector<uint8_t>* held) {
  if (!Plain(item.kind)) return false;
  HeldHead head{};
  head.kind = static_cast<uint8_t>(item.kind);
  head.style = static_cast<uint8_t>(item.pen.style);
  head.winding = item.winding;
  head.penPresent = item.pen.present;
  head.penColor = item.pen.color;
  head.color = item.color;
  head.line = item.line;
  head.width = item.pen.width;
  head.points = static_cast<uint32_t>(item.points.size());
  if (!Small(item.pen.join, &head.join) || !Small(item.pen.cap, &head.cap) || !HoldFill(item.pen.brush, &head.penBrush) ||
      !HoldFill(item.fill, &head.fill))
    return false;
  const std::size_t mark = held->size();
  const std::size_t pointBytes = item.points.size() * sizeof(JobPoint);
  held->resize(mark + 1 + sizeof head + pointBytes);
  uint8_t* out = held->data() + mark;
  *out = static_cast<uint8_t>(Record::Values);
  std::memcpy(out + 1, &head, sizeof head);
  if (pointBytes > 0) std::memcpy(out + 1 + sizeof head, item.points.data(), pointBytes);
#ifndef NDEBUG
  // An item whose line set nothing but these values comes back whole: a value added to the
  // items and not held here stops the checked builds.
  std::size_t at = mark;
  HeldLine none;
  const bool whole = ReadHeldItem(*held, &at, &check_, &none, &checkPlain_) && check_ == item;
  assert(whole);
  (void)whole;
#endif
  return true;
}

void HeldItemWriter::Line(const HeldLine& line, std::vector<uint8_t>* held) {
  held->push_back(static_cast<uint8_t>(Record::Line));
  Append(line, held);
}

void ClearHeldValues(JobItem* item) {
  const JobItem& blank = Blank();
  item->kind = blank.kind;
  item->line = blank.line;
  item->points.clear();
  item->pen = blank.pen;
  item->fill = blank.fill;
  item->winding = blank.winding;
  item->color = blank.color;
}

bool ReadHeldItem(const std::vector<uint8_t>& held, std::size_t* at, JobItem* item, HeldLine* line, bool* plain) {
  if (static_cast<Record>(held[(*at)++]) == Record::Line) {
    *line = Take<HeldLine>(held, at);
    return false;
  }
  const HeldHead head = Take<HeldHead>(held, at);
  if (!*plain) *item = Blank();
  *plain = true;
  item->kind = static_cast<JobItemKind>(head.kind);
  item->line = head.line;
  item->winding = head.winding != 0;
  item->color = head.color;
  item->pen.present = head.penPresent != 0;
  item->pen.width = head.width;
  item->pen.color = head.penColor;
  item->pen.style = static_cast<JobPenStyle>(head.style);
  item->pen.join = head.join;
  item->pen.cap = head.cap;
  ReadFill(head.penBrush, &item->pen.brush);
  ReadFill(head.fill, &item->fill);
  item->points.resize(head.points);
  std::memcpy(item->points.data(), held.data() + *at, head.points * sizeof(JobPoint));
  *at += head.points * sizeof(JobPoint);
  return true;
}
