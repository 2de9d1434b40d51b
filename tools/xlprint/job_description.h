// A print job as a person writes it: pages of drawing items in a line-oriented text format
// (see README.md, "The job format"). Coordinates and lengths are in dots of 1/600 inch from the
// top left corner of the printable page; the host scales them to the device's resolution.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct JobPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const JobPoint&) const = default;
};

struct JobColour {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const JobColour&) const = default;
};

enum class JobFillKind { None, Solid, Hatch, Pattern };

struct JobFill {
  JobFillKind kind = JobFillKind::None;
  JobColour color;
  uint32_t hatch = 0;         // HS_* style of a hatch fill
  std::string pattern;        // name of a built-in 8x8 pattern
  bool operator==(const JobFill&) const = default;
};

enum class JobPenStyle { Solid, Dash, Dot, DashDot };

struct JobPen {
  bool present = false;
  int32_t width = 0;          // 0: a one-pixel cosmetic line
  JobColour color;
  JobPenStyle style = JobPenStyle::Solid;
  uint32_t join = 0;          // JOIN_*
  uint32_t cap = 0;           // ENDCAP_*
  JobFill brush;              // a hatch or pattern the line is drawn with; None: the pen's colour
  bool operator==(const JobPen&) const = default;
};

enum class JobItemKind { Text, Line, Rect, Polygon, Bezier, Gradient, Image, Clip, Escape, Gamut };

struct JobItem {
  JobItemKind kind = JobItemKind::Line;
  int line = 0;               // line of the job text it came from
  std::vector<JobPoint> points;
  JobPen pen;
  JobFill fill;
  bool winding = false;       // fill rule of polygons
  // Text: face (a TrueType face name, or a device font when device is set), size in points.
  std::u16string text;
  std::u16string face;
  bool device = false;
  bool bold = false;
  bool italic = false;
  int32_t sizePoints = 12;
  JobColour color;
  // Image: file and size in dots (0: the image's own pixels at 600 dpi).
  std::string file;
  int32_t width = 0;
  int32_t height = 0;
  int32_t alpha = -1;         // 0..255: blended with this constant opacity
  bool transparentKey = false;  // pixels of `transparent` colour are left out
  JobColour transparent;
  // How the image is blitted: the raster operation of a stretched blit with the item's colour
  // as its brush (-1: none), copied pixel for pixel, or drawn into a parallelogram whose
  // bottom edge is shifted right by `skew` dots.
  int32_t rop = -1;
  bool copy = false;
  bool parallelogram = false;
  int32_t skew = 0;
  // Escape: an application asks whether the driver supports this escape number.
  uint32_t escapeQuery = 0;
  // Gradient: a rectangle shaded from one colour to the other, left to right or top to bottom.
  JobColour from, to;
  bool vertical = false;
  // Clip: rectangles as (left, top) (right, bottom) pairs in points; empty: no clip.
  std::vector<JobPoint> clipRects;
  bool operator==(const JobItem&) const = default;
};

// A page that names an orientation other than the one the job is printing in is printed after
// the application resets the device to it (the engine's DrvResetPDEV between pages).
enum class JobOrientation { Unchanged, Portrait, Landscape };

// A page holds its items, or, in a job outline, where they stand in the job's text.
struct JobPage {
  int line = 0;
  std::vector<JobItem> items;
  JobOrientation orientation = JobOrientation::Unchanged;
  std::size_t textBegin = 0;  // outline: the lines after the page's own line ...
  std::size_t textEnd = 0;    // ... up to the next page's line
  // Outline: the page's items as they were checked (tools/xlprint/held_items.h), while the job's
  // bound for them lasts; a page past it reads its items from its text again.
  bool held = false;
  std::vector<uint8_t> heldItems;
};

// The text a job outline reads its pages' items from, as it was checked.
struct JobText {
  std::string text;
  std::string origin;
  std::string baseDir;
};

struct JobDescription {
  std::u16string documentName = u"xlprint job";
  // Overlay items of the job text: record the job as this overlay, or print over this one.
  std::string overlayRecord;
  std::string overlayUse;
  std::vector<JobPage> pages;
  std::shared_ptr<const JobText> source;  // set for an outline
};

// Parses a job text. `origin` names it in error messages; images named relative to `baseDir`.
// FALSE with *error set ("job.txt:12: unknown item 'circle'") on the first fault.
bool ParseJobDescription(const std::string& text, const std::string& origin, const std::string& baseDir,
                         JobDescription* job, std::string* error);

// The same checks over the whole text, but a long job is held as its text: a page keeps where
// its items stand, and the items as they were checked while the job's pages together hold no
// more than `heldBytes` of them; the items of the pages after that are read again from the
// text when the page is printed.
constexpr std::size_t kJobHeldItemBytes = 8u << 20;
bool ParseJobOutline(std::string text, const std::string& origin, const std::string& baseDir,
                     JobDescription* job, std::string* error, std::size_t heldBytes = kJobHeldItemBytes);

struct HeldReading;

// Reads one page's items in order, one at a time: those the page holds, or for an outline those
// its text gives, each parsed when it is asked for, so that a page is never held parsed whole.
class JobPageReader {
 public:
  JobPageReader(const JobDescription& job, std::size_t page);
  ~JobPageReader();
  JobPageReader(const JobPageReader&) = delete;
  JobPageReader& operator=(const JobPageReader&) = delete;
  // Back to the page's first item: the engine plays a banded page's items once a band.
  void Rewind();
  // The next item, valid until the next call; NULL at the page's end, or on a fault with
  // *error set.
  const JobItem* Next(std::string* error);

 private:
  struct Lines;
  const JobDescription& job_;
  std::size_t page_;
  std::size_t next_ = 0;  // of the items a page holds
  std::unique_ptr<Lines> lines_;
  std::unique_ptr<HeldReading> held_;  // of an outline page's held items
  JobItem item_;
  std::string error_;
};

// The items of one page: those it holds, or for an outline those its text gives.
bool JobPageItems(const JobDescription& job, std::size_t page, std::vector<JobItem>* items, std::string* error);
