#include "tools/xlprint/held_items.h"

#include <cassert>
#include <cstring>
#include <string_view>

namespace {

// A record starts with its kind: an item with its pen and fill, an item with those of the item
// before it, or where a line stands.
enum class Record : uint8_t { Values, Repeat, Line };

// The built-in patterns a fill names; 0 is none.
constexpr std::string_view kPatterns[] = {"", "checker", "dots", "bricks"};

struct HeldFill {
  uint8_t kind, hatch, pattern;
  JobColour color;
};

// An item's kind, pen, fill and rule, in bytes without padding so that two compare as bytes.
struct HeldPen {
  int32_t width;
  uint8_t kind, style, join, cap;
  uint8_t winding, penPresent;
  HeldFill penBrush, fill;
  JobColour penColour, color;
};
static_assert(sizeof(HeldPen) == 28, "the held pen has no padding");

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

// Numbers as seven bits a byte, low first; differences folded so that small ones of either sign
// take one byte.
constexpr std::size_t kMostNumberBytes = 10;
constexpr std::size_t kSmallRecordBytes = 256;
uint8_t* PutCount(uint64_t v, uint8_t* out) {
  while (v >= 0x80) {
    *out++ = static_cast<uint8_t>(v | 0x80);
    v >>= 7;
  }
  *out++ = static_cast<uint8_t>(v);
  return out;
}
uint8_t* PutDifference(int64_t d, uint8_t* out) {
  const uint64_t folded = d < 0 ? ((static_cast<uint64_t>(-(d + 1))) << 1) | 1 : static_cast<uint64_t>(d) << 1;
  return PutCount(folded, out);
}
uint64_t TakeCount(const uint8_t* bytes, std::size_t* at) {
  uint64_t v = 0;
  for (int shift = 0;; shift += 7) {
    const uint8_t b = bytes[(*at)++];
    v |= static_cast<uint64_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) return v;
  }
}
int32_t TakeDifference(const uint8_t* bytes, std::size_t* at, int32_t from) {
  const uint64_t folded = TakeCount(bytes, at);
  const int64_t d = (folded & 1) ? -static_cast<int64_t>(folded >> 1) - 1 : static_cast<int64_t>(folded >> 1);
  return static_cast<int32_t>(from + d);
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
  HeldPen pen{};
  pen.kind = static_cast<uint8_t>(item.kind);
  pen.style = static_cast<uint8_t>(item.pen.style);
  pen.winding = item.winding;
  pen.penPresent = item.pen.present;
  pen.penColour = item.pen.color;
  pen.color = item.color;
  pen.width = item.pen.width;
  if (!Small(item.pen.join, &pen.join) || !Small(item.pen.cap, &pen.cap) || !HoldFill(item.pen.brush, &pen.penBrush) ||
      !HoldFill(item.fill, &pen.fill))
    return false;
  if (held->empty()) written_ = HeldReading{};
  [[maybe_unused]] const std::size_t mark = held->size();
  [[maybe_unused]] const HeldReading before = written_;
  // A pen's bytes never start a page's records: 0 is no pen yet.
  const bool repeat = written_.penAt != 0 && std::memcmp(held->data() + written_.penAt, &pen, sizeof pen) == 0;
  // The record is written where it has room for its longest form: a short one on the stack, then
  // appended whole.
  uint8_t small[kSmallRecordBytes];
  const std::size_t most = 1 + sizeof pen + (2 + 2 * item.points.size()) * kMostNumberBytes;
  const bool inPlace = most > sizeof small;
  if (inPlace) held->resize(mark + most);
  uint8_t* const start = inPlace ? held->data() + mark : small;
  uint8_t* out = start;
  *out++ = static_cast<uint8_t>(repeat ? Record::Repeat : Record::Values);
  if (!repeat) {
    written_.penAt = mark + 1;
    std::memcpy(out, &pen, sizeof pen);
    out += sizeof pen;
  }
  out = PutDifference(static_cast<int64_t>(item.line) - written_.line, out);
  written_.line = item.line;
  out = PutCount(item.points.size(), out);
  JobPoint last{};
  for (const JobPoint& p : item.points) {
    out = PutDifference(static_cast<int64_t>(p.x) - last.x, out);
    out = PutDifference(static_cast<int64_t>(p.y) - last.y, out);
    last = p;
  }
  written_.at = mark + static_cast<std::size_t>(out - start);
  if (inPlace) held->resize(written_.at);
  else held->insert(held->end(), small, out);
#ifndef NDEBUG
  // An item whose line set nothing but these values comes back whole: a value added to the
  // items and not held here stops the checked builds.
  HeldReading reading = before;
  reading.at = mark;
  reading.plain = false;
  HeldLine none;
  const bool whole = ReadHeldItem(*held, &reading, &check_, &none) && check_ == item && reading.at == written_.at;
  assert(whole);
  (void)whole;
#endif
  return true;
}

void HeldItemWriter::Line(const HeldLine& line, std::vector<uint8_t>* held) {
  if (held->empty()) written_ = HeldReading{};
  held->push_back(static_cast<uint8_t>(Record::Line));
  const std::size_t at = held->size();
  held->resize(at + sizeof line);
  std::memcpy(held->data() + at, &line, sizeof line);
  written_.at = held->size();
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

bool ReadHeldItem(const std::vector<uint8_t>& held, HeldReading* reading, JobItem* item, HeldLine* line) {
  const uint8_t* bytes = held.data();
  const auto record = static_cast<Record>(bytes[reading->at++]);
  if (record == Record::Line) {
    std::memcpy(line, bytes + reading->at, sizeof *line);
    reading->at += sizeof *line;
    return false;
  }
  if (record == Record::Values) {
    reading->penAt = reading->at;
    reading->at += sizeof(HeldPen);
  }
  HeldPen pen;
  std::memcpy(&pen, bytes + reading->penAt, sizeof pen);
  if (!reading->plain) *item = Blank();
  reading->plain = true;
  item->kind = static_cast<JobItemKind>(pen.kind);
  item->winding = pen.winding != 0;
  item->color = pen.color;
  item->pen.present = pen.penPresent != 0;
  item->pen.width = pen.width;
  item->pen.color = pen.penColour;
  item->pen.style = static_cast<JobPenStyle>(pen.style);
  item->pen.join = pen.join;
  item->pen.cap = pen.cap;
  ReadFill(pen.penBrush, &item->pen.brush);
  ReadFill(pen.fill, &item->fill);
  reading->line = TakeDifference(bytes, &reading->at, reading->line);
  item->line = reading->line;
  const auto count = static_cast<std::size_t>(TakeCount(bytes, &reading->at));
  item->points.resize(count);
  JobPoint last{};
  for (JobPoint& p : item->points) {
    p.x = TakeDifference(bytes, &reading->at, last.x);
    p.y = TakeDifference(bytes, &reading->at, last.y);
    last = p;
  }
  return true;
}
