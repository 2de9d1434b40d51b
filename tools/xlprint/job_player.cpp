#include "tools/xlprint/job_player.h"

#include "tools/xlprint/shown_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "plat/engine_builders.h"
#include "plat/engine_calls.h"
#include "plat/engine_control.h"
#include "plat/kernel.h"
#include "plat/path_translation.h"
#include "tools/xlprint/ddi_names.h"
#include "tools/xlprint/png_image.h"

namespace {

constexpr MIX kCopyPen = 0x0D0D;      // R2_COPYPEN in both halves
constexpr ROP4 kSourceCopy = 0xCCCC;
constexpr LONG kJobDpi = 600;
constexpr ULONG kQueryFontTreeGlyphSet = 3;   // QFT_GLYPHSET
constexpr ULONG kQueryEscapeSupport = 8;      // QUERYESCSUPPORT
constexpr DWORD kFirstFontEscape = 0x100;
constexpr DWORD kLastFontEscape = 0x3FE;
constexpr LONG kLastBand = -1;  // both origin words once the driver has ended the page

const char* ItemName(JobItemKind kind) {
  switch (kind) {
    case JobItemKind::Text: return "text";
    case JobItemKind::Line: return "line";
    case JobItemKind::Rect: return "rect";
    case JobItemKind::Polygon: return "polygon";
    case JobItemKind::Bezier: return "bezier";
    case JobItemKind::Gradient: return "gradient";
    case JobItemKind::Image: return "image";
    case JobItemKind::Clip: return "clip";
    case JobItemKind::Escape: return "escape";
    case JobItemKind::Gamut: return "gamut";
  }
  return "item";
}

// The engine objects of one kind a drawing call made: a few, held without an allocation.
template <class T>
class Held {
 public:
  void push_back(T v) {
    if (count_ < kInline) inline_[count_++] = v;
    else more_.push_back(v);
  }
  template <class F>
  void Each(F release) const {
    for (std::size_t i = 0; i < count_; ++i) release(inline_[i]);
    for (T v : more_) release(v);
  }

 private:
  static constexpr std::size_t kInline = 4;
  T inline_[kInline]{};
  std::size_t count_ = 0;
  std::vector<T> more_;
};

// Engine objects of one drawing call, released whatever happens.
struct Objects {
  Held<PATHOBJ*> paths;
  Held<BRUSHOBJ*> brushes;
  Held<HSURF> surfaces;
  Held<SURFOBJ*> locked;
  Held<XLATEOBJ*> xlates;
  Held<HPALETTE> palettes;
  FONTOBJ* font = nullptr;
  STROBJ* string = nullptr;
  CLIPOBJ* clip = nullptr;
  CLIPOBJ* kept = nullptr;  // the page's clip, which the player keeps while it is unchanged
  void DropClip() {
    if (clip != nullptr && clip != kept) EngDeleteClip(clip);
    clip = nullptr;
  }
  ~Objects() {
    if (string != nullptr) EngBld_DeleteString(string);
    if (font != nullptr) EngBld_DeleteFont(font);
    DropClip();
    paths.Each(EngDeletePath);
    brushes.Each(EngBld_DeleteBrush);
    xlates.Each(EngBld_DeleteXlate);
    locked.Each(EngUnlockSurface);
    surfaces.Each(EngDeleteSurface);
    palettes.Each(EngDeletePalette);
  }
};

class Player {
 public:
  Player(DriverHost& host, const PlayOptions& options, PlayResult* result)
      : host_(host), options_(options), result_(result), orientation_(options.orientation) {
    TakeDevice();
  }

  ~Player() {
    ForgetClip();
    ForgetTrivialClip();
    ForgetKept();
  }
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  bool Page(const JobPage& page, JobPageReader& items, unsigned number, std::string* error) {
    SetClip({});
    ForgetTrivialClip();
    ForgetKept();
    if (page.orientation != JobOrientation::Unchanged && page.orientation != orientation_) {
      if (!Reset(page.orientation, error)) return Where(number, page.line, "page", error);
    }
    if (!host_.StartPage(error)) return Where(number, page.line, "page", error);
    if (host_.IsBandingSurface()) return Bands(page, items, number, error);
    if (!Items(items, number, true, error)) return false;
    if (!host_.SendPage(error)) return Where(number, page.line, "page", error);
    return true;
  }

 private:
  // The engine's playback of a page on a banding surface: every drawing call of the page once a
  // band, in the band's coordinates and clipped to it, until the driver ends the page. A page
  // has at most one band a device row or column, so a driver that never ends it cannot hold
  // the run.
  bool Bands(const JobPage& page, JobPageReader& items, unsigned number, std::string* error) {
    const std::vector<RECTL> pageClip = clipRects_;
    const unsigned long bandLimit =
        static_cast<unsigned long>(std::max(host_.gdiInfo().ulHorzRes, host_.gdiInfo().ulVertRes)) + 1;
    POINTL origin{0, 0};
    if (!host_.StartBanding(&origin, error)) return Where(number, page.line, "page", error);
    banding_ = true;
    bool ok = true;
    for (unsigned long n = 0; ok; ++n) {
      if (n == bandLimit) {
        *error = "the driver did not end the page after " + std::to_string(n) + " bands";
        ok = Where(number, page.line, "page", error);
        break;
      }
      band_ = origin;
      SetClip(pageClip);
      ++result_->bands;
      if (!Items(items, number, n == 0, error)) {
        ok = false;
        break;
      }
      if (!host_.NextBand(&origin, error)) {
        ok = Where(number, page.line, "page", error);
        break;
      }
      if (origin.x == kLastBand && origin.y == kLastBand) break;
    }
    banding_ = false;
    band_ = POINTL{0, 0};
    ForgetClip();
    return ok;
  }

  bool Items(JobPageReader& items, unsigned number, bool count, std::string* error) {
    items.Rewind();
    std::string fault;
    while (const JobItem* next = items.Next(&fault)) {
      const JobItem& item = *next;
      std::string why;
      DWORD code = 0;
      if (Item(item, &why, &code)) {
        if (count && item.kind != JobItemKind::Clip && item.kind != JobItemKind::Escape && item.kind != JobItemKind::Gamut)
          ++result_->itemsDrawn;
        continue;
      }
      if (options_.skipRefused && code != 0) {
        if (count) ++result_->itemsSkipped;
        if (host_.verbose()) std::fprintf(stderr, "xlprint: note: page %u, line %d (%s) skipped: %s\n", number, item.line, ItemName(item.kind), Shown(why).c_str());
        continue;
      }
      *error = why;
      return Where(number, item.line, ItemName(item.kind), error);
    }
    if (!fault.empty()) *error = fault;
    return fault.empty();
  }

  void TakeDevice() {
    pso_ = host_.surface();
    LearnChannelOrder();
    dpiX_ = host_.gdiInfo().ulLogPixelsX != 0 ? static_cast<LONG>(host_.gdiInfo().ulLogPixelsX) : kJobDpi;
    dpiY_ = host_.gdiInfo().ulLogPixelsY != 0 ? static_cast<LONG>(host_.gdiInfo().ulLogPixelsY) : kJobDpi;
    page_ = RECTL{0, 0, pso_->sizlBitmap.cx, pso_->sizlBitmap.cy};
  }

  // The application's ResetDC before the page: the same settings in the page's orientation.
  bool Reset(JobOrientation orientation, std::string* error) {
    if (!options_.resetDevmode) {
      if (host_.verbose()) std::fprintf(stderr, "xlprint: note: no devmode to reset the device with; the page keeps the device's orientation\n");
      return true;
    }
    std::vector<unsigned char> devmode;
    if (!options_.resetDevmode(orientation, &devmode, error)) return false;
    if (!host_.ResetDevice(reinterpret_cast<DEVMODEW*>(devmode.data()), error)) return false;
    orientation_ = orientation;
    TakeDevice();
    return true;
  }

  static bool Where(unsigned number, int line, const char* what, std::string* error) {
    *error = "page " + std::to_string(number) + ", job line " + std::to_string(line) + " (" + what + "): " + *error;
    return false;
  }

  LONG X(int32_t dots) const { return static_cast<LONG>(static_cast<long long>(dots) * dpiX_ / kJobDpi); }
  LONG Y(int32_t dots) const { return static_cast<LONG>(static_cast<long long>(dots) * dpiY_ / kJobDpi); }
  // On a banding surface the engine draws each band with the page moved up and left by the
  // band's origin, so the band's own pixels start at the surface's (0, 0).
  POINTL Device(const JobPoint& p) const { return POINTL{X(p.x) - band_.x, Y(p.y) - band_.y}; }
  POINTFIX Fix(const JobPoint& p) const {
    const POINTL d = Device(p);
    return POINTFIX{d.x * 16, d.y * 16};
  }
  POINTL BandOrigin() const { return POINTL{-band_.x, -band_.y}; }

  // Where the device's palette keeps red, green and blue in a pixel, learnt as the engine
  // realises an application's colour: through a translation from an 0x00RRGGBB surface.
  void LearnChannelOrder() {
    redShift_ = 16, greenShift_ = 8, blueShift_ = 0;
    if (pso_->iBitmapFormat == BMF_1BPP) return;
    HBITMAP rgb = EngCreateBitmap(SIZEL{1, 1}, 4, BMF_32BPP, BMF_TOPDOWN, nullptr);
    if (rgb == nullptr) return;
    SURFOBJ* source = EngLockSurface(reinterpret_cast<HSURF>(rgb));
    XLATEOBJ* xlate = source != nullptr ? EngBld_XlateForSurfaces(source, pso_) : nullptr;
    if (xlate != nullptr) {
      auto shiftOf = [xlate](ULONG probe) {
        const ULONG v = XLATEOBJ_iXlate(xlate, probe);
        return v == 0xFFu << 16 ? 16 : v == 0xFFu << 8 ? 8 : v == 0xFFu ? 0 : -1;
      };
      const int r = shiftOf(0xFF0000), g = shiftOf(0x00FF00), b = shiftOf(0x0000FF);
      if (r >= 0 && g >= 0 && b >= 0) redShift_ = r, greenShift_ = g, blueShift_ = b;
      EngBld_DeleteXlate(xlate);
    }
    if (source != nullptr) EngUnlockSurface(source);
    EngDeleteSurface(reinterpret_cast<HSURF>(rgb));
  }

  // A colour as a pixel value of the device surface.
  ULONG Pixel(const JobColour& c) const {
    if (pso_->iBitmapFormat == BMF_1BPP) return (c.r * 30 + c.g * 59 + c.b * 11) >= 12750 ? 1 : 0;
    return (static_cast<ULONG>(c.r) << redShift_) | (static_cast<ULONG>(c.g) << greenShift_) |
           (static_cast<ULONG>(c.b) << blueShift_);
  }

  bool Fail(std::string* why, const char* what) {
    *why = std::string("the engine could not build the ") + what + " (out of memory or bad values)";
    return false;
  }

  // The driver's answer: FALSE names the call and its error; *code keeps the error for skipping.
  bool Answer(const char* name, BOOL ok, std::string* why, DWORD* code, const std::string& detail = std::string()) {
    DWORD error = GetLastError();
    host_.Traced(name, ok != FALSE, detail);
    if (ok) return true;
    *why = DriverHost::DdiFailure(name, error);
    *code = error != 0 ? error : 1;
    return false;
  }

  // The clip of a drawing call. As the engine keeps a device context's clip object while the
  // clip is unchanged, every call between two clip items gets the same object (the same iUniq),
  // so that a driver sends the clip once, not before every item. Without a clip, every call gets
  // the one trivial clip, its bounds those of the call.
  CLIPOBJ* Clip(const RECTL& bounds, Objects* o) {
    if (!banding_ && clipRects_.empty()) {
      if (trivial_ == nullptr && (trivial_ = EngBld_TrivialClip(&bounds)) == nullptr) return nullptr;
      trivial_->rclBounds = RECTL{std::min(bounds.left, bounds.right), std::min(bounds.top, bounds.bottom),
                                  std::max(bounds.left, bounds.right), std::max(bounds.top, bounds.bottom)};
      o->kept = trivial_;
      return trivial_;
    }
    if (clip_ == nullptr) {
      if (!banding_) {
        clip_ = EngBld_ClipFromRects(clipRects_.data(), static_cast<ULONG>(clipRects_.size()));
      } else {
        // A band's calls never reach past the band: the page's clip cut to the band surface.
        std::vector<RECTL> inBand;
        for (const RECTL& r : clipRects_.empty() ? std::vector<RECTL>{page_} : clipRects_) {
          const RECTL c = Intersection(r, page_);
          if (c.left < c.right && c.top < c.bottom) inBand.push_back(c);
        }
        clip_ = EngBld_ClipFromRects(inBand.data(), static_cast<ULONG>(inBand.size()));
      }
    }
    o->kept = clip_;
    return clip_;
  }

  void SetClip(std::vector<RECTL> rects) {
    ForgetClip();
    clipRects_ = std::move(rects);
  }

  void ForgetClip() {
    if (clip_ != nullptr) EngDeleteClip(clip_);
    clip_ = nullptr;
  }

  void ForgetTrivialClip() {
    if (trivial_ != nullptr) EngDeleteClip(trivial_);
    trivial_ = nullptr;
  }

  // A solid brush the engine keeps for a device context's pen or brush while its colour is
  // unchanged: the items of one colour share one brush object, as they share the world
  // transform. Both live for a page.
  struct KeptBrush {
    BRUSHOBJ* brush = nullptr;
    ULONG pixel = 0;
  };

  BRUSHOBJ* Kept(KeptBrush* kept, ULONG pixel) {
    if (kept->brush != nullptr && kept->pixel == pixel) return kept->brush;
    if (kept->brush != nullptr) EngBld_DeleteBrush(kept->brush);
    kept->brush = EngBld_SolidBrush(pixel);
    kept->pixel = pixel;
    return kept->brush;
  }

  void ForgetKept() {
    for (KeptBrush* kept : {&pen_, &fill_}) {
      if (kept->brush != nullptr) EngBld_DeleteBrush(kept->brush);
      *kept = KeptBrush{};
    }
    if (identity_ != nullptr) EngBld_DeleteXform(identity_);
    identity_ = nullptr;
  }

  static RECTL Intersection(const RECTL& a, const RECTL& b) {
    return RECTL{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  }

  BRUSHOBJ* Brush(const JobFill& fill, Objects* o) {
    BRUSHOBJ* brush = nullptr;
    switch (fill.kind) {
      case JobFillKind::None:
        return nullptr;
      case JobFillKind::Solid:
        if (Halftoned(fill.color)) return Halftone(fill.color, o);
        return Kept(&fill_, Pixel(fill.color));
      case JobFillKind::Hatch:
        brush = EngBld_HatchBrush(fill.hatch, Pixel(fill.color), Pixel(JobColour{255, 255, 255}), pso_);
        break;
      case JobFillKind::Pattern: {
        static const BYTE kChecker[8] = {0x0F, 0x0F, 0x0F, 0x0F, 0xF0, 0xF0, 0xF0, 0xF0};
        static const BYTE kDots[8] = {0xFF, 0xFF, 0xE7, 0xC3, 0xC3, 0xE7, 0xFF, 0xFF};
        static const BYTE kBricks[8] = {0x00, 0xFE, 0xFE, 0xFE, 0x00, 0xEF, 0xEF, 0xEF};
        const BYTE* rows = fill.pattern == "checker" ? kChecker : fill.pattern == "dots" ? kDots : kBricks;
        HBITMAP bitmap = EngCreateBitmap(SIZEL{8, 8}, 4, BMF_1BPP, BMF_TOPDOWN, nullptr);
        if (bitmap == nullptr) return nullptr;
        o->surfaces.push_back(reinterpret_cast<HSURF>(bitmap));
        SURFOBJ* pattern = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
        if (pattern == nullptr) return nullptr;
        o->locked.push_back(pattern);
        for (int y = 0; y < 8; ++y) static_cast<BYTE*>(pattern->pvScan0)[y * pattern->lDelta] = rows[y];
        // Bit 0 is the pattern's colour, bit 1 the paper.
        ULONG colors[2] = {(static_cast<ULONG>(fill.color.r) << 16) | (fill.color.g << 8) | fill.color.b, 0xFFFFFF};
        HPALETTE palette = EngCreatePalette(PAL_INDEXED, 2, colors, 0, 0, 0);
        if (palette == nullptr) return nullptr;
        o->palettes.push_back(palette);
        EngCtl_SetSurfacePalette(reinterpret_cast<HSURF>(bitmap), palette);
        XLATEOBJ* xlate = EngBld_XlateForSurfaces(pattern, pso_);
        if (xlate == nullptr) return nullptr;
        o->xlates.push_back(xlate);
        brush = EngBld_PatternBrush(pattern, xlate, pso_);
        break;
      }
    }
    if (brush != nullptr) o->brushes.push_back(brush);
    return brush;
  }

  static bool BlackOrWhite(const JobColour& c) { return c.r == c.g && c.g == c.b && (c.r == 0 || c.r == 255); }

  // A brush colour between black and white on a one-bit surface is realised by the engine as its
  // halftone of the two, unless the device asks for the nearest colour; on a deeper surface, and
  // for black and white, the brush is the colour's pixel.
  bool Halftoned(const JobColour& c) {
    if (BlackOrWhite(c) || pso_->iBitmapFormat != BMF_1BPP) return false;
    return AskDither(c) != DCR_SOLID;
  }

  BRUSHOBJ* Halftone(const JobColour& c, Objects* o) {
    const ULONG rgb = (static_cast<ULONG>(c.r) << 16) | (static_cast<ULONG>(c.g) << 8) | c.b;
    BRUSHOBJ* brush = EngBld_HalftoneBrush(rgb, pso_);
    if (brush != nullptr) o->brushes.push_back(brush);
    return brush;
  }

  // A device that dithers is asked how to show a brush colour its surface cannot hold exactly;
  // DCR_HALFTONE when it is not asked.
  ULONG AskDither(const JobColour& c) {
    // A device that dithers to one bit holds only black and white.
    const bool exact = host_.devInfo().iDitherFormat != BMF_1BPP || BlackOrWhite(c);
    if (exact || (host_.devInfo().flGraphicsCaps & (GCAPS_COLOR_DITHER | GCAPS_MONO_DITHER)) == 0) return DCR_HALFTONE;
    auto dither = host_.Ddi<ULONG (*)(DHPDEV, ULONG, ULONG, ULONG*)>(INDEX_DrvDitherColor);
    if (dither == nullptr) return DCR_HALFTONE;
    ULONG cells[64] = {};
    const ULONG rgb = (static_cast<ULONG>(c.b) << 16) | (static_cast<ULONG>(c.g) << 8) | c.r;
    SetLastError(0);
    const ULONG answer = dither(pso_->dhpdev, 0, rgb, cells);
    char detail[48];
    std::snprintf(detail, sizeof detail, "#%02X%02X%02X = %s", c.r, c.g, c.b,
                  answer == DCR_SOLID ? "solid" : answer == DCR_DRIVER ? "driver pattern" : answer == DCR_HALFTONE ? "halftone" : "?");
    host_.Traced("DrvDitherColor", true, detail);
    return answer;
  }

  // Pen width in dots to a geometric width in device pixels; 0 stays a cosmetic line.
  void Pen(const JobPen& pen, LINEATTRS* la, std::vector<FLOAT_LONG>* style) {
    *la = LINEATTRS{};
    la->iJoin = pen.join;
    la->iEndCap = pen.cap;
    la->eMiterLimit = 10.0f;
    float unit = 1.0f;
    if (pen.width > 0) {
      la->fl = LA_GEOMETRIC;
      la->elWidth.e = static_cast<float>(X(pen.width) > 0 ? X(pen.width) : 1);
      unit = la->elWidth.e;
    } else {
      la->elWidth.l = 1;
    }
    std::vector<int> lengths;
    switch (pen.style) {
      case JobPenStyle::Solid: break;
      case JobPenStyle::Dash: lengths = {6, 3}; break;
      case JobPenStyle::Dot: lengths = {1, 2}; break;
      case JobPenStyle::DashDot: lengths = {6, 2, 1, 2}; break;
    }
    if (lengths.empty()) return;
    la->fl |= LA_STYLED;
    for (int n : lengths) {
      FLOAT_LONG v{};
      if (pen.width > 0) v.e = unit * static_cast<float>(n); else v.l = n;
      style->push_back(v);
    }
    la->cstyle = static_cast<ULONG>(style->size());
    la->pstyle = style->data();
  }

  RECTL Bounds(std::span<const JobPoint> points) const {
    const POINTL first = Device(points[0]);
    RECTL r{first.x, first.y, first.x, first.y};
    for (const auto& p : points) {
      POINTL d = Device(p);
      if (d.x < r.left) r.left = d.x;
      if (d.y < r.top) r.top = d.y;
      if (d.x > r.right) r.right = d.x;
      if (d.y > r.bottom) r.bottom = d.y;
    }
    ++r.right;
    ++r.bottom;
    return r;
  }

  bool Item(const JobItem& item, std::string* why, DWORD* code) {
    Objects o;
    POINTL brushOrigin = BandOrigin();
    switch (item.kind) {
      case JobItemKind::Clip: {
        std::vector<RECTL> rects;
        for (std::size_t i = 0; i + 1 < item.clipRects.size(); i += 2) {
          POINTL a = Device(item.clipRects[i]), b = Device(item.clipRects[i + 1]);
          rects.push_back(RECTL{a.x, a.y, b.x, b.y});
        }
        SetClip(std::move(rects));
        return true;
      }
      case JobItemKind::Escape: return Escape(item);
      case JobItemKind::Gamut: return Gamut(item, &o, why);
      case JobItemKind::Text: return Text(item, &o, why, code);
      case JobItemKind::Gradient: return Gradient(item, &o, why, code);
      case JobItemKind::Image: return Image(item, &o, why, code);
      case JobItemKind::Line:
        if (item.points.size() == 2 && item.pen.width == 0 && item.pen.style == JobPenStyle::Solid &&
            item.pen.brush.kind == JobFillKind::None) {
          // A plain hairline is what an application's LineTo becomes.
          POINTL a = Device(item.points[0]), b = Device(item.points[1]);
          RECTL bounds = Bounds(item.points);
          if ((o.clip = Clip(bounds, &o)) == nullptr) return Fail(why, "clip");
          BRUSHOBJ* pen = Kept(&pen_, Pixel(item.pen.color));
          if (pen == nullptr) return Fail(why, "pen");
          auto lineTo = host_.Ddi<BOOL (*)(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, LONG, LONG, LONG, LONG, RECTL*, MIX)>(INDEX_DrvLineTo);
          SetLastError(0);
          const BOOL drawn = lineTo(pso_, o.clip, pen, a.x, a.y, b.x, b.y, &bounds, kCopyPen);
          host_.Traced("DrvLineTo", drawn != FALSE, std::string());
          if (drawn) return true;
          // A driver may decline a LineTo; the engine then strokes the same line as a path,
          // through the same clip.
          return Path(item, &o, &brushOrigin, why, code);
        }
        [[fallthrough]];
      case JobItemKind::Rect:
      case JobItemKind::Polygon:
      case JobItemKind::Bezier:
        return Path(item, &o, &brushOrigin, why, code);
    }
    return true;
  }

  // A filled rectangle without an outline is the region painting applications ask for: no path
  // is made for it.
  bool Paint(const JobItem& item, std::span<const JobPoint> outline, Objects* o, POINTL* brushOrigin, std::string* why,
             DWORD* code) {
    RECTL bounds = Bounds(outline);
    if (o->clip == nullptr && (o->clip = Clip(bounds, o)) == nullptr) return Fail(why, "clip");
    BRUSHOBJ* fill = Brush(item.fill, o);
    if (fill == nullptr) return Fail(why, "brush");
    const RECTL painted = banding_ ? Intersection(bounds, page_) : bounds;
    CLIPOBJ* region = EngBld_ClipFromRects(&painted, painted.left < painted.right && painted.top < painted.bottom ? 1 : 0);
    if (region == nullptr) return Fail(why, "clip");
    o->DropClip();
    o->clip = region;
    auto paint = host_.Ddi<BOOL (*)(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX)>(INDEX_DrvPaint);
    SetLastError(0);
    return Answer("DrvPaint", paint(pso_, o->clip, fill, brushOrigin, kCopyPen), why, code);
  }

  bool Path(const JobItem& item, Objects* o, POINTL* brushOrigin, std::string* why, DWORD* code) {
    PATHOBJ* path = nullptr;
    std::span<const JobPoint> outline = item.points;
    JobPoint corners[4];
    if (item.kind == JobItemKind::Rect) {
      const JobPoint a = item.points[0], b = item.points[1];
      corners[0] = a, corners[1] = JobPoint{b.x, a.y}, corners[2] = b, corners[3] = JobPoint{a.x, b.y};
      outline = corners;
    }
    const bool stroke = item.pen.present || item.fill.kind == JobFillKind::None;
    if (!stroke && item.kind == JobItemKind::Rect && item.fill.kind == JobFillKind::Solid && clipRects_.empty())
      return Paint(item, outline, o, brushOrigin, why, code);
    fixes_.clear();
    if (item.kind == JobItemKind::Bezier) {
      path = EngCreatePath();
      if (path != nullptr) {
        o->paths.push_back(path);
        for (std::size_t i = 1; i < item.points.size(); ++i) fixes_.push_back(Fix(item.points[i]));
        if (!PATHOBJ_bMoveTo(path, Fix(item.points[0])) ||
            !PATHOBJ_bPolyBezierTo(path, fixes_.data(), static_cast<ULONG>(fixes_.size())))
          return Fail(why, "path");
        if (item.fill.kind != JobFillKind::None && !PATHOBJ_bCloseFigure(path)) return Fail(why, "path");
      }
    } else {
      for (const auto& p : outline) fixes_.push_back(Fix(p));
      path = EngBld_PathFromPoints(fixes_.data(), static_cast<ULONG>(fixes_.size()), item.kind != JobItemKind::Line);
      if (path != nullptr) o->paths.push_back(path);
    }
    if (path == nullptr) return Fail(why, "path");
    RECTL bounds = Bounds(outline);
    if (o->clip == nullptr && (o->clip = Clip(bounds, o)) == nullptr) return Fail(why, "clip");
    BRUSHOBJ* fill = Brush(item.fill, o);
    if (item.fill.kind != JobFillKind::None && fill == nullptr) return Fail(why, "brush");
    const FLONG rule = item.winding ? FP_WINDINGMODE : FP_ALTERNATEMODE;
    if (!stroke) {
      auto fillPath = host_.Ddi<BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG)>(INDEX_DrvFillPath);
      SetLastError(0);
      return Answer("DrvFillPath", fillPath(pso_, path, o->clip, fill, brushOrigin, kCopyPen, rule), why, code);
    }
    LINEATTRS la;
    std::vector<FLOAT_LONG> style;
    Pen(item.pen, &la, &style);
    if (identity_ == nullptr) {
      const XFORML identity{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
      if ((identity_ = EngBld_CreateXform(&identity)) == nullptr) return Fail(why, "transform");
    }
    // A wide pen is drawn with a brush of its colour, a cosmetic one in the nearest colour.
    BRUSHOBJ* pen = item.pen.brush.kind != JobFillKind::None ? Brush(item.pen.brush, o)
                    : item.pen.width > 0 && Halftoned(item.pen.color) ? Halftone(item.pen.color, o)
                                                                      : Kept(&pen_, Pixel(item.pen.color));
    if (pen == nullptr) return Fail(why, "pen");
    if (fill == nullptr) {
      auto strokePath = host_.Ddi<BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX)>(
          INDEX_DrvStrokePath);
      SetLastError(0);
      return Answer("DrvStrokePath", strokePath(pso_, path, o->clip, identity_, pen, brushOrigin, &la, kCopyPen), why, code);
    }
    auto strokeAndFill = host_.Ddi<BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*,
                                            POINTL*, MIX, FLONG)>(INDEX_DrvStrokeAndFillPath);
    SetLastError(0);
    const BOOL both = strokeAndFill(pso_, path, o->clip, identity_, pen, &la, fill, brushOrigin, kCopyPen, rule);
    if (both || GetLastError() != 0) return Answer("DrvStrokeAndFillPath", both, why, code);
    // A driver may decline the call without an error; the engine then fills the path and strokes
    // it in two calls.
    host_.Traced("DrvStrokeAndFillPath", false, "declined: filled, then stroked");
    auto fillPath = host_.Ddi<BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG)>(INDEX_DrvFillPath);
    auto strokePath = host_.Ddi<BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX)>(
        INDEX_DrvStrokePath);
    PATHOBJ_vEnumStart(path);
    SetLastError(0);
    if (!Answer("DrvFillPath", fillPath(pso_, path, o->clip, fill, brushOrigin, kCopyPen, rule), why, code)) return false;
    PATHOBJ_vEnumStart(path);
    SetLastError(0);
    return Answer("DrvStrokePath", strokePath(pso_, path, o->clip, identity_, pen, brushOrigin, &la, kCopyPen), why, code);
  }

  bool Text(const JobItem& item, Objects* o, std::string* why, DWORD* code) {
    const LONG em = static_cast<LONG>(static_cast<long long>(item.sizePoints) * dpiY_ / 72);
    if (item.device) {
      if (!DeviceFont(item, em, o, why, code)) return false;
    } else {
      o->font = EngBld_CreateFontFromFace(item.face.c_str(), item.bold, item.italic, em, nullptr, dpiY_);
      if (o->font == nullptr) {
        *why = "no installed font matches the face '" + XlUtf8FromUtf16(item.face) + "'";
        return false;
      }
      // The engine asks how the driver wants the glyphs of a font it realises.
      auto glyphMode = host_.Ddi<ULONG (*)(DHPDEV, FONTOBJ*)>(INDEX_DrvGetGlyphMode);
      if (glyphMode != nullptr) {
        ULONG mode = glyphMode(pso_->dhpdev, o->font);
        host_.Traced("DrvGetGlyphMode", true, "mode " + std::to_string(mode));
      }
    }
    const ULONG length = static_cast<ULONG>(item.text.size());
    o->string = EngBld_CreateString(o->font, item.text.c_str(), length, Device(item.points[0]), nullptr, FALSE);
    if (o->string == nullptr) return Fail(why, "string");
    if (item.device) {
      // A resident face has no glyphs here: the engine places its characters by the advance
      // widths the driver reports, or a proportional face would print at one average pitch.
      std::vector<LONG> advances;
      if (DeviceFontMetrics(o, &advances) && advances.size() == length) {
        EngBld_DeleteString(o->string);
        o->string = EngBld_CreateString(o->font, item.text.c_str(), length, Device(item.points[0]), advances.data(), FALSE);
        if (o->string == nullptr) return Fail(why, "string");
      }
    }
    RECTL bounds = page_;
    if ((o->clip = Clip(bounds, o)) == nullptr) return Fail(why, "clip");
    BRUSHOBJ* fore = EngBld_SolidBrush(Pixel(item.color));
    if (fore == nullptr) return Fail(why, "brush");
    o->brushes.push_back(fore);
    POINTL origin = BandOrigin();
    auto textOut = host_.Ddi<BOOL (*)(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*,
                                      MIX)>(INDEX_DrvTextOut);
    SetLastError(0);
    return Answer("DrvTextOut", textOut(pso_, o->string, o->font, o->clip, nullptr, nullptr, fore, nullptr, &origin, kCopyPen),
                  why, code, host_.verbose() ? "\"" + XlUtf8FromUtf16(item.text) + "\"" : std::string());
  }

  // A resident font: the engine learns its metrics from DrvQueryFont, by face number or name.
  bool DeviceFont(const JobItem& item, LONG em, Objects* o, std::string* why, DWORD* code) {
    auto queryFont = host_.Ddi<PIFIMETRICS (*)(DHPDEV, ULONG_PTR, ULONG, ULONG_PTR*)>(INDEX_DrvQueryFont);
    const DHPDEV dhpdev = pso_->dhpdev;
    const std::string face = XlUtf8FromUtf16(item.face);
    ULONG wanted = 0;
    if (face.find_first_not_of("0123456789") == std::string::npos && face.size() < 6) wanted = static_cast<ULONG>(std::stoul(face));
    // The engine asks for as many faces as the device information announces.
    const ULONG faces = static_cast<ULONG>(host_.devInfo().cFonts);
    if (faces == 0) {
      *why = "the driver announces no resident fonts for this device (DEVINFO cFonts is 0)";
      *code = 1;
      return false;
    }
    for (ULONG iFace = 1; iFace <= faces; ++iFace) {
      if (wanted != 0 && iFace != wanted) continue;
      ULONG_PTR id = 0;
      SetLastError(0);
      PIFIMETRICS ifi = queryFont(dhpdev, 0, iFace, &id);
      if (ifi == nullptr) return Answer("DrvQueryFont", FALSE, why, code, "face " + std::to_string(iFace));
      host_.Traced("DrvQueryFont", true, "face " + std::to_string(iFace));
      const auto* family = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFamilyName);
      const auto* faceName = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFaceName);
      if (wanted != 0 || item.face == family || item.face == faceName) {
        o->font = EngBld_CreateDeviceFont(iFace, ifi, em, nullptr, dpiY_);
        if (o->font == nullptr) return Fail(why, "device font");
        return true;
      }
    }
    *why = "the printer has no resident font '" + face + "'";
    return false;
  }

  // What the engine asks of a font the driver realises before it lays out a string: the
  // font's glyph set, the advance widths of the string's glyphs and the first glyph's metrics.
  // Their answers only shape the engine's layout, so a refusal is traced, not fatal.
  // The widths come in 28.4 device units; each advance is the step between the rounded pixel
  // positions of the sums, so rounding never accumulates along the line.
  bool DeviceFontMetrics(Objects* o, std::vector<LONG>* advances) {
    const DHPDEV dhpdev = pso_->dhpdev;
    const ULONG iFace = o->font->iFace;
    if (auto tree = host_.Ddi<PVOID (*)(DHPDEV, ULONG_PTR, ULONG, ULONG, ULONG_PTR*)>(INDEX_DrvQueryFontTree)) {
      ULONG_PTR id = 0;
      SetLastError(0);
      PVOID glyphSet = tree(dhpdev, 0, iFace, kQueryFontTreeGlyphSet, &id);
      host_.Traced("DrvQueryFontTree", glyphSet != nullptr, "face " + std::to_string(iFace) + " glyph set");
    }
    std::vector<HGLYPH> glyphs;
    STROBJ_vEnumStart(o->string);
    ULONG count = 0;
    GLYPHPOS* pos = nullptr;
    BOOL more = TRUE;
    while (more) {
      more = STROBJ_bEnumPositionsOnly(o->string, &count, &pos);
      for (ULONG i = 0; pos != nullptr && i < count; ++i) glyphs.push_back(pos[i].hg);
      if (count == 0) break;
    }
    STROBJ_vEnumStart(o->string);
    if (glyphs.empty()) return false;
    bool measured = false;
    if (auto widths = host_.Ddi<BOOL (*)(DHPDEV, FONTOBJ*, ULONG, HGLYPH*, PVOID, ULONG)>(INDEX_DrvQueryAdvanceWidths)) {
      std::vector<USHORT> advance(glyphs.size());
      SetLastError(0);
      const BOOL ok = widths(dhpdev, o->font, QAW_GETWIDTHS, glyphs.data(), advance.data(), static_cast<ULONG>(glyphs.size()));
      host_.Traced("DrvQueryAdvanceWidths", ok != FALSE, std::to_string(glyphs.size()) + " glyphs");
      if (ok != FALSE) {
        constexpr long long kFixedOne = 16;
        long long sum = 0, placed = 0;
        advances->clear();
        for (USHORT w : advance) {
          sum += w;
          const long long at = (sum + kFixedOne / 2) / kFixedOne;
          advances->push_back(static_cast<LONG>(at - placed));
          placed = at;
        }
        measured = true;
      }
    }
    if (auto data = host_.Ddi<LONG (*)(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG)>(INDEX_DrvQueryFontData)) {
      GLYPHDATA metrics{};
      SetLastError(0);
      const LONG answer = data(dhpdev, o->font, QFD_GLYPHANDBITMAP, glyphs[0], &metrics, nullptr, 0);
      host_.Traced("DrvQueryFontData", answer >= 0, "glyph " + std::to_string(glyphs[0]) + " metrics");
    }
    return measured;
  }

  // An application's escape reaches the driver through the engine; the answer says whether the
  // driver knows the escape asked about (0: no, above 0: yes, 0xFFFFFFFF: the call failed).
  // The engine hands the font escapes (0x100 to 0x3FE) to DrvFontManagement, the others to
  // DrvEscape.
  bool Escape(const JobItem& item) {
    DWORD asked = item.escapeQuery;
    const bool fontEscape = asked >= kFirstFontEscape && asked <= kLastFontEscape;
    char detail[64];
    std::snprintf(detail, sizeof detail, "QUERYESCSUPPORT 0x%X", static_cast<unsigned>(asked));
    SetLastError(0);
    ULONG answer = 0xFFFFFFFFu;
    const char* name = fontEscape ? "DrvFontManagement" : "DrvEscape";
    if (fontEscape) {
      auto manage = host_.Ddi<ULONG (*)(SURFOBJ*, FONTOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID)>(INDEX_DrvFontManagement);
      if (manage == nullptr) return true;
      answer = manage(pso_, nullptr, kQueryEscapeSupport, sizeof asked, &asked, 0, nullptr);
    } else {
      auto escape = host_.Ddi<ULONG (*)(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID)>(INDEX_DrvEscape);
      if (escape == nullptr) return true;
      answer = escape(pso_, kQueryEscapeSupport, sizeof asked, &asked, 0, nullptr);
    }
    std::snprintf(detail + std::strlen(detail), sizeof detail - std::strlen(detail), " = %ld", static_cast<long>(static_cast<LONG>(answer)));
    host_.Traced(name, answer != 0xFFFFFFFFu, detail);
    return true;
  }

  // The application's gamut check of an image (CheckBitmapBits), which the engine hands to the
  // driver's transform as a 24-bit bitmap: one answer a pixel, non-zero when the printer cannot
  // reproduce the colour.
  bool Gamut(const JobItem& item, Objects* o, std::string* why) {
    if (EngBld_DeviceIcmTransform() == nullptr) {
      *why = "a gamut check needs the device's colour management (--app-icm)";
      return false;
    }
    SIZEL pixels{};
    HBITMAP bitmap = LoadJobImage(item.file, &pixels, why);
    if (bitmap == nullptr) return false;
    o->surfaces.push_back(reinterpret_cast<HSURF>(bitmap));
    SURFOBJ* source = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
    if (source == nullptr) return Fail(why, "image surface");
    o->locked.push_back(source);

    std::vector<BYTE> results(static_cast<std::size_t>(pixels.cx) * static_cast<std::size_t>(pixels.cy), 0);
    SetLastError(0);
    const bool ok = EngBld_CheckBitmapBits(source, results.data()) != FALSE;
    GamutCheck check;
    check.pixels = static_cast<unsigned>(results.size());
    for (BYTE r : results) check.outOfGamut += r != 0 ? 1u : 0u;
    check.results = std::move(results);
    host_.Traced("DrvIcmCheckBitmapBits", ok,
                 std::to_string(check.outOfGamut) + " of " + std::to_string(check.pixels) + " pixels out of gamut");
    if (!ok) {
      *why = DriverHost::DdiFailure("DrvIcmCheckBitmapBits", GetLastError());
      return false;
    }
    result_->gamutChecks.push_back(std::move(check));
    return true;
  }

  bool Gradient(const JobItem& item, Objects* o, std::string* why, DWORD* code) {
    const POINTL a = Device(item.points[0]), b = Device(item.points[1]);
    auto c16 = [](uint8_t v) { return static_cast<COLOR16>(v << 8); };
    TRIVERTEX vertices[2] = {{a.x, a.y, c16(item.from.r), c16(item.from.g), c16(item.from.b), 0},
                             {b.x, b.y, c16(item.to.r), c16(item.to.g), c16(item.to.b), 0}};
    GRADIENT_RECT mesh{0, 1};
    RECTL extents{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    if ((o->clip = Clip(extents, o)) == nullptr) return Fail(why, "clip");
    POINTL ditherOrigin{0, 0};
    auto gradientFill = host_.Ddi<BOOL (*)(SURFOBJ*, CLIPOBJ*, XLATEOBJ*, TRIVERTEX*, ULONG, PVOID, ULONG, RECTL*, POINTL*,
                                           ULONG)>(INDEX_DrvGradientFill);
    // The vertices are in the context's colours; under the device's colour management the
    // engine hands the translation that carries the device's transform with them.
    XLATEOBJ* xlate = nullptr;
    if (EngBld_DeviceIcmTransform() != nullptr) {
      if ((xlate = EngBld_CreateXlate(nullptr, nullptr)) == nullptr) return Fail(why, "colour translation");
      o->xlates.push_back(xlate);
    }
    SetLastError(0);
    return Answer("DrvGradientFill", gradientFill(pso_, o->clip, xlate, vertices, 2, &mesh, 1, &extents, &ditherOrigin,
                                                  item.vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H),
                  why, code);
  }

  bool Image(const JobItem& item, Objects* o, std::string* why, DWORD* code) {
    SIZEL pixels{};
    HBITMAP bitmap = LoadJobImage(item.file, &pixels, why);
    if (bitmap == nullptr) return false;
    o->surfaces.push_back(reinterpret_cast<HSURF>(bitmap));
    SURFOBJ* source = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
    if (source == nullptr) return Fail(why, "image surface");
    o->locked.push_back(source);
    XLATEOBJ* xlate = EngBld_XlateForSurfaces(source, pso_);
    if (xlate == nullptr) return Fail(why, "colour translation");
    o->xlates.push_back(xlate);
    POINTL at = Device(item.points[0]);
    LONG w = item.width != 0 ? X(item.width) : X(pixels.cx * (kJobDpi / 100));
    LONG h = item.height != 0 ? Y(item.height) : Y(pixels.cy * (kJobDpi / 100));
    if (w <= 0) w = 1;
    if (h <= 0) h = 1;
    RECTL target{at.x, at.y, at.x + w, at.y + h};
    RECTL sourceRect{0, 0, pixels.cx, pixels.cy};
    if ((o->clip = Clip(target, o)) == nullptr) return Fail(why, "clip");
    if (item.alpha >= 0) {
      BLENDOBJ blend{{AC_SRC_OVER, 0, static_cast<BYTE>(item.alpha), 0}};
      auto alphaBlend = host_.Ddi<BOOL (*)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, BLENDOBJ*)>(INDEX_DrvAlphaBlend);
      SetLastError(0);
      return Answer("DrvAlphaBlend", alphaBlend(pso_, source, o->clip, xlate, &target, &sourceRect, &blend), why, code);
    }
    if (item.transparentKey) {
      // The key is a pixel value of the source bitmap, which is 24-bit.
      const ULONG key = (static_cast<ULONG>(item.transparent.r) << 16) | (item.transparent.g << 8) | item.transparent.b;
      auto transparentBlt = host_.Ddi<BOOL (*)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, ULONG, ULONG)>(
          INDEX_DrvTransparentBlt);
      SetLastError(0);
      return Answer("DrvTransparentBlt", transparentBlt(pso_, source, o->clip, xlate, &target, &sourceRect, key, 0), why, code);
    }
    if (item.rop >= 0) {
      // A stretched blit with a raster operation that also takes the brush: the item's colour.
      BRUSHOBJ* brush = EngBld_SolidBrush(Pixel(item.color));
      if (brush == nullptr) return Fail(why, "brush");
      o->brushes.push_back(brush);
      POINTL halftoneOrigin{0, 0};
      auto stretchRop = host_.Ddi<BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                                           RECTL*, RECTL*, POINTL*, ULONG, BRUSHOBJ*, DWORD)>(INDEX_DrvStretchBltROP);
      char rop[16];
      std::snprintf(rop, sizeof rop, "rop 0x%04X", static_cast<unsigned>(item.rop));
      SetLastError(0);
      return Answer("DrvStretchBltROP", stretchRop(pso_, source, nullptr, o->clip, xlate, nullptr, &halftoneOrigin, &target,
                                                   &sourceRect, nullptr, COLORONCOLOR, brush, static_cast<DWORD>(item.rop)),
                    why, code, rop);
    }
    if (item.parallelogram) {
      // Upper left, upper right and lower left corners; the fourth follows from them.
      const LONG skew = X(item.skew);
      POINTFIX corners[3] = {{at.x * 16, at.y * 16}, {(at.x + w) * 16, at.y * 16}, {(at.x + skew) * 16, (at.y + h) * 16}};
      RECTL bounds{std::min(at.x, at.x + skew), at.y, std::max(at.x + w, at.x + w + skew), at.y + h};
      o->DropClip();
      if ((o->clip = Clip(bounds, o)) == nullptr) return Fail(why, "clip");
      POINTL brushOrigin = BandOrigin();
      SetLastError(0);
      // Asked in halftone, as a picture is: a device that draws it in few colours screens it
      // instead of taking each pixel's nearest colour. A surface that does not hook the call gets
      // the engine's drawing of it through a call it does hook.
      ULONG called = 0;
      const BOOL ok = EngCall_PlgBlt(pso_, source, nullptr, o->clip, xlate, nullptr, &brushOrigin, corners, &sourceRect,
                                     nullptr, HALFTONE, &called);
      if (called == INDEX_DrvPlgBlt) return Answer("DrvPlgBlt", ok, why, code);
      return Answer(called != 0 ? XlpDdiName(called) : "EngPlgBlt", ok, why, code,
                    "(the engine's parallelogram: the surface does not hook DrvPlgBlt)");
    }
    if (item.copy) {
      // Copied pixel for pixel: the target takes the source's own size.
      RECTL copied{at.x, at.y, at.x + pixels.cx, at.y + pixels.cy};
      POINTL sourceOrigin{0, 0};
      o->DropClip();
      if ((o->clip = Clip(copied, o)) == nullptr) return Fail(why, "clip");
      auto copyBits = host_.Ddi<BOOL (*)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*)>(INDEX_DrvCopyBits);
      SetLastError(0);
      return Answer("DrvCopyBits", copyBits(pso_, source, o->clip, xlate, &copied, &sourceOrigin), why, code);
    }
    if (w == pixels.cx && h == pixels.cy) {
      POINTL sourceOrigin{0, 0};
      auto bitBlt = host_.Ddi<BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*,
                                       BRUSHOBJ*, POINTL*, ROP4)>(INDEX_DrvBitBlt);
      SetLastError(0);
      return Answer("DrvBitBlt", bitBlt(pso_, source, nullptr, o->clip, xlate, &target, &sourceOrigin, nullptr, nullptr,
                                        nullptr, kSourceCopy), why, code);
    }
    POINTL halftoneOrigin{0, 0};
    auto stretchBlt = host_.Ddi<BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                                         RECTL*, RECTL*, POINTL*, ULONG)>(INDEX_DrvStretchBlt);
    SetLastError(0);
    return Answer("DrvStretchBlt", stretchBlt(pso_, source, nullptr, o->clip, xlate, nullptr, &halftoneOrigin, &target,
                                              &sourceRect, nullptr, COLORONCOLOR), why, code,
                  std::to_string(pixels.cx) + "x" + std::to_string(pixels.cy) + " pixels");
  }

  DriverHost& host_;
  const PlayOptions& options_;
  PlayResult* result_;
  JobOrientation orientation_;
  SURFOBJ* pso_ = nullptr;
  int redShift_ = 16, greenShift_ = 8, blueShift_ = 0;  // of a colour in a device pixel
  LONG dpiX_ = kJobDpi, dpiY_ = kJobDpi;
  RECTL page_{};
  std::vector<RECTL> clipRects_;
  CLIPOBJ* clip_ = nullptr;     // made from clipRects_ when a call first needs it
  CLIPOBJ* trivial_ = nullptr;  // the clip of calls without one, for the page
  std::vector<POINTFIX> fixes_;  // a path's points, storage kept from call to call
  KeptBrush pen_, fill_;
  XFORMOBJ* identity_ = nullptr;  // the world transform of every path
  bool banding_ = false;
  POINTL band_{0, 0};  // the current band's origin on the page
};

}  // namespace

bool PlayJob(DriverHost& host, const JobDescription& job, const PlayOptions& options, PlayResult* result,
             std::string* error) {
  if (!host.StartDocument(options.documentName.empty() ? job.documentName : options.documentName, error)) {
    host.EndDocument(true, nullptr);
    return false;
  }
  Player player(host, options, result);
  for (std::size_t i = 0; i < job.pages.size(); ++i) {
    // An outline's items are read one at a time as they print, so a long page is never held.
    JobPageReader items(job, i);
    if (!player.Page(job.pages[i], items, static_cast<unsigned>(i + 1), error)) {
      host.EndDocument(true, nullptr);
      return false;
    }
  }
  return host.EndDocument(false, error);
}
