/*
 * Turns the text of a print job into pages and drawing items. JobLines walks the text line by line
 * and LineParser splits a line into words and fills one JobItem, which is reused from line to
 * line. ParseJob drives both over the whole text: it either stores the items, or checks them and
 * keeps a page's span of text plus, within a byte budget, compact held records. JobPageReader
 * later hands out a page's items from whichever of the three was kept. Errors go into one string
 * as origin, line number and reason, and the first fault ends the reading.
 */
#include "tools/xlprint/job_description.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "plat/engine_types.h"
#include "plat/path_translation.h"
#include "tools/xlprint/held_items.h"

namespace {

// Limits that keep a mistyped job from asking the host for absurd work.
constexpr int32_t kMaxCoordinate = 1000000;  // dots: over 40 metres
// Checked before a point is appended, so an item never holds more than this many.
constexpr std::size_t kMaxPoints = 100000;
constexpr std::size_t kMaxPages = 10000;

// A word of a line; its texts point into the line or into the parser's copy of quoted texts.
struct Token {
  // Views carry no storage: they go stale when the line's text goes away or the next line is
  // tokenized.
  std::string_view key;    // empty for a bare word or a quoted text
  std::string_view value;
  // Set when any part of the word stood in quotes. It is what tells the text "page" from the
  // keyword page, and "none" from none.
  bool quoted = false;
};

template <class T>
struct Named {
  std::string_view name;
  T value;
};

// A linear search for an exact, case-sensitive match. The result points into the table, and null
// means that the name is not listed, which callers turn into an error.
template <class T, std::size_t N>
const T* Find(const Named<T> (&table)[N], std::string_view name) {
  for (const Named<T>& e : table)
    if (e.name == name) return &e.value;
  return nullptr;
}

// Values are 0xRRGGBB, the same order as the digits of #RRGGBB, so Color splits both in one way.
constexpr Named<uint32_t> kColourNames[] = {
    {"black", 0x000000}, {"white", 0xFFFFFF},  {"red", 0xFF0000},  {"green", 0x008000},   {"blue", 0x0000FF},
    {"gray", 0x808080},  {"yellow", 0xFFFF00}, {"cyan", 0x00FFFF}, {"magenta", 0xFF00FF}, {"orange", 0xFFA500}};
constexpr Named<uint32_t> kHatches[] = {{"horizontal", HS_HORIZONTAL}, {"vertical", HS_VERTICAL},
                                        {"fdiagonal", HS_FDIAGONAL},   {"bdiagonal", HS_BDIAGONAL},
                                        {"cross", HS_CROSS},           {"diagcross", HS_DIAGCROSS}};
constexpr Named<JobPenStyle> kPenStyles[] = {{"solid", JobPenStyle::Solid}, {"dash", JobPenStyle::Dash},
                                             {"dot", JobPenStyle::Dot},     {"dashdot", JobPenStyle::DashDot}};
constexpr Named<uint32_t> kJoins[] = {{"round", JOIN_ROUND}, {"bevel", JOIN_BEVEL}, {"miter", JOIN_MITER}};
constexpr Named<uint32_t> kCaps[] = {{"round", ENDCAP_ROUND}, {"square", ENDCAP_SQUARE}, {"butt", ENDCAP_BUTT}};
constexpr Named<JobItemKind> kKinds[] = {
    {"text", JobItemKind::Text},         {"line", JobItemKind::Line},     {"rect", JobItemKind::Rect},
    {"polygon", JobItemKind::Polygon},   {"bezier", JobItemKind::Bezier}, {"image", JobItemKind::Image},
    {"gradient", JobItemKind::Gradient}, {"clip", JobItemKind::Clip},     {"escape", JobItemKind::Escape},
    {"gamut", JobItemKind::Gamut}};

std::string Str(std::string_view v) { return std::string(v); }

// How a word of a line takes each character: as its own, as the end of the word (a blank or
// the start of a quoted text), or as the mark between its key and its value.
enum class CharClass : uint8_t { Word, Blank, Quote, Equals };
// Built at compile time. Characters not set here stay Word, the zero value, and that includes '#':
// it belongs to a word once the word has begun.
constexpr std::array<CharClass, 256> kCharClasses = [] {
  std::array<CharClass, 256> classes{};
  classes[' '] = classes['\t'] = classes['\r'] = CharClass::Blank;
  classes['"'] = CharClass::Quote;
  classes['='] = CharClass::Equals;
  return classes;
}();

// UTF-16 of a UTF-8 text into `out`, whose storage is reused: most job texts are plain ASCII.
void Utf16Into(std::string_view text, std::u16string* out) {
  // The cast matters where char is signed: a byte of 0x80 or more would otherwise compare as
  // negative and pass for ASCII. An ASCII byte equals its UTF-16 unit, so it can be widened in
  // place.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    out->assign(text.begin(), text.end());
    return;
  }
  *out = XlUtf16FromUtf8(Str(text));
}

// The parse of one line at a time; the buffers it keeps serve every line, so reading a line
// allocates nothing once they have grown to the job's longest line.
class LineParser {
 public:
  // Keeps a reference to the origin and a pointer to the error string, so both must outlive the
  // parser.
  LineParser(const std::string& origin, std::string* error) : origin_(origin), error_(error) {}

  void At(int line) { line_ = line; }

  // Returns false in all cases, so that a check can end in "return Fail(...)" or "ok ||
  // Fail(...)". A later failure replaces the text of an earlier one.
  bool Fail(const std::string& why) {
    *error_ = origin_ + ":" + std::to_string(line_) + ": " + why;
    return false;
  }

  // Words separated by blanks; "..." with \" and \\ escapes; key=value with either side quoted.
  bool Tokenize(std::string_view text, std::vector<Token>* tokens) {
    // The words of the line before are dropped here, together with the buffer that their quoted
    // texts point into.
    tokens->clear();
    // Every character of the line makes at most one of the words' texts, so the copy never
    // moves while the tokens point into it.
    words_.clear();
    words_.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
      if (Blank(text[i])) { ++i; continue; }
      // A comment starts only where a word could start: in color=#FF0000 the '#' lies inside the
      // word and is kept.
      if (text[i] == '#') break;
      // A word without quotes is a piece of the line: its key and value are read in place.
      std::size_t at = i, valueAt = i, keyAt = i, keyLength = 0;
      // Finds the word's end and its first '='. For size=20x30 the key is 4 characters at 0 and
      // the value starts at 5. A bare word keeps a key length of 0. In a=b=c the second '=' finds
      // a key already set and stays in the value, b=c.
      while (at < text.size()) {
        const CharClass c = kCharClasses[static_cast<unsigned char>(text[at])];
        if (c == CharClass::Word) { ++at; continue; }
        if (c != CharClass::Equals) break;
        if (keyLength == 0) {
          keyAt = valueAt;
          keyLength = at - valueAt;
          valueAt = at + 1;
        }
        ++at;
      }
      // The scan stopped at a blank, a quote or the end. A quote anywhere in the word means that
      // its text can't be a plain piece of the line, so QuotedWord reads the word again from its
      // start.
      if (at == text.size() || text[at] != '"') {
        tokens->push_back(Token{text.substr(keyAt, keyLength), text.substr(valueAt, at - valueAt), false});
        i = at;
        continue;
      }
      if (!QuotedWord(text, &i, tokens)) return false;
    }
    return true;
  }

  // Accepts -1000000 to 1000000. On failure *out is left as it was.
  bool Number(std::string_view text, int32_t* out) {
    if (text.empty()) return Fail("a number is missing");
    // What a C number reader takes: blanks, then a sign, then decimal digits and nothing after.
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::size_t at = 0;
    while (at < text.size() && blank(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    // Past the range the digits are still checked, the value no longer kept.
    const std::size_t first = at;
    uint32_t v = 0;
    for (; at < text.size(); ++at) {
      // The subtraction is unsigned, so a character below '0' wraps to a large value and the one
      // comparison that follows refuses both sides of the digits.
      const unsigned digit = static_cast<unsigned char>(text[at]) - static_cast<unsigned>('0');
      if (digit > 9) break;
      // At most 1000000 * 10 + 9 is computed, which fits 32 bits. Once v exceeds the limit it
      // stays there: 12345678901 stops at 1234567 and is refused by the range test below.
      if (v <= static_cast<uint32_t>(kMaxCoordinate)) v = v * 10 + digit;
    }
    if (at == first || at != text.size() || v > static_cast<uint32_t>(kMaxCoordinate))
      return Fail("bad number '" + Str(text) + "'");
    *out = negative ? -static_cast<int32_t>(v) : static_cast<int32_t>(v);
    return true;
  }

  // Tries the quick form first, which writes nothing when it declines. The slower way then
  // decides: +5,7 is declined by PlainPair but accepted by Number, while 5,x gets its message
  // there. *a may already be set when the second half fails.
  bool Pair(std::string_view text, char sep, int32_t* a, int32_t* b) {
    if (PlainPair(text, sep, a, b)) return true;
    std::size_t at = text.find(sep);
    if (at == std::string_view::npos) return Fail(std::string("expected A") + sep + "B, got '" + Str(text) + "'");
    return Number(text.substr(0, at), a) && Number(text.substr(at + 1), b);
  }

  bool Point(std::string_view text, JobPoint* p) { return Pair(text, ',', &p->x, &p->y); }

  // The item last read set nothing but its points, pen, fill and fill rule.
  bool ValuesOnly() const { return valuesOnly_; }

  // Leaves *c untouched on failure. The result of from_chars needs no check because length and
  // digits have been tested before it runs.
  bool Color(std::string_view text, JobColour* c) {
    uint32_t rgb = 0;
    if (const uint32_t* named = Find(kColourNames, text)) {
      rgb = *named;
    } else if (text.size() == 7 && text[0] == '#' &&
               text.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string_view::npos) {
      // Six hex digits and nothing else: no sign, no 0x, no blank that a number reader would take.
      std::from_chars(text.data() + 1, text.data() + text.size(), rgb, 16);
    } else {
      return Fail("bad colour '" + Str(text) + "' (#RRGGBB or a name)");
    }
    // The narrowing casts drop the higher bytes: orange, 0xFFA500, gives 255, 165 and 0.
    c->r = static_cast<uint8_t>(rgb >> 16);
    c->g = static_cast<uint8_t>(rgb >> 8);
    c->b = static_cast<uint8_t>(rgb);
    return true;
  }

  // Sets only the fields that its kind uses and may set the kind before the colour proves bad, so
  // the fill is meaningful only when this returns true.
  bool Fill(std::string_view text, JobFill* fill) {
    // solid:COLOUR | hatch:STYLE:COLOUR | pattern:NAME:COLOUR | none
    constexpr std::size_t kMostParts = 3;
    // Parts beyond the array are counted but not stored, so a text with too many colons can't
    // overrun it and matches none of the counts below. hatch:cross:red gives 3 parts. "solid:"
    // gives 2 with an empty second, which Color refuses.
    std::string_view parts[kMostParts + 1];
    std::size_t count = 0;
    for (std::size_t start = 0;;) {
      std::size_t at = text.find(':', start);
      if (count <= kMostParts) parts[count] = text.substr(start, at == std::string_view::npos ? at : at - start);
      ++count;
      if (at == std::string_view::npos) break;
      start = at + 1;
    }
    if (parts[0] == "none" && count == 1) { fill->kind = JobFillKind::None; return true; }
    if (parts[0] == "solid" && count == 2) { fill->kind = JobFillKind::Solid; return Color(parts[1], &fill->color); }
    if (parts[0] == "hatch" && count == 3) {
      const uint32_t* hatch = Find(kHatches, parts[1]);
      if (hatch == nullptr) return Fail("unknown hatch '" + Str(parts[1]) + "' (horizontal, vertical, fdiagonal, bdiagonal, cross, diagcross)");
      fill->kind = JobFillKind::Hatch;
      fill->hatch = *hatch;
      return Color(parts[2], &fill->color);
    }
    if (parts[0] == "pattern" && count == 3) {
      // HoldFill in held_items.cpp has its own list of these names. A pattern added here but not
      // there is still printed, but its item is held as a place in the text instead of as values.
      if (parts[1] != "checker" && parts[1] != "dots" && parts[1] != "bricks")
        return Fail("unknown pattern '" + Str(parts[1]) + "' (checker, dots, bricks)");
      fill->kind = JobFillKind::Pattern;
      fill->pattern = parts[1];
      return Color(parts[2], &fill->color);
    }
    return Fail("bad fill '" + Str(text) + "' (none, solid:COLOUR, hatch:STYLE:COLOUR, pattern:NAME:COLOUR)");
  }

  // Two answers: false means a fault with the error set, while true with *known false means that
  // the key is no pen setting and the caller should try its own. Width, colour and stroke mark the
  // pen as present; style, join and cap do not.
  bool PenKey(const Token& t, JobPen* pen, bool* known) {
    *known = true;
    if (t.key == "pen") { pen->present = true; return Number(t.value, &pen->width) && (pen->width >= 0 || Fail("a pen width is never negative")); }
    if (t.key == "color" || t.key == "colour") { pen->present = true; return Color(t.value, &pen->color); }
    // A solid stroke is stored as a plain pen colour with no brush, so stroke=solid:red leaves the
    // pen just as color=red does. Of a solid stroke and a colour on one line, the later one wins.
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
      const JobPenStyle* style = Find(kPenStyles, t.value);
      if (style == nullptr) return Fail("unknown line style '" + Str(t.value) + "' (solid, dash, dot, dashdot)");
      pen->style = *style;
      return true;
    }
    if (t.key == "join") {
      const uint32_t* join = Find(kJoins, t.value);
      if (join == nullptr) return Fail("unknown join '" + Str(t.value) + "' (round, bevel, miter)");
      pen->join = *join;
      return true;
    }
    if (t.key == "cap") {
      const uint32_t* cap = Find(kCaps, t.value);
      if (cap == nullptr) return Fail("unknown cap '" + Str(t.value) + "' (round, square, butt)");
      pen->cap = *cap;
      return true;
    }
    *known = false;
    return true;
  }

  // Needs at least one token and an item set back to its defaults: points and clip rectangles are
  // appended, and settings that the line omits keep what the item holds. On failure the item is
  // left half filled.
  bool Item(const std::vector<Token>& tokens, const std::string& baseDir, JobItem* item) {
    const std::string_view kind = tokens[0].value;
    const JobItemKind* listed = Find(kKinds, kind);
    if (listed == nullptr || tokens[0].quoted || !tokens[0].key.empty())
      return Fail("unknown item '" + Str(kind) + "' (document, overlay, page, text, line, rect, polygon, bezier, gradient, image, clip, escape, gamut)");
    item->kind = *listed;
    item->line = line_;
    // Starts true and is cleared by a quoted text or by a setting that a held record has no field
    // for. It can stay true for "clip none", which HeldItemWriter::Values then turns down by its
    // kind.
    valuesOnly_ = true;
    bool haveText = false, haveSize = false, clipNone = false;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
      const Token& t = tokens[i];
      bool known = false;
      if (t.key.empty()) {
        if (t.quoted) {
          if (item->kind != JobItemKind::Text || haveText) return Fail("unexpected text \"" + Str(t.value) + "\"");
          Utf16Into(t.value, &item->text);
          haveText = true;
          valuesOnly_ = false;
        } else if (item->kind == JobItemKind::Clip && t.value == "none") {
          clipNone = true;
        } else {
          JobPoint p;
          if (!Point(t.value, &p)) return false;
          // Tested before the append, so the storage stops growing at the limit.
          if (item->points.size() >= kMaxPoints) return Fail("too many points");
          item->points.push_back(p);
        }
        continue;
      }
      if (!PenKey(t, &item->pen, &known)) return false;
      if (known) {
        // A colour serves both as the pen's and as the item's own. A stroke changes only the
        // pen's.
        if (t.key == "color" || t.key == "colour") item->color = item->pen.color;
        continue;
      }
      // Pen settings have already left the loop body, so fill and rule are the two others a held
      // record can carry. A rect with size=5x5, for instance, must be held as its line, or the
      // size would be lost.
      if (t.key != "fill" && t.key != "rule") valuesOnly_ = false;
      if (t.key == "fill") {
        if (!Fill(t.value, &item->fill)) return false;
      } else if (t.key == "rule") {
        if (t.value != "winding" && t.value != "alternate") return Fail("unknown fill rule '" + Str(t.value) + "' (winding, alternate)");
        item->winding = t.value == "winding";
      } else if (t.key == "font") {
        std::string_view face = t.value;
        // The prefix counts only in an unquoted word, so font="device:X" names a face that is
        // really spelled that way. The 7 is the length of "device:".
        if (!t.quoted && face.starts_with("device:")) {
          item->device = true;
          face.remove_prefix(7);
        }
        if (face.empty()) return Fail("a font needs a face name");
        Utf16Into(face, &item->face);
      } else if (t.key == "size") {
        // The meaning depends on the kind, which the first word has already settled: size=12 is
        // points for a text, size=200x100 is a width and height for anything else.
        if (item->kind == JobItemKind::Text) {
          if (!Number(t.value, &item->sizePoints)) return false;
          if (item->sizePoints < 1 || item->sizePoints > 1000) return Fail("a text size is 1 to 1000 points");
        } else {
          if (!Pair(t.value, 'x', &item->width, &item->height)) return false;
          if (item->width <= 0 || item->height <= 0) return Fail("a size is positive");
          haveSize = true;
        }
      } else if (t.key == "bold" || t.key == "italic") {
        if (t.value != "yes" && t.value != "no") return Fail(Str(t.key) + " is yes or no");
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
        // strtoul needs a terminated string, which a view is not, hence the copy. The end test
        // refuses trailing characters, and a negative or overflowing number comes back large and
        // fails the range test.
        const std::string value = Str(t.value);
        char* end = nullptr;
        const unsigned long rop = std::strtoul(value.c_str(), &end, 16);
        if (value.empty() || *end != 0 || rop > 0xFFFF) return Fail("a raster operation is rop=HEX, 0 to FFFF, e.g. rop=8888");
        item->rop = static_cast<int32_t>(rop);
      } else if (t.key == "blt") {
        if (t.value != "copy") return Fail("blt=copy is the only blit named");
        item->copy = true;
      } else if (t.key == "skew") {
        if (!Number(t.value, &item->skew)) return false;
        if (item->skew < -100000 || item->skew > 100000) return Fail("a skew is -100000 to 100000 dots");
        item->parallelogram = true;
      } else if (t.key == "query") {
        const std::string value = Str(t.value);
        char* end = nullptr;
        // Base 0 takes the base from the prefix, so 0x3001 and 12289 are the same query. Zero is
        // refused because the check after the loop reads it as no query given.
        const unsigned long code = std::strtoul(value.c_str(), &end, 0);
        if (value.empty() || *end != 0 || code == 0 || code > 0xFFFFFFFFul) return Fail("an escape is query=NUMBER, e.g. query=0x3001");
        item->escapeQuery = static_cast<uint32_t>(code);
      } else if (t.key == "file") {
        if (t.value.empty()) return Fail("an image needs a file");
        // A relative name is joined to the base directory: jobs and a.png give jobs/a.png.
        // Built-in names, absolute paths and names without a base directory stay as written.
        // Reading the first character relies on the empty value having been refused above.
        const bool builtin = t.value.starts_with("builtin:");
        if (builtin || t.value[0] == '/' || baseDir.empty()) item->file = t.value;
        else item->file.assign(baseDir).append("/").append(t.value);
      } else if (t.key == "rect") {
        JobPoint a, b;
        // Finds the second comma: in 10,20,300,400 it is at 5, which splits the value into 10,20
        // and 300,400. With no comma at all, npos + 1 wraps to 0 and the second search also finds
        // nothing. The message below replaces the one Point may have set.
        std::size_t comma = t.value.find(',', t.value.find(',') + 1);
        if (comma == std::string_view::npos || !Point(t.value.substr(0, comma), &a) || !Point(t.value.substr(comma + 1), &b))
          return Fail("a clip rectangle is rect=LEFT,TOP,RIGHT,BOTTOM");
        if (b.x <= a.x || b.y <= a.y) return Fail("a clip rectangle's right and bottom lie beyond its left and top");
        // Corners are stored in pairs, top left then bottom right, so the list has an even length.
        // A line may give several rectangles.
        item->clipRects.push_back(a);
        item->clipRects.push_back(b);
      } else {
        return Fail("unknown setting '" + Str(t.key) + "' for " + Str(kind));
      }
    }
    // Sets a lower bound only; kinds that need an exact number of points test it themselves.
    auto needPoints = [&](std::size_t n, const char* what) { return item->points.size() >= n || Fail(Str(kind) + " needs " + what); };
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
        // Each curve adds three points to the start point: 4, 7 and 10 points pass, while 5 fails
        // because 4 is no multiple of 3.
        if (item->points.size() < 4 || (item->points.size() - 1) % 3 != 0)
          return Fail("bezier needs a start point and three points per curve");
        return true;
      case JobItemKind::Gradient:
        if (item->points.size() != 2) return Fail("gradient needs its top left and bottom right corners X,Y X,Y");
        return true;
      case JobItemKind::Image:
        if (item->file.empty()) return Fail("image needs file=PNG");
        // Adds the conditions as 0 or 1: alpha=128 with rop=8888 makes 2 and is refused. alpha=0
        // and rop=0 count as given, since the tests are for zero or more.
        if ((item->alpha >= 0) + item->transparentKey + (item->rop >= 0) + item->copy + item->parallelogram > 1)
          return Fail("an image takes one of alpha, transparent, rop, blt and skew");
        // A given size was refused unless positive, so 0 by 0 on an image says that the line named
        // none.
        if (!haveSize) item->width = item->height = 0;
        return needPoints(1, "its top left corner X,Y");
      case JobItemKind::Escape:
        if (item->escapeQuery == 0) return Fail("escape needs query=NUMBER");
        return true;
      case JobItemKind::Gamut:
        if (item->file.empty()) return Fail("gamut needs file=PNG");
        return true;
      case JobItemKind::Clip:
        // The two must differ in effect: "clip none" has no rectangles and passes, a bare "clip"
        // fails for giving neither, and none together with a rectangle fails for giving both.
        if (clipNone != item->clipRects.empty()) return Fail("clip is 'clip none' or 'clip rect=L,T,R,B ...'");
        return true;
    }
    return true;
  }

 private:
  static bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

  // A number of the form nearly every job writes, an optional minus and at most seven digits,
  // read up to `stop` or the end; anything else is left to Number, which says what is wrong.
  static bool PlainNumber(const char** at, const char* end, char stop, int32_t* out) {
    // Seven digits make at most 9999999, so v can't overflow before the range test. An eighth
    // digit is declined even in 00000001, which Number then accepts as 1.
    constexpr int kMostDigits = 7;  // kMaxCoordinate's own
    const char* p = *at;
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    const char* first = p;
    uint32_t v = 0;
    while (p < end && *p != stop) {
      const unsigned digit = static_cast<unsigned char>(*p) - static_cast<unsigned>('0');
      if (digit > 9 || p - first == kMostDigits) return false;
      v = v * 10 + digit;
      ++p;
    }
    // *at and *out change only on success, so the caller can fall back to the whole text.
    if (p == first || v > static_cast<uint32_t>(kMaxCoordinate)) return false;
    *out = negative ? -static_cast<int32_t>(v) : static_cast<int32_t>(v);
    *at = p;
    return true;
  }

  static bool PlainPair(std::string_view text, char sep, int32_t* a, int32_t* b) {
    const char* p = text.data();
    const char* end = p + text.size();
    int32_t first = 0, second = 0;
    // The first number stops at the separator or at the end; at the end there is no separator and
    // the pair is declined.
    if (!PlainNumber(&p, end, sep, &first) || p == end) return false;
    ++p;
    // This number stops at a further separator as well, so 1,2,3 leaves p short of the end and is
    // declined.
    if (!PlainNumber(&p, end, sep, &second) || p != end) return false;
    *a = first;
    *b = second;
    return true;
  }

  // A word with a quoted part, unescaped into the copy of the line's texts.
  bool QuotedWord(std::string_view text, std::size_t* from, std::vector<Token>* tokens) {
    // Starts over at the beginning of the word, because the part before the quote has to be copied
    // too. font="Courier New" appends font, then Courier New, and yields the key font with that
    // value. Positions are kept as offsets into words_, which already holds the earlier quoted
    // words of the line.
    std::size_t i = *from;
    std::size_t wordAt = words_.size(), keyAt = 0, keyLength = 0;
    bool quoted = false;
    // A blank ends the word only here, outside quotes; the inner loop takes blanks as text.
    while (i < text.size() && !Blank(text[i])) {
      if (text[i] == '"') {
        ++i;
        bool closed = false;
        while (i < text.size()) {
          // The backslash is dropped and the character after it is taken as it is, whichever it
          // may be, so an escaped quote does not close the text.
          if (text[i] == '\\' && i + 1 < text.size()) { words_ += text[i + 1]; i += 2; continue; }
          if (text[i] == '"') { closed = true; ++i; break; }
          words_ += text[i++];
        }
        if (!closed) return Fail("a quoted text is not closed");
        quoted = true;
        continue;
      }
      if (text[i] == '=' && !quoted && keyLength == 0) {
        keyAt = wordAt;
        keyLength = words_.size() - wordAt;
        wordAt = words_.size();
        ++i;
        continue;
      }
      words_ += text[i++];
    }
    // This word is the last in the buffer, so its value runs to the buffer's end.
    const std::string_view all(words_.data(), words_.size());
    tokens->push_back(Token{all.substr(keyAt, keyLength), all.substr(wordAt), quoted});
    *from = i;
    return true;
  }

  const std::string& origin_;
  int line_ = 0;
  bool valuesOnly_ = false;
  std::string* error_;
  std::string words_;  // the texts of the current line's words
};

}  // namespace

namespace {

// The items of one page, or the lines of a whole job, read a line at a time from the job text.
class JobLines {
 public:
  // The job text, the origin and the base directory are kept by reference and must outlive this
  // object.
  JobLines(const std::string& text, std::size_t begin, std::size_t end, int firstLine, const std::string& origin,
           const std::string& baseDir, std::string* error)
      : text_(text), begin_(begin), end_(end), firstLine_(firstLine), baseDir_(baseDir), parser_(origin, error) {
    Rewind();
  }

  // From now on the lines of [begin, end), the first of them numbered firstLine.
  void Span(std::size_t begin, std::size_t end, int firstLine) {
    begin_ = begin;
    end_ = end;
    firstLine_ = firstLine;
    Rewind();
  }

  // The item last read holds nothing but the values of a held item, so that only those need
  // setting back before the next.
  void ItemIsPlain() { itemPlain_ = true; }

  // The item last read set nothing but the values a held item holds.
  bool ItemValuesOnly() const { return parser_.ValuesOnly(); }

  // Where the line last read stands.
  HeldLine LastLine() const { return HeldLine{lastBegin_, lastEnd_, lineNumber_}; }

  void Rewind() {
    start_ = begin_;
    // Next raises the number before it reads a line, so it starts one below the first.
    lineNumber_ = firstLine_ - 1;
    // The first NUL byte is found once: each line only asks whether it lies before the line's end.
    const std::size_t length = end_ > begin_ ? end_ - begin_ : 0;
    const void* nul = length > 0 ? std::memchr(text_.data() + begin_, 0, length) : nullptr;
    // The position counts from the start of the whole text, as the line positions do. npos is
    // beyond any line's end, so having no NUL needs no separate test.
    nul_ = nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - text_.data()) : std::string::npos;
  }

  // The next line that holds anything. With `job` the lines that shape the job (document,
  // overlay, page) are taken into it; the others are drawing items, read into *item. FALSE at
  // the end (*item untouched) or on a fault (the error set).
  bool Next(JobDescription* job, JobItem* item, bool* isItem, bool* fault) {
    *fault = false;
    // Equality lets an empty last line through, which has no words and ends the loop. With the
    // text "a\n" the second round reads the empty line at 2 and sets start_ to 3.
    while (start_ <= end_) {
      std::size_t stop = text_.find('\n', start_);
      // The search runs over the whole text, so a newline beyond the span is cut back to the
      // span's end.
      if (stop == std::string::npos || stop > end_) stop = end_;
      const std::string_view line(text_.data() + start_, stop - start_);
      const std::size_t lineStart = start_;
      lastBegin_ = start_;
      lastEnd_ = stop;
      start_ = stop + 1;
      ++lineNumber_;
      parser_.At(lineNumber_);
      // An earlier line would have failed already, so a NUL before this line's end lies in this
      // line.
      if (nul_ < stop) return Fault(parser_.Fail("the job text holds a NUL byte"), fault);
      if (!parser_.Tokenize(line, &tokens_)) return Fault(false, fault);
      // Blank and comment lines are passed over after being counted, which keeps the numbers in
      // messages right.
      if (tokens_.empty()) continue;
      *isItem = false;
      const Token& first = tokens_[0];
      const bool word = first.key.empty() && !first.quoted;
      if (word && first.value == "document") {
        // With a null job, as when a page is read again, the line is still checked but changes
        // nothing.
        if (tokens_.size() != 2 || !tokens_[1].key.empty()) return Fault(parser_.Fail("document needs one name: document \"Name\""), fault);
        if (job != nullptr) job->documentName = XlUtf16FromUtf8(Str(tokens_[1].value));
        return true;
      }
      if (word && first.value == "overlay") {
        if (!Overlay(job)) return Fault(false, fault);
        return true;
      }
      if (word && first.value == "page") {
        if (!Page(job, lineStart)) return Fault(false, fault);
        return true;
      }
      if (job != nullptr && job->pages.empty()) return Fault(parser_.Fail("a drawing item comes after 'page'"), fault);
      // The flag holds for one item only: the line about to be read may set more than the held
      // values, and the caller has to say again that it did not.
      if (itemPlain_) ClearHeldValues(item);
      else Refresh(item);
      itemPlain_ = false;
      if (!parser_.Item(tokens_, baseDir_, item)) return Fault(false, fault);
      // Stretches the page's text to just after this item. The last line may have put start_ one
      // past the end, hence the minimum.
      if (job != nullptr) job->pages.back().textEnd = std::min(start_, end_);
      *isItem = true;
      return true;
    }
    return false;
  }

 private:
  // The item's storage is kept from one item to the next: only its values are set afresh, by
  // assignment from an item that holds none.
  static void Refresh(JobItem* item) {
    // Assigning from a lasting blank item lets the strings and vectors keep their capacity, where
    // a fresh item would give it up.
    static const JobItem blank{};
    *item = blank;
  }

  // The unnamed argument exists so that a call to Fail can be written inside the call. Next
  // returns false both at the end and on a fault, and *fault is what tells them apart.
  static bool Fault(bool, bool* fault) {
    *fault = true;
    return false;
  }

  bool Overlay(JobDescription* job) {
    const std::vector<Token>& t = tokens_;
    if (t.size() != 3 || !t[1].key.empty() || t[1].quoted || !t[2].key.empty() ||
        (t[1].value != "record" && t[1].value != "use"))
      return parser_.Fail("overlay needs a verb and a name: overlay record \"NAME\" or overlay use \"NAME\"");
    if (job != nullptr && !job->pages.empty()) return parser_.Fail("overlay items come before the first page");
    if (t[2].value.empty()) return parser_.Fail("an overlay needs a name");
    if (job != nullptr) {
      // Each verb fills its own name, so a filled slot shows a repeated line, and both filled
      // shows the two verbs mixed.
      std::string& slot = t[1].value == "record" ? job->overlayRecord : job->overlayUse;
      if (!slot.empty()) return parser_.Fail("the overlay item is given twice");
      slot = t[2].value;
      if (!job->overlayRecord.empty() && !job->overlayUse.empty())
        return parser_.Fail("a job either records an overlay or prints over one");
    }
    return true;
  }

  bool Page(JobDescription* job, std::size_t lineStart) {
    // A page's span ends before the next page line, so a reading of items alone should not meet
    // one.
    if (job == nullptr) return parser_.Fail("the job text changed while it printed");
    JobPage page;
    page.line = lineNumber_;
    for (std::size_t i = 1; i < tokens_.size(); ++i) {
      const Token& t = tokens_[i];
      if (t.key != "orientation" || (t.value != "portrait" && t.value != "landscape"))
        return parser_.Fail("page takes only orientation=portrait|landscape");
      page.orientation = t.value == "portrait" ? JobOrientation::Portrait : JobOrientation::Landscape;
    }
    if (job->pages.size() >= kMaxPages) return parser_.Fail("too many pages");
    // With "page\nline 0,0 9,9\npage\n" the first page starts at 5, its item moves the end to 18,
    // and the second page line, at 18, closes it there. Blank or comment lines before that line
    // would join the first page's span.
    if (!job->pages.empty()) job->pages.back().textEnd = lineStart;
    page.textBegin = page.textEnd = std::min(start_, end_);
    job->pages.push_back(std::move(page));
    return true;
  }

  const std::string& text_;
  std::size_t begin_, end_;
  int firstLine_;
  const std::string& baseDir_;
  LineParser parser_;
  std::size_t start_ = 0;
  std::size_t lastBegin_ = 0, lastEnd_ = 0;
  bool itemPlain_ = false;
  std::size_t nul_ = std::string::npos;  // where the first NUL byte of the lines stands
  int lineNumber_ = 0;
  std::vector<Token> tokens_;
};

// The whole job text: with `keepItems` every item is stored in its page; without, each is
// checked and a page keeps where its lines stand, and its items as they were checked while the
// job's pages together hold no more than heldBytes of them.
bool ParseJob(const std::string& text, const std::string& origin, const std::string& baseDir, bool keepItems,
              std::size_t heldBytes, JobDescription* job, std::string* error) {
  *job = JobDescription{};
  JobLines lines(text, 0, text.size(), 1, origin, baseDir, error);
  JobItem item;
  HeldItemWriter writer;
  std::size_t pages = 0, heldBefore = 0;  // the bytes the pages before the last one hold
  bool spent = false;
  bool isItem = false, fault = false;
  while (lines.Next(job, &item, &isItem, &fault)) {
    if (!isItem) continue;
    if (keepItems) {
      // Copied, because the next line is read into the same item.
      job->pages.back().items.push_back(item);
      continue;
    }
    // A new page shows itself at its first item. pages - 1 is then still the page of the item
    // before, whose bytes are final and join the total. Pages without items never come here and
    // hold no bytes.
    if (job->pages.size() != pages) {
      if (pages > 0) heldBefore += job->pages[pages - 1].heldItems.size();
      pages = job->pages.size();
      job->pages.back().held = !spent;
    }
    JobPage& page = job->pages.back();
    // The items of a page that is not held are still checked by Next; just nothing is stored for
    // them.
    if (!page.held) continue;
    // Order matters: Values can't see settings outside its record, so it is asked only when the
    // line set none. When it holds the item, the next reset can be the short one; when it
    // declines, it has appended nothing and the line's place is stored instead.
    if (lines.ItemValuesOnly() && writer.Values(item, &page.heldItems)) lines.ItemIsPlain();
    else writer.Line(lines.LastLine(), &page.heldItems);
    // With a budget of 100 and 60 bytes in earlier pages, this page is dropped when it reaches 41.
    // It will be read from the text, and so will the later pages, while the earlier ones stay
    // held. Assigning a new vector gives the memory back, which clear() would not.
    if (heldBefore + page.heldItems.size() > heldBytes) {
      page.held = false;
      page.heldItems = std::vector<uint8_t>();
      spent = true;
    }
  }
  if (fault) return false;
  if (job->pages.empty()) {
    *error = origin + ": the job has no page";
    return false;
  }
  return true;
}

}  // namespace

bool ParseJobDescription(const std::string& text, const std::string& origin, const std::string& baseDir,
                         JobDescription* job, std::string* error) {
  // Leaves job->source unset, which is how JobPageReader knows that the items are stored in the
  // pages.
  return ParseJob(text, origin, baseDir, true, 0, job, error);
}

bool ParseJobOutline(std::string text, const std::string& origin, const std::string& baseDir, JobDescription* job,
                     std::string* error, std::size_t heldBytes) {
  // The text moves into shared storage before it is parsed, so the offsets that the pages record
  // refer to the very copy that is kept. It is attached to the job only after the parse succeeds.
  auto source = std::make_shared<JobText>(JobText{std::move(text), origin, baseDir});
  if (!ParseJob(source->text, origin, baseDir, false, heldBytes, job, error)) return false;
  job->source = std::move(source);
  return true;
}

struct JobPageReader::Lines : JobLines {
  using JobLines::JobLines;
};

JobPageReader::JobPageReader(const JobDescription& job, std::size_t page) : job_(job), page_(page) {
  // Without source text, or past the last page, no line reader is made; Next handles both cases
  // before it would need one.
  if (job.source == nullptr || page >= job.pages.size()) return;
  const JobPage& p = job.pages[page];
  const JobText& t = *job.source;
  // A held page gets a line reader in any case, since Next uses it without a test for records that
  // name a line. Text starts on the line after the page line, hence p.line + 1. The reader refers
  // into the job's source, which must live as long.
  if (p.textEnd > p.textBegin || p.held)
    lines_ = std::make_unique<Lines>(t.text, p.textBegin, p.textEnd, p.line + 1, t.origin, t.baseDir, &error_);
  if (p.held) held_ = std::make_unique<HeldReading>();
}

// Defined after Lines is complete, as the unique_ptr member needs in order to delete it.
JobPageReader::~JobPageReader() = default;

void JobPageReader::Rewind() {
  next_ = 0;
  // A fresh reading also has plain false, so the first record read again resets the whole item.
  if (held_ != nullptr) *held_ = HeldReading{};
  if (lines_ != nullptr) lines_->Rewind();
}

// Returns null both at the end and on a fault; *error is written only on a fault. Outside the
// stored items, the pointer refers to one reused item and is good until the next call.
const JobItem* JobPageReader::Next(std::string* error) {
  if (page_ >= job_.pages.size()) return nullptr;
  if (job_.source == nullptr) {
    const std::vector<JobItem>& items = job_.pages[page_].items;
    return next_ < items.size() ? &items[next_++] : nullptr;
  }
  const JobPage& page = job_.pages[page_];
  bool isItem = false, fault = false;
  if (page.held) {
    if (held_->at >= page.heldItems.size()) return nullptr;
    HeldLine line;
    if (ReadHeldItem(page.heldItems, held_.get(), &item_, &line)) return &item_;
    // An item whose values are not held is read from its line alone.
    held_->plain = false;
    // The line may set fields that no held record covers, which is why plain was cleared: the next
    // record then resets the whole item. The stored number keeps messages and the item's line true
    // to the job text.
    lines_->Span(line.begin, line.end, line.number);
    if (lines_->Next(nullptr, &item_, &isItem, &fault) && isItem) return &item_;
    *error = fault ? error_ : "the job text changed while it printed";
    return nullptr;
  }
  // Document lines between the items come back with isItem false and are passed over.
  while (lines_ != nullptr && lines_->Next(nullptr, &item_, &isItem, &fault))
    if (isItem) return &item_;
  if (fault) *error = error_;
  return nullptr;
}

// Copies the items out, since the reader reuses its own. A page out of range returns false without
// touching *error; a fault midway leaves the items read before it in the list.
bool JobPageItems(const JobDescription& job, std::size_t page, std::vector<JobItem>* items, std::string* error) {
  items->clear();
  if (page >= job.pages.size()) return false;
  JobPageReader reader(job, page);
  std::string fault;
  while (const JobItem* item = reader.Next(&fault)) items->push_back(*item);
  if (!fault.empty()) {
    *error = fault;
    return false;
  }
  return true;
}
