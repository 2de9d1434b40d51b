// Monochrome image writers of a device that halftones its images itself: 1-bit images halftoned
// through the gray and halftone object, and gray images with a gray palette. Both make their
// rows at the destination's resolution wherever the clip cuts the image, and split images
// beyond the stream's 16-bit sizes into pieces.
#include <algorithm>
#include <cstring>

#include "contracts/services/service_objects.h"
#include "pdl/pclxl/colour/xl_screens.h"
#include "pdl/pclxl/state/module_blocks.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/state/pdl_general.h"
#include "pdl/pclxl/state/pdl_heap.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "encoding/pclxl/xl_emitter.h"
#include "pdl/pclxl/vector/xl_graphics.h"
#include "pdl/pclxl/colour/xl_halftone.h"
#include "pdl/pclxl/images/xl_colour_memo.h"
#include "pdl/pclxl/images/xl_image_blocks.h"
#include "pdl/pclxl/images/xl_image_geometry.h"
#include "pdl/pclxl/images/xl_image_rows.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/images/xl_raster_image.h"

namespace {

constexpr XlColorMapping kMapDirect = XlColorMapping::eDirectPixel;
constexpr XlColorMapping kMapIndexed = XlColorMapping::eIndexedPixel;
constexpr LONG kXlMaxExtent = 0xFFFF;
constexpr DWORD kProfileGrayPalette = 0x0200;
constexpr DWORD kProfileKeepIndexedClipped = 0x4000;
constexpr DWORD kImageOptionGrayPalette = 0x800;

DWORD PixelAt(const BYTE* row, DWORD x, DWORD bits) {
  if (bits == 8) return row[x];
  const size_t bit = static_cast<size_t>(x) * bits;
  return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

void PutPixel(BYTE* row, DWORD x, DWORD bits, DWORD v) {
  if (bits == 8) {
    row[x] = static_cast<BYTE>(v);
    return;
  }
  const size_t bit = static_cast<size_t>(x) * bits;
  const unsigned shift = static_cast<unsigned>(8 - bits - bit % 8);
  const BYTE mask = static_cast<BYTE>(((1u << bits) - 1) << shift);
  row[bit / 8] = static_cast<BYTE>((row[bit / 8] & ~mask) | ((v << shift) & mask));
}

BYTE GrayLevel(DWORD c) {
  return static_cast<BYTE>((30 * (c & 0xFF) + 59 * ((c >> 8) & 0xFF) + 11 * ((c >> 16) & 0xFF)) / 100);
}

// The source row that destination row i (counted from the destination's top) shows.
const BYTE* SourceLine(const XlImageSource& src, const XlImagePlacement& p, LONG i) {
  const long long sh = p.src.bottom - p.src.top, dh = p.dst.bottom - p.dst.top;
  const LONG r = static_cast<LONG>(i * sh / dh);
  const LONG y = (p.flips & kXlFlipY) ? p.src.bottom - 1 - r : p.src.top + r;
  return static_cast<const BYTE*>(src.so->pvScan0) + static_cast<ptrdiff_t>(y) * src.so->lDelta;
}

// The colour translation of one image's direct-colour rows: a run of equal pixels is translated
// once, and a row that does not fall into runs goes through the record of the colours the image
// has already translated (made at the first such row: flat images never need one). There is no
// device colour on a monochrome page, so the translation is the whole conversion.
struct MonoTranslation {
  PDEV* pdev;  // null: the rows stay as they are
  PdlModuleState* state;
  size_t rowPixels;
  unsigned long long imagePixels;
  BYTE* runWork;
  BYTE* memoWork;
  XlColourMemo memo;
  bool memoWanted;
};

MonoTranslation OpenMonoTranslation(PDEV* pdev, const XlImageSource& src, DWORD rowPixels,
                                    unsigned long long imagePixels) {
  PdlModuleState* state = PDL_State(pdev);
  MonoTranslation t{nullptr, state, rowPixels, imagePixels, nullptr, nullptr, XlColourMemo{nullptr}, true};
  if (src.bpp < 16 || !PDL_ColourTranslationActive(pdev)) return t;
  t.pdev = pdev;
  t.runWork = static_cast<BYTE*>(PDL_Alloc(state, static_cast<size_t>(rowPixels) * kXlRunWorkBytesPerPixel));
  return t;
}

void CloseMonoTranslation(MonoTranslation* t) {
  PDL_CloseColourMemo(t->state, &t->memo);
  PDL_Free(t->state, t->memoWork);
  PDL_Free(t->state, t->runWork);
  t->memoWork = nullptr;
  t->runWork = nullptr;
}

void TranslateRow(MonoTranslation* t, BYTE* rgb, DWORD pixels) {
  if (t->pdev == nullptr) return;
  PDL_ConvertRowByRuns(rgb, pixels, t->runWork, [t, pixels](BYTE* colours, DWORD n) {
    if (t->memoWanted && n == pixels) {
      t->memoWanted = false;
      t->memoWork = static_cast<BYTE*>(PDL_Alloc(t->state, t->rowPixels * kXlMemoWorkBytesPerPixel));
      if (t->memoWork != nullptr) PDL_OpenColourMemo(t->state, t->imagePixels, &t->memo);
    }
    PDL_ConvertThroughMemo(
        t->memo, colours, n, t->memoWork, [t](BYTE* row, DWORD count) { PDL_MapImageRow(t->pdev, row, count); },
        [](BYTE*, DWORD) {});
  });
}

// The source rectangle's pixels of one row, starting at bit 0: indexes for fewer than 16 bits
// per pixel, else RGB triples (rgb) or 8-bit ink (255 minus the gray level), through the colour
// translation; mirrored when the destination is.
void ConvertSourceRow(MonoTranslation* translation, const XlImageSource& src, const XlImagePlacement& p,
                      const BYTE* line, bool rgb, BYTE* out) {
  const DWORD pixels = static_cast<DWORD>(p.src.right - p.src.left);
  if (src.bpp < 16) {
    PDL_CopyPixelsAt(line, static_cast<DWORD>(p.src.left), pixels, src.bpp, out);
    if (p.flips & kXlFlipX) PDL_MirrorRow(out, src.bpp, pixels);
    return;
  }
  PDL_ImageRowRgb(src, line, static_cast<DWORD>(p.src.left), pixels, (p.flips & kXlFlipX) != 0, out);
  TranslateRow(translation, out, pixels);
  if (!rgb) PDL_GrayRowFromRgb(out, pixels, TRUE, out);
}

// The visible columns of a converted row as the halftoning object takes them: unscaled triples
// where they were converted, else each column's source pixel (`columns`, or firstColumn + k when
// unscaled) copied into `scaled`. Both rows have 4 bytes of room past their pixels, so a triple
// moves as a 32-bit word whose fourth byte the next triple overwrites.
const BYTE* ScaledRow(const BYTE* converted, DWORD firstColumn, const DWORD* columns, DWORD vw, DWORD bits,
                      BYTE* scaled) {
  if (columns == nullptr && bits == 24) return converted + 3 * static_cast<size_t>(firstColumn);
  for (DWORD k = 0; k < vw; ++k) {
    const DWORD from = columns == nullptr ? firstColumn + k : columns[k];
    if (bits == 24) {
      std::memcpy(scaled + 3 * static_cast<size_t>(k), converted + 3 * static_cast<size_t>(from), sizeof(DWORD));
    } else {
      PutPixel(scaled, k, bits, PixelAt(converted, from, bits));
    }
  }
  return scaled;
}

// Whether the halftoning object, given the source pixels from columns[0] onwards, shows
// columns[k] at output pixel k by its own map; the first of them must start a byte.
bool ObjectMapMatches(const DWORD* columns, DWORD vw, DWORD bits) {
  if (vw == 0 || vw > kXlMaxExtent || static_cast<size_t>(columns[0]) * bits % 8 != 0) return false;
  const unsigned long long first = columns[0], width = columns[vw - 1] - columns[0] + 1;
  for (DWORD k = 0; k < vw; ++k)
    if (columns[k] - first != k * width / vw) return false;
  return true;
}

// Sends the visible part as images of at most 65535 x 65535 pixels; `row` fills one output row
// of a piece (destination row y, columns x0 .. x1) and says whether it could.
template <typename RowFn>
BOOL SendPieces(PDEV* pdev, const RECTL& visible, XlColorMapping mapping, XlColorDepth depth, DWORD bitsPerPixel,
                DWORD rowFlags, BYTE* out, RowFn row) {
  for (LONG top = visible.top; top < visible.bottom; top += kXlMaxExtent) {
    const LONG bottom = std::min<LONG>(visible.bottom, top + kXlMaxExtent);
    for (LONG left = visible.left; left < visible.right; left += kXlMaxExtent) {
      const LONG right = std::min<LONG>(visible.right, left + kXlMaxExtent);
      const DWORD width = static_cast<DWORD>(right - left), height = static_cast<DWORD>(bottom - top);
      const DWORD rowBytes = static_cast<DWORD>((static_cast<size_t>(width) * bitsPerPixel + 7) / 8);
      XlImageBlocks blocks;
      if (!PDL_BeginImageBlocks(pdev, &blocks)) {
        PDL_EndImageBlocks(pdev, &blocks);
        return FALSE;
      }
      const RECTL piece{left, top, right, bottom};
      XL_BeginImageHeader(pdev, mapping, depth, width, height, &piece);
      BOOL ok = TRUE;
      for (LONG y = top; y < bottom && ok; ++y) {
        ok = row(y, left, right, out) &&
             PDL_AddImageRows(pdev, &blocks, width, out, rowBytes, static_cast<LONG>(rowBytes), 1, rowFlags,
                              static_cast<DWORD>(y - top));
        if (ok && PDL_ImageOutputAborted(pdev)) ok = FALSE;
      }
      PDL_EndImageBlocks(pdev, &blocks);
      XL_EndImage(pdev);
      if (!ok) return FALSE;
    }
  }
  return TRUE;
}

// The gray palette of an indexed source: one gray level per entry.
void SendGrayPalette(PDEV* pdev, const XlImageSource& src) {
  const ULONG n = std::min<ULONG>(src.entries, 256);
  BYTE levels[256];
  for (ULONG i = 0; i < n; ++i) levels[i] = GrayLevel(src.palette[i]);
  XlEmitter(pdev)
      .Enum(XlColorSpace::eGray)
      .Attr(XlAttr::ColorSpace)
      .Enum(XlColorDepth::e8Bit)
      .Attr(XlAttr::PaletteDepth)
      .ArrayHead(XlTag::ubyte_array, static_cast<WORD>(n));
  XlEmitter(pdev).Data(levels, n);
  XlEmitter(pdev).Attr(XlAttr::PaletteData).Op(XlOp::SetColorSpace);
}

// How the halftone object took the image: whether it converts its rows, and whether it scales
// them itself.
struct HalftoneStart {
  bool begun;
  bool objectScales;
};

// Describes the image to the object. `columns` (null for an unscaled image) are the source
// columns of the visible destination columns.
HalftoneStart BeginHalftone(PDEV* pdev, HalftoneObject* ht, const XlImageSource& src, const DWORD* columns, DWORD vw,
                            DWORD bits) {
  const HalftoneEntries& entries = ht->entries;
  // Entry 1 makes the object's context once; a context it has already stays as it is.
  // The object is made for this image, so its screen is the one of the image's object class.
  if (entries.pfnSelectScreen != nullptr) {
    entries.pfnSelectScreen(ht, PDL_HalftoneScreenFor(pdev, PDL_CurrentObjectClass(pdev)), 0);
  }
  HalftoneSource source{};
  source.identity = src.bpp < 16 ? src.paletteId : 0;
  source.colorKind = src.bpp < 16 ? 1 : 4;
  source.paletteCount = src.bpp < 16 ? src.entries : 0;
  source.palette = src.bpp < 16 ? reinterpret_cast<const BYTE*>(src.palette) : nullptr;
  // Rows arrive mirrored. Where the object's own column map (output pixel k from source pixel
  // k x width / outputWidth) picks the columns worked out for the image, it scales them itself
  // from the first visible source column, as gray bytes, not triples. Otherwise (or where it
  // refuses that width) they arrive at the destination's resolution.
  const bool objectScales = columns != nullptr && ObjectMapMatches(columns, vw, bits) &&
                            entries.pfnDescribeSource(ht, &source, bits, columns[vw - 1] - columns[0] + 1, vw, 0) != 0;
  const bool begun = objectScales || entries.pfnDescribeSource(ht, &source, bits, vw, vw, 0) != 0;
  return {begun, objectScales};
}

bool SizesFit(const RECTL& r) { return r.right - r.left <= kXlMaxExtent && r.bottom - r.top <= kXlMaxExtent; }

}  // namespace

BOOL PDL_GrayPaletteOption(PDEV* pdev) {
  const PdlModuleState* s = PDL_State(pdev);
  const DWORD flags = PDL_ProfileFlags(s);
  const DWORD needed = PDL_StreamStyle(s) == 2 ? (kProfileGrayPalette | kProfileScreenPerClass) : kProfileGrayPalette;
  if ((flags & needed) != needed) return FALSE;
  return (PDL_SettingsValue(pdev, settings_field::ImageFlags) & kImageOptionGrayPalette) != 0;
}

BOOL PDL_HalftoneImage(PDEV* pdev, const XlImageSource& src, const XlImagePlacement& place) {
  PdlModuleState* state = PDL_State(pdev);
  const DWORD sw = static_cast<DWORD>(place.src.right - place.src.left);
  const long long dw = place.dst.right - place.dst.left;
  const RECTL& v = place.visible;
  if (v.right <= v.left || v.bottom <= v.top || dw <= 0) return TRUE;
  // Only the visible columns are scaled and halftoned: a destination stretched far past the
  // page costs no more than the page's part of it.
  const DWORD vw = static_cast<DWORD>(v.right - v.left);
  // The object takes 1, 4, 8 or 24 bits per pixel: direct sources go as RGB triples.
  const DWORD bits = src.bpp >= 16 ? 24 : src.bpp;
  const size_t convertedBytes = (static_cast<size_t>(sw) * bits + 7) / 8 + 4;
  const size_t scaledBytes = (static_cast<size_t>(vw) * bits + 7) / 8 + 4;
  const size_t halftonedBytes = (static_cast<size_t>(vw) + 7) / 8 + 4;
  const size_t visibleBytes = std::min<size_t>(halftonedBytes, kXlMaxExtent / 8 + 4);
  PVOID object = nullptr;
  if (!PDL_GetInterface(pdev, QIF_GRAY_HALFTONE, &object) || object == nullptr) return FALSE;
  auto* ht = static_cast<HalftoneObject*>(object);
  auto* converted = static_cast<BYTE*>(PDL_Alloc(state, convertedBytes));
  auto* scaled = static_cast<BYTE*>(PDL_Alloc(state, scaledBytes));
  auto* halftoned = static_cast<BYTE*>(PDL_Alloc(state, halftonedBytes));
  auto* visible = static_cast<BYTE*>(PDL_Alloc(state, visibleBytes));
  // Destination column v.left + k shows source column (v.left + k - left) x sw / dw: worked out
  // once for the image, and not at all where the image is not scaled.
  const DWORD firstColumn = static_cast<DWORD>(v.left - place.dst.left);
  const bool unscaled = static_cast<long long>(sw) == dw;
  auto* columns = unscaled ? nullptr : static_cast<DWORD*>(PDL_Alloc(state, sizeof(DWORD) * static_cast<size_t>(vw)));
  if (columns != nullptr)
    for (DWORD k = 0; k < vw; ++k) columns[k] = static_cast<DWORD>((firstColumn + static_cast<long long>(k)) * sw / dw);
  const HalftoneEntries& entries = ht->entries;
  MonoTranslation translation =
      OpenMonoTranslation(pdev, src, sw, static_cast<unsigned long long>(sw) * static_cast<DWORD>(v.bottom - v.top));
  BOOL ok = FALSE;
  bool begun = false;
  bool objectScales = false;
  if (converted != nullptr && scaled != nullptr && halftoned != nullptr && visible != nullptr &&
      (unscaled || columns != nullptr) && entries.pfnDescribeSource != nullptr &&
      entries.pfnSelectConverter != nullptr && entries.pfnConvertSelected != nullptr) {
    const HalftoneStart start = BeginHalftone(pdev, ht, src, unscaled ? nullptr : columns, vw, bits);
    begun = start.begun;
    objectScales = start.objectScales;
  }
  if (begun) {
    entries.pfnSelectConverter(ht, 0, 0);
    LONG rowDone = v.top - 1;  // the destination row in `halftoned`
    // The source row whose pixels `shown` holds: destination rows that show the same source row
    // (an image stretched downwards) take its conversion again. For monochrome output the
    // matching's kernels keep no cache (the cube cache, whose first entry answers on its own,
    // serves colour output only), so within one drawing call the translation is a fixed function
    // of the colour and asking for the row again would give the same triples.
    const BYTE* lineShown = nullptr;
    const BYTE* shown = scaled;
    // Halftoned rows count ink; direct 1-bit image data counts paper, so they go out inverted,
    // as they are copied into the piece.
    ok = SendPieces(pdev, v, kMapDirect, XlColorDepth::e1Bit, 1, 0, visible, [&](LONG y, LONG x0, LONG x1, BYTE* out) {
      if (y != rowDone) {
        const BYTE* line = SourceLine(src, place, y - place.dst.top);
        if (line != lineShown) {
          ConvertSourceRow(&translation, src, place, line, true, converted);
          shown = objectScales ? converted + static_cast<size_t>(columns[0]) * bits / 8
                               : ScaledRow(converted, firstColumn, unscaled ? nullptr : columns, vw, bits, scaled);
          lineShown = line;
        }
        std::memset(halftoned, 0, halftonedBytes);
        entries.pfnConvertSelected(ht, shown, nullptr, halftoned, static_cast<DWORD>(v.left), static_cast<DWORD>(y));
        rowDone = y;
      }
      PDL_CopyBitsInverted(halftoned, static_cast<DWORD>(x0 - v.left), static_cast<DWORD>(x1 - x0), out);
      return TRUE;
    });
    if (entries.pfnEnd != nullptr) entries.pfnEnd(ht);
  }
  CloseMonoTranslation(&translation);
  PDL_Free(state, converted);
  PDL_Free(state, scaled);
  PDL_Free(state, columns);
  PDL_Free(state, halftoned);
  PDL_Free(state, visible);
  if (entries.pfnRelease != nullptr) entries.pfnRelease(ht);
  return ok;
}

BOOL PDL_GrayPaletteImage(PDEV* pdev, const XlImageSource& src, const XlImagePlacement& place) {
  PdlModuleState* state = PDL_State(pdev);
  const DWORD sw = static_cast<DWORD>(place.src.right - place.src.left);
  const long long dw = place.dst.right - place.dst.left;
  const bool indexed = src.bpp < 16;
  const DWORD rowBits = indexed ? src.bpp : 8;
  const size_t sourceRowBytes = (static_cast<size_t>(sw) * rowBits + 7) / 8 + 4;
  // Direct pixels are converted to RGB triples before they become gray.
  const size_t convertedBytes = indexed ? sourceRowBytes : 3 * static_cast<size_t>(sw) + 4;
  const size_t outBytes = std::max<size_t>(sourceRowBytes, kXlMaxExtent + 4);
  auto* converted = static_cast<BYTE*>(PDL_Alloc(state, convertedBytes));
  auto* out = static_cast<BYTE*>(PDL_Alloc(state, outBytes));
  const RECTL& v = place.visible;
  const bool whole =
      v.left == place.dst.left && v.right == place.dst.right && v.top == place.dst.top && v.bottom == place.dst.bottom;
  const bool printerScales = whole && SizesFit(place.src) && SizesFit(place.dst);
  const LONG rows = printerScales ? place.src.bottom - place.src.top : v.bottom - v.top;
  MonoTranslation translation = OpenMonoTranslation(
      pdev, src, sw, static_cast<unsigned long long>(sw) * static_cast<DWORD>(std::max<LONG>(rows, 0)));
  BOOL ok = FALSE;
  if (converted != nullptr && out != nullptr) {
    if (indexed) SendGrayPalette(pdev, src);
    const XlColorDepth depth = XL_ColorDepthOfBits(rowBits);
    if (printerScales) {
      // Every source row once, in order; the printer scales.
      XlImageBlocks blocks;
      ok = PDL_BeginImageBlocks(pdev, &blocks);
      if (ok) {
        const DWORD sh = static_cast<DWORD>(place.src.bottom - place.src.top);
        const DWORD rowBytes = static_cast<DWORD>((static_cast<size_t>(sw) * rowBits + 7) / 8);
        XL_BeginImageHeader(pdev, indexed ? kMapIndexed : kMapDirect, depth, sw, sh, &place.dst);
        for (DWORD r = 0; r < sh && ok; ++r) {
          const LONG y = (place.flips & kXlFlipY) ? place.src.bottom - 1 - static_cast<LONG>(r)
                                                  : place.src.top + static_cast<LONG>(r);
          const BYTE* line = static_cast<const BYTE*>(src.so->pvScan0) + static_cast<ptrdiff_t>(y) * src.so->lDelta;
          ConvertSourceRow(&translation, src, place, line, false, converted);
          ok = PDL_AddImageRows(pdev, &blocks, sw, converted, rowBytes, static_cast<LONG>(rowBytes), 1,
                                indexed ? 0 : kXlImageRowsInvert, r);
          if (ok && PDL_ImageOutputAborted(pdev)) ok = FALSE;
        }
        PDL_EndImageBlocks(pdev, &blocks);
        XL_EndImage(pdev);
      } else {
        PDL_EndImageBlocks(pdev, &blocks);
      }
    } else {
      // The visible part at the destination's resolution. Indexed rows keep their palette only
      // where the model takes indexed pieces of 1- and 4-bit images; otherwise each pixel goes as
      // its gray level.
      const bool keepIndexed =
          indexed && (src.bpp == 1 || src.bpp == 4) && (PDL_ProfileFlags(state) & kProfileKeepIndexedClipped) != 0;
      const DWORD outBits = keepIndexed ? src.bpp : 8;
      const XlColorDepth outDepth = XL_ColorDepthOfBits(outBits);
      ok = SendPieces(pdev, v, keepIndexed ? kMapIndexed : kMapDirect, outDepth, outBits,
                      indexed ? 0 : kXlImageRowsInvert, out, [&](LONG y, LONG x0, LONG x1, BYTE* row) {
                        ConvertSourceRow(&translation, src, place, SourceLine(src, place, y - place.dst.top), false,
                                         converted);
                        for (LONG x = x0; x < x1; ++x) {
                          const DWORD from = static_cast<DWORD>((x - place.dst.left) * static_cast<long long>(sw) / dw);
                          DWORD value = PixelAt(converted, from, rowBits);
                          if (indexed && !keepIndexed) value = value < src.entries ? GrayLevel(src.palette[value]) : 0;
                          PutPixel(row, static_cast<DWORD>(x - x0), outBits, value);
                        }
                        return TRUE;
                      });
    }
  }
  CloseMonoTranslation(&translation);
  PDL_Free(state, converted);
  PDL_Free(state, out);
  return ok;
}
