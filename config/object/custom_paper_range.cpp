/*
 * Merges the custom-size entries of a printer description into one range of width and length, then
 * checks a size against such a range with both ends inclusive. On FALSE the output is left
 * unwritten, so the result must be checked before the range is used.
 */
#include "config/object/custom_paper_range.h"

#include "config/qmd/qmd_description.h"

BOOL CFG_GetCustomPaperRange(const PrinterDescription* desc, CustomPaperRange* range) {
  if (desc == nullptr || range == nullptr || desc->device.customSizes.items == nullptr ||
      desc->device.customSizes.count == 0) {
    return FALSE;
  }
  const auto& ranges = desc->device.customSizes;
  // The widest range gives the largest size and the narrowest the smallest, each with its own
  // length.
  LONG minW = static_cast<LONG>(ranges.items[0].minSize.a), minL = static_cast<LONG>(ranges.items[0].minSize.b);
  LONG maxW = static_cast<LONG>(ranges.items[0].maxSize.a), maxL = static_cast<LONG>(ranges.items[0].maxSize.b);
  // Strict comparisons let the first of equally wide entries keep its length: with maximum sizes
  // 2160x3560 and 2160x4000, maxL stays 3560.
  for (WORD i = 1; i < ranges.count; ++i) {
    if (static_cast<LONG>(ranges.items[i].maxSize.a) > maxW) {
      maxW = static_cast<LONG>(ranges.items[i].maxSize.a);
      maxL = static_cast<LONG>(ranges.items[i].maxSize.b);
    }
    if (static_cast<LONG>(ranges.items[i].minSize.a) < minW) {
      minW = static_cast<LONG>(ranges.items[i].minSize.a);
      minL = static_cast<LONG>(ranges.items[i].minSize.b);
    }
  }
  *range = {minW, minL, maxW, maxL};
  return TRUE;
}

BOOL CFG_CustomPaperFits(const CustomPaperRange& range, LONG width, LONG length) {
  return width >= range.minWidth && width <= range.maxWidth && length >= range.minLength && length <= range.maxLength;
}
