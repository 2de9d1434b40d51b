// What a printer puts on white paper for the images of a page: each BeginImage ... EndImage
// decoded, scaled to its DestinationSize at the cursor, and combined with the page under the
// ROP3 in force (the pattern taken as black, the images here use none).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/xlstream/xl_job_view.h"

namespace blittest {

using Rgb = std::array<uint8_t, 3>;
inline constexpr Rgb kWhite{255, 255, 255};

class PageCanvas {
 public:
  // A window of the page from (left, top), width x height pixels, all white.
  PageCanvas(long left, long top, long width, long height);
  // Composes every image of the job; false (with error()) when an image cannot be decoded.
  bool Paint(const xlstream::JobView& job);
  Rgb At(long x, long y) const;  // page coordinates
  // Stands for what earlier drawing left on the page: [left, right) x [top, bottom) in colour c.
  void Fill(long left, long top, long right, long bottom, Rgb c);
  size_t images() const { return images_; }
  const std::string& error() const { return error_; }

 private:
  long left_, top_, width_, height_;
  std::vector<Rgb> pixels_;
  size_t images_ = 0;
  std::string error_;
};

// The byte of ROP3 `rop` for pattern p, source s and destination d.
uint8_t Rop3(uint8_t rop, uint8_t p, uint8_t s, uint8_t d);

}  // namespace blittest
