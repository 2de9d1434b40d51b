/*
 * Replays the operators of a decoded job onto a window of white pixels, so that tests can compare
 * what the images leave on the page. Paint walks the operators in order, remembers the ROP,
 * cursor, colour space and palette they set, and applies that state at each image. Samples are
 * scaled to the destination and merged by Rop3 into the pixels that At reads back. Since the merge
 * reads what is already there, Fill has to run before Paint.
 */
#include "tests/core/drawing/blits/page_canvas.h"

#include "support/xlstream/xl_attribute_readers.h"

namespace blittest {

// Bit i of rop is the result for one combination of inputs: 4 in i stands for the pattern, 2 for
// the source, 1 for the destination. Each set bit adds the positions where p, s and d match its
// combination. For 252, bits 2 to 7 are set, which is pattern OR source; with a pattern of 0 that
// leaves the source.
uint8_t Rop3(uint8_t rop, uint8_t p, uint8_t s, uint8_t d) {
  uint8_t out = 0;
  for (int i = 0; i < 8; ++i) {
    if (!((rop >> i) & 1)) continue;
    const uint8_t pp = (i & 4) ? p : static_cast<uint8_t>(~p);
    const uint8_t ss = (i & 2) ? s : static_cast<uint8_t>(~s);
    const uint8_t dd = (i & 1) ? d : static_cast<uint8_t>(~d);
    out |= pp & ss & dd;
  }
  return out;
}

PageCanvas::PageCanvas(long left, long top, long width, long height)
    : left_(left), top_(top), width_(width), height_(height), pixels_(static_cast<size_t>(width * height), kWhite) {}

// A point outside the window reads as white, so a test for untouched paper means something only if
// the window includes that point.
Rgb PageCanvas::At(long x, long y) const {
  if (x < left_ || y < top_ || x >= left_ + width_ || y >= top_ + height_) return kWhite;
  return pixels_[static_cast<size_t>((y - top_) * width_ + (x - left_))];
}

void PageCanvas::Fill(long left, long top, long right, long bottom, Rgb c) {
  for (long y = top; y < bottom; ++y)
    for (long x = left; x < right; ++x)
      if (x >= left_ && y >= top_ && x < left_ + width_ && y < top_ + height_)
        pixels_[static_cast<size_t>((y - top_) * width_ + (x - left_))] = c;
}

bool PageCanvas::Paint(const xlstream::JobView& job) {
  const auto& ops = job.operators();
  uint8_t rop = 252;  // the printer's default
  xlstream::XY cursor{};
  bool rgb = false;
  std::vector<double> palette;
  for (size_t i = 0; i < ops.size(); ++i) {
    const auto& op = ops[i];
    const std::string name = op.name() != nullptr ? op.name() : "";
    if (name == "SetROP") {
      rop = static_cast<uint8_t>(xlstream::AttrInt(op, "ROP3").value_or(252));
    } else if (name == "SetCursor") {
      // A cursor operator without a readable point keeps the previous position.
      cursor = xlstream::AttrXY(op, "Point").value_or(cursor);
    } else if (name == "SetColorSpace") {
      rgb = xlstream::AttrEnum(op, "ColorSpace").value_or("eGray") == "eRGB";
      // The palette is replaced along with the colour space; without palette data it becomes
      // empty, so an older one cannot leak into a later image.
      palette = xlstream::AttrNumbers(op, "PaletteData").value_or(std::vector<double>{});
    } else if (name == "BeginPage") {
      // A new page starts in gray without a palette, while the ROP and the cursor carry over.
      rgb = false;
      palette.clear();
    } else if (name == "BeginImage") {
      const auto raster = xlstream::DecodeImage(job.decoding(), i);
      if (!raster.ok) {
        error_ = "image " + std::to_string(images_) + ": " + raster.error;
        return false;
      }
      const bool indexed = xlstream::AttrEnum(op, "ColorMapping").value_or("") == "eIndexedPixel";
      const auto size = xlstream::AttrXY(op, "DestinationSize").value_or(xlstream::XY{});
      const long dw = static_cast<long>(size.x), dh = static_cast<long>(size.y);
      const size_t sw = raster.width, sh = raster.height;
      const unsigned depth = raster.bitsPerComponent;
      auto sample = [&](size_t x, size_t y) -> Rgb {
        const auto& row = raster.rows[y];
        unsigned v;
        if (depth == 8) {
          if (!indexed && rgb) return Rgb{row[3 * x], row[3 * x + 1], row[3 * x + 2]};
          v = row[x];
        } else {
          const size_t bit = x * depth;
          // Samples are packed from the high bit down: at depth 4, sample 1 starts at bit 4 and is
          // shifted by 8 - 4 - 4 = 0, the low half of the byte.
          v = (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
        }
        if (indexed) {
          const size_t n = rgb ? 3 : 1;
          // Checks that the whole entry is present: index 2 in an RGB palette needs 9 numbers.
          if ((v + 1) * n > palette.size()) return Rgb{1, 2, 3};  // stands out in a failure
          if (rgb) return Rgb{uint8_t(palette[3 * v]), uint8_t(palette[3 * v + 1]), uint8_t(palette[3 * v + 2])};
          const uint8_t g = static_cast<uint8_t>(palette[v]);
          return Rgb{g, g, g};
        }
        if (depth == 1) v = v ? 255 : 0;
        return Rgb{uint8_t(v), uint8_t(v), uint8_t(v)};
      };
      for (long y = 0; y < dh; ++y) {
        for (long x = 0; x < dw; ++x) {
          const long px = static_cast<long>(cursor.x) + x - left_, py = static_cast<long>(cursor.y) + y - top_;
          if (px < 0 || py < 0 || px >= width_ || py >= height_ || sw == 0 || sh == 0) continue;
          // Picks the nearest source sample by rounding down: with 4 samples over 8 pixels, pixel
          // 5 takes sample 5 * 4 / 8 = 2.
          const Rgb s = sample(static_cast<size_t>(x) * sw / static_cast<size_t>(dw),
                               static_cast<size_t>(y) * sh / static_cast<size_t>(dh));
          Rgb& d = pixels_[static_cast<size_t>(py * width_ + px)];
          for (int c = 0; c < 3; ++c) d[c] = Rop3(rop, 0, s[c], d[c]);
        }
      }
      ++images_;
    }
  }
  return true;
}

}  // namespace blittest
