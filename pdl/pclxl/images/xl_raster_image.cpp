// Image writers: the source rectangle of a bitmap, clipped and split to the stream's limits,
// converted row by row and handed to the block writer between BeginImage and EndImage.
#include "pdl/pclxl/images/xl_raster_image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/state/pdl_heap.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "pdl/pclxl/colour/xl_device_colour.h"
#include "encoding/pclxl/xl_emitter.h"
#include "pdl/pclxl/vector/xl_graphics.h"
#include "pdl/pclxl/images/xl_colour_memo.h"
#include "pdl/pclxl/images/xl_image_blocks.h"
#include "pdl/pclxl/images/xl_image_geometry.h"
#include "pdl/pclxl/images/xl_image_rows.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/stream/xl_writer.h"

namespace {

constexpr DWORD kXlMaxExtent = 0xFFFF;

using ImageSource = XlImageSource;

// What the rows become on the wire.
struct ImageForm {
  BOOL color;    // colour page: RGB; monochrome page: gray
  BOOL rgbRows;  // rows of 16 bits per pixel and more as RGB triples, else 8-bit gray
  DWORD outBpp;  // bits of one output pixel: 1, 4, 8 or 24
  XlColorMapping mapping;
  XlColorDepth depth;
  BOOL grayInk;     // gray rows go out as ink (255 minus the level) rather than as levels
  BOOL mapColours;  // direct pixels go through the colour translation
};

// The buffers of one image's rows: the converted row, the room for its runs and for the colour
// record's misses, and the record of the image's converted colours. The record is made at the
// first row that does not fall into runs: an image of flat colours never needs one.
struct RowScratch {
  BYTE* row;
  BYTE* runWork;
  BYTE* memoWork;
  XlColourMemo memo;
  PdlModuleState* state;
  size_t widestRow;  // pixels of the widest piece's rows
  unsigned long long imagePixels;
  bool memoWanted;
};

// The row of the piece as it goes to the block writer: the source's own bytes where they are
// already what is sent, else converted into the scratch row.
const BYTE* ConvertRow(PDEV* pdev, const ImageSource& src, const ImageForm& form, const BYTE* line, DWORD first,
                       DWORD pixels, BOOL mirrored, RowScratch& scratch) {
  BYTE* row = scratch.row;
  if (src.bpp < 16) {
    PDL_CopyPixelsAt(line, first, pixels, src.bpp, row);
    if (mirrored) PDL_MirrorRow(row, form.outBpp, pixels);
    return row;
  }
  // Rows of a colour device go out as its device colour, converted in the row copy.
  const BOOL deviceColour = form.rgbRows && PDL_DeviceColourActive(pdev);
  if (form.rgbRows && !mirrored && !form.mapColours && !deviceColour && PDL_ImageRowIsRgb(src))
    return line + 3 * static_cast<size_t>(first);
  PDL_ImageRowRgb(src, line, first, pixels, mirrored, row);
  if (form.mapColours || deviceColour) {
    auto translate = [&](BYTE* rgb, DWORD n) {
      if (form.mapColours) PDL_MapImageRow(pdev, rgb, n);
    };
    auto device = [&](BYTE* rgb, DWORD n) {
      if (deviceColour) PDL_DeviceColourRow(pdev, rgb, n);
    };
    PDL_ConvertRowByRuns(row, pixels, scratch.runWork, [&](BYTE* rgb, DWORD n) {
      if (scratch.memoWanted && n == pixels) {
        scratch.memoWanted = false;
        scratch.memoWork = static_cast<BYTE*>(PDL_Alloc(scratch.state, scratch.widestRow * kXlMemoWorkBytesPerPixel));
        if (scratch.memoWork != nullptr) PDL_OpenColourMemo(scratch.state, scratch.imagePixels, &scratch.memo);
      }
      PDL_ConvertThroughMemo(scratch.memo, rgb, n, scratch.memoWork, translate, device);
    });
  }
  if (!form.rgbRows) PDL_GrayRowFromRgb(row, pixels, form.grayInk, row);
  return row;
}

void SendPalette(PDEV* pdev, const ImageSource& src, BOOL rgb) {
  const ULONG n = std::min<ULONG>(src.entries, 256);
  BYTE data[3 * 256];
  DWORD size = 0;
  for (ULONG i = 0; i < n; ++i) {
    const DWORD c = src.palette[i];
    const DWORD r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    if (rgb) {
      data[size++] = static_cast<BYTE>(r);
      data[size++] = static_cast<BYTE>(g);
      data[size++] = static_cast<BYTE>(b);
    } else {
      data[size++] = static_cast<BYTE>((5 * r + 9 * g + 2 * b) >> 4);
    }
  }
  if (rgb) PDL_DeviceColourRow(pdev, data, n);
  XlEmitter(pdev)
      .Enum(rgb ? XlColorSpace::eRGB : XlColorSpace::eGray)
      .Attr(XlAttr::ColorSpace)
      .Enum(XlColorDepth::e8Bit)
      .Attr(XlAttr::PaletteDepth)
      .ArrayHead(XlTag::ubyte_array, static_cast<WORD>(size));
  XlEmitter(pdev).Data(data, size);
  XlEmitter(pdev).Attr(XlAttr::PaletteData).Op(XlOp::SetColorSpace);
}

BOOL Aborted(PDEV* pdev) { return PDL_ImageOutputAborted(pdev); }

// Frees the mapped copy of a palette when the image is done, on every way out.
struct PaletteCopy {
  PdlModuleState* state;
  DWORD* copy;
  ~PaletteCopy() { PDL_Free(state, copy); }
};

// One image of at most 65535 x 65535 pixels, source and destination normalised.
BOOL SendImagePiece(PDEV* pdev, const ImageSource& src, const ImageForm& form, const RECTL& s, const RECTL& d,
                    DWORD flips, RowScratch& scratch) {
  const DWORD pixels = static_cast<DWORD>(s.right - s.left);
  const DWORD rows = static_cast<DWORD>(s.bottom - s.top);
  const DWORD rowBytes = static_cast<DWORD>((static_cast<size_t>(pixels) * form.outBpp + 7) / 8);
  XlImageBlocks blocks;
  if (!PDL_BeginImageBlocks(pdev, &blocks)) {
    PDL_EndImageBlocks(pdev, &blocks);
    return FALSE;
  }
  XL_BeginImageHeader(pdev, form.mapping, form.depth, pixels, rows, &d);
  const BYTE* scan0 = static_cast<const BYTE*>(src.so->pvScan0);
  const BOOL mirrored = (flips & kXlFlipX) != 0;
  BOOL ok = TRUE;
  for (DWORD r = 0; r < rows && ok; ++r) {
    const LONG y = (flips & kXlFlipY) ? s.bottom - 1 - static_cast<LONG>(r) : s.top + static_cast<LONG>(r);
    const BYTE* line = scan0 + static_cast<ptrdiff_t>(y) * src.so->lDelta;
    const BYTE* out = ConvertRow(pdev, src, form, line, static_cast<DWORD>(s.left), pixels, mirrored, scratch);
    ok = PDL_AddImageRows(pdev, &blocks, pixels, out, rowBytes, static_cast<LONG>(rowBytes), 1, 0, r);
    if (ok && Aborted(pdev)) ok = FALSE;
  }
  PDL_EndImageBlocks(pdev, &blocks);
  XL_EndImage(pdev);
  return ok;
}

// Bytes the palette service hands out are the device's; a palette is needed below 16 bits per pixel.
BOOL FetchPalette(PDEV* pdev, XlImageColourBlock* colors, ImageSource& src) {
  if (src.bpp >= 16) return TRUE;
  auto* service = PDL_Svc(pdev).pfnGetTranslatePalette;
  if (service == nullptr || colors == nullptr) return FALSE;
  ULONG count = 0;
  src.palette = service(pdev, colors, src.so->iBitmapFormat, colors->flFlags, &count);
  src.entries = count;
  return src.palette != nullptr && count > 0;
}

BOOL SourceIsSound(const SURFOBJ* so, DWORD bpp, const RECTL& s) {
  if (so->pvScan0 == nullptr || s.left < 0 || s.top < 0 || s.right > so->sizlBitmap.cx || s.bottom > so->sizlBitmap.cy)
    return FALSE;
  const long long need = (static_cast<long long>(so->sizlBitmap.cx) * bpp + 7) / 8;
  return std::llabs(static_cast<long long>(so->lDelta)) >= need;
}

// A share of an extent: the first edge of piece i of n of [a, b).
LONG Share(LONG a, LONG b, unsigned long long i, unsigned long long n) {
  return static_cast<LONG>(a + static_cast<long long>((static_cast<unsigned long long>(b - a) * i) / n));
}

// The destination span of source span [s0, s1) of [S0, S1) inside [D0, D1), reversed when mirrored.
void MapSpan(LONG s0, LONG s1, LONG S0, LONG S1, LONG D0, LONG D1, bool mirrored, LONG& d0, LONG& d1) {
  const long long sw = static_cast<long long>(S1) - S0;
  const long long dw = static_cast<long long>(D1) - D0;
  const LONG a = static_cast<LONG>((s0 - S0) * dw / sw);
  const LONG b = static_cast<LONG>((s1 - S0) * dw / sw);
  if (mirrored) {
    d0 = D1 - b;
    d1 = D1 - a;
  } else {
    d0 = D0 + a;
    d1 = D0 + b;
  }
}

}  // namespace

ULONG PDL_MapImagePixel(PDEV* pdev, ULONG rgb) {
  WORD r = static_cast<BYTE>(rgb), g = static_cast<BYTE>(rgb >> 8), b = static_cast<BYTE>(rgb >> 16);
  PDL_MapColorBytes(pdev, &r, &g, &b, PDL_State(pdev)->colors.colorTranslation);
  return static_cast<ULONG>(r & 0xFF) | (static_cast<ULONG>(g & 0xFF) << 8) | (static_cast<ULONG>(b & 0xFF) << 16);
}

BOOL PDL_BuildPaletteInfo(PDEV* pdev, XlImageSource* src, DWORD** allocation) {
  *allocation = nullptr;
  if (src->bpp >= 16 || src->palette == nullptr || src->entries == 0 || !PDL_ColourTranslationActive(pdev)) return TRUE;
  const ULONG n = std::min<ULONG>(src->entries, 256);
  auto* copy = static_cast<DWORD*>(PDL_Alloc(PDL_State(pdev), sizeof(DWORD) * static_cast<size_t>(n)));
  if (copy == nullptr) return FALSE;
  for (ULONG i = 0; i < n; ++i) copy[i] = PDL_MapImagePixel(pdev, src->palette[i]) | (src->palette[i] & 0xFF000000);
  src->palette = copy;
  src->entries = n;
  // The mapped palette belongs to this call's set-up of the translation: it gets no identity
  // under which the halftoning object could keep its grays for a later image.
  src->paletteId = 0;
  *allocation = copy;
  return TRUE;
}

BOOL PDL_ImageOutputAborted(PDEV* pdev) {
  return (PDL_GetJobStateFlags(pdev) & kJobOutputFailed) != 0 || XL_OutputFailed(pdev);
}

void XL_BeginImageHeader(PDEV* pdev, XlColorMapping colorMapping, XlColorDepth colorDepth, DWORD sourceWidth,
                         DWORD sourceHeight, const RECTL* dst) {
  XL_SetCursor(pdev, dst->left, dst->top, TRUE);
  const DWORD w = static_cast<DWORD>(dst->right - dst->left) & 0xFFFF;
  LONG h = (dst->bottom - dst->top) & 0xFFFF;
  if (h < 1) h = 1;
  XlEmitter(pdev)
      .Enum(colorMapping)
      .Attr(XlAttr::ColorMapping)
      .Enum(colorDepth)
      .Attr(XlAttr::ColorDepth)
      .UInt16(static_cast<WORD>(sourceWidth))
      .Attr(XlAttr::SourceWidth)
      .UInt16(static_cast<WORD>(sourceHeight))
      .Attr(XlAttr::SourceHeight)
      .UInt16XY(static_cast<WORD>(w), static_cast<WORD>(h))
      .Attr(XlAttr::DestinationSize)
      .Op(XlOp::BeginImage);
}

void XL_EndImage(PDEV* pdev) { XlEmitter(pdev).Op(XlOp::EndImage); }

// Coordinates this far out are no page's; refusing them keeps every sum of the writers inside
// 32 bits.
bool PDL_ImageRectFitsPage(const RECTL& r) {
  constexpr LONG kLimit = 1 << 29;
  return r.left > -kLimit && r.left < kLimit && r.right > -kLimit && r.right < kLimit && r.top > -kLimit &&
         r.top < kLimit && r.bottom > -kLimit && r.bottom < kLimit;
}

BOOL PDL_DrawImage(PDEV* pdev, SURFOBJ* psoSrc, XlImageColourBlock* colors, PVOID icm, const RECTL* prclDst,
                   const RECTL* prclSrc, const RECTL* prclClip) {
  // Without a source there is nothing of this writer's to draw.
  if (psoSrc == nullptr || prclDst == nullptr || prclSrc == nullptr) return FALSE;
  if (psoSrc->iType != STYPE_BITMAP) return FALSE;
  PdlModuleState* state = PDL_State(pdev);
  ImageSource src{psoSrc, PDL_GetBitsPerPixel(psoSrc->iBitmapFormat), 0, colors ? colors->pxlo : nullptr, nullptr, 0,
                  0};
  if (colors != nullptr && colors->pxlo != nullptr && (colors->flFlags & 2) == 0) src.paletteId = colors->pxlo->iUniq;
  if (src.bpp == 0) return FALSE;
  src.paletteType = PDL_GetPaletteType(pdev, src.pxlo, src.bpp);

  if (!PDL_ImageRectFitsPage(*prclDst) || (prclClip != nullptr && !PDL_ImageRectFitsPage(*prclClip))) return FALSE;
  RECTL d = *prclDst;
  DWORD flips = 0;
  PDL_NormalizeRect(&d, &flips);
  RECTL s = *prclSrc;
  PDL_NormalizeRect(&s, nullptr);
  if (s.left >= s.right || s.top >= s.bottom || !SourceIsSound(psoSrc, src.bpp, s)) return FALSE;
  RECTL clip = prclClip ? *prclClip : d;
  PDL_NormalizeRect(&clip, nullptr);
  // Mirroring is applied to the rows; the cut works on the unmirrored geometry, so a mirrored
  // destination is cut with the clip reflected about its own centre.
  RECTL cutClip = clip;
  if (flips & kXlFlipX) {
    cutClip.left = d.left + d.right - clip.right;
    cutClip.right = d.left + d.right - clip.left;
  }
  if (flips & kXlFlipY) {
    cutClip.top = d.top + d.bottom - clip.bottom;
    cutClip.bottom = d.top + d.bottom - clip.top;
  }
  RECTL cutDst = d;
  const RECTL wholeSrc = s;
  if (!PDL_CutScaledRects(&cutDst, &cutClip, &s)) return TRUE;  // nothing visible
  // Back to page coordinates of the visible destination.
  RECTL visible = cutDst;
  if (flips & kXlFlipX) {
    visible.left = d.left + d.right - cutDst.right;
    visible.right = d.left + d.right - cutDst.left;
  }
  if (flips & kXlFlipY) {
    visible.top = d.top + d.bottom - cutDst.bottom;
    visible.bottom = d.top + d.bottom - cutDst.top;
  }

  if (!FetchPalette(pdev, colors, src)) return FALSE;
  // The colours of this drawing call go through the translation set up with its ICM object.
  PDL_SetupColourTranslation(pdev, icm);
  DWORD* mappedPalette = nullptr;
  if (!PDL_BuildPaletteInfo(pdev, &src, &mappedPalette)) return FALSE;
  const PaletteCopy paletteCopy{state, mappedPalette};
  // A monochrome device that halftones its own images gets 1-bit or gray-palette
  // images made at the destination's resolution.
  if (state->modes.colorMode == 0 && state->modes.isColor == 0 && state->raster.deviceHalftoning == 1) {
    const RECTL shown{std::max(d.left, clip.left), std::max(d.top, clip.top), std::min(d.right, clip.right),
                      std::min(d.bottom, clip.bottom)};
    if (shown.left >= shown.right || shown.top >= shown.bottom) return TRUE;
    const XlImagePlacement place{wholeSrc, d, shown, flips};
    return PDL_GrayPaletteOption(pdev) ? PDL_GrayPaletteImage(pdev, src, place) : PDL_HalftoneImage(pdev, src, place);
  }
  ImageForm form{};
  form.mapColours = src.bpp >= 16 && PDL_ColourTranslationActive(pdev);
  form.color = state->modes.colorMode != 0;
  form.rgbRows = form.color || state->modes.isColor != 0;
  if (src.bpp < 16) {
    form.outBpp = src.bpp;
    form.mapping = XlColorMapping::eIndexedPixel;
    form.depth = XL_ColorDepthOfBits(src.bpp);
  } else {
    form.outBpp = form.rgbRows ? 24 : 8;
    form.mapping = XlColorMapping::eDirectPixel;
    form.depth = XlColorDepth::e8Bit;
    // Gray rows count ink and go out inverted, as levels, except under ROP 226, whose rows are
    // sent as ink.
    form.grayInk = !form.rgbRows && state->vector.rop226;
  }

  // Split into images the stream can carry: 16-bit sizes, and a delta-row count per row.
  const DWORD rowLimit = form.color ? PDL_MaxDeltaRowBytes() : kXlImageBlockDataBytes / 4;
  const unsigned long long maxPixels = std::min<unsigned long long>(kXlMaxExtent, rowLimit * 8ull / form.outBpp);
  const unsigned long long sw = static_cast<unsigned long long>(s.right - s.left);
  const unsigned long long sh = static_cast<unsigned long long>(s.bottom - s.top);
  const unsigned long long dw = static_cast<unsigned long long>(visible.right - visible.left);
  const unsigned long long dh = static_cast<unsigned long long>(visible.bottom - visible.top);
  const unsigned long long nx = std::max((sw + maxPixels - 1) / maxPixels, (dw + kXlMaxExtent - 1) / kXlMaxExtent);
  const unsigned long long ny =
      std::max((sh + kXlMaxExtent - 1) / kXlMaxExtent, (dh + kXlMaxExtent - 1) / kXlMaxExtent);
  const unsigned long long pieceWidth = (sw + nx - 1) / nx;
  // Direct pixels are converted to RGB triples first, also where they go out as gray.
  const unsigned long long rowBits = src.bpp >= 16 ? 24 : form.outBpp;
  const size_t rowBytes = static_cast<size_t>((pieceWidth + 1) * rowBits / 8 + 8);
  auto* row = static_cast<BYTE*>(PDL_Alloc(state, rowBytes));
  if (row == nullptr) return FALSE;
  // Runs of equal pixels are converted once; without the room for them each pixel is.
  const bool converts = src.bpp >= 16 && (form.mapColours || (form.rgbRows && PDL_DeviceColourActive(pdev)));
  RowScratch scratch{row,     nullptr, nullptr, XlColourMemo{nullptr}, state, static_cast<size_t>(pieceWidth),
                     sw * sh, false};
  if (converts) {
    scratch.runWork = static_cast<BYTE*>(PDL_Alloc(state, static_cast<size_t>(pieceWidth) * kXlRunWorkBytesPerPixel));
    // The record pays where the device colour follows the translation; a gray page's translation
    // alone costs about what a look-up in the record does.
    scratch.memoWanted = form.rgbRows && PDL_DeviceColourActive(pdev);
  }

  if (src.bpp < 16) SendPalette(pdev, src, form.color);
  BOOL ok = TRUE;
  for (unsigned long long iy = 0; iy < ny && ok; ++iy) {
    RECTL ps{0, Share(s.top, s.bottom, iy, ny), 0, Share(s.top, s.bottom, iy + 1, ny)};
    RECTL pd{};
    MapSpan(ps.top, ps.bottom, s.top, s.bottom, visible.top, visible.bottom, (flips & kXlFlipY) != 0, pd.top,
            pd.bottom);
    for (unsigned long long ix = 0; ix < nx && ok; ++ix) {
      ps.left = Share(s.left, s.right, ix, nx);
      ps.right = Share(s.left, s.right, ix + 1, nx);
      MapSpan(ps.left, ps.right, s.left, s.right, visible.left, visible.right, (flips & kXlFlipX) != 0, pd.left,
              pd.right);
      if (ps.left >= ps.right || ps.top >= ps.bottom || pd.left >= pd.right) continue;
      ok = SendImagePiece(pdev, src, form, ps, pd, flips, scratch);
    }
  }
  PDL_CloseColourMemo(state, &scratch.memo);
  PDL_Free(state, scratch.memoWork);
  PDL_Free(state, scratch.runWork);
  PDL_Free(state, row);
  return ok;
}
