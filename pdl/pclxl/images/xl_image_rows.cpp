// Whole-row pixel conversion of direct-colour image sources.
#include "pdl/pclxl/images/xl_image_rows.h"

#include <bit>
#include <cstring>

#include "colour/triple_runs.h"
#include "pdl/pclxl/vector/xl_graphics.h"
#include "plat/wstring.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// The byte moves below read and write RGB triples as the low three bytes of a 32-bit word.
static_assert(std::endian::native == std::endian::little);

namespace {

// The three bytes of a colour held as 0x00BBGGRR.
constexpr DWORD kRgbBits = 0xFFFFFF;

inline DWORD Load32(const BYTE* p) {
  DWORD v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void Store32(BYTE* p, DWORD v) { std::memcpy(p, &v, sizeof v); }

inline void PutTriple(BYTE* out, ULONG rgb) {
  out[0] = static_cast<BYTE>(rgb);
  out[1] = static_cast<BYTE>(rgb >> 8);
  out[2] = static_cast<BYTE>(rgb >> 16);
}

// Walks the pixels a row shows, forwards or (mirrored) from the last one back, handing each
// source pixel and its output triple to `convert`. With `wide` set, `convert` may read the four
// bytes at the pixel and write four at the triple: the fourth byte read is still the row's and
// the fourth written is the next triple's. That holds for every pixel but the last; a mirrored
// 24-bit row reads its pixels right to left, so the byte behind a pixel may lie past the row.
template <size_t kBytes, class Convert>
void EachPixel(const BYTE* line, DWORD first, DWORD pixels, BOOL mirrored, BYTE* out, Convert convert) {
  if (pixels == 0) return;
  const BYTE* p = line + static_cast<size_t>(first) * kBytes;
  if (!mirrored) {
    for (DWORD i = 0; i + 1 < pixels; ++i, p += kBytes, out += 3) convert(p, out, true);
  } else {
    p += static_cast<size_t>(pixels - 1) * kBytes;
    for (DWORD i = 0; i + 1 < pixels; ++i, p -= kBytes, out += 3) convert(p, out, kBytes == 4);
  }
  convert(p, out, false);
}

#if defined(__x86_64__)
// Four pixels a step through a byte shuffle, where the processor has one: 16 bytes are read and
// 16 written, 12 of them the step's own; the rest are read again and written over by the next
// step, and the last step stops while 6 pixels are left, so both stay inside the row. Returns
// the pixels done; the caller does the rest.
template <size_t kBytes>
[[gnu::target("ssse3")]] DWORD ShuffledTriples(const BYTE* p, DWORD pixels, BYTE* out, bool swap) {
  const __m128i order = kBytes == 3 ? (swap ? _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 12, 13, 14, 15)
                                            : _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15))
                                    : (swap ? _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, 3, 7, 11, 15)
                                            : _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 3, 7, 11, 15));
  DWORD i = 0;
  for (; i + 6 <= pixels; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + kBytes * static_cast<size_t>(i)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * static_cast<size_t>(i)), _mm_shuffle_epi8(v, order));
  }
  return i;
}

bool HasByteShuffle() {
  static const bool has = __builtin_cpu_supports("ssse3") != 0;
  return has;
}
#endif

// Pixels of kBytes bytes to triples of their bytes 0, 1, 2 (or 2, 1, 0 when `swap`), forwards:
// as many as the byte shuffle takes, the rest by `walk`.
template <size_t kBytes, class Walk>
void ForwardTriples(const BYTE* line, DWORD first, DWORD pixels, BYTE* out, bool swap, Walk walk) {
  DWORD done = 0;
#if defined(__x86_64__)
  if (HasByteShuffle()) done = ShuffledTriples<kBytes>(line + kBytes * static_cast<size_t>(first), pixels, out, swap);
#else
  (void)swap;
#endif
  walk(line, first + done, pixels - done, out + 3 * static_cast<size_t>(done));
}

// 24-bit BGR and 32-bit BGR: bytes 2, 1, 0. A byte swap of the word at the pixel puts them at
// bits 8..31.
template <size_t kBytes>
void SwappedTriples(const BYTE* line, DWORD first, DWORD pixels, BOOL mirrored, BYTE* out) {
  auto walk = [mirrored](const BYTE* l, DWORD f, DWORD n, BYTE* o) {
    EachPixel<kBytes>(l, f, n, mirrored, o, [](const BYTE* p, BYTE* t, bool wide) {
      if (wide) {
        Store32(t, __builtin_bswap32(Load32(p)) >> 8);
      } else {
        t[0] = p[2];
        t[1] = p[1];
        t[2] = p[0];
      }
    });
  };
  if (mirrored) {
    walk(line, first, pixels, out);
  } else {
    ForwardTriples<kBytes>(line, first, pixels, out, true, walk);
  }
}

// Bytes 0, 1, 2 of each pixel as they are.
template <size_t kBytes>
void StoredTriples(const BYTE* line, DWORD first, DWORD pixels, BOOL mirrored, BYTE* out) {
  if (kBytes == 3 && !mirrored) {
    std::memcpy(out, line + 3 * static_cast<size_t>(first), 3 * static_cast<size_t>(pixels));
    return;
  }
  auto walk = [mirrored](const BYTE* l, DWORD f, DWORD n, BYTE* o) {
    EachPixel<kBytes>(l, f, n, mirrored, o, [](const BYTE* p, BYTE* t, bool wide) {
      if (wide && kBytes == 4) {
        Store32(t, Load32(p));
      } else {
        t[0] = p[0];
        t[1] = p[1];
        t[2] = p[2];
      }
    });
  };
  if (mirrored) {
    walk(line, first, pixels, out);
  } else {
    ForwardTriples<kBytes>(line, first, pixels, out, false, walk);
  }
}

// Pixels through the engine's translation object; a run of equal pixels is translated once.
template <size_t kBytes>
void TranslatedTriples(XLATEOBJ* pxlo, const BYTE* line, DWORD first, DWORD pixels, BOOL mirrored, BYTE* out) {
  bool have = false;
  ULONG lastIn = 0, lastOut = 0;
  EachPixel<kBytes>(line, first, pixels, mirrored, out, [&](const BYTE* p, BYTE* o, bool) {
    const ULONG v = kBytes == 2 ? static_cast<ULONG>(p[0] | (p[1] << 8)) : Load32(p);
    if (!have || v != lastIn) {
      lastIn = v;
      lastOut = XLATEOBJ_iXlate(pxlo, v) & kRgbBits;
      have = true;
    }
    PutTriple(o, lastOut);
  });
}

// A 5-bit field scaled to 0..255 as MulDiv(v, 255, 31) rounds it.
const BYTE* FiveBitLevels() {
  static const struct Levels {
    BYTE v[32];
    Levels() {
      for (int i = 0; i < 32; ++i) v[i] = static_cast<BYTE>(MulDiv(i, 255, 31));
    }
  } levels;
  return levels.v;
}

// 5-5-5 pixels: red in bits 10-14, green 5-9, blue 0-4.
void FiveBitTriples(const BYTE* line, DWORD first, DWORD pixels, BOOL mirrored, BYTE* out) {
  const BYTE* level = FiveBitLevels();
  EachPixel<2>(line, first, pixels, mirrored, out, [level](const BYTE* p, BYTE* o, bool) {
    const DWORD v = p[0] | (p[1] << 8);
    o[0] = level[(v >> 10) & 31];
    o[1] = level[(v >> 5) & 31];
    o[2] = level[v & 31];
  });
}

// Pixel i of a row of triples, read as a word while a byte follows it.
ULONG PixelColour(const BYTE* rgb, DWORD i, DWORD pixels) {
  const BYTE* p = rgb + 3 * static_cast<size_t>(i);
  return i + 1 < pixels ? (Load32(p) & kRgbBits) : p[0] | (p[1] << 8) | (static_cast<ULONG>(p[2]) << 16);
}

// Only a run of equal pixels is translated once: the matching keeps caches whose contents depend
// on the order colours come in, so every other colour is asked for as it comes.
void MapRowColourByColour(const XlColourTranslationEntries& entries, BYTE* rgb, DWORD pixels) {
  ULONG lastIn = 0, lastOut = 0;
  bool have = false;
  for (DWORD i = 0; i < pixels; ++i, rgb += 3) {
    const ULONG in = PixelColour(rgb, 0, pixels - i);
    if (!have || in != lastIn) {
      lastIn = in;
      if (!PDL_TranslateWithEntries(entries, in, &lastOut)) lastOut = in;
      have = true;
    }
    if (lastOut != in) PutTriple(rgb, lastOut);
  }
}

// The runs of a stretch of a row, each run's colour asked once.
constexpr DWORD kRunsPerGroup = 256;
struct RunGroup {
  DWORD start[kRunsPerGroup + 1];  // each run's first pixel, then the end of the last run
  ULONG colour[kRunsPerGroup];
  ULONG mapped[kRunsPerGroup];
  DWORD runs;
};

// The group's colours go to the translation in their order, as many at a call as it takes,
// which asks each as its single-colour entry would. Black of class 2 keeps its own way, the
// array form, at its place in the order. Each run's pixels then take their colour's result.
void TranslateGroup(const XlColourTranslationEntries& entries, RunGroup* group, DWORD end, BYTE* rgb) {
  const DWORD runs = group->runs;
  group->start[runs] = end;
  DWORD from = 0;
  auto askTogether = [&](DWORD to) {
    if (to == from) return;
    std::memcpy(group->mapped + from, group->colour + from, sizeof(ULONG) * (to - from));
    entries.colours(entries.translation, group->mapped + from, to - from);
  };
  for (DWORD r = 0; r < runs; ++r) {
    if (group->colour[r] != 0 || !entries.blackByArray) continue;
    askTogether(r);
    if (!PDL_TranslateWithEntries(entries, 0, group->mapped + r)) group->mapped[r] = 0;
    from = r + 1;
  }
  askTogether(runs);
  for (DWORD r = 0; r < runs; ++r) {
    const ULONG out = group->mapped[r] & kRgbBits;
    if (out == group->colour[r]) continue;
    for (DWORD i = group->start[r]; i < group->start[r + 1]; ++i) PutTriple(rgb + 3 * static_cast<size_t>(i), out);
  }
  group->runs = 0;
}

}  // namespace

void PDL_ImageRowRgb(const XlImageSource& src, const BYTE* line, DWORD first, DWORD pixels, BOOL mirrored, BYTE* out) {
  switch (src.bpp) {
    case 16:
      if (src.pxlo != nullptr) {
        TranslatedTriples<2>(src.pxlo, line, first, pixels, mirrored, out);
      } else {
        FiveBitTriples(line, first, pixels, mirrored, out);
      }
      return;
    case 24:
      if (src.paletteType == PAL_BGR) {
        SwappedTriples<3>(line, first, pixels, mirrored, out);
      } else {
        StoredTriples<3>(line, first, pixels, mirrored, out);
      }
      return;
    default:
      if (src.paletteType == PAL_RGB) {
        StoredTriples<4>(line, first, pixels, mirrored, out);
      } else if (src.paletteType == PAL_BGR) {
        SwappedTriples<4>(line, first, pixels, mirrored, out);
      } else {
        TranslatedTriples<4>(src.pxlo, line, first, pixels, mirrored, out);
      }
      return;
  }
}

void PDL_MapImageRow(PDEV* pdev, BYTE* rgb, DWORD pixels) {
  XlColourTranslationEntries entries{};
  if (pixels == 0 || !PDL_GetColourTranslationEntries(pdev, &entries)) return;
  if (entries.colours == nullptr || entries.one == nullptr) {
    MapRowColourByColour(entries, rgb, pixels);
    return;
  }
  RunGroup group;
  group.runs = 0;
  ULONG lastIn = 0;
  bool have = false;
  for (DWORD i = 0; i < pixels; ++i) {
    const ULONG in = PixelColour(rgb, i, pixels);
    if (have && in == lastIn) continue;
    if (group.runs == kRunsPerGroup) TranslateGroup(entries, &group, i, rgb);
    group.start[group.runs] = i;
    group.colour[group.runs++] = in;
    lastIn = in;
    have = true;
  }
  TranslateGroup(entries, &group, pixels, rgb);
}

DWORD PDL_RowRuns(const BYTE* rgb, DWORD pixels, DWORD limit, BYTE* colours, DWORD* lengths) {
  // A row whose first pixels hardly repeat (a photograph) is given up early: its start tells.
  constexpr DWORD kProbe = 64;
  DWORD runs = 0;
  for (DWORD start = 0; start < pixels;) {
    if (runs == limit || (runs == kProbe && start < 2 * kProbe)) return 0;
    const DWORD end = GRY_TripleRunEnd(rgb, start, pixels);
    std::memcpy(colours + 3 * static_cast<size_t>(runs), rgb + 3 * static_cast<size_t>(start), 3);
    lengths[runs++] = end - start;
    start = end;
  }
  return runs;
}

void PDL_ExpandRuns(const BYTE* colours, const DWORD* lengths, DWORD runs, BYTE* rgb) {
  for (DWORD r = 0; r < runs; ++r) {
    const BYTE* c = colours + 3 * static_cast<size_t>(r);
    const DWORD n = lengths[r];
    if (n == 1) {
      rgb[0] = c[0];
      rgb[1] = c[1];
      rgb[2] = c[2];
      rgb += 3;
      continue;
    }
    // Twelve bytes (four pixels) a step, then the rest.
    BYTE pattern[12];
    for (int k = 0; k < 12; k += 3) std::memcpy(pattern + k, c, 3);
    DWORD done = 0;
    for (; done + 4 <= n; done += 4, rgb += 12) std::memcpy(rgb, pattern, 12);
    for (; done < n; ++done, rgb += 3) std::memcpy(rgb, c, 3);
  }
}

void PDL_GrayRowFromRgb(const BYTE* rgb, DWORD pixels, BOOL ink, BYTE* out) {
  const DWORD flip = ink ? 255 : 0;
  for (DWORD i = 0; i < pixels; ++i, rgb += 3) {
    const DWORD level =
        (30 * static_cast<DWORD>(rgb[0]) + 59 * static_cast<DWORD>(rgb[1]) + 11 * static_cast<DWORD>(rgb[2])) / 100;
    out[i] = static_cast<BYTE>(level ^ flip);
  }
}

void PDL_InvertRow(const BYTE* row, DWORD length, BYTE* out) {
  for (DWORD i = 0; i < length; ++i) out[i] = static_cast<BYTE>(~row[i]);
}
