// A 1-bit mask drawn with the current brush: ink where the mask is 1, the page untouched
// elsewhere. Monochrome pages send it as a direct 1-bit image under ROP 0xFC; colour pages as an
// indexed image (white, black) under ROP 0xB8.
#include <cstring>
#include <utility>

#include "pdl/pclxl/state/pdl_heap.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "encoding/pclxl/xl_emitter.h"
#include "pdl/pclxl/vector/xl_graphics.h"
#include "pdl/pclxl/images/xl_image_blocks.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/images/xl_raster_image.h"

namespace {

constexpr DWORD kTxSelectorSource = 0x8000;
constexpr XlColorMapping kMappingDirect = XlColorMapping::eDirectPixel;
constexpr XlColorMapping kMappingIndexed = XlColorMapping::eIndexedPixel;
constexpr XlColorDepth kDepth1Bit = XlColorDepth::e1Bit;

}  // namespace

BOOL PDL_DrawBitmap(PDEV* pdev, const BYTE* rows, const RECTL* rect) {
  if (rows == nullptr || rect == nullptr) return FALSE;
  const LONG w = rect->right - rect->left;
  const LONG h = rect->bottom - rect->top;
  if (w <= 0 || h <= 0) return TRUE;
  if (w > 0xFFFF || static_cast<DWORD>(h) > kXlMaxImageRows) return FALSE;
  const DWORD rowBytes = (static_cast<DWORD>(w) + 7) / 8;
  PdlModuleState* s = PDL_State(pdev);
  XlImageBlocks blocks{};
  if (s->modes.colorMode == 0) {
    XL_SetSourceTxMode(pdev, XlTxMode::eTransparent, kTxSelectorSource);
    XL_SetROP(pdev, 0xFC);
    XL_BeginImageHeader(pdev, kMappingDirect, kDepth1Bit, static_cast<DWORD>(w), static_cast<DWORD>(h), rect);
    if (PDL_BeginImageBlocks(pdev, &blocks)) {
      PDL_AddImageRows(pdev, &blocks, static_cast<DWORD>(w), rows, rowBytes, static_cast<LONG>(rowBytes),
                       static_cast<DWORD>(h), kXlImageRowsInvert, 0);
      PDL_EndImageBlocks(pdev, &blocks);
    }
    XL_EndImage(pdev);
    return TRUE;
  }
  // The copy is made before anything is written, so a colour mask without memory writes nothing.
  const SIZE_T size = static_cast<SIZE_T>(rowBytes) * static_cast<SIZE_T>(h);
  auto* copy = static_cast<BYTE*>(PDL_Alloc(s, size));
  if (copy == nullptr) return FALSE;
  std::memcpy(copy, rows, size);
  PDL_SetROP3(pdev, 0xB8);
  // Entry 0 white, entry 1 black.
  static const BYTE kWhiteBlack[] = {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00};
  XlEmitter(pdev)
      .Enum(XlColorSpace::eRGB)
      .Attr(XlAttr::ColorSpace)
      .Enum(XlColorDepth::e8Bit)
      .Attr(XlAttr::PaletteDepth)
      .UByteArray(kWhiteBlack, sizeof(kWhiteBlack))
      .Attr(XlAttr::PaletteData)
      .Op(XlOp::SetColorSpace);
  RECTL at = *rect;
  if (at.left > at.right) std::swap(at.left, at.right);
  if (at.top > at.bottom) std::swap(at.top, at.bottom);
  XL_BeginImageHeader(pdev, kMappingIndexed, kDepth1Bit, static_cast<DWORD>(w), static_cast<DWORD>(h), &at);
  if (PDL_BeginImageBlocks(pdev, &blocks)) {
    PDL_AddImageRows(pdev, &blocks, static_cast<DWORD>(w), copy, rowBytes, static_cast<LONG>(rowBytes),
                     static_cast<DWORD>(h), 0, 0);
    PDL_EndImageBlocks(pdev, &blocks);
  }
  XL_EndImage(pdev);
  PDL_Free(s, copy);
  return TRUE;
}
