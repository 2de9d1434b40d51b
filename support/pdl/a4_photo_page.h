// The page the image benchmarks print: A4 at 600 dpi, 24 bits a pixel, top-down, white paper with
// a photograph-like random walk in its middle (the same pixels on every run).
#pragma once

#include <algorithm>
#include <cstddef>
#include <random>
#include <vector>

#include "plat/engine.h"

namespace pdltest {

class A4PhotoPage {
 public:
  static constexpr LONG kWidth = 4960, kHeight = 7016, kStride = kWidth * 3;

  A4PhotoPage() : bits_(static_cast<std::size_t>(kStride) * kHeight) {
    std::mt19937 g(3);
    int v = 128;
    for (LONG y = 0; y < kHeight; ++y) {
      BYTE* row = bits_.data() + static_cast<std::size_t>(y) * kStride;
      std::fill(row, row + kStride, 0xFF);
      if (y > 1000 && y < 5000)
        for (LONG x = 600 * 3; x < 4400 * 3; ++x)
          row[x] = static_cast<BYTE>(v = std::clamp(v + int(g() % 9) - 4, 0, 255));
    }
    hbm_ = EngCreateBitmap(SIZEL{kWidth, kHeight}, kStride, BMF_24BPP, BMF_TOPDOWN, bits_.data());
    so_ = EngLockSurface(reinterpret_cast<HSURF>(hbm_));
  }
  ~A4PhotoPage() {
    EngUnlockSurface(so_);
    EngDeleteSurface(reinterpret_cast<HSURF>(hbm_));
  }
  A4PhotoPage(const A4PhotoPage&) = delete;
  A4PhotoPage& operator=(const A4PhotoPage&) = delete;

  SURFOBJ* surface() const { return so_; }
  static constexpr std::size_t bytes() { return static_cast<std::size_t>(kStride) * kHeight; }

 private:
  std::vector<BYTE> bits_;
  HBITMAP hbm_ = nullptr;
  SURFOBJ* so_ = nullptr;
};

}  // namespace pdltest
