/*
 * Builds each benchmark job twice from the same data: as xlprint job text in 600 dpi dots and as
 * PostScript in points. Text jobs take their lines from TextLines, vector jobs take their shapes
 * from VectorPage, and the generators restart from fixed seeds in each builder, so both programs
 * get the same words and coordinates. X and Y convert dots for the PostScript side only.
 */
#include "bench/tools/xlprint/text_pages/letter_jobs.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace letterjobs {

namespace {

constexpr int kDotsPerInch = 600;  // the job format's unit
// 0.12 pt a dot; the double 72.0 matters, as integer division would give 0.
constexpr double kPointsPerDot = 72.0 / kDotsPerInch;
constexpr double kLetterHeightPoints = 792;
constexpr int kLineChars = 70;
// The 60th baseline falls at 400 + 59 x 100 = 6300 dots, inside the 6600 of a Letter page.
constexpr int kLeftDots = 300, kFirstBaselineDots = 400, kLineStepDots = 100;  // 10 pt text, 12 pt apart
constexpr int kTextPoints = 10;

// A small generator with a fixed seed: the same words and shapes on every run.
struct Random {
  std::uint32_t state;
  std::uint32_t Next() {
    // Unsigned arithmetic wraps modulo 2^32; the low 8 bits are dropped because in such a
    // generator they repeat after short periods.
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  // Both ends are included, and high must not be below low: Between(-300, 300) takes a remainder
  // by 601.
  int Between(int low, int high) { return low + static_cast<int>(Next() % static_cast<std::uint32_t>(high - low + 1)); }
};

std::vector<std::string> TextLines() {
  static const char* const kWords[] = {"the",    "quick",   "brown", "fox",    "jumps",  "over",   "lazy",
                                       "dog",    "printer", "page",  "stream", "glyph",  "cache",  "font",
                                       "bitmap", "outline", "metric", "engine", "driver", "letter", "paper",
                                       "Quartz", "Jovial",  "Waltz", "42",     "(note)", "1,000",  "maybe"};
  Random r{7};
  std::vector<std::string> lines;
  for (int i = 0; i < kPages * kTextLinesPerPage; ++i) {
    std::string line;
    while (line.size() < kLineChars) line += std::string(kWords[r.Next() % (sizeof kWords / sizeof kWords[0])]) + " ";
    // The last word may overshoot, so the line is cut at 70 characters, possibly mid-word; a space
    // left at the cut is then dropped.
    line.resize(kLineChars);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

struct Rule {
  int x0, y0, x1, y1;
};
struct Box {
  int left, top, right, bottom;
};

// The order of draws is part of the result: braces evaluate left to right, so the same generator
// state gives the same page. Coordinates stay within 0 to 4800 across and 0 to 6300 down.
void VectorPage(Random& r, std::vector<Rule>& rules, std::vector<Box>& boxes) {
  rules.clear();
  boxes.clear();
  for (int i = 0; i < kRulesPerPage; ++i) {
    const int x = r.Between(300, 4500), y = r.Between(300, 6000);
    rules.push_back(Rule{x, y, x + r.Between(-300, 300), y + r.Between(-300, 300)});
  }
  for (int i = 0; i < kBoxesPerPage; ++i) {
    const int x = r.Between(300, 4500), y = r.Between(300, 6000);
    boxes.push_back(Box{x, y, x + r.Between(10, 300), y + r.Between(10, 300)});
  }
}

// Escapes what would end or unbalance a PostScript string: (note) becomes (\(note\)).
std::string PsString(const std::string& text) {
  std::string out = "(";
  for (char c : text) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out + ")";
}

// Passes four doubles whatever the format uses, since surplus arguments are ignored; formats may
// hold only floating-point conversions, and output is cut at 127 characters.
std::string Format(const char* format, double a, double b, double c = 0, double d = 0) {
  char line[128];
  std::snprintf(line, sizeof line, format, a, b, c, d);
  return line;
}

double X(int dots) { return dots * kPointsPerDot; }
// PostScript measures y upward from the bottom edge: 400 dots down gives 792 - 48 = 744.
double Y(int dots) { return kLetterHeightPoints - dots * kPointsPerDot; }

}  // namespace

const char* JobName(JobKind kind) {
  switch (kind) {
    case JobKind::TrueTypeText: return "truetype_text";
    case JobKind::DeviceFontText: return "device_font_text";
    case JobKind::Vector: return "vector";
  }
  return "job";
}

std::string XlprintJob(JobKind kind) {
  std::string job = std::string("document \"") + JobName(kind) + "\"\n";
  if (kind == JobKind::Vector) {
    // Must match the seed in PostScriptJob, or the two programs draw different shapes.
    Random r{11};
    std::vector<Rule> rules;
    std::vector<Box> boxes;
    for (int p = 0; p < kPages; ++p) {
      VectorPage(r, rules, boxes);
      job += "page\n";
      for (const Rule& l : rules)
        job += "line " + std::to_string(l.x0) + "," + std::to_string(l.y0) + " " + std::to_string(l.x1) + "," +
               std::to_string(l.y1) + "\n";
      for (const Box& b : boxes)
        job += "rect " + std::to_string(b.left) + "," + std::to_string(b.top) + " " + std::to_string(b.right) + "," +
               std::to_string(b.bottom) + " fill=solid:gray\n";
    }
    return job;
  }
  const std::string font = kind == JobKind::TrueTypeText ? "font=\"Liberation Sans\"" : "font=device:Courier";
  const std::vector<std::string> lines = TextLines();
  for (int p = 0; p < kPages; ++p) {
    job += "page\n";
    // Text goes between the quotes unescaped, so kWords should hold no double quote.
    for (int i = 0; i < kTextLinesPerPage; ++i)
      job += "text " + std::to_string(kLeftDots) + "," + std::to_string(kFirstBaselineDots + i * kLineStepDots) + " " +
             font + " size=" + std::to_string(kTextPoints) + " \"" + lines[p * kTextLinesPerPage + i] + "\"\n";
  }
  return job;
}

std::string PostScriptJob(JobKind kind) {
  std::string ps = "%!PS\n<< /PageSize [612 792] >> setpagedevice\n";
  if (kind == JobKind::Vector) {
    Random r{11};
    std::vector<Rule> rules;
    std::vector<Box> boxes;
    ps += "0 setlinewidth\n";
    for (int p = 0; p < kPages; ++p) {
      VectorPage(r, rules, boxes);
      ps += "0 setgray\n";
      for (const Rule& l : rules)
        ps += Format("%.2f %.2f moveto %.2f %.2f lineto stroke\n", X(l.x0), Y(l.y0), X(l.x1), Y(l.y1));
      ps += "0.5 setgray\n";
      // rectfill gets the lower-left corner, hence bottom, the larger dot value: top 1000 and
      // bottom 1100 give y 660 and height 12.
      for (const Box& b : boxes)
        ps += Format("%.2f %.2f %.2f %.2f rectfill\n", X(b.left), Y(b.bottom), X(b.right) - X(b.left), Y(b.top) - Y(b.bottom));
      ps += "showpage\n";
    }
    return ps;
  }
  // Set once, because showpage leaves the current font in place.
  ps += std::string(kind == JobKind::TrueTypeText ? "/Helvetica" : "/Courier") + " findfont " +
        std::to_string(kTextPoints) + " scalefont setfont\n";
  const std::vector<std::string> lines = TextLines();
  for (int p = 0; p < kPages; ++p) {
    for (int i = 0; i < kTextLinesPerPage; ++i)
      ps += Format("%.2f %.2f moveto ", X(kLeftDots), Y(kFirstBaselineDots + i * kLineStepDots)) +
            PsString(lines[p * kTextLinesPerPage + i]) + " show\n";
    ps += "showpage\n";
  }
  return ps;
}

}  // namespace letterjobs
