/*
 * Describes pixel formats by palettes and translates colour values between them. The common ground
 * is a 0xRRGGBB value: PaletteToRgb leads from a palette's own form to it, and PaletteFromRgb
 * leads back. NewXlate joins two palettes into a translation, computing a table in advance when
 * the source is indexed, and Translator applies that translation or a foreign XLATEOBJ to single
 * values. Palettes and translations live in the registry from creation to deletion, and the public
 * calls look them up there before use. A translation holds copies of its palettes, so deleting a
 * palette does not disturb it.
 */
#include "platform/engine/eng_color.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "platform/engine/eng_bitmap.h"
#include "platform/engine/eng_icm.h"
#include "platform/engine/eng_registry.h"
#include "platform/engine/eng_surface.h"

namespace xleng {
namespace {

int TrailingZeros(ULONG m) {
  // A zero mask has no set bit, and the loop below would never end.
  if (m == 0) return 0;
  int n = 0;
  while ((m & 1u) == 0) {
    m >>= 1;
    ++n;
  }
  return n;
}

// Channel value of a mask scaled to 0..255.
ULONG ExtractChannel(ULONG value, ULONG mask) {
  if (mask == 0) return 0;
  ULONG shifted = (value & mask) >> TrailingZeros(mask);
  ULONG max = mask >> TrailingZeros(mask);
  // Adding max / 2 rounds to the nearest value. With mask 0x7C00, 0x4000 gives 16 of 31, and (16 *
  // 255 + 15) / 31 = 132. The 64-bit product leaves room for wide masks.
  return static_cast<ULONG>((static_cast<std::uint64_t>(shifted) * 255 + max / 2) / max);
}

ULONG InsertChannel(ULONG c8, ULONG mask) {
  if (mask == 0) return 0;
  ULONG max = mask >> TrailingZeros(mask);
  // The reverse scaling, also rounded: 132 with a five-bit mask gives (132 * 31 + 127) / 255 = 16.
  // The mask's bits must be adjacent, since max is used as the channel's full range.
  ULONG v = static_cast<ULONG>((static_cast<std::uint64_t>(c8) * max + 127) / 255);
  return (v << TrailingZeros(mask)) & mask;
}

EngPalette MakeIndexed(std::initializer_list<ULONG> c) {
  EngPalette p;
  p.mode = PAL_INDEXED;
  p.colors.assign(c.begin(), c.end());
  return p;
}

}  // namespace

const EngPalette& DefaultPaletteFor(ULONG iFormat) {
  // These palettes are built on first use and last as long as the program, so returning references
  // to them is valid.
  static const EngPalette mono = MakeIndexed({0x000000, 0xFFFFFF});
  static const EngPalette vga = MakeIndexed({0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                             0x008080, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00,
                                             0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF});
  static const EngPalette gray = [] {
    EngPalette p;
    p.mode = PAL_INDEXED;
    for (ULONG i = 0; i < 256; ++i) p.colors.push_back(i * 0x010101u);
    return p;
  }();
  static const EngPalette rgb555 = [] {
    EngPalette p;
    p.mode = PAL_BITFIELDS;
    p.masks[0] = 0x7C00;
    p.masks[1] = 0x03E0;
    p.masks[2] = 0x001F;
    return p;
  }();
  static const EngPalette bgr = EngPalette{};
  switch (iFormat) {
    case BMF_1BPP: return mono;
    case BMF_4BPP:
    case BMF_4RLE: return vga;
    case BMF_8BPP:
    case BMF_8RLE: return gray;
    case BMF_16BPP: return rgb555;
    default: return bgr;
  }
}

ULONG PaletteToRgb(const EngPalette& pal, ULONG value) {
  switch (pal.mode) {
    // An index beyond the palette reads as black instead of running past the array.
    case PAL_INDEXED: return value < pal.colors.size() ? (pal.colors[value] & 0xFFFFFFu) : 0;
    case PAL_BITFIELDS:
      return (ExtractChannel(value, pal.masks[0]) << 16) | (ExtractChannel(value, pal.masks[1]) << 8) |
             ExtractChannel(value, pal.masks[2]);
    // This mode keeps red in the low byte, so the outer bytes swap: 0x0000FF becomes 0xFF0000.
    case PAL_RGB: return ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
    case PAL_CMYK: {
      ULONG c = value & 0xFF, m = (value >> 8) & 0xFF, y = (value >> 16) & 0xFF, k = value >> 24;
      // Black is added to each ink and the sum stops at 255. An ink of 128 with black 64 leaves
      // 255 - 192 = 63 for its channel.
      auto ch = [k](ULONG v) { ULONG s = v + k; return s >= 255 ? 0u : 255u - s; };
      return (ch(c) << 16) | (ch(m) << 8) | ch(y);
    }
    default: return value & 0xFFFFFFu;
  }
}

ULONG PaletteFromRgb(const EngPalette& pal, ULONG rgb) {
  switch (pal.mode) {
    case PAL_INDEXED: {
      if (pal.colors.empty()) return 0;
      LONG r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
      ULONG best = 0;
      LONG bestD = 0x7FFFFFFF;
      for (ULONG i = 0; i < pal.colors.size(); ++i) {
        ULONG c = pal.colors[i];
        LONG dr = r - static_cast<LONG>((c >> 16) & 0xFF), dg = g - static_cast<LONG>((c >> 8) & 0xFF),
             db = b - static_cast<LONG>(c & 0xFF);
        LONG d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index on a tie. Against black and white, 0x7F7F7F
        // is 48387 from black and 49152 from white, so black wins. The largest distance, 3 * 255 *
        // 255 = 195075, fits easily in a LONG.
        if (d < bestD) {
          bestD = d;
          best = i;
          if (d == 0) break;
        }
      }
      return best;
    }
    case PAL_BITFIELDS:
      return InsertChannel((rgb >> 16) & 0xFF, pal.masks[0]) | InsertChannel((rgb >> 8) & 0xFF, pal.masks[1]) |
             InsertChannel(rgb & 0xFF, pal.masks[2]);
    case PAL_RGB: return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
    case PAL_CMYK: {
      ULONG r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
      ULONG c = 255 - r, m = 255 - g, y = 255 - b;
      // The part common to all three inks moves into black. For 0x204060 the inks are 223, 191 and
      // 159, so k is 159 and the rest is 64, 32 and 0, giving 0x9F002040.
      ULONG k = std::min(c, std::min(m, y));
      return (c - k) | ((m - k) << 8) | ((y - k) << 16) | (k << 24);
    }
    default: return rgb & 0xFFFFFFu;
  }
}

bool SamePalette(const EngPalette& a, const EngPalette& b) {
  if (a.mode != b.mode) return false;
  // Order and length count as well as the colours, because pixels are indices into the list.
  if (a.mode == PAL_INDEXED) return a.colors == b.colors;
  if (a.mode == PAL_BITFIELDS)
    return a.masks[0] == b.masks[0] && a.masks[1] == b.masks[1] && a.masks[2] == b.masks[2];
  return true;
}

EngPalette* PaletteFromHandle(HPALETTE hpal) {
  auto* o = RegGet<EngPaletteObject>(hpal, Kind::Palette);
  // The pointer leads into the registered object and is valid only until EngDeletePalette.
  return o ? &o->pal : nullptr;
}

namespace {

// Whether a palette can name every pixel of a format: an indexed format (up to 8 bits) takes
// indexed colours, no more than it holds. A device may report RGB colours for the one-bit bands it
// renders into; its pixels there are the format's own two colours all the same.
bool DescribesFormat(const EngPalette& pal, ULONG iFormat) {
  const int bpp = BitsPerPixel(iFormat);
  if (bpp == 0 || bpp > 8) return true;
  // A one-bit format therefore accepts at most 2 colours and an eight-bit one at most 256.
  return pal.mode == PAL_INDEXED && pal.colors.size() <= (std::size_t{1} << bpp);
}

}  // namespace

const EngPalette& SurfacePalette(SURFOBJ* pso) {
  const ULONG iFormat = pso ? pso->iBitmapFormat : BMF_24BPP;
  if (EngSurface* s = SurfaceFromObject(pso)) {
    if (s->palette && DescribesFormat(*s->palette, iFormat)) return *s->palette;
  }
  // Used when the surface has no palette or one that does not suit its format. A null surface is
  // treated as 24 bpp.
  return DefaultPaletteFor(iFormat);
}

EngXlate* NewXlate(const EngPalette* src, const EngPalette* dst) {
  auto* x = new (std::nothrow) EngXlate();
  if (!x) return nullptr;
  static std::atomic<ULONG> uniq{1};
  x->xo.iUniq = uniq++;
  // With either palette absent there is nothing to convert between, so values pass through
  // unchanged.
  if (!src || !dst) {
    x->identity = true;
    x->xo.flXlate = XO_TRIVIAL;
    if (src) x->src = *src;
    if (dst) x->dst = *dst;
  } else {
    x->src = *src;
    x->dst = *dst;
    x->identity = SamePalette(*src, *dst);
    if (src->mode == PAL_INDEXED) {
      x->table.resize(src->colors.size());
      // The nearest-colour search runs once for each source entry here, so that translating a
      // pixel is only a lookup.
      for (ULONG i = 0; i < x->table.size(); ++i) x->table[i] = PaletteFromRgb(*dst, src->colors[i] & 0xFFFFFFu);
      x->xo.flXlate = x->identity ? XO_TRIVIAL : XO_TABLE;
      x->xo.cEntries = static_cast<ULONG>(x->table.size());
      x->xo.pulXlate = x->table.empty() ? nullptr : x->table.data();
    } else {
      // Other sources have too many possible values for a table; Translator converts each one
      // through RGB.
      x->xo.flXlate = x->identity ? XO_TRIVIAL : 0;
    }
    if (dst->mode == PAL_INDEXED && dst->colors.size() == 2) x->xo.flXlate |= XO_TO_MONO;
  }
  x->xo.iSrcType = static_cast<USHORT>(x->src.mode);
  x->xo.iDstType = static_cast<USHORT>(x->dst.mode);
  if ((x->colorTransform = EngIcm_CurrentTransform()) != nullptr) x->xo.flXlate |= XO_DEVICE_ICM;
  RegAdd(x, Kind::Xlate);
  return x;
}

void FreeXlate(EngXlate* x) {
  // Checks the registry before touching the object, so an unregistered pointer is ignored.
  if (!RegIs(x, Kind::Xlate)) return;
  RegRemove(x);
  delete x;
}

Translator::Translator(XLATEOBJ* pxlo) : pxlo_(pxlo) {
  if (!pxlo) return;
  eng_ = RegGet<EngXlate>(pxlo, Kind::Xlate);
  if (eng_) {
    identity_ = eng_->identity;
  } else {
    // A foreign translation without a usable table cannot be evaluated here, so its values are
    // passed through.
    identity_ = (pxlo->flXlate & XO_TRIVIAL) != 0 || !(pxlo->flXlate & XO_TABLE) || !pxlo->pulXlate;
  }
}

ULONG Translator::operator()(ULONG v) const {
  if (identity_) return v;
  if (eng_) {
    // An index past the end of the table gives 0. An empty table sends the value through RGB
    // instead.
    if (!eng_->table.empty()) return v < eng_->table.size() ? eng_->table[v] : 0;
    return PaletteFromRgb(eng_->dst, PaletteToRgb(eng_->src, v));
  }
  return v < pxlo_->cEntries ? pxlo_->pulXlate[v] : 0;
}

}  // namespace xleng

using namespace xleng;

HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen, FLONG flBlue) {
  auto* o = new (std::nothrow) EngPaletteObject();
  if (!o) return nullptr;
  switch (iMode) {
    case PAL_INDEXED:
      // An indexed palette may be empty, but a non-zero count needs an array.
      if (cColors > 65536 || (cColors && !pulColors)) {
        delete o;
        return nullptr;
      }
      o->pal.mode = PAL_INDEXED;
      o->pal.colors.assign(pulColors, pulColors + cColors);
      break;
    case PAL_BITFIELDS:
      // At least one mask must have bits. A single zero mask is accepted, and its channel then
      // reads as 0.
      if ((flRed | flGreen | flBlue) == 0) {
        delete o;
        return nullptr;
      }
      o->pal.mode = PAL_BITFIELDS;
      o->pal.masks[0] = flRed;
      o->pal.masks[1] = flGreen;
      o->pal.masks[2] = flBlue;
      break;
    case PAL_RGB:
    case PAL_BGR:
    case PAL_CMYK: o->pal.mode = iMode; break;
    default: delete o; return nullptr;
  }
  RegAdd(o, Kind::Palette);
  // The handle is the object's own address, which is how RegGet finds it again.
  return reinterpret_cast<HPALETTE>(o);
}

BOOL EngDeletePalette(HPALETTE hpal) {
  auto* o = RegGet<EngPaletteObject>(hpal, Kind::Palette);
  if (!o) return FALSE;
  RegRemove(o);
  delete o;
  return TRUE;
}

ULONG PALOBJ_cGetColors(PALOBJ* ppalo, ULONG iStart, ULONG cColors, ULONG* pulColors) {
  auto* o = RegGet<EngPaletteObject>(ppalo, Kind::Palette);
  if (!o || o->pal.mode != PAL_INDEXED || iStart >= o->pal.colors.size()) return 0;
  // The range check above keeps this subtraction from wrapping. With 16 colours, a start of 10 and
  // a request for 10, n is 6. Without a buffer that count is still returned.
  ULONG n = std::min<ULONG>(cColors, static_cast<ULONG>(o->pal.colors.size()) - iStart);
  if (pulColors) std::copy_n(o->pal.colors.begin() + iStart, n, pulColors);
  return n;
}

ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
  if (!pxlo) return iColor;
  return Translator(pxlo)(iColor);
}

ULONG* XLATEOBJ_piVector(XLATEOBJ* pxlo) {
  // An identity translation of the engine may hold a table, but it is flagged XO_TRIVIAL and not
  // XO_TABLE, so it yields null here.
  if (!pxlo || !(pxlo->flXlate & XO_TABLE)) return nullptr;
  return pxlo->pulXlate;
}

ULONG XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal) {
  auto* x = RegGet<EngXlate>(pxlo, Kind::Xlate);
  if (!x) return 0;
  const EngPalette* p = nullptr;
  bool masksOnly = false;
  switch (iPal) {
    case XO_SRCPALETTE: p = &x->src; break;
    case XO_DESTPALETTE:
    case XO_DESTDCPALETTE: p = &x->dst; break;
    case XO_SRCBITFIELDS: p = &x->src; masksOnly = true; break;
    case XO_DESTBITFIELDS: p = &x->dst; masksOnly = true; break;
    default: return 0;
  }
  ULONG masks[3];
  const ULONG* entries = nullptr;
  ULONG count = 0;
  if (p->mode == PAL_INDEXED) {
    // Indexed colours have no channel masks to report.
    if (masksOnly) return 0;
    entries = p->colors.data();
    count = static_cast<ULONG>(p->colors.size());
  } else {
    if (p->mode == PAL_BITFIELDS) {
      masks[0] = p->masks[0];
      masks[1] = p->masks[1];
      masks[2] = p->masks[2];
    } else if (p->mode == PAL_RGB) {
      // The masks are reported in the order red, green, blue, and in this mode red is the low
      // byte.
      masks[0] = 0x0000FF;
      masks[1] = 0x00FF00;
      masks[2] = 0xFF0000;
    } else if (p->mode == PAL_BGR) {
      masks[0] = 0xFF0000;
      masks[1] = 0x00FF00;
      masks[2] = 0x0000FF;
    } else {
      return 0;
    }
    entries = masks;
    count = 3;
  }
  // Without a buffer the call reports the full count, so that a caller can size one; with a buffer
  // it copies no more than cPal entries.
  if (!pPal) return count;
  ULONG n = std::min(cPal, count);
  std::copy_n(entries, n, pPal);
  return n;
}

HANDLE XLATEOBJ_hGetColorTransform(XLATEOBJ* pxlo) {
  auto* x = pxlo != nullptr ? RegGet<EngXlate>(pxlo, Kind::Xlate) : nullptr;
  return x != nullptr ? x->colorTransform : nullptr;
}
