// The row engine behind every blit: source rows translated into the destination's format,
// brush pattern rows and mask rows combined with the destination by ROP3 codes.
#pragma once

#include <vector>

#include "platform/engine/eng_bitmap.h"
#include "platform/engine/eng_brush.h"
#include "platform/engine/eng_color.h"

namespace xleng {

struct BlitSpec {
  View dst;
  const View* src = nullptr;  // source pixel of (x, y) is (x + sdx, y + sdy)
  LONG sdx = 0;
  LONG sdy = 0;
  const Translator* xl = nullptr;
  const DevPattern* pat = nullptr;
  const View* mask = nullptr;  // 1-bit; pixel of (x, y) is (x + mdx, y + mdy); 1 selects fg
  LONG mdx = 0;
  LONG mdy = 0;
  BYTE fg = 0xCC;
  BYTE bg = 0xCC;
};

// Applies the blit to a rectangle already cut to the destination, source and mask.
void BlitRect(const BlitSpec& b, const RECTL& r);

// Reads count source pixels from (sx, sy), translates them and packs them into out for the
// destination depth, starting pixelOffset pixels into out's first byte.
void FetchSourceRow(const View& src, LONG sx, LONG sy, LONG count, const Translator* xl, int dstBpp, BYTE* out,
                    int pixelOffset);

// A copy of rows [y0, y1) of a view, for blits whose source overlaps their destination.
struct ViewCopy {
  std::vector<BYTE> bits;
  View view;
  LONG y0 = 0;
};
void CopyViewRows(const View& v, LONG y0, LONG y1, ViewCopy& out);

// Fills rectangles of a surface with a brush and mix through the clip.
BOOL PaintRects(SURFOBJ* pso, const std::vector<RECTL>& rects, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, BYTE rop3);

}  // namespace xleng
