// Image colour management transforms: made from the profiles of a colour transform request,
// used by the application colour management interface and the bitmap check.
#include <cstring>

#include "colour/icc/icc_library_loader.h"
#include "colour/icc/icm_transform_object.h"
#include "runtime/driver_state.h"
#include "plat/heap.h"

namespace {

// The three bytes of a colour held as 0x00BBGGRR.
constexpr DWORD kRgbBits = 0xFFFFFF;

constexpr WORD kPlainLibraryKinds[2] = {0xA000, 0xA008};
// The request's intent code is the index, so the order of the entries is the mapping: code 1 gives
// relative and code 3 absolute.
constexpr DWORD kIntentOfCode[4] = {TRV_INTENT_PERCEPTUAL, TRV_INTENT_RELATIVE, TRV_INTENT_SATURATION,
                                    TRV_INTENT_ABSOLUTE};
constexpr DWORD kGamutIntent = 1;

bool UsesPlainLibrary(DWORD kind) {
  for (WORD k : kPlainLibraryKinds)
    if ((kind & 0xFFFF) == k) return true;
  return (kind & ICC_PDL_KIND_PLAIN_LIBRARY) != 0;
}

// Codes outside 0 to 3 fall back to perceptual before the table is read. The signed third intent
// can arrive as -1, and the two byte intents can be as large as 255.
DWORD IntentOfCode(LONG code) { return code >= 0 && code < 4 ? kIntentOfCode[code] : TRV_INTENT_PERCEPTUAL; }

// Turns the low two bits into an index for the three matching transforms. A 3 is folded to 0 to
// stay inside the array: 6 gives 2 and 7 gives 0.
DWORD ClassOf(DWORD objectId) {
  const DWORD c = objectId & 3;
  return c == 3 ? 0 : c;
}

// Fills the entry table or fails as a whole. On failure hLibrary is null and no module stays
// loaded, so Create has only the heap block to free.
bool LoadEntries(IcmTransform* t, LPCWSTR library, DWORD kind) {
  t->hLibrary = ICC_LoadLibraryBesideDriver(library != nullptr       ? library
                                            : UsesPlainLibrary(kind) ? TRV_LIBRARY_PLAIN
                                                                     : TRV_LIBRARY_DEFAULT);
  if (t->hLibrary == nullptr) return false;
  // The order here is tied to the casts below: s[i] is called as the function named at position i,
  // so a name moved without its cast would be called through the wrong signature.
  static const char* const kNames[ICM_ENTRY_COUNT] = {
      TRV_CREATE_MATCHING, TRV_DISPOSE,          TRV_MATCH_COLORS, TRV_MATCH_PIXMAP, TRV_INITIALIZE,
      TRV_TERMINATE,       TRV_CREATE_GAMUT,     TRV_CHECK_COLORS, TRV_CHECK_PIXMAP, TRV_OPEN_PROFILE,
      TRV_CLOSE_PROFILE,   TRV_GET_PROFILE_INFO, TRV_GET_TAG_TEXT};
  FARPROC s[ICM_ENTRY_COUNT];
  if (!ICC_ResolveEntries(t->hLibrary, kNames, s, ICM_ENTRY_COUNT)) {
    FreeLibrary(t->hLibrary);
    t->hLibrary = nullptr;
    return false;
  }
  IcmLibraryEntries& e = t->lib;
  e.create = reinterpret_cast<PFN_TRVCreateColorMatchingXform>(s[0]);
  e.dispose = reinterpret_cast<PFN_TRVDisposeXform>(s[1]);
  e.matchColours = reinterpret_cast<PFN_TRVMatchColors>(s[2]);
  e.matchPixmap = reinterpret_cast<PFN_TRVMatchPixmap>(s[3]);
  e.initialize = reinterpret_cast<PFN_TRVInitialize>(s[4]);
  e.terminate = reinterpret_cast<PFN_TRVTerminate>(s[5]);
  e.createGamut = reinterpret_cast<PFN_TRVCreateGamutCheckingXform>(s[6]);
  e.checkColours = reinterpret_cast<PFN_TRVCheckColors>(s[7]);
  e.checkPixmap = reinterpret_cast<PFN_TRVCheckPixmap>(s[8]);
  e.openProfile = reinterpret_cast<PFN_TRVOpenProfile>(s[9]);
  e.closeProfile = reinterpret_cast<PFN_TRVCloseProfile>(s[10]);
  e.profileInfo = reinterpret_cast<PFN_TRVGetProfileInfo>(s[11]);
  e.tagText = reinterpret_cast<PFN_TRVGetTagText>(s[12]);
  return true;
}

// A matching transform or gamut check that cannot be made is not fatal: its handle stays null, and
// the later calls then leave colours unmatched or report them as in gamut.
IcmTransform* Create(DWORD kind, PVOID pvSource, ULONG cbSource, PVOID pvDest, ULONG cbDest, PVOID pvTarget,
                     ULONG cbTarget, LONG intent1, LONG intent2, LONG intent3, LPCWSTR library, DWORD flags) {
  // Null handles mean "not made" to the matching, checking and delete code, so the block has to
  // start zeroed.
  auto* t = static_cast<IcmTransform*>(HeapAlloc(DDI_DriverHeap(), HEAP_ZERO_MEMORY, sizeof(IcmTransform)));
  if (t == nullptr) return nullptr;
  if (!LoadEntries(t, library, kind)) {
    HeapFree(DDI_DriverHeap(), 0, t);
    return nullptr;
  }
  const DWORD start[1] = {TRV_INIT_RECORD_VERSION};
  // This has to come before the create calls, which the library refuses while its start count is
  // zero. ICM_DeleteTransform makes the terminate call that pairs with it.
  t->lib.initialize(start);
  // The sizes travel with the profiles: the library reads no more than it was given.
  const IccProfileRef source = TRV_ProfileRef(pvSource, cbSource);
  const IccProfileRef destination = TRV_ProfileRef(pvDest, cbDest);
  const IccProfileRef target = TRV_ProfileRef(pvTarget, cbTarget);
  if (source.pbProfile == nullptr || destination.pbProfile == nullptr) {
    ICM_DeleteTransform(t);
    return nullptr;
  }
  const LONG codes[3] = {intent1, intent2, intent3};
  // Slot k is the one ClassOf later selects, so the first intent serves class 0, the second class
  // 1 and the third class 2.
  for (DWORD k = 0; k < 3; ++k) {
    TRVXFORM x = nullptr;
    if (t->lib.create(&source, &destination, target.pbProfile != nullptr ? &target : nullptr, &x, 0, 0, flags,
                      IntentOfCode(codes[k])) == TRV_OK) {
      t->transforms[k] = x;
    }
  }
  TRVXFORM g = nullptr;
  if (t->lib.createGamut(&source, &destination, &g, 0, 0, flags, kGamutIntent) == TRV_OK) t->gamut = g;
  return t;
}

}  // namespace

IcmTransform* ICM_CreateTransform(LPCSTR, DWORD flFlags, LPLOGCOLORSPACEW, PVOID pvSource, ULONG cbSource, PVOID pvDest,
                                  ULONG cbDest, PVOID pvTarget, ULONG cbTarget, BYTE bIntent1, BYTE bIntent2,
                                  signed char cIntent3, DWORD) {
  return Create(flFlags, pvSource, cbSource, pvDest, cbDest, pvTarget, cbTarget, bIntent1, bIntent2, cIntent3, nullptr,
                TRV_FLAG_DEFAULT);
}

IcmTransform* ICM_CreateTransformEx(LPCSTR, DWORD flFlags, LPLOGCOLORSPACEW, PVOID pvSource, ULONG cbSource,
                                    PVOID pvDest, ULONG cbDest, PVOID pvTarget, ULONG cbTarget, BYTE bIntent1,
                                    BYTE bIntent2, signed char cIntent3, DWORD, LPCWSTR pszLibrary) {
  return Create(flFlags, pvSource, cbSource, pvDest, cbDest, pvTarget, cbTarget, bIntent1, bIntent2, cIntent3,
                pszLibrary, TRV_FLAGS_EXTENDED);
}

// Handles go first, then terminate, then the module, because dispose and terminate are code inside
// that module. Null is accepted, and so is the object without transforms that Create passes in
// when a profile is missing.
void ICM_DeleteTransform(IcmTransform* t) {
  if (t == nullptr) return;
  for (TRVXFORM& x : t->transforms) {
    if (x != nullptr) t->lib.dispose(x);
    x = nullptr;
  }
  if (t->gamut != nullptr) t->lib.dispose(t->gamut);
  t->gamut = nullptr;
  if (t->hLibrary != nullptr) {
    t->lib.terminate();
    FreeLibrary(t->hLibrary);
  }
  HeapFree(DDI_DriverHeap(), 0, t);
}

// A colour that cannot be matched comes back exactly as it was passed, top byte included, so the
// caller gets a colour and not an error code.
LONG ICM_MatchColor(IcmTransform* t, DWORD colour, DWORD objectId, DWORD format) {
  if (t == nullptr) return static_cast<LONG>(colour);
  TRVXFORM x = t->transforms[ClassOf(objectId)];
  const DWORD rgb = colour & kRgbBits;
  // Black and white bypass the library and so stay exact. The test uses the low 24 bits:
  // 0xFF000000 counts as black and is returned with its top byte.
  if (x == nullptr || rgb == 0 || rgb == kRgbBits) return static_cast<LONG>(colour);
  const bool reversed = format != 0;
  WORD in[TRV_COLOUR_WORDS];
  WORD out[TRV_COLOUR_WORDS] = {};
  TRV_ColourRecord(rgb, reversed, in);
  if (t->lib.matchColours(x, in, out, 1) != TRV_OK) return static_cast<LONG>(colour);
  return static_cast<LONG>(TRV_ColourOfRecord(out, reversed));
}

void ICM_MatchColors(IcmTransform* t, DWORD* colours, DWORD count, DWORD objectId, DWORD format) {
  if (t == nullptr) return;
  TRVXFORM x = t->transforms[ClassOf(objectId)];
  if (x == nullptr) return;
  const bool reversed = format != 0;
  // The library evaluates each colour of a record on its own: the colours go in groups, black
  // and white staying as they are. A group the library refuses is asked again colour by colour.
  constexpr DWORD kGroup = 64;
  WORD in[TRV_COLOUR_WORDS * kGroup];
  WORD out[TRV_COLOUR_WORDS * kGroup];
  DWORD at[kGroup];
  // Only the inner loop advances done, stopping at 64 collected colours or at the end. For 0,
  // 0x0000FF, 0xFFFFFF, 0x00FF00, n becomes 2 and at holds 1 and 3.
  for (DWORD done = 0; done < count;) {
    DWORD n = 0;
    for (; done < count && n < kGroup; ++done) {
      const DWORD rgb = colours[done] & kRgbBits;
      if (rgb == 0 || rgb == kRgbBits) continue;
      TRV_ColourRecord(rgb, reversed, in + TRV_COLOUR_WORDS * n);
      at[n++] = done;
    }
    if (n == 0) continue;
    if (t->lib.matchColours(x, in, out, n) != TRV_OK) {
      // The group's results go to out, so colours still holds the inputs here and the single calls
      // start from the original values.
      for (DWORD j = 0; j < n; ++j)
        colours[at[j]] = static_cast<DWORD>(ICM_MatchColor(t, colours[at[j]], objectId, format));
      continue;
    }
    for (DWORD j = 0; j < n; ++j) colours[at[j]] = TRV_ColourOfRecord(out + TRV_COLOUR_WORDS * j, reversed);
  }
}

LONG ICM_MatchScanline(IcmTransform* t, const BYTE* source, BYTE* destination, DWORD count, DWORD objectId,
                       DWORD format) {
  if (t == nullptr || source == nullptr || destination == nullptr) return -1;
  const DWORD step = format >= 2 ? 4 : 3;
  TRVXFORM x = t->transforms[ClassOf(objectId)];
  if (x == nullptr) {
    // Without a transform, a row matched in place is left alone. A separate destination gets three
    // bytes per pixel, and in four-byte formats its fourth byte becomes 0.
    if (source == destination) return 0;
    for (DWORD i = 0; i < count; ++i) {
      std::memcpy(destination + static_cast<SIZE_T>(i) * step, source + static_cast<SIZE_T>(i) * step, 3);
      if (step == 4) destination[static_cast<SIZE_T>(i) * 4 + 3] = 0;
    }
    return 0;
  }
  auto* src = const_cast<BYTE*>(source);
  // For format 2, o0 is 2 and o2 is 0, so pixel bytes 10 20 30 00 enter the library as channels
  // 30, 20, 10. Both descriptors share the offsets and stride, which lets the library take its
  // direct packed path.
  const int o0 = format == 0 ? 0 : 2, o2 = format == 0 ? 2 : 0;
  const IccPixmapDesc in = TRV_Pixmap(src + o0, src + 1, src + o2, count, static_cast<WORD>(step));
  const IccPixmapDesc out =
      TRV_Pixmap(destination + o0, destination + 1, destination + o2, count, static_cast<WORD>(step));
  return t->lib.matchPixmap(x, &in, &out, 0, 0) == TRV_OK ? 0 : -1;
}

LONG ICM_CheckBitmapBits(IcmTransform* t, const BYTE* pixels, BYTE* results, DWORD count, DWORD) {
  if (results == nullptr) return -1;
  // Without an object or a gamut check every pixel counts as in gamut: the results are always
  // written, and a missing object is still reported.
  if (t == nullptr || t->gamut == nullptr || pixels == nullptr) {
    std::memset(results, 0, count);
    return t == nullptr || pixels == nullptr ? -1 : 0;
  }
  auto* src = const_cast<BYTE*>(pixels);
  const IccPixmapDesc in = TRV_Pixmap(src, src + 1, src + 2, count, 3);
  IccGamutResultDesc out{};
  out.pResults = results;
  out.dwPixels = count;
  out.dwSourceRowStride = in.dwRowStride;
  // A refused check still leaves count zero bytes in results; the -1 is the only sign of it.
  if (t->lib.checkPixmap(t->gamut, &in, &out, 0, 0) != TRV_OK) {
    std::memset(results, 0, count);
    return -1;
  }
  return 0;
}
