// A gray and halftone object (interface 4) whose screen is a rule a test can apply itself: a
// destination pixel is ink when its source pixel's gray level is below 96 where x + y of its
// page position is even, below 160 where it is odd. Rows are scaled to the destination width by
// taking source pixel X * source width / destination width for destination pixel X.
#pragma once

#include <vector>

#include "plat/basetypes.h"
#include "plat/engine.h"

struct PDEV;

namespace imgtest {

inline bool HalftoneInk(unsigned gray, LONG x, LONG y) { return gray < (((x + y) & 1) == 0 ? 96u : 160u); }
inline unsigned GrayOf(ULONG rgb) {
  return (30 * (rgb & 0xFF) + 59 * ((rgb >> 8) & 0xFF) + 11 * ((rgb >> 16) & 0xFF)) / 100;
}

struct HalftoneLog {
  int objects = 0;          // handed out
  int released = 0;
  int begun = 0;
  int ended = 0;
  DWORD screen = 0;
  DWORD bits = 0, sourceWidth = 0, destinationWidth = 0;
  WORD colorKind = 0;
  DWORD identity = 0;       // the palette identity of the last preparation
  std::vector<POINTL> rows;  // the destination position of every converted row
  bool refuse = false;       // entry 2 refuses the source
};

// Answers interface 4 of the PDEV's query service with the object above while it lives; every
// other interface goes to the service it replaced.
class HalftoneDouble {
 public:
  explicit HalftoneDouble(PDEV* pdev);
  ~HalftoneDouble();
  HalftoneDouble(const HalftoneDouble&) = delete;
  HalftoneDouble& operator=(const HalftoneDouble&) = delete;

  HalftoneLog log;

 private:
  PDEV* pdev_;
  BOOL (*previous_)(PDEV*, ULONG, PVOID*);
};

}  // namespace imgtest
