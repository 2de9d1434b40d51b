/*
 * Turns RGB colours in place into the RGB that carries the printer's inks, by way of an engine
 * kept in the module state as colors.lutConversion. PDL_OpenDeviceColour has to create that engine
 * first; without it, or while the colour mode is 0, the converters leave their input as it is.
 * Each conversion tells the engine the class of the current drawing call, takes the inks back and
 * folds black into the three lights. PDL_CloseDeviceColour releases the engine.
 */
#include "pdl/pclxl/colour/xl_device_colour.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <tmmintrin.h>
#endif

#include "contracts/function_cast.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/state/pdl_heap.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "pdl/pclxl/colour/xl_screens.h"

namespace {

constexpr ULONG kLutInterface = 2;
// Entries of the LUT conversion interface.
constexpr unsigned kEntryRelease = 0, kEntryDefaults = 1, kEntryCreate = 2, kEntryOptions = 3, kEntryWidth = 4,
                   kEntryLine = 5, kEntryOne = 7;
constexpr SIZE_T kSetupBytes = 98704;
constexpr SIZE_T kSetupInkLimits = 98684;  // four u32, percent, Y, M, C, K
constexpr DWORD kFullInk = 100;
constexpr DWORD kChunk = 1024;  // pixels converted at once
constexpr LONG kKeep = -1;

// A null object gives a null entry, so callers test a single pointer.
template <typename F>
F EntryOf(PVOID object, unsigned i) {
  return object != nullptr ? EntryAs<F>(EntryAt(object, i)) : nullptr;
}

void Release(PVOID object) {
  if (auto release = EntryOf<void (*)(PVOID)>(object, kEntryRelease)) release(object);
}

// The class of the drawing call for the engine's object id.
void SetClass(PDEV* pdev, PVOID lut) {
  using Options = PVOID (*)(PVOID, LONG, LONG, DWORD);
  if (auto options = EntryOf<Options>(lut, kEntryOptions))
    options(lut, static_cast<LONG>(PDL_CurrentObjectClass(pdev)), kKeep, 0);
}

// The light an ink takes away, with black over it.
inline BYTE LightLeft(DWORD ink, DWORD black) { return static_cast<BYTE>(255 - std::min<DWORD>(255, ink + black)); }

#if defined(__SSE2__)
// Four pixels a step: the inks C, M, Y of each pixel put in the places of R, G, B beside three
// copies of its black, added with saturation and complemented. Returns the pixels done.
[[gnu::target("ssse3")]] DWORD FoursToRgb(const BYTE* kymc, BYTE* rgb, DWORD count) {
  // Bytes 3, 2, 1 of a K, Y, M, C pixel are its C, M, Y. An index of -1 yields a zero byte; those
  // last four bytes are not stored.
  const __m128i inks = _mm_setr_epi8(3, 2, 1, 7, 6, 5, 11, 10, 9, 15, 14, 13, -1, -1, -1, -1);
  const __m128i blacks = _mm_setr_epi8(0, 0, 0, 4, 4, 4, 8, 8, 8, 12, 12, 12, -1, -1, -1, -1);
  const __m128i ones = _mm_set1_epi8(-1);
  DWORD i = 0;
  // A step reads 16 bytes and writes 12, so it runs only while four whole pixels remain.
  for (; i + 4 <= count; i += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kymc + 4 * static_cast<SIZE_T>(i)));
    const __m128i light = _mm_xor_si128(_mm_adds_epu8(_mm_shuffle_epi8(p, inks), _mm_shuffle_epi8(p, blacks)), ones);
    BYTE* to = rgb + 3 * static_cast<SIZE_T>(i);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), light);
    // The last four of the twelve bytes; a full 16-byte store could run past the end of the row.
    const int last = _mm_cvtsi128_si32(_mm_srli_si128(light, 8));
    std::memcpy(to + 8, &last, sizeof(last));
  }
  return i;
}
#endif

}  // namespace

void PDL_InksToRgbRow(const BYTE* kymc, BYTE* rgb, DWORD count) {
  DWORD i = 0;
#if defined(__SSE2__)
  // FoursToRgb needs SSSE3, so the processor is asked once. The loop below takes the rest: of 10
  // pixels, the last two.
  static const bool fours = __builtin_cpu_supports("ssse3") != 0;
  if (fours) i = FoursToRgb(kymc, rgb, count);
#endif
  for (; i < count; ++i) {
    const BYTE* p = kymc + 4 * static_cast<SIZE_T>(i);  // K, Y, M, C: the packed colour's bytes reversed
    BYTE* to = rgb + 3 * static_cast<SIZE_T>(i);
    to[0] = LightLeft(p[3], p[0]);
    to[1] = LightLeft(p[2], p[0]);
    to[2] = LightLeft(p[1], p[0]);
  }
}

// With 0x10000020 cyan is 32 and black 16: red becomes 255 - 48 = 207, green and blue 239.
void PDL_DeviceColourToRgb(DWORD cmyk, BYTE* red, BYTE* green, BYTE* blue) {
  const DWORD c = cmyk & 0xFF, m = (cmyk >> 8) & 0xFF, y = (cmyk >> 16) & 0xFF, k = cmyk >> 24;
  *red = LightLeft(c, k);
  *green = LightLeft(m, k);
  *blue = LightLeft(y, k);
}

BOOL PDL_OpenDeviceColour(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  // An engine already there is kept, so a repeated call creates no second one.
  if (s->colors.lutConversion != nullptr || !s->modes.isColor) return TRUE;
  PVOID lut = nullptr;
  if (!PDL_GetInterface(pdev, kLutInterface, &lut) || lut == nullptr) return TRUE;
  auto* setup = static_cast<BYTE*>(PDL_Alloc(s, kSetupBytes));
  BOOL created = FALSE;
  if (setup != nullptr) {
    if (auto defaults = EntryOf<void (*)(PVOID, BYTE*)>(lut, kEntryDefaults)) defaults(lut, setup);
    // The printer's own limits are in its tables; the engine's clamps stay open.
    for (SIZE_T ch = 0; ch < 4; ++ch) {
      const DWORD v = kFullInk;
      std::memcpy(setup + kSetupInkLimits + 4 * ch, &v, sizeof(v));
    }
    if (auto create = EntryOf<BOOL (*)(PVOID, const BYTE*, const DWORD*)>(lut, kEntryCreate))
      created = create(lut, setup, nullptr);
    PDL_Free(s, setup);
  }
  // Also reached when the setup could not be allocated. The interface is stored nowhere yet, so it
  // must be released here; colours then simply go unconverted.
  if (!created) {
    Release(lut);
    return TRUE;
  }
  s->colors.lutConversion = lut;
  return TRUE;
}

void PDL_CloseDeviceColour(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  Release(s->colors.lutConversion);
  // Cleared so that a second close releases nothing and a later open can create the engine again.
  s->colors.lutConversion = nullptr;
}

BOOL PDL_DeviceColourActive(PDEV* pdev) {
  const PdlModuleState* s = PDL_State(pdev);
  return s->colors.lutConversion != nullptr && s->modes.colorMode != 0 ? TRUE : FALSE;
}

void PDL_DeviceColourTriplet(PDEV* pdev, BYTE* red, BYTE* green, BYTE* blue) {
  if (!PDL_DeviceColourActive(pdev)) return;
  PVOID lut = PDL_State(pdev)->colors.lutConversion;
  auto one = EntryOf<DWORD (*)(PVOID, DWORD, DWORD)>(lut, kEntryOne);
  if (one == nullptr) return;
  SetClass(pdev, lut);
  const DWORD cmyk = one(lut, *red | (*green << 8) | (static_cast<DWORD>(*blue) << 16), 0);
  PDL_DeviceColourToRgb(cmyk, red, green, blue);
}

void PDL_DeviceColourRow(PDEV* pdev, BYTE* rgb, DWORD count) {
  if (!PDL_DeviceColourActive(pdev) || rgb == nullptr) return;
  PVOID lut = PDL_State(pdev)->colors.lutConversion;
  auto width = EntryOf<BOOL (*)(PVOID, DWORD)>(lut, kEntryWidth);
  auto line = EntryOf<LONG (*)(PVOID, const BYTE*, BYTE*)>(lut, kEntryLine);
  if (width == nullptr || line == nullptr) return;
  SetClass(pdev, lut);
  BYTE kymc[4 * kChunk];
  // Pieces keep the ink buffer at 4096 bytes of stack: 2500 pixels go as 1024, 1024 and 452.
  for (DWORD done = 0; done < count;) {
    const DWORD n = std::min(kChunk, count - done);
    BYTE* at = rgb + 3 * static_cast<SIZE_T>(done);
    // The width is set for each piece because the last one may be shorter.
    width(lut, n);
    // A nonzero result ends the row: earlier pieces stay converted, this one and the rest keep
    // their RGB.
    if (line(lut, at, kymc) != 0) return;
    PDL_InksToRgbRow(kymc, at, n);
    done += n;
  }
}
