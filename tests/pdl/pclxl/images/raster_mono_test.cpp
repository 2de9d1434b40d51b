// The monochrome writers of a device that halftones its images itself, decoded back to pixels:
// 1-bit images through the gray and halftone object (a double whose screen the test applies to
// the source pixels itself), and gray-palette images, for every source depth, mirrored, scaled
// and clipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/session/session_resets.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "pdl/pclxl/images/xl_image_geometry.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/images/xl_raster_blit.h"
#include "pdl/pclxl/images/xl_raster_image.h"
#include "pdl/pclxl/session/xl_session.h"
#include "plat/engine.h"
#include "plat/engine_builders.h"
#include "support/image/halftone_double.h"
#include "support/pdl/fake_core_device.h"
#include "support/pdl/table_palette.h"
#include "support/xlstream/xl_job_view.h"

namespace {

using pdltest::TablePalette;

using pdltest::FakeCoreDevice;
using xlstream::AttrInt;
using xlstream::AttrXY;
using xlstream::JobView;

// A source of 30 x 20 pixels whose every pixel has its own colour (or palette index).
class Source {
 public:
  // Fills the bitmap first, then the colour table. Surface and depth must be set before the loop,
  // since Put writes through so_ and both Put and Value branch on bpp_.
  explicit Source(ULONG format, bool topDown = true) {
    hbm_ = EngCreateBitmap(SIZEL{kWidth, kHeight}, 0, format, topDown ? BMF_TOPDOWN : 0, nullptr);
    so_ = EngLockSurface(reinterpret_cast<HSURF>(hbm_));
    bpp_ = PDL_GetBitsPerPixel(format);
    for (LONG y = 0; y < kHeight; ++y)
      for (LONG x = 0; x < kWidth; ++x) Put(x, y, Value(x, y));
    // Red is in the low byte. The three multipliers are odd, so modulo 256 no two entries share a
    // red, green or blue level. Entry 2 gives 106, 194 and 302 & 255 = 46, that is 0x2EC26A.
    for (ULONG i = 0; i < 256; ++i) table_[i] = ((i * 53) & 0xFF) | (((i * 97) & 0xFF) << 8) | (((i * 151) & 0xFF) << 16);
    // At one bit per pixel the two entries become plain black and white; the formula would have
    // given entry 1 the colour 0x976135.
    if (bpp_ == 1) {
      table_[0] = 0x000000;
      table_[1] = 0xFFFFFF;
    }
    // Only indexed depths get a translation object, with 2, 16 or 256 entries. For 16 bits and up
    // pxlo stays null. The 99 is the identity that the halftone test expects to find in its log.
    if (bpp_ < 16) {
      xlate_ = XLATEOBJ{99, XO_TABLE, PAL_INDEXED, PAL_RGB, 1u << bpp_, table_};
      colors_.pxlo = &xlate_;
    }
    colors_.flFlags = 1;
  }
  ~Source() {
    EngUnlockSurface(so_);
    EngDeleteSurface(reinterpret_cast<HSURF>(hbm_));
  }
  // A copy would delete the same bitmap twice, and its colour block would still point at the
  // translation object and table of the first instance.
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  static constexpr LONG kWidth = 30, kHeight = 20;
  SURFOBJ* so() { return so_; }
  XlImageColourBlock* colors() { return &colors_; }
  DWORD bpp() const { return bpp_; }
  ULONG Index(LONG x, LONG y) const { return Value(x, y); }
  // 0x00BBGGRR of a pixel.
  ULONG Rgb(LONG x, LONG y) const {
    // The colour is recomputed from the position and not read back from the bitmap, so the
    // expectations don't depend on how the surface stores its rows.
    const ULONG v = Value(x, y);
    if (bpp_ < 16) return table_[v];
    if (bpp_ == 16) {
      // Widens a 5-bit channel to 8 bits, rounding to nearest: 16 gives (4080 + 15) / 31 = 132.
      // Red is taken from bits 10 to 14 and bit 15 is ignored.
      auto s = [](ULONG c) { return static_cast<ULONG>((c * 255 + 15) / 31); };
      return s((v >> 10) & 31) | (s((v >> 5) & 31) << 8) | (s(v & 31) << 16);
    }
    // For 32-bit pixels this drops the top byte, which Value fills with hash bits and which must
    // not affect the colour.
    return v & 0xFFFFFF;
  }
  ULONG Entry(ULONG i) const { return table_[i]; }

 private:
  ULONG Value(LONG x, LONG y) const {
    // A multiplicative hash, which relies on unsigned wrap-around to scatter neighbouring
    // positions, so a pixel fetched from the wrong place is likely to differ.
    const ULONG v = static_cast<ULONG>(x * 7 + y * 13 + x * y) * 2654435761u;
    // Masking keeps the value within the depth, so Put can shift it into place without disturbing
    // its neighbours. 32 bits need their own return because shifting 1u by 32 is undefined.
    if (bpp_ < 32) return (v >> 8) & ((1u << bpp_) - 1);
    return v;
  }
  void Put(LONG x, LONG y, ULONG v) {
    // The stride is signed: it is negative for a bottom-up bitmap, whose pvScan0 still addresses
    // the top row. Row 0 is therefore the top of the picture in both orientations.
    BYTE* line = static_cast<BYTE*>(so_->pvScan0) + static_cast<ptrdiff_t>(y) * so_->lDelta;
    switch (bpp_) {
      // The leftmost pixel is the highest bit. Pixel 10 lies in byte 1, is cleared with mask 0x20
      // and is set by a shift of 5.
      case 1: line[x / 8] = static_cast<BYTE>((line[x / 8] & ~(0x80 >> (x % 8))) | (v << (7 - x % 8))); break;
      // Even pixels take the high half of the byte and odd ones the low half; the other half is
      // kept.
      case 4: line[x / 2] = static_cast<BYTE>(x % 2 ? (line[x / 2] & 0xF0) | v : (line[x / 2] & 0x0F) | (v << 4)); break;
      case 8: line[x] = static_cast<BYTE>(v); break;
      default:
        // Low byte first, so the red byte as Rgb reads it comes first in memory for 24 and 32
        // bits.
        for (DWORD k = 0; k < bpp_ / 8; ++k) line[x * (bpp_ / 8) + k] = static_cast<BYTE>(v >> (8 * k));
    }
  }
  HBITMAP hbm_ = nullptr;
  SURFOBJ* so_ = nullptr;
  DWORD bpp_ = 0;
  ULONG table_[256] = {};
  XLATEOBJ xlate_{};
  XlImageColourBlock colors_{};
};

const ULONG kFormats[] = {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP};

// The page as the images paint it: a pixel's decoded value (the palette's gray level for
// indexed images), by position. Images are painted at the cursor, scaled by whole factors.
using Page = std::map<std::pair<LONG, LONG>, unsigned>;

::testing::AssertionResult Paint(const JobView& view, Page& page) {
  // Replays the operators in stream order, carrying the current palette from one image to the
  // next, and records what each image paints. Callers compare the number of entries with the
  // visible area, so gaps show up as well as wrong values.
  const auto& ops = view.operators();
  // Counts the BeginImage operators met so far, because the view numbers its decoded images in
  // that order while i runs over all operators.
  size_t nth = 0;
  std::vector<unsigned> palette;
  for (size_t i = 0; i < ops.size(); ++i) {
    const std::string name = ops[i].name() ? ops[i].name() : "";
    if (name == "SetColorSpace") {
      // Cleared even when the new colour space has no palette, so an indexed image after it fails
      // on its first pixel and doesn't use stale levels.
      palette.clear();
      if (const auto* data = ops[i].find("PaletteData"))
        for (size_t k = 0; k < data->value.size(); ++k) palette.push_back(static_cast<unsigned>(data->value.intAt(k)));
      continue;
    }
    if (name != "BeginImage") continue;
    const auto image = view.image(nth++);
    if (!image.ok) return ::testing::AssertionFailure() << image.error;
    const bool indexed = AttrInt(ops[i], "ColorMapping") == 1;
    LONG x0 = 0, y0 = 0;
    // The nearest cursor before the image sets its top left corner; without one the image lies at
    // the origin.
    if (const auto* cursor = view.lastBefore("SetCursor", i)) {
      const auto p = AttrXY(*cursor, "Point");
      x0 = static_cast<LONG>(p->x);
      y0 = static_cast<LONG>(p->y);
    }
    const auto size = AttrXY(ops[i], "DestinationSize");
    const LONG dw = static_cast<LONG>(size->x), dh = static_cast<LONG>(size->y);
    const LONG sw = static_cast<LONG>(image.width), sh = static_cast<LONG>(image.height);
    // Only whole enlargements can be mapped back by the divisions below. A destination smaller
    // than the image leaves a remainder and fails here, unless its size is zero, in which case the
    // loops paint nothing.
    if (dw % sw || dh % sh) return ::testing::AssertionFailure() << "scale is not whole";
    const unsigned bits = image.bitsPerComponent * image.components;
    for (LONG y = 0; y < dh; ++y)
      for (LONG x = 0; x < dw; ++x) {
        const auto& r = image.rows[static_cast<size_t>(y / (dh / sh))];
        const size_t col = static_cast<size_t>(x / (dw / sw));
        // Unpacks samples that are narrower than a byte, highest bits first. With 4 bits, column 3
        // starts at bit 12: byte 1, shift 8 - 4 - 4 = 0, the low half.
        unsigned v = bits == 8 ? r[col] : (r[col * bits / 8] >> (8 - bits - col * bits % 8)) & ((1u << bits) - 1);
        if (indexed) {
          if (v >= palette.size()) return ::testing::AssertionFailure() << "index past the palette";
          v = palette[v];
        }
        // emplace refuses a position already present, so overlapping pieces of a split image are
        // reported and not silently overwritten.
        if (!page.emplace(std::make_pair(x0 + x, y0 + y), v).second)
          return ::testing::AssertionFailure() << "pixel painted twice";
      }
  }
  return ::testing::AssertionSuccess();
}

// Gives each test a fresh fake device, enabled for a job and set up as a monochrome device that
// does its own halftoning. Tests draw, call Decode and compare the result with colours taken from
// Source.
class RasterMono : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dev.EnableForJob());
    PDL_ResetGraphicsState(pdev());
    PDL_ResetPageState(pdev());
    // The tests that call the gray-palette writer directly take their palette from this same
    // function, so both routes translate colours alike.
    PDL_Svc(pdev()).pfnGetTranslatePalette = &TablePalette;
    // These settings lead PDL_DrawImage to the halftoning writer. Setting isColor, or clearing
    // deviceHalftoning, turns it away, as a later test shows.
    dev.state()->modes.colorMode = 0;
    dev.state()->modes.isColor = 0;
    dev.state()->raster.deviceHalftoning = 1;
  }
  void TearDown() override {
    PDL_EndDocReset(pdev());
    dev.Disable();
    // Checked after the document reset and Disable, so that what they free isn't counted as a
    // leak.
    EXPECT_TRUE(dev.heap.live.empty()) << "blocks left on the heap";
  }
  PDEV* pdev() { return dev.pdev(); }
  // Flushes what is still buffered, parses it and empties the output, so a call sees only the
  // operators written since the one before. The check is an EXPECT because ASSERT macros can't be
  // used in a function that returns a value.
  JobView Decode() {
    XL_FlushOutput(pdev());
    JobView view = JobView::Fragment(dev.output);
    EXPECT_TRUE(view.ok()) << view.errorText();
    dev.output.clear();
    return view;
  }
  FakeCoreDevice dev;
};

struct Geometry {
  const char* name;
  RECTL dst;  // over a source rectangle of 19 x 13
  RECTL clip;
};
// Starts at column 3, so 1-bit rows begin inside a byte and 4-bit rows on the low half of one. The
// margins on all sides let a wrong offset pick up pixels from outside the rectangle.
const RECTL kSrc{3, 2, 22, 15};
// A destination with its edges swapped asks for mirroring. The enlarged ones are 57 x 26, exactly
// 3 and 2 times the source; the reduced one, 10 x 7, is no whole fraction of it.
const Geometry kGeometries[] = {
    {"plain", {100, 50, 119, 63}, {0, 0, 1000, 1000}},
    {"mirror-x", {119, 50, 100, 63}, {0, 0, 1000, 1000}},
    {"mirror-y", {100, 63, 119, 50}, {0, 0, 1000, 1000}},
    {"enlarged", {100, 50, 157, 76}, {0, 0, 1000, 1000}},
    {"reduced", {100, 50, 110, 57}, {0, 0, 1000, 1000}},
    {"enlarged-clipped", {100, 50, 157, 76}, {111, 53, 140, 70}},
    {"mirrored-clipped", {157, 76, 100, 50}, {103, 60, 150, 200}},
};

// Which source pixel destination pixel (x, y) shows: rows and columns scale by integer
// division from the destination's top and left, mirrored where the destination is.
POINTL SourcePixelOf(const RECTL& dst, LONG x, LONG y) {
  RECTL d = dst;
  DWORD flips = 0;
  // Puts the edges in ascending order and reports which axes were swapped; the divisions below
  // need positive sizes.
  PDL_NormalizeRect(&d, &flips);
  const LONG sw = kSrc.right - kSrc.left, sh = kSrc.bottom - kSrc.top;
  const LONG dw = d.right - d.left, dh = d.bottom - d.top;
  const LONG r = (y - d.top) * sh / dh;
  // Rounds down, so a reduction skips columns. At 10 wide, offset 9 gives 9 * 19 / 10 = 17, and
  // the source's last column, offset 18, is never shown.
  const LONG k = (x - d.left) * sw / dw;
  // The right and bottom edges are exclusive, hence the - 1. For mirrored-clipped, page pixel
  // (103, 60) has k = 3 * 19 / 57 = 1 and r = 10 * 13 / 26 = 5, and so shows source pixel (20, 9).
  return POINTL{(flips & kXlFlipX) ? kSrc.right - 1 - k : kSrc.left + k,
                (flips & kXlFlipY) ? kSrc.bottom - 1 - r : kSrc.top + r};
}

// The inverted copy of a halftoned row's pixels against the bit rule: pixel i of the copy is the
// complement of pixel first + i, the bits past the last pixel are set, nothing past the row's
// bytes is written; every length 0 .. 70 from every bit and byte offset.
TEST(RasterMonoRows, InvertedBitCopiesFollowThePixelRule) {
  constexpr size_t kGuard = 8;
  std::mt19937 random(5);
  // The furthest bit read is 15 + 69 = 84, in byte 10, so 32 bytes are ample. The fixed seed makes
  // a failure repeatable.
  std::vector<BYTE> line(32);
  for (auto& b : line) b = static_cast<BYTE>(random());
  const auto bitAt = [](const BYTE* row, DWORD i) { return (row[i / 8] >> (7 - i % 8)) & 1; };
  for (DWORD first = 0; first < 16; ++first) {
    for (DWORD pixels = 0; pixels <= 70; ++pixels) {
      SCOPED_TRACE("first " + std::to_string(first) + ", " + std::to_string(pixels) + " pixels");
      const size_t bytes = (pixels + 7) / 8;
      // With no pixels the row has no bytes and the whole buffer is guard, so even a single stray
      // byte is caught.
      std::vector<BYTE> out(bytes + kGuard, 0x5A);
      PDL_CopyBitsInverted(line.data(), first, pixels, out.data());
      // Runs to the end of the last byte and not to the last pixel: 70 pixels take 9 bytes, and
      // bits 70 and 71 must come out as ones.
      for (DWORD i = 0; i < 8 * bytes; ++i) {
        const unsigned want = i < pixels ? 1 - bitAt(line.data(), first + i) : 1;
        ASSERT_EQ(static_cast<unsigned>(bitAt(out.data(), i)), want) << "bit " << i;
      }
      for (size_t i = bytes; i < out.size(); ++i) ASSERT_EQ(out[i], 0x5A) << "written past the row";
    }
  }
}

TEST_F(RasterMono, HalftonedImagesDecodeToTheScreenedSourcePixels) {
  for (ULONG format : kFormats) {
    for (int topDown = 0; topDown < 2; ++topDown) {
      Source source(format, topDown != 0);
      for (const Geometry& g : kGeometries) {
        SCOPED_TRACE(std::to_string(source.bpp()) + " bpp " + g.name + (topDown ? " top-down" : " bottom-up"));
        // A new double for each draw, so the counters and rows in its log belong to this geometry
        // alone.
        imgtest::HalftoneDouble ht(pdev());
        ASSERT_TRUE(PDL_DrawImage(pdev(), source.so(), source.colors(), nullptr, &g.dst, &kSrc, &g.clip));
        // The 16- and 32-bit sources are expected to reach the halftone object as 24-bit colour,
        // while indexed ones keep their own depth.
        EXPECT_EQ(ht.log.bits, source.bpp() >= 16 ? 24u : source.bpp());
        EXPECT_EQ(ht.log.colorKind, source.bpp() >= 16 ? 4 : 1);
        EXPECT_EQ(ht.log.identity, source.bpp() >= 16 ? 0u : 99u) << "an indexed source's palette is named";
        EXPECT_EQ(ht.log.begun, ht.log.ended);
        EXPECT_EQ(ht.log.objects, ht.log.released);
        const JobView view = Decode();
        const auto* begin = view.first("BeginImage");
        ASSERT_NE(begin, nullptr);
        // Direct pixels of one bit, whatever the source depth: the halftoned result carries no
        // palette.
        EXPECT_EQ(AttrInt(*begin, "ColorMapping"), 0);
        EXPECT_EQ(AttrInt(*begin, "ColorDepth"), 0);
        Page page;
        ASSERT_TRUE(Paint(view, page));
        RECTL d = g.dst;
        PDL_NormalizeRect(&d, nullptr);
        const RECTL shown{std::max(d.left, g.clip.left), std::max(d.top, g.clip.top), std::min(d.right, g.clip.right),
                          std::min(d.bottom, g.clip.bottom)};
        ASSERT_EQ(page.size(), static_cast<size_t>((shown.right - shown.left) * (shown.bottom - shown.top)));
        // Rows are screened at their page position; only the part on the page is converted.
        ASSERT_FALSE(ht.log.rows.empty());
        EXPECT_EQ(ht.log.rows.front().x, shown.left);
        EXPECT_EQ(ht.log.destinationWidth, static_cast<DWORD>(shown.right - shown.left));
        EXPECT_EQ(ht.log.rows.front().y, shown.top);
        for (LONG y = shown.top; y < shown.bottom; ++y)
          for (LONG x = shown.left; x < shown.right; ++x) {
            const POINTL p = SourcePixelOf(g.dst, x, y);
            // The screen is applied at the page position and not at an offset within the image, so
            // clipping must not shift the pattern.
            const bool ink = imgtest::HalftoneInk(imgtest::GrayOf(source.Rgb(p.x, p.y)), x, y);
            const auto it = page.find({x, y});
            ASSERT_NE(it, page.end()) << x << "," << y;
            // Ink is a 0 in a gray image and paper a 1, which is the opposite of the screen's
            // answer.
            ASSERT_EQ(it->second, ink ? 0u : 1u) << "at " << x << "," << y;
          }
      }
    }
  }
}

// An image stretched far past the page is scaled and halftoned only where the page shows it:
// each row's work is the visible width, not the destination's million pixels.
TEST_F(RasterMono, StretchedImagesAreHalftonedOnlyWhereThePageShowsThem) {
  struct Stretch {
    const char* name;
    RECTL dst;
  };
  // The visible parts are 1200 pixels wide and 20, 25 and 30 rows high, all from destinations
  // about a million pixels wide.
  const RECTL clip{0, 0, 1200, 40};
  const Stretch cases[] = {
      {"right", {-300, 10, 1000000, 30}},
      {"both ways", {-500000, 0, 500000, 25}},
      {"mirrored", {999000, 5, -1000, 35}},
  };
  Source source(BMF_24BPP);
  for (const Stretch& c : cases) {
    SCOPED_TRACE(c.name);
    imgtest::HalftoneDouble ht(pdev());
    ASSERT_TRUE(PDL_DrawImage(pdev(), source.so(), source.colors(), nullptr, &c.dst, &kSrc, &clip));
    RECTL d = c.dst;
    PDL_NormalizeRect(&d, nullptr);
    const RECTL shown{std::max(d.left, clip.left), std::max(d.top, clip.top), std::min(d.right, clip.right),
                      std::min(d.bottom, clip.bottom)};
    EXPECT_EQ(ht.log.destinationWidth, static_cast<DWORD>(shown.right - shown.left));
    EXPECT_LE(ht.log.sourceWidth, ht.log.destinationWidth);
    const JobView view = Decode();
    Page page;
    ASSERT_TRUE(Paint(view, page));
    ASSERT_EQ(page.size(), static_cast<size_t>((shown.right - shown.left) * (shown.bottom - shown.top)));
    for (LONG y = shown.top; y < shown.bottom; ++y)
      for (LONG x = shown.left; x < shown.right; ++x) {
        // At this stretch the whole visible width shows a single source column. In the mirrored
        // case the offsets from the left edge run from 1000 to 2199, so k stays 0 and column 21 is
        // shown.
        const POINTL p = SourcePixelOf(c.dst, x, y);
        const bool ink = imgtest::HalftoneInk(imgtest::GrayOf(source.Rgb(p.x, p.y)), x, y);
        const auto it = page.find({x, y});
        ASSERT_NE(it, page.end()) << x << "," << y;
        ASSERT_EQ(it->second, ink ? 0u : 1u) << "at " << x << "," << y;
      }
  }
}

TEST_F(RasterMono, HalftoningThatCannotStartDrawsNothing) {
  Source source(BMF_24BPP);
  const RECTL dst{0, 0, 19, 13};
  {
    imgtest::HalftoneDouble ht(pdev());
    ht.log.refuse = true;
    // The draw has to report failure, and an object obtained before the refusal must still be
    // released.
    EXPECT_FALSE(PDL_DrawImage(pdev(), source.so(), source.colors(), nullptr, &dst, &kSrc, &dst));
    EXPECT_EQ(ht.log.objects, ht.log.released);
  }
  // No object at all.
  auto query = PDL_Svc(pdev()).pfnQueryInterface;
  PDL_Svc(pdev()).pfnQueryInterface = [](PDEV*, ULONG, PVOID*) -> BOOL { return FALSE; };
  EXPECT_FALSE(PDL_DrawImage(pdev(), source.so(), source.colors(), nullptr, &dst, &kSrc, &dst));
  PDL_Svc(pdev()).pfnQueryInterface = query;
  // Nothing was decoded in between, so this covers both failed draws.
  EXPECT_EQ(Decode().count("BeginImage"), 0u);
}

// The halftoned rows of an image taller than 16 bits allow go out as images one below the other.
TEST_F(RasterMono, ImagesPastSixteenBitSizesArePieced) {
  Source source(BMF_8BPP);
  // One pixel wide and 70000 high, which must split into 65535 and 4465 rows.
  const RECTL src{0, 0, 2, 2}, dst{10, 0, 11, 70000};
  imgtest::HalftoneDouble ht(pdev());
  ASSERT_TRUE(PDL_DrawImage(pdev(), source.so(), source.colors(), nullptr, &dst, &src, &dst));
  const JobView view = Decode();
  ASSERT_EQ(view.count("BeginImage"), 2u);
  EXPECT_EQ(view.image(0).height + view.image(1).height, 70000u);
  EXPECT_EQ(AttrXY(*view.all("BeginImage")[1], "DestinationSize")->y, 70000 - 65535);
  // Gray-palette rows wider than 16 bits allow go side by side.
  ULONG entries = 0;
  const DWORD* palette = TablePalette(pdev(), source.colors(), 0, 0, &entries);
  const XlImageSource gray{source.so(), 8, PAL_RGB, source.colors()->pxlo, palette, entries, 0};
  // The visible part starts one column inside the destination. That cut makes the writer send
  // pixels at the destination's resolution; uncut, the 2 x 2 source would go out whole and there
  // would be nothing to split.
  const XlImagePlacement wide{src, {0, 5, 70001, 6}, {1, 5, 70001, 6}, 0};
  ASSERT_TRUE(PDL_GrayPaletteImage(pdev(), gray, wide));
  const JobView side = Decode();
  ASSERT_EQ(side.count("BeginImage"), 2u);
  EXPECT_EQ(side.image(0).width + side.image(1).width, 70000u);
  // The second piece starts where the first ends, counted from the visible left edge: 1 + 65535 =
  // 65536.
  EXPECT_EQ(AttrXY(*side.all("SetCursor")[1], "Point")->x, 1 + 65535);
}

// Gray-palette images: indexed sources carry a palette of gray levels and, when the clip cuts
// nothing, the whole source for the printer to scale; a cut image goes at the destination's
// resolution as gray levels, or as indexes where the model keeps them for 1- and 4-bit images.
TEST_F(RasterMono, GrayPaletteImagesDecodeToTheSourceGrayLevels) {
  ModelGeneralBlock* general = dev.state()->profile.general;
  ASSERT_NE(general, nullptr);
  ModelGeneralBlock keeping = *general;
  // This bit is the only difference between the two passes. It is set in a copy, so the device's
  // own block stays as it was.
  keeping.flags |= 0x4000;
  for (int keep = 0; keep < 2; ++keep) {
    dev.state()->profile.general = keep ? &keeping : general;
    for (ULONG format : kFormats) {
      Source source(format);
      for (const Geometry& g : kGeometries) {
        SCOPED_TRACE(std::to_string(source.bpp()) + " bpp " + g.name + (keep ? " keeping indexes" : ""));
        XlImagePlacement place{kSrc, g.dst, {}, 0};
        // Unlike PDL_DrawImage, this writer is given an ordered destination with the mirroring
        // passed separately as flips, so the edges are sorted before the visible part is worked
        // out.
        PDL_NormalizeRect(&place.dst, &place.flips);
        place.visible = {std::max(place.dst.left, g.clip.left), std::max(place.dst.top, g.clip.top),
                         std::min(place.dst.right, g.clip.right), std::min(place.dst.bottom, g.clip.bottom)};
        const bool whole = place.visible.left == place.dst.left && place.visible.right == place.dst.right &&
                           place.visible.top == place.dst.top && place.visible.bottom == place.dst.bottom;
        ULONG entries = 0;
        const DWORD* palette = TablePalette(pdev(), source.colors(), 0, 0, &entries);
        const XlImageSource src{source.so(), source.bpp(), PAL_RGB, source.colors()->pxlo, palette, entries, 0};
        ASSERT_TRUE(PDL_GrayPaletteImage(pdev(), src, place));
        const JobView view = Decode();
        const auto* begin = view.first("BeginImage");
        ASSERT_NE(begin, nullptr);
        // A clipped 4-bit image is thus indexed in the second pass alone and a clipped 8-bit one
        // in neither, while an unclipped indexed source keeps its palette in both.
        const bool indexed = source.bpp() < 16 && (whole || (keep && source.bpp() <= 4));
        EXPECT_EQ(AttrInt(*begin, "ColorMapping"), indexed ? 1 : 0);
        if (whole) {
          EXPECT_EQ(AttrInt(*begin, "SourceWidth"), kSrc.right - kSrc.left);
        }
        if (source.bpp() < 16) {
          const auto* space = view.first("SetColorSpace");
          ASSERT_NE(space, nullptr);
          // An indexed source selects the gray colour space even when its pixels go out as direct
          // levels.
          EXPECT_EQ(AttrInt(*space, "ColorSpace"), 1);
        }
        if (whole) {
          // The source as it is, mirrored as the destination is; the printer scales it.
          const auto image = view.image();
          // The image is compared in source pixels because Paint can't judge all of these: the
          // reduced geometry puts 19 columns into 10, which it rejects as not whole.
          ASSERT_TRUE(image.ok) << image.error;
          const LONG sw = kSrc.right - kSrc.left, sh = kSrc.bottom - kSrc.top;
          ASSERT_EQ(image.width, static_cast<size_t>(sw));
          ASSERT_EQ(image.height, static_cast<size_t>(sh));
          std::vector<unsigned> levels;
          if (const auto* data = view.first("SetColorSpace") ? view.first("SetColorSpace")->find("PaletteData") : nullptr)
            for (size_t k = 0; k < data->value.size(); ++k) levels.push_back(static_cast<unsigned>(data->value.intAt(k)));
          const unsigned bits = image.bitsPerComponent * image.components;
          for (LONG r = 0; r < sh; ++r)
            for (LONG c = 0; c < sw; ++c) {
              const auto& row = image.rows[static_cast<size_t>(r)];
              const size_t col = static_cast<size_t>(c);
              unsigned v = bits == 8 ? row[col] : (row[col * bits / 8] >> (8 - bits - col * bits % 8)) & ((1u << bits) - 1);
              // 999 is above any 8-bit gray level, so an index past the palette fails the
              // comparison below and doesn't read out of bounds.
              if (indexed) v = v < levels.size() ? levels[v] : 999;
              const LONG x = (place.flips & kXlFlipX) ? kSrc.right - 1 - c : kSrc.left + c;
              const LONG y = (place.flips & kXlFlipY) ? kSrc.bottom - 1 - r : kSrc.top + r;
              ASSERT_EQ(v, imgtest::GrayOf(source.Rgb(x, y))) << "row " << r << " column " << c;
            }
          continue;
        }
        Page page;
        ASSERT_TRUE(Paint(view, page));
        const RECTL& shown = place.visible;
        ASSERT_EQ(page.size(), static_cast<size_t>((shown.right - shown.left) * (shown.bottom - shown.top)));
        for (LONG y = shown.top; y < shown.bottom; ++y)
          for (LONG x = shown.left; x < shown.right; ++x) {
            const auto it = page.find({x, y});
            ASSERT_NE(it, page.end()) << x << "," << y;
            const POINTL p = SourcePixelOf(g.dst, x, y);
            ASSERT_EQ(it->second, imgtest::GrayOf(source.Rgb(p.x, p.y))) << "at " << x << "," << y;
          }
      }
    }
  }
  // The second pass pointed the profile at a block local to this test, which must not be left
  // there when TearDown runs.
  dev.state()->profile.general = general;
}

// With the halftoning device's settings, a colour device or a colour page keeps the other writers.
TEST_F(RasterMono, OnlyMonochromeHalftoningDevicesUseTheseWriters) {
  Source source(BMF_24BPP);
  const RECTL dst{0, 0, 19, 13};
  imgtest::HalftoneDouble ht(pdev());
  dev.state()->modes.isColor = 1;
  ASSERT_TRUE(PDL_DrawImage(pdev(), source.so(), source.colors(), nullptr, &dst, &kSrc, &dst));
  dev.state()->modes.isColor = 0;
  dev.state()->raster.deviceHalftoning = 0;
  ASSERT_TRUE(PDL_DrawImage(pdev(), source.so(), source.colors(), nullptr, &dst, &kSrc, &dst));
  // The double was in place for both draws, so a count of zero shows that neither setting alone
  // leads to halftoning.
  EXPECT_EQ(ht.log.objects, 0);
  const JobView view = Decode();
  for (const auto* begin : view.all("BeginImage")) EXPECT_EQ(AttrInt(*begin, "ColorDepth"), 2);
}

// Random and extreme rectangles through both writers: every call draws decodable images or
// declines, and none reads outside the source.
TEST_F(RasterMono, RandomRectanglesAreSafe) {
  std::mt19937 g(23);
  // Values at and just past the 30-pixel width, negative ones, and ones beyond 16 bits, where size
  // and offset arithmetic is most likely to go wrong.
  const LONG extremes[] = {0, 1, -1, 7, 29, 30, 31, -30, 1 << 17, -(1 << 17)};
  auto value = [&](LONG span) -> LONG {
    if (g() % 4 == 0) return extremes[g() % (sizeof(extremes) / sizeof(extremes[0]))];
    // The remainder is made signed before the subtraction, so negative edges occur: a span of 40
    // gives -10 to 29.
    return static_cast<LONG>(g() % static_cast<unsigned>(span)) - span / 4;
  };
  for (ULONG format : {BMF_1BPP, BMF_4BPP, BMF_24BPP}) {
    Source source(format);
    imgtest::HalftoneDouble ht(pdev());
    for (int i = 0; i < 200; ++i) {
      RECTL src{value(40), value(30), value(40), value(30)};
      RECTL dst{value(200), value(200), value(200), value(200)};
      RECTL clip{value(200), value(200), value(200), value(200)};
      // The result is ignored, since a random rectangle may rightly be declined; what counts is
      // that any output decodes.
      PDL_DrawImage(pdev(), source.so(), source.colors(), nullptr, &dst, &src, &clip);
      // The gray-palette writer from the same rectangles, made sound as the image writer makes them.
      XlImagePlacement place{src, dst, clip, 0};
      PDL_NormalizeRect(&place.src, nullptr);
      PDL_NormalizeRect(&place.dst, &place.flips);
      PDL_NormalizeRect(&place.visible, nullptr);
      place.visible = {std::max(place.visible.left, place.dst.left), std::max(place.visible.top, place.dst.top),
                       std::min(place.visible.right, place.dst.right), std::min(place.visible.bottom, place.dst.bottom)};
      // The gray-palette writer is called only when the source rectangle lies inside the bitmap
      // and both it and the visible part have an area. With that met, it must succeed.
      const bool sound = place.src.left >= 0 && place.src.top >= 0 && place.src.right <= Source::kWidth &&
                         place.src.bottom <= Source::kHeight && place.src.left < place.src.right &&
                         place.src.top < place.src.bottom && place.visible.left < place.visible.right &&
                         place.visible.top < place.visible.bottom;
      if (sound) {
        ULONG entries = 0;
        const DWORD* palette = TablePalette(pdev(), source.colors(), 0, 0, &entries);
        const XlImageSource s{source.so(), source.bpp(), PAL_RGB, source.colors()->pxlo, palette, entries, 0};
        EXPECT_TRUE(PDL_GrayPaletteImage(pdev(), s, place));
      }
      // Decoded in every round, so a broken stream is tied to the rectangles that produced it.
      const JobView view = Decode();
      for (size_t n = 0; n < view.count("BeginImage"); ++n) ASSERT_TRUE(view.image(n).ok) << view.image(n).error;
    }
    EXPECT_EQ(ht.log.objects, ht.log.released);
  }
}

// Under a complex clip the halftoned image goes once per clip polygon, each after its clip path,
// each screened at the page position it covers.
TEST_F(RasterMono, ComplexClipsReachTheHalftonedImageAsPolygons) {
  Source source(BMF_24BPP);
  imgtest::HalftoneDouble ht(pdev());
  // The first two rectangles share the edge at y = 54 and have the same width, so they join into
  // one polygon. The third stands apart behind a gap of two columns, which makes two polygons from
  // three rectangles.
  const RECTL rects[] = {{100, 50, 110, 54}, {100, 54, 110, 56}, {112, 50, 119, 63}};
  CLIPOBJ* pco = EngBld_ClipFromRects(rects, 3);
  ASSERT_NE(pco, nullptr);
  ASSERT_EQ(pco->iDComplexity, DC_COMPLEX);
  XlImageParams params{32, kDdiIndexBitBlt, 0xCCCC, {0, 0}, 0, 0, 0};
  RECTL dst{100, 50, 119, 63}, src = kSrc;
  // Goes through the bit-block entry because PDL_DrawImage takes its clip as a plain rectangle and
  // can't carry a region.
  ASSERT_TRUE(PDL_BitBltImage(pdev(), nullptr, source.so(), nullptr, pco, source.colors(), &dst, &src, nullptr, nullptr,
                              nullptr, &params));
  const JobView view = Decode();
  ASSERT_EQ(view.count("SetClipReplace"), 2u);
  ASSERT_EQ(view.count("BeginImage"), 2u);
  ASSERT_TRUE(view.containsInOrder({"SetClipReplace", "BeginImage", "SetClipReplace", "BeginImage"}));
  Page page;
  ASSERT_TRUE(Paint(view, page));
  // The first polygon's bounds (100,50)-(110,56), the second's (112,50)-(119,63).
  EXPECT_EQ(page.size(), static_cast<size_t>(10 * 6 + 7 * 13));
  for (const auto& [at, value] : page) {
    // The mapping uses the whole destination and not the polygon's bounds: page pixel (112, 50)
    // shows source pixel (15, 2), although it is the first pixel of the second image.
    const POINTL p = SourcePixelOf(dst, at.first, at.second);
    const bool ink = imgtest::HalftoneInk(imgtest::GrayOf(source.Rgb(p.x, p.y)), at.first, at.second);
    ASSERT_EQ(value, ink ? 0u : 1u) << at.first << "," << at.second;
  }
  EngDeleteClip(pco);
}

}  // namespace
