// The image writers, decoded back to pixels: every source depth, top-down and bottom-up, with
// identity, indexed and bit-field translations, mirrored and scaled, under trivial, rectangle
// and complex clips, on colour and monochrome pages. The decoded images are painted onto a page
// and compared, pixel by pixel, with the source pixels each page pixel must show.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/session/session_resets.h"
#include "pdl/pclxl/images/xl_image_blocks.h"
#include "pdl/pclxl/images/xl_image_geometry.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/images/xl_raster_image.h"
#include "pdl/pclxl/session/xl_session.h"
#include "plat/engine.h"
#include "plat/engine_builders.h"
#include "support/pdl/fake_core_device.h"
#include "support/pdl/table_palette.h"
#include "support/xlstream/xl_job_view.h"

namespace {

using pdltest::TablePalette;

using pdltest::FakeCoreDevice;
using xlstream::AttrInt;
using xlstream::AttrXY;
using xlstream::JobView;

// How a source's pixel values become colours. The value chooses both the translation object that
// Source hands to the writer and the branch of Source::Expected that predicts the result; None
// leaves the translation pointer null.
enum class Translation { None, Indexed, Bgr, BitFields };

struct Format {
  const char* name;
  ULONG format;
  Translation translation;
};

// Every pairing of depth and translation the pixel comparison runs over. RandomRectanglesAreSafe
// picks entries 0, 2, 5 and 8 by position (1bpp, 8bpp, 24bpp and 32bpp-fields), so inserting or
// reordering entries changes what it covers.
const Format kFormats[] = {
    {"1bpp", BMF_1BPP, Translation::Indexed},       {"4bpp", BMF_4BPP, Translation::Indexed},
    {"8bpp", BMF_8BPP, Translation::Indexed},       {"16bpp-555", BMF_16BPP, Translation::None},
    {"16bpp-565", BMF_16BPP, Translation::BitFields}, {"24bpp", BMF_24BPP, Translation::None},
    {"24bpp-bgr", BMF_24BPP, Translation::Bgr},     {"32bpp", BMF_32BPP, Translation::None},
    {"32bpp-fields", BMF_32BPP, Translation::BitFields},
};

// A source bitmap with a pattern that tells every pixel from its neighbours, and its translation.
class Source {
 public:
  // Null bits leave the pixel storage to the engine, so rows are reached only through pvScan0 and
  // lDelta. The depth must be known before the fill, because Value and Put both branch on it.
  Source(const Format& f, bool topDown) : format_(f) {
    hbm_ = EngCreateBitmap(SIZEL{kWidth, kHeight}, 0, f.format, topDown ? BMF_TOPDOWN : 0, nullptr);
    so_ = EngLockSurface(reinterpret_cast<HSURF>(hbm_));
    bpp_ = PDL_GetBitsPerPixel(f.format);
    for (LONG y = 0; y < kHeight; ++y)
      for (LONG x = 0; x < kWidth; ++x) Put(x, y, Value(x, y));
    switch (f.translation) {
      case Translation::Indexed:
        // The index sits in the third byte, so no two entries are equal, whatever the low 16 bits
        // hold. Entry 2 is 0x02004A: 2 * 37 = 74 = 0x4A, with 2 above it.
        for (ULONG i = 0; i < 256; ++i) table_[i] = ((i * 37) & 0xFFFF) ^ (i << 16);
        // The entry count follows the depth: 2, 16 or 256. The object points at table_ inside this
        // same Source, so it is valid only as long as the Source is.
        xlate_ = XLATEOBJ{1234, XO_TABLE, PAL_INDEXED, PAL_RGB, 1u << bpp_, table_};
        colors_.pxlo = &xlate_;
        break;
      case Translation::Bgr:
        xlate_ = XLATEOBJ{77, 0, PAL_BGR, PAL_RGB, 0, nullptr};
        colors_.pxlo = &xlate_;
        break;
      case Translation::BitFields:
        if (bpp_ == 16) {
          srcPal_ = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xF800, 0x07E0, 0x001F);
        } else {
          // Three fields of ten bits each, so a channel has to be cut down to eight bits. The top
          // two bits belong to no field, yet Value fills them, so a writer that let them leak into
          // a colour would be caught.
          srcPal_ = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0x3FF00000, 0x000FFC00, 0x000003FF);
        }
        dstPal_ = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
        engineXlate_ = EngBld_CreateXlate(srcPal_, dstPal_);
        colors_.pxlo = engineXlate_;
        break;
      case Translation::None:
        break;
    }
    colors_.flFlags = 1;
  }
  // Teardown runs opposite to construction: the translation goes before the palettes it was built
  // from, and the surface is unlocked before it is deleted. The plain XLATEOBJ members need no
  // release, so only the engine's own is tested for.
  ~Source() {
    if (engineXlate_) EngBld_DeleteXlate(engineXlate_);
    if (srcPal_) EngDeletePalette(srcPal_);
    if (dstPal_) EngDeletePalette(dstPal_);
    EngUnlockSurface(so_);
    EngDeleteSurface(reinterpret_cast<HSURF>(hbm_));
  }
  // A copy would release the same engine handles twice, and its colour block would still point at
  // the first object's translation.
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  // Thirty pixels end inside a byte at 1 bit per pixel, so row ends are tested off a byte boundary
  // as well as row starts.
  static constexpr LONG kWidth = 30, kHeight = 20;
  SURFOBJ* so() { return so_; }
  XlImageColourBlock* colors() { return &colors_; }
  DWORD bpp() const { return bpp_; }

  // A pure function of position and depth: Expected calls it again instead of reading the bitmap,
  // so damage to the source bits would show as a mismatch. The product wraps modulo 2^32 by design
  // of unsigned arithmetic, and the upper 24 bits feed the shallower depths. Depth 32 returns
  // early because shifting a 32-bit one by 32 is undefined.
  ULONG Value(LONG x, LONG y) const {
    const ULONG v = static_cast<ULONG>(x * 7 + y * 13 + x * y) * 2654435761u;
    if (bpp_ < 32) return (v >> 8) & ((1u << bpp_) - 1);
    return v;
  }
  // What a colour page shows for source pixel (x, y): an index below 16 bits, else 0x00BBGGRR.
  ULONG Expected(LONG x, LONG y) const {
    const ULONG v = Value(x, y);
    // Indexed images are sent as indices with a palette beside them, so the index itself is what
    // the decoded image must hold, on monochrome pages too.
    if (bpp_ < 16) return v;
    switch (format_.translation) {
      case Translation::None:
        if (bpp_ == 16) {
          // Widens five bits to eight with rounding: 31 gives 7920 / 31 = 255 and 16 gives 4095 /
          // 31 = 132. A plain shift by three would give 248 and 128 instead.
          auto s = [](ULONG c) { return static_cast<ULONG>((c * 255 + 15) / 31); };
          return s((v >> 10) & 31) | (s((v >> 5) & 31) << 8) | (s(v & 31) << 16);
        }
        return v & 0xFFFFFF;  // bytes as stored
      case Translation::Bgr:
        // Swaps the outer bytes and leaves the middle one: 0x112233 becomes 0x332211.
        return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
      default:
        // Only the bit-field formats get here, since the indexed ones returned above. The engine
        // translates with the very object the writer was given, and the mask drops the byte above
        // the three channels.
        return XLATEOBJ_iXlate(colors_.pxlo, v) & 0xFFFFFF;
    }
  }

 private:
  // pvScan0 is the top row in both orientations, and lDelta is negative for a bottom-up bitmap, so
  // one formula reaches every row. Pixels narrower than a byte keep their neighbours' bits,
  // leftmost pixel highest: at 4 bits, x = 3 replaces the low half of byte 1. Wider pixels are
  // stored low byte first.
  void Put(LONG x, LONG y, ULONG v) {
    BYTE* line = static_cast<BYTE*>(so_->pvScan0) + static_cast<ptrdiff_t>(y) * so_->lDelta;
    switch (bpp_) {
      case 1: line[x / 8] = static_cast<BYTE>((line[x / 8] & ~(0x80 >> (x % 8))) | (v << (7 - x % 8))); break;
      case 4: line[x / 2] = static_cast<BYTE>(x % 2 ? (line[x / 2] & 0xF0) | v : (line[x / 2] & 0x0F) | (v << 4)); break;
      case 8: line[x] = static_cast<BYTE>(v); break;
      default:
        for (DWORD k = 0; k < bpp_ / 8; ++k) line[x * (bpp_ / 8) + k] = static_cast<BYTE>(v >> (8 * k));
    }
  }
  Format format_;
  HBITMAP hbm_ = nullptr;
  SURFOBJ* so_ = nullptr;
  DWORD bpp_ = 0;
  ULONG table_[256] = {};
  XLATEOBJ xlate_{};
  HPALETTE srcPal_ = nullptr, dstPal_ = nullptr;
  XLATEOBJ* engineXlate_ = nullptr;
  XlImageColourBlock colors_{};
};

// The page as the decoded images paint it: one value per pixel (index, 0x00BBGGRR or gray).
using Page = std::map<std::pair<LONG, LONG>, ULONG>;

// Reads one decoded pixel in the form Expected uses, with the first byte of a 24-bit pixel lowest.
// Below eight bits the leftmost pixel is in the high bits: at 4 bits, column 3 starts at bit 12,
// which is byte 1 with a shift of 8 - 4 - 4 = 0.
ULONG PixelOf(const xlstream::DecodedRaster& image, size_t row, size_t col) {
  const auto& r = image.rows[row];
  const unsigned bits = image.bitsPerComponent * image.components;
  if (bits == 24) return r[3 * col] | (r[3 * col + 1] << 8) | (static_cast<ULONG>(r[3 * col + 2]) << 16);
  if (bits == 8) return r[col];
  const size_t bit = col * bits;
  return (r[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

// Paints every image onto the page; images are drawn at the cursor, scaled by whole factors.
::testing::AssertionResult Paint(const JobView& view, Page& page) {
  const auto& ops = view.operators();
  // Counts BeginImage operators only, to pair each with the decoded image of the same number,
  // while i counts all operators and fixes which cursor was in force.
  size_t nth = 0;
  for (size_t i = 0; i < ops.size(); ++i) {
    // An operator may have no name, and a std::string must not be built from a null pointer.
    if (std::string(ops[i].name() ? ops[i].name() : "") != "BeginImage") continue;
    const auto image = view.image(nth++);
    if (!image.ok) return ::testing::AssertionFailure() << "image " << nth << ": " << image.error;
    LONG x0 = 0, y0 = 0;
    // Images before the first SetCursor are placed at the origin.
    if (const auto* cursor = view.lastBefore("SetCursor", i)) {
      const auto p = AttrXY(*cursor, "Point");
      x0 = static_cast<LONG>(p->x);
      y0 = static_cast<LONG>(p->y);
    }
    const auto size = AttrXY(ops[i], "DestinationSize");
    const LONG dw = static_cast<LONG>(size->x), dh = static_cast<LONG>(size->y);
    const LONG sw = static_cast<LONG>(image.width), sh = static_cast<LONG>(image.height);
    // Pixel replication can be checked exactly only for whole factors; a fractional one would make
    // the expected pixel depend on a rounding rule.
    if (dw % sw || dh % sh) return ::testing::AssertionFailure() << "scale is not whole: " << dw << "/" << sw;
    for (LONG y = 0; y < dh; ++y)
      for (LONG x = 0; x < dw; ++x) {
        // Dividing by the factor finds the image pixel behind a page pixel: at factor 2, page rows
        // 2 and 3 both read image row 1. emplace keeps the older entry, so a second image over the
        // same pixel is reported, not hidden.
        auto [it, fresh] = page.emplace(std::make_pair(x0 + x, y0 + y), PixelOf(image, y / (dh / sh), x / (dw / sw)));
        if (!fresh) return ::testing::AssertionFailure() << "pixel painted twice at " << x0 + x << "," << y0 + y;
      }
  }
  return ::testing::AssertionSuccess();
}

// One factor serves both axes. Mirroring is not a flag to the writer: the test asks for it by
// swapping the destination's edges.
struct Geometry {
  const char* name;
  int scale;
  bool mirrorX, mirrorY;
};
const Geometry kGeometries[] = {{"plain", 1, false, false}, {"mirror-x", 1, true, false}, {"mirror-y", 1, false, true},
                                {"mirror-xy", 1, true, true}, {"scaled", 2, false, false}, {"scaled-mirrored", 2, true, true}};

enum class ClipKind { Trivial, Rect, Complex };
const ClipKind kClips[] = {ClipKind::Trivial, ClipKind::Rect, ClipKind::Complex};

class RasterImage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dev.EnableForJob());
    PDL_ResetGraphicsState(pdev());
    PDL_ResetPageState(pdev());
    PDL_Svc(pdev()).pfnGetTranslatePalette = &TablePalette;
  }
  // The heap is checked after the device is disabled, since blocks the device still holds until
  // then would count as live.
  void TearDown() override {
    PDL_EndDocReset(pdev());
    dev.Disable();
    EXPECT_TRUE(dev.heap.live.empty()) << "blocks left on the heap";
  }
  PDEV* pdev() { return dev.pdev(); }
  // Output is buffered, so it is flushed before decoding. The view covers everything in
  // dev.output, and nothing is cleared here; a test that draws repeatedly clears it first, or
  // older images would be counted again.
  JobView Decode() {
    XL_FlushOutput(pdev());
    JobView view = JobView::Fragment(dev.output);
    EXPECT_TRUE(view.ok()) << view.errorText();
    return view;
  }
  FakeCoreDevice dev;
};

TEST_F(RasterImage, EveryDepthGeometryAndClipDecodesToTheSourcePixels) {
  const RECTL src{3, 2, 22, 15};  // 19 x 13, not on a byte boundary
  const LONG sw = src.right - src.left, sh = src.bottom - src.top;
  for (int colorPage = 0; colorPage < 2; ++colorPage) {
    for (const Format& f : kFormats) {
      for (int topDown = 0; topDown < 2; ++topDown) {
        Source source(f, topDown != 0);
        ASSERT_NE(source.so(), nullptr);
        for (const Geometry& g : kGeometries) {
          for (ClipKind clipKind : kClips) {
            const std::string what = std::string(f.name) + (topDown ? " top-down " : " bottom-up ") + g.name +
                                     " clip " + std::to_string(static_cast<int>(clipKind)) +
                                     (colorPage ? " colour" : " mono");
            SCOPED_TRACE(what);
            dev.output.clear();
            dev.state()->modes.colorMode = static_cast<DWORD>(colorPage);
            dev.state()->modes.isColor = static_cast<DWORD>(colorPage);
            if (colorPage) {
              // Written after the clear and before any draw, so these bytes stand ahead of the
              // images in the decoded stream. Monochrome pages go without them.
              const BYTE rgb[] = {0xC0, 0x02, 0xF8, 0x03, 0x6A};
              XL_WriteData(pdev(), rgb, sizeof(rgb));
            }
            // The destination with its edges in order, kept apart from dst because mirroring swaps
            // those. The clips and the pixel walk below use this one.
            const RECTL box{100, 50, 100 + sw * g.scale, 50 + sh * g.scale};
            RECTL dst = box;
            if (g.mirrorX) std::swap(dst.left, dst.right);
            if (g.mirrorY) std::swap(dst.top, dst.bottom);
            std::vector<RECTL> clips;
            switch (clipKind) {
              case ClipKind::Trivial: clips = {box}; break;
              case ClipKind::Rect: clips = {{104, 54, 116, 62}}; break;
              // The three rectangles do not overlap, as Paint allows each pixel once. The second
              // runs past the right edge, and the third starts at row 66, below the unscaled box
              // that ends at 63, so there it draws nothing and must still succeed. All clip edges
              // lie an even distance from the box's corner, so at scale 2 none cuts through a
              // source pixel.
              case ClipKind::Complex: clips = {{100, 50, 110, 56}, {112, 56, 200, 60}, {100, 66, 120, 200}}; break;
            }
            // A complex clip is one call per rectangle with the same source and destination. The
            // output of all calls gathers in one stream and is decoded once.
            for (const RECTL& clip : clips)
              ASSERT_TRUE(PDL_DrawImage(pdev(), source.so(), source.colors(), nullptr, &dst, &src, &clip));
            const JobView view = Decode();
            Page page;
            ASSERT_TRUE(Paint(view, page));
            size_t expectedPixels = 0;
            for (LONG y = box.top; y < box.bottom; ++y) {
              for (LONG x = box.left; x < box.right; ++x) {
                bool inside = false;
                for (const RECTL& c : clips) inside |= x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                if (!inside) continue;
                ++expectedPixels;
                // The distance from the edge where the source's first column lands. Unscaled and
                // mirrored, x = 100 gives 119 - 1 - 100 = 18, which is source column 21, the last
                // one. Dividing by the scale afterwards keeps replicated pixels together in both
                // directions.
                const LONG u = g.mirrorX ? box.right - 1 - x : x - box.left;
                const LONG v = g.mirrorY ? box.bottom - 1 - y : y - box.top;
                ULONG want = source.Expected(src.left + u / g.scale, src.top + v / g.scale);
                // Direct colours reach a monochrome page as truncated luminance: full red alone
                // gives 7650 / 100 = 76. Indexed sources skip this, as they are compared by index.
                if (!colorPage && source.bpp() >= 16)
                  want = (30 * (want & 0xFF) + 59 * ((want >> 8) & 0xFF) + 11 * ((want >> 16) & 0xFF)) / 100;
                const auto it = page.find({x, y});
                ASSERT_NE(it, page.end()) << "not painted: " << x << "," << y;
                ASSERT_EQ(it->second, want) << "at " << x << "," << y;
              }
            }
            // The loop has found each expected pixel on the page, so equal counts leave no room
            // for an extra one outside the clip or the box.
            ASSERT_EQ(page.size(), expectedPixels) << "pixels painted outside the clip";
          }
        }
      }
    }
  }
}

TEST_F(RasterImage, IndexedImagesCarryTheirPalette) {
  const Format f{"8bpp", BMF_8BPP, Translation::Indexed};
  Source source(f, true);
  const RECTL src{0, 0, 4, 2}, dst{0, 0, 4, 2};
  for (int colorPage = 0; colorPage < 2; ++colorPage) {
    dev.output.clear();
    dev.state()->modes.colorMode = static_cast<DWORD>(colorPage);
    ASSERT_TRUE(PDL_DrawImage(pdev(), source.so(), source.colors(), nullptr, &dst, &src, &dst));
    const JobView view = Decode();
    // The colour space must match the page, while the mapping and depth checked below are the same
    // for both, since the pixels stay 8-bit indices.
    const auto* space = view.first("SetColorSpace");
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(AttrInt(*space, "ColorSpace"), colorPage ? 2 : 1);
    const auto* palette = space->find("PaletteData");
    ASSERT_NE(palette, nullptr);
    const auto* begin = view.first("BeginImage");
    EXPECT_EQ(AttrInt(*begin, "ColorMapping"), 1);
    EXPECT_EQ(AttrInt(*begin, "ColorDepth"), 2);
  }
}

TEST_F(RasterImage, FiveFiveFiveIsRedHighBlueLow) {
  // 0x7C00 is pure red, 0x001F pure blue.
  const BYTE pixels[8] = {0x00, 0x7C, 0x1F, 0x00, 0xFF, 0x7F, 0x00, 0x00};
  // The bitmap works directly on the array, hence the cast; the image is only read. Each pair of
  // bytes is one pixel, low byte first, so the third pixel is 0x7FFF, white.
  HBITMAP hbm = EngCreateBitmap(SIZEL{4, 1}, 8, BMF_16BPP, BMF_TOPDOWN, const_cast<BYTE*>(pixels));
  SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
  dev.state()->modes.colorMode = 1;
  const BYTE rgb[] = {0xC0, 0x02, 0xF8, 0x03, 0x6A};
  XL_WriteData(pdev(), rgb, sizeof(rgb));
  const RECTL r{0, 0, 4, 1};
  XlImageColourBlock colors{1, nullptr, nullptr};
  ASSERT_TRUE(PDL_DrawImage(pdev(), so, &colors, nullptr, &r, &r, &r));
  const auto image = Decode().image();
  ASSERT_TRUE(image.ok) << image.error;
  EXPECT_EQ(image.rows[0], (std::vector<uint8_t>{255, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0}));
  EngUnlockSurface(so);
  EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
}

// Gray rows of direct sources go out as luminance, and as ink while ROP 226 is in force.
TEST_F(RasterImage, GrayRowsAreInkUnderRop226) {
  const BYTE pixels[3] = {0x00, 0x00, 0xFF};  // only the third channel lit
  HBITMAP hbm = EngCreateBitmap(SIZEL{1, 1}, 4, BMF_24BPP, BMF_TOPDOWN, const_cast<BYTE*>(pixels));
  SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
  dev.state()->modes.colorMode = 0;
  dev.state()->modes.isColor = 0;
  const RECTL r{0, 0, 1, 1};
  XlImageColourBlock colors{1, nullptr, nullptr};
  for (DWORD rop226 = 0; rop226 < 2; ++rop226) {
    dev.output.clear();
    dev.state()->vector.rop226 = rop226;
    ASSERT_TRUE(PDL_DrawImage(pdev(), so, &colors, nullptr, &r, &r, &r));
    const auto image = Decode().image();
    ASSERT_TRUE(image.ok) << image.error;
    // Integer division makes this 2805 / 100 = 28, and the inverted row therefore holds 227.
    const BYTE luminance = 11 * 255 / 100;
    EXPECT_EQ(image.rows[0][0], rop226 ? 255 - luminance : luminance);
  }
  EngUnlockSurface(so);
  EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
}

// The palette type of a 24-bit source whose translation is neither RGB nor BGR: bit fields,
// unless a blend runs on the vector path with the blend's red-to-white translation, or a one-bit
// device surface is in output mode 1.
TEST_F(RasterImage, PaletteTypeOfAnUnnamedTranslation) {
  ULONG table[256] = {};
  table[0xFF] = 0xFFFFFF;  // red becomes white, green and blue (beyond the table) black
  XLATEOBJ redToWhite{};
  redToWhite.flXlate = XO_TABLE;
  redToWhite.cEntries = 256;
  redToWhite.pulXlate = table;
  ULONG other[256] = {};
  other[0xFF] = 0x00FF00;
  // Copies the flags and the entry count and changes only the table, so the two objects can be
  // told apart only by what they map red to.
  XLATEOBJ redToGreen = redToWhite;
  redToGreen.pulXlate = other;
  struct Case {
    XLATEOBJ* xlate;
    DWORD blending;
    WORD renderPath, outputBpp;
    DWORD outputMode, expected;
  };
  // Each exception has one case that meets it and others that break one condition at a time. The
  // blend needs the flag, render path 0 and the red-to-white table. The one-bit exception needs
  // output mode 1 and a one-bit output, and also render path 0, as the seventh case shows.
  const Case cases[] = {
      {&redToWhite, 0, 0, 24, 0, PAL_BITFIELDS}, {&redToWhite, 1, 0, 24, 0, PAL_RGB},
      {&redToWhite, 1, 1, 24, 0, PAL_BITFIELDS}, {&redToGreen, 1, 0, 24, 0, PAL_BITFIELDS},
      {&redToGreen, 0, 0, 1, 1, PAL_RGB},        {&redToGreen, 0, 0, 1, 0, PAL_BITFIELDS},
      {&redToGreen, 0, 1, 1, 1, PAL_BITFIELDS},  {&redToGreen, 0, 0, 24, 1, PAL_BITFIELDS},
  };
  PDEV* p = pdev();
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    dev.state()->modes.imageConverted = c.blending;
    p->wRenderPath = c.renderPath;
    p->wOutputBpp = c.outputBpp;
    p->dwModeValue = c.outputMode;
    EXPECT_EQ(PDL_GetPaletteType(p, c.xlate, 24), c.expected);
  }
  dev.state()->modes.imageConverted = 0;
  p->wRenderPath = 0;
}

TEST_F(RasterImage, NothingToDrawAndBadSources) {
  const Format f{"24bpp", BMF_24BPP, Translation::None};
  Source source(f, true);
  const RECTL src{0, 0, 4, 4}, dst{10, 10, 14, 14}, away{50, 50, 60, 60};
  // No source: nothing is drawn and the caller is told so.
  EXPECT_FALSE(PDL_DrawImage(pdev(), nullptr, source.colors(), nullptr, &dst, &src, &dst));
  // Nothing visible: done, without output.
  EXPECT_TRUE(PDL_DrawImage(pdev(), source.so(), source.colors(), nullptr, &dst, &src, &away));
  // A source rectangle outside the bitmap, an unsupported format, an indexed source without palette.
  const RECTL outside{25, 0, 40, 4};
  // Columns 25 to 40 start inside the 30-pixel bitmap and leave it, so the call must decline
  // instead of drawing the part that exists.
  EXPECT_FALSE(PDL_DrawImage(pdev(), source.so(), source.colors(), nullptr, &dst, &outside, &dst));
  // A copy of the surface header that shares the source's pixels, so the format can be altered
  // without touching the real surface. The same colour block has no translation, which is what
  // leaves the 8bpp attempt without a palette.
  SURFOBJ odd = *source.so();
  odd.iBitmapFormat = BMF_8RLE;
  EXPECT_FALSE(PDL_DrawImage(pdev(), &odd, source.colors(), nullptr, &dst, &src, &dst));
  odd.iBitmapFormat = BMF_8BPP;
  EXPECT_FALSE(PDL_DrawImage(pdev(), &odd, source.colors(), nullptr, &dst, &src, &dst));
  // Flushed first, so bytes still waiting in the buffer from any of the calls above cannot escape
  // the check.
  XL_FlushOutput(pdev());
  EXPECT_TRUE(dev.output.empty());
}

// Random and extreme rectangles: every call either draws a decodable image or declines; none
// reads outside the source.
TEST_F(RasterImage, RandomRectanglesAreSafe) {
  std::mt19937 g(11);
  // Values at and around the bitmap's width, and the ends of the 32-bit range, where a width or an
  // offset overflows when computed carelessly. The lowest value is written as a subtraction
  // because its magnitude does not fit a signed 32-bit literal.
  const LONG extremes[] = {0, 1, -1, 7, 29, 30, 31, -30, 1 << 20, -(1 << 20), 0x7FFFFFFF, -0x7FFFFFFF - 1};
  auto value = [&](LONG span) -> LONG {
    if (g() % 4 == 0) return extremes[g() % (sizeof(extremes) / sizeof(extremes[0]))];
    // With a span of 40 this gives -10 to 29. Edges are drawn independently, so empty and inverted
    // rectangles turn up too. The fixed seed makes a failing case repeat.
    return static_cast<LONG>(g() % static_cast<unsigned>(span)) - span / 4;
  };
  for (const Format& f : {kFormats[0], kFormats[2], kFormats[5], kFormats[8]}) {
    Source source(f, g() % 2 == 0);
    for (int i = 0; i < 300; ++i) {
      dev.output.clear();
      dev.state()->modes.colorMode = g() % 2;
      if (dev.state()->modes.colorMode) {
        const BYTE rgb[] = {0xC0, 0x02, 0xF8, 0x03, 0x6A};
        XL_WriteData(pdev(), rgb, sizeof(rgb));
      }
      RECTL src{value(40), value(30), value(40), value(30)};
      RECTL dst{value(200), value(200), value(200), value(200)};
      RECTL clip{value(200), value(200), value(200), value(200)};
      // The result is ignored because declining is as valid as drawing; what counts is that
      // whatever was written still decodes.
      PDL_DrawImage(pdev(), source.so(), source.colors(), nullptr, &dst, &src, &clip);
      XL_FlushOutput(pdev());
      const JobView view = JobView::Fragment(dev.output);
      ASSERT_TRUE(view.ok()) << view.errorText();
      for (size_t n = 0; n < view.count("BeginImage"); ++n) ASSERT_TRUE(view.image(n).ok) << view.image(n).error;
    }
  }
}

// An image wider than a delta-row count can carry goes out as images side by side.
TEST_F(RasterImage, WideColourImagesAreSplitNotTruncated) {
  // A row takes 24000 * 3 = 72000 bytes, more than the 65535 a 16-bit count can hold, so one image
  // cannot carry it.
  const LONG width = 24000, height = 3;
  std::vector<BYTE> bits(static_cast<size_t>(width) * 3 * height);
  // The second term shifts the pattern every 512 bytes; without it the bytes would repeat every
  // 256, and a part taken from the wrong offset could look right.
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<BYTE>(i * 131 + (i >> 9));
  HBITMAP hbm = EngCreateBitmap(SIZEL{width, height}, width * 3, BMF_24BPP, BMF_TOPDOWN, bits.data());
  SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
  dev.state()->modes.colorMode = 1;
  const BYTE rgb[] = {0xC0, 0x02, 0xF8, 0x03, 0x6A};
  XL_WriteData(pdev(), rgb, sizeof(rgb));
  const RECTL r{0, 0, width, height};
  XlImageColourBlock colors{1, nullptr, nullptr};
  ASSERT_TRUE(PDL_DrawImage(pdev(), so, &colors, nullptr, &r, &r, &r));
  const JobView view = Decode();
  EXPECT_GE(view.count("BeginImage"), 2u);
  Page page;
  ASSERT_TRUE(Paint(view, page));
  // Paint refuses a pixel painted twice, so this count means the parts meet with neither gap nor
  // overlap. The values are then sampled every 997 columns, on both sides of any split.
  ASSERT_EQ(page.size(), static_cast<size_t>(width * height));
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; x += 997) {
      const BYTE* p = bits.data() + (static_cast<size_t>(y) * width + x) * 3;
      const ULONG want = p[0] | (p[1] << 8) | (static_cast<ULONG>(p[2]) << 16);
      EXPECT_EQ(page[std::make_pair(x, y)], want);
    }
  EngUnlockSurface(so);
  EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
}

// Mask bits are set exactly where the source pixel is the transparent colour, every format.
TEST(TransparencyMask, MarksTheTransparentPixels) {
  struct Case {
    ULONG format;
    ULONG transparent;
  };
  const Case cases[] = {{BMF_1BPP, 0}, {BMF_1BPP, 1}, {BMF_4BPP, 5}, {BMF_8BPP, 0x33},
                        {BMF_16BPP, 0x7C1F}, {BMF_24BPP, 0x0000FF}, {BMF_32BPP, 0x11223344}};
  const LONG w = 13, h = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    HBITMAP hs = EngCreateBitmap(SIZEL{w, h}, 0, c.format, BMF_TOPDOWN, nullptr);
    SURFOBJ* src = EngLockSurface(reinterpret_cast<HSURF>(hs));
    // The mask is bottom-up and the source top-down, so each must be walked by its own lDelta;
    // sharing one row order would turn the mask upside down.
    HBITMAP hm = EngCreateBitmap(SIZEL{w, h}, 4, BMF_1BPP, 0, nullptr);  // bottom-up mask
    SURFOBJ* mask = EngLockSurface(reinterpret_cast<HSURF>(hm));
    const DWORD bpp = PDL_GetBitsPerPixel(c.format);
    auto put = [&](LONG x, LONG y, ULONG v) {
      BYTE* line = static_cast<BYTE*>(src->pvScan0) + static_cast<ptrdiff_t>(y) * src->lDelta;
      switch (bpp) {
        case 1: if (v) line[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8)); else line[x / 8] &= static_cast<BYTE>(~(0x80 >> (x % 8))); break;
        case 4: line[x / 2] = static_cast<BYTE>(x % 2 ? (line[x / 2] & 0xF0) | v : (line[x / 2] & 0x0F) | (v << 4)); break;
        default: for (DWORD k = 0; k < bpp / 8; ++k) line[x * (bpp / 8) + k] = static_cast<BYTE>(v >> (8 * k));
      }
    };
    // Differs from the transparent colour in the lowest bit alone, such as 0x32 against 0x33, so a
    // comparison that drops low bits would mark too many pixels.
    const ULONG other = bpp == 1 ? !c.transparent : c.transparent ^ 1;
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x) put(x, y, (x + y) % 3 == 0 ? c.transparent : other);
    ASSERT_TRUE(PDL_BuildTransparencyMask(mask, src, c.transparent));
    for (LONG y = 0; y < h; ++y) {
      const BYTE* m = static_cast<const BYTE*>(mask->pvScan0) + static_cast<ptrdiff_t>(y) * mask->lDelta;
      for (LONG x = 0; x < w; ++x) ASSERT_EQ((m[x / 8] >> (7 - x % 8)) & 1, (x + y) % 3 == 0 ? 1 : 0) << x << "," << y;
      // Thirteen columns use all of byte 0 and the top five bits of byte 1; the three bits left
      // over must stay clear.
      EXPECT_EQ(m[1] & 0x07, 0) << "bits past the width";
    }
    EngUnlockSurface(mask);
    EngDeleteSurface(reinterpret_cast<HSURF>(hm));
    EngUnlockSurface(src);
    EngDeleteSurface(reinterpret_cast<HSURF>(hs));
  }
  // An otherwise zeroed surface with no pixels behind it: the format has to be refused before any
  // row is read.
  SURFOBJ odd{};
  odd.iBitmapFormat = BMF_8RLE;
  EXPECT_FALSE(PDL_BuildTransparencyMask(&odd, &odd, 0));
}

}  // namespace
