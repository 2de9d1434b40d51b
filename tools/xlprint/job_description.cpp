#include "tools/xlprint/job_description.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>

#include "plat/engine_types.h"
#include "plat/path_translation.h"

namespace {

// Limits that keep a mistyped job from asking the host for absurd work.
constexpr int32_t kMaxCoordinate = 1000000;  // dots: over 40 metres
constexpr std::size_t kMaxPoints = 100000;
constexpr std::size_t kMaxPages = 10000;

struct Token {
  std::string key;    // empty for a bare word or a quoted text
  std::string value;
  bool quoted = false;
};

class LineParser {
 public:
  LineParser(const std::string& origin, int line, std::string* error) : origin_(origin), line_(line), error_(error) {}

  bool Fail(const std::string& why) {
    *error_ = origin_ + ":" + std::to_string(line_) + ": " + why;
    return false;
  }

  // Words separated by blanks; "..." with \" and \\ escapes; key=value with either side quoted.
  bool Tokenize(const std::string& text, std::vector<Token>* tokens) {
    std::size_t i = 0;
    while (i < text.size()) {
      if (text[i] == ' ' || text[i] == '\t' || text[i] == '\r') { ++i; continue; }
      if (text[i] == '#') break;
      Token token;
      std::string word;
      bool quoted = false;
      while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r') {
        if (text[i] == '"') {
          std::string inner;
          ++i;
          bool closed = false;
          while (i < text.size()) {
            if (text[i] == '\\' && i + 1 < text.size()) { inner += text[i + 1]; i += 2; continue; }
            if (text[i] == '"') { closed = true; ++i; break; }
            inner += text[i++];
          }
          if (!closed) return Fail("a quoted text is not closed");
          word += inner;
          quoted = true;
          continue;
        }
        if (text[i] == '=' && !quoted && token.key.empty()) {
          token.key = word;
          word.clear();
          ++i;
          continue;
        }
        word += text[i++];
      }
      token.value = word;
      token.quoted = quoted;
      tokens->push_back(token);
    }
    return true;
  }

  bool Number(const std::string& text, int32_t* out) {
    if (text.empty()) return Fail("a number is missing");
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (*end != 0 || errno != 0 || v < -kMaxCoordinate || v > kMaxCoordinate) return Fail("bad number '" + text + "'");
    *out = static_cast<int32_t>(v);
    return true;
  }

  bool Pair(const std::string& text, char sep, int32_t* a, int32_t* b) {
    std::size_t at = text.find(sep);
    if (at == std::string::npos) return Fail(std::string("expected A") + sep + "B, got '" + text + "'");
    return Number(text.substr(0, at), a) && Number(text.substr(at + 1), b);
  }

  bool Point(const std::string& text, JobPoint* p) { return Pair(text, ',', &p->x, &p->y); }

  bool Color(const std::string& text, JobColor* c) {
    static const std::map<std::string, uint32_t> kNames = {
        {"black", 0x000000}, {"white", 0xFFFFFF}, {"red", 0xFF0000},     {"green", 0x008000},
        {"blue", 0x0000FF},  {"gray", 0x808080},  {"yellow", 0xFFFF00}, {"cyan", 0x00FFFF},
        {"magenta", 0xFF00FF}, {"orange", 0xFFA500}};
    uint32_t rgb = 0;
    if (auto it = kNames.find(text); it != kNames.end()) {
      rgb = it->second;
    } else if (text.size() == 7 && text[0] == '#' &&
               text.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
      // Six hex digits and nothing else: no sign, no 0x, no blank that a number reader would take.
      rgb = static_cast<uint32_t>(std::strtoul(text.c_str() + 1, nullptr, 16));
    } else {
      return Fail("bad colour '" + text + "' (#RRGGBB or a name)");
    }
    c->r = static_cast<uint8_t>(rgb >> 16);
    c->g = static_cast<uint8_t>(rgb >> 8);
    c->b = static_cast<uint8_t>(rgb);
    return true;
  }

  bool Fill(const std::string& text, JobFill* fill) {
    // solid:COLOUR | hatch:STYLE:COLOUR | pattern:NAME:COLOUR | none
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
      std::size_t at = text.find(':', start);
      parts.push_back(text.substr(start, at - start));
      if (at == std::string::npos) break;
      start = at + 1;
    }
    if (parts[0] == "none" && parts.size() == 1) { fill->kind = JobFillKind::None; return true; }
    if (parts[0] == "solid" && parts.size() == 2) { fill->kind = JobFillKind::Solid; return Color(parts[1], &fill->color); }
    if (parts[0] == "hatch" && parts.size() == 3) {
      static const std::map<std::string, uint32_t> kHatches = {
          {"horizontal", HS_HORIZONTAL}, {"vertical", HS_VERTICAL}, {"fdiagonal", HS_FDIAGONAL},
          {"bdiagonal", HS_BDIAGONAL},   {"cross", HS_CROSS},       {"diagcross", HS_DIAGCROSS}};
      auto it = kHatches.find(parts[1]);
      if (it == kHatches.end()) return Fail("unknown hatch '" + parts[1] + "' (horizontal, vertical, fdiagonal, bdiagonal, cross, diagcross)");
      fill->kind = JobFillKind::Hatch;
      fill->hatch = it->second;
      return Color(parts[2], &fill->color);
    }
    if (parts[0] == "pattern" && parts.size() == 3) {
      if (parts[1] != "checker" && parts[1] != "dots" && parts[1] != "bricks")
        return Fail("unknown pattern '" + parts[1] + "' (checker, dots, bricks)");
      fill->kind = JobFillKind::Pattern;
      fill->pattern = parts[1];
      return Color(parts[2], &fill->color);
    }
    return Fail("bad fill '" + text + "' (none, solid:COLOUR, hatch:STYLE:COLOUR, pattern:NAME:COLOUR)");
  }

  bool PenKey(const Token& t, JobPen* pen, bool* known) {
    *known = true;
    if (t.key == "pen") { pen->present = true; return Number(t.value, &pen->width) && (pen->width >= 0 || Fail("a pen width is never negative")); }
    if (t.key == "color" || t.key == "colour") { pen->present = true; return Color(t.value, &pen->color); }
    if (t.key == "stroke") {
      pen->present = true;
      if (!Fill(t.value, &pen->brush)) return false;
      if (pen->brush.kind == JobFillKind::Solid) {
        pen->color = pen->brush.color;
        pen->brush.kind = JobFillKind::None;
      }
      return true;
    }
    if (t.key == "style") {
      static const std::map<std::string, JobPenStyle> k = {{"solid", JobPenStyle::Solid}, {"dash", JobPenStyle::Dash},
                                                           {"dot", JobPenStyle::Dot}, {"dashdot", JobPenStyle::DashDot}};
      auto it = k.find(t.value);
      if (it == k.end()) return Fail("unknown line style '" + t.value + "' (solid, dash, dot, dashdot)");
      pen->style = it->second;
      return true;
    }
    if (t.key == "join") {
      static const std::map<std::string, uint32_t> k = {{"round", JOIN_ROUND}, {"bevel", JOIN_BEVEL}, {"miter", JOIN_MITER}};
      auto it = k.find(t.value);
      if (it == k.end()) return Fail("unknown join '" + t.value + "' (round, bevel, miter)");
      pen->join = it->second;
      return true;
    }
    if (t.key == "cap") {
      static const std::map<std::string, uint32_t> k = {{"round", ENDCAP_ROUND}, {"square", ENDCAP_SQUARE}, {"butt", ENDCAP_BUTT}};
      auto it = k.find(t.value);
      if (it == k.end()) return Fail("unknown cap '" + t.value + "' (round, square, butt)");
      pen->cap = it->second;
      return true;
    }
    *known = false;
    return true;
  }

  bool Item(const std::vector<Token>& tokens, const std::string& baseDir, JobItem* item) {
    const std::string& kind = tokens[0].value;
    static const std::map<std::string, JobItemKind> kKinds = {
        {"text", JobItemKind::Text},       {"line", JobItemKind::Line},     {"rect", JobItemKind::Rect},
        {"polygon", JobItemKind::Polygon}, {"bezier", JobItemKind::Bezier}, {"image", JobItemKind::Image},
        {"gradient", JobItemKind::Gradient}, {"clip", JobItemKind::Clip},     {"escape", JobItemKind::Escape},
        {"gamut", JobItemKind::Gamut}};
    auto it = kKinds.find(kind);
    if (it == kKinds.end() || tokens[0].quoted || !tokens[0].key.empty())
      return Fail("unknown item '" + kind +
                  "' (document, overlay, page, text, line, rect, polygon, bezier, gradient, image, clip, escape, gamut)");
    item->kind = it->second;
    item->line = line_;
    bool haveText = false, haveSize = false, clipNone = false;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
      const Token& t = tokens[i];
      bool known = false;
      if (t.key.empty()) {
        if (t.quoted) {
          if (item->kind != JobItemKind::Text || haveText) return Fail("unexpected text \"" + t.value + "\"");
          item->text = XlUtf16FromUtf8(t.value);
          haveText = true;
        } else if (item->kind == JobItemKind::Clip && t.value == "none") {
          clipNone = true;
        } else {
          JobPoint p;
          if (!Point(t.value, &p)) return false;
          if (item->points.size() >= kMaxPoints) return Fail("too many points");
          item->points.push_back(p);
        }
        continue;
      }
      if (!PenKey(t, &item->pen, &known)) return false;
      if (known) {
        if (t.key == "color" || t.key == "colour") item->color = item->pen.color;
        continue;
      }
      if (t.key == "fill") {
        if (!Fill(t.value, &item->fill)) return false;
      } else if (t.key == "rule") {
        if (t.value != "winding" && t.value != "alternate") return Fail("unknown fill rule '" + t.value + "' (winding, alternate)");
        item->winding = t.value == "winding";
      } else if (t.key == "font") {
        std::string face = t.value;
        if (!t.quoted && face.rfind("device:", 0) == 0) {
          item->device = true;
          face = face.substr(7);
        }
        if (face.empty()) return Fail("a font needs a face name");
        item->face = XlUtf16FromUtf8(face);
      } else if (t.key == "size") {
        if (item->kind == JobItemKind::Text) {
          if (!Number(t.value, &item->sizePoints)) return false;
          if (item->sizePoints < 1 || item->sizePoints > 1000) return Fail("a text size is 1 to 1000 points");
        } else {
          if (!Pair(t.value, 'x', &item->width, &item->height)) return false;
          if (item->width <= 0 || item->height <= 0) return Fail("a size is positive");
          haveSize = true;
        }
      } else if (t.key == "bold" || t.key == "italic") {
        if (t.value != "yes" && t.value != "no") return Fail(t.key + " is yes or no");
        (t.key == "bold" ? item->bold : item->italic) = t.value == "yes";
      } else if (t.key == "from" || t.key == "to") {
        if (!Color(t.value, t.key == "from" ? &item->from : &item->to)) return false;
      } else if (t.key == "direction") {
        if (t.value != "horizontal" && t.value != "vertical") return Fail("a gradient's direction is horizontal or vertical");
        item->vertical = t.value == "vertical";
      } else if (t.key == "alpha") {
        if (!Number(t.value, &item->alpha)) return false;
        if (item->alpha < 0 || item->alpha > 255) return Fail("alpha is 0 (clear) to 255 (opaque)");
      } else if (t.key == "transparent") {
        if (!Color(t.value, &item->transparent)) return false;
        item->transparentKey = true;
      } else if (t.key == "rop") {
        char* end = nullptr;
        const unsigned long rop = std::strtoul(t.value.c_str(), &end, 16);
        if (t.value.empty() || *end != 0 || rop > 0xFFFF) return Fail("a raster operation is rop=HEX, 0 to FFFF, e.g. rop=8888");
        item->rop = static_cast<int32_t>(rop);
      } else if (t.key == "blt") {
        if (t.value != "copy") return Fail("blt=copy is the only blit named");
        item->copy = true;
      } else if (t.key == "skew") {
        if (!Number(t.value, &item->skew)) return false;
        if (item->skew < -100000 || item->skew > 100000) return Fail("a skew is -100000 to 100000 dots");
        item->parallelogram = true;
      } else if (t.key == "query") {
        char* end = nullptr;
        const unsigned long code = std::strtoul(t.value.c_str(), &end, 0);
        if (t.value.empty() || *end != 0 || code == 0 || code > 0xFFFFFFFFul) return Fail("an escape is query=NUMBER, e.g. query=0x3001");
        item->escapeQuery = static_cast<uint32_t>(code);
      } else if (t.key == "file") {
        if (t.value.empty()) return Fail("an image needs a file");
        const bool builtin = t.value.rfind("builtin:", 0) == 0;
        item->file = (builtin || t.value[0] == '/' || baseDir.empty()) ? t.value : baseDir + "/" + t.value;
      } else if (t.key == "rect") {
        JobPoint a, b;
        std::size_t comma = t.value.find(',', t.value.find(',') + 1);
        if (comma == std::string::npos || !Point(t.value.substr(0, comma), &a) || !Point(t.value.substr(comma + 1), &b))
          return Fail("a clip rectangle is rect=LEFT,TOP,RIGHT,BOTTOM");
        if (b.x <= a.x || b.y <= a.y) return Fail("a clip rectangle's right and bottom lie beyond its left and top");
        item->clipRects.push_back(a);
        item->clipRects.push_back(b);
      } else {
        return Fail("unknown setting '" + t.key + "' for " + kind);
      }
    }
    auto needPoints = [&](std::size_t n, const char* what) { return item->points.size() >= n || Fail(kind + " needs " + what); };
    switch (item->kind) {
      case JobItemKind::Text:
        if (!haveText) return Fail("text needs a quoted text");
        if (item->face.empty()) item->face = u"Arial";
        return needPoints(1, "its baseline origin X,Y");
      case JobItemKind::Line:
        return needPoints(2, "two points or more");
      case JobItemKind::Rect:
        if (item->points.size() != 2) return Fail("rect needs its top left and bottom right corners X,Y X,Y");
        return true;
      case JobItemKind::Polygon:
        return needPoints(3, "three points or more");
      case JobItemKind::Bezier:
        if (item->points.size() < 4 || (item->points.size() - 1) % 3 != 0)
          return Fail("bezier needs a start point and three points per curve");
        return true;
      case JobItemKind::Gradient:
        if (item->points.size() != 2) return Fail("gradient needs its top left and bottom right corners X,Y X,Y");
        return true;
      case JobItemKind::Image:
        if (item->file.empty()) return Fail("image needs file=PNG");
        if ((item->alpha >= 0) + item->transparentKey + (item->rop >= 0) + item->copy + item->parallelogram > 1)
          return Fail("an image takes one of alpha, transparent, rop, blt and skew");
        if (!haveSize) item->width = item->height = 0;
        return needPoints(1, "its top left corner X,Y");
      case JobItemKind::Escape:
        if (item->escapeQuery == 0) return Fail("escape needs query=NUMBER");
        return true;
      case JobItemKind::Gamut:
        if (item->file.empty()) return Fail("gamut needs file=PNG");
        return true;
      case JobItemKind::Clip:
        if (clipNone != item->clipRects.empty()) return Fail("clip is 'clip none' or 'clip rect=L,T,R,B ...'");
        return true;
    }
    return true;
  }

 private:
  const std::string& origin_;
  int line_;
  std::string* error_;
};

}  // namespace

namespace {

// One pass over the lines from `begin` to `end`, whose first line is `firstLine`. With
// `keepItems` every item is stored in its page; without, each is checked and a page keeps where
// its lines stand. With `onePage` the lines are the items of a page already outlined.
bool ParseLines(const std::string& text, std::size_t begin, std::size_t end, int firstLine, const std::string& origin,
                const std::string& baseDir, bool keepItems, JobDescription* job, std::vector<JobItem>* onePage,
                std::string* error) {
  int lineNumber = firstLine - 1;
  std::size_t start = begin;
  std::vector<Token> tokens;
  while (start <= end) {
    std::size_t stop = text.find('\n', start);
    if (stop == std::string::npos || stop > end) stop = end;
    const std::string line = text.substr(start, stop - start);
    const std::size_t lineStart = start;
    start = stop + 1;
    ++lineNumber;
    LineParser parser(origin, lineNumber, error);
    tokens.clear();
    if (line.find('\0') != std::string::npos) return parser.Fail("the job text holds a NUL byte");
    if (!parser.Tokenize(line, &tokens)) return false;
    if (tokens.empty()) continue;
    const Token& first = tokens[0];
    if (first.key.empty() && !first.quoted && first.value == "document") {
      if (tokens.size() != 2 || !tokens[1].key.empty()) return parser.Fail("document needs one name: document \"Name\"");
      if (job != nullptr) job->documentName = XlUtf16FromUtf8(tokens[1].value);
      continue;
    }
    if (first.key.empty() && !first.quoted && first.value == "overlay") {
      if (tokens.size() != 3 || !tokens[1].key.empty() || tokens[1].quoted || !tokens[2].key.empty() ||
          (tokens[1].value != "record" && tokens[1].value != "use"))
        return parser.Fail("overlay needs a verb and a name: overlay record \"NAME\" or overlay use \"NAME\"");
      if (job != nullptr && !job->pages.empty()) return parser.Fail("overlay items come before the first page");
      if (tokens[2].value.empty()) return parser.Fail("an overlay needs a name");
      if (job != nullptr) {
        std::string& slot = tokens[1].value == "record" ? job->overlayRecord : job->overlayUse;
        if (!slot.empty()) return parser.Fail("the overlay item is given twice");
        slot = tokens[2].value;
        if (!job->overlayRecord.empty() && !job->overlayUse.empty())
          return parser.Fail("a job either records an overlay or prints over one");
      }
      continue;
    }
    if (first.key.empty() && !first.quoted && first.value == "page") {
      if (job == nullptr) return parser.Fail("the job text changed while it printed");
      JobPage page{lineNumber, {}};
      for (std::size_t i = 1; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.key != "orientation" || (t.value != "portrait" && t.value != "landscape"))
          return parser.Fail("page takes only orientation=portrait|landscape");
        page.orientation = t.value == "portrait" ? JobOrientation::Portrait : JobOrientation::Landscape;
      }
      if (job->pages.size() >= kMaxPages) return parser.Fail("too many pages");
      if (!job->pages.empty()) job->pages.back().textEnd = lineStart;
      page.textBegin = page.textEnd = std::min(start, end);
      job->pages.push_back(std::move(page));
      continue;
    }
    if (job != nullptr && job->pages.empty()) return parser.Fail("a drawing item comes after 'page'");
    JobItem item;
    if (!parser.Item(tokens, baseDir, &item)) return false;
    if (onePage != nullptr) onePage->push_back(std::move(item));
    else if (keepItems) job->pages.back().items.push_back(std::move(item));
    else job->pages.back().textEnd = std::min(start, end);
  }
  return true;
}

bool ParseJob(const std::string& text, const std::string& origin, const std::string& baseDir, bool keepItems,
              JobDescription* job, std::string* error) {
  *job = JobDescription{};
  if (!ParseLines(text, 0, text.size(), 1, origin, baseDir, keepItems, job, nullptr, error)) return false;
  if (job->pages.empty()) {
    *error = origin + ": the job has no page";
    return false;
  }
  return true;
}

}  // namespace

bool ParseJobDescription(const std::string& text, const std::string& origin, const std::string& baseDir,
                         JobDescription* job, std::string* error) {
  return ParseJob(text, origin, baseDir, true, job, error);
}

bool ParseJobOutline(std::string text, const std::string& origin, const std::string& baseDir, JobDescription* job,
                     std::string* error) {
  auto source = std::make_shared<JobText>(JobText{std::move(text), origin, baseDir});
  if (!ParseJob(source->text, origin, baseDir, false, job, error)) return false;
  job->source = std::move(source);
  return true;
}

bool JobPageItems(const JobDescription& job, std::size_t page, std::vector<JobItem>* items, std::string* error) {
  items->clear();
  if (page >= job.pages.size()) return false;
  const JobPage& p = job.pages[page];
  if (job.source == nullptr) {
    *items = p.items;
    return true;
  }
  if (p.textEnd <= p.textBegin) return true;
  const JobText& t = *job.source;
  return ParseLines(t.text, p.textBegin, p.textEnd, p.line + 1, t.origin, t.baseDir, true, nullptr, items, error);
}
