// The colour library: transforms between ICC profiles held in memory, applied to 16-bit colour
// records and to pixmaps given as channel pointers and strides, and gamut checks. A destination
// whose colours are not RGB (a gray or CMYK device) is matched and then expressed in sRGB, the
// colour space the page carries, so callers always get three channels back.
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "colour/icc/colour_library.h"
#include "plat/codepage.h"
#include "plat/colorsys.h"

// After the platform types, whose TRUE and FALSE it would otherwise define first.
#include <lcms2.h>

namespace {

// Wraps Little CMS behind opaque handles. A create call opens the given profiles into a chain,
// builds its transforms from them and returns the Xform as the handle; later calls test its tag,
// and whether it matches or checks gamut, before using it. Creating needs an earlier
// TRVInitialize, which raises a shared start count and sets the alarm colour the gamut checks look
// for. Packed pixel transforms are added to a matching handle on demand, from the chain that stays
// open until disposal. Profile handles are separate and do not depend on the start count.
constexpr SIZE_T kIccHeaderBytes = 128;
constexpr DWORD kXformTag = 0x54525658;  // marks a live transform
constexpr DWORD kProfileTag = 0x54525650;
constexpr DWORD kChunkPixels = 1024;
constexpr cmsUInt16Number kGamutAlarm = 0xFFFF;

// Starts not yet ended, shared by the callers of this module and therefore atomic. Both create
// calls refuse to work while it is zero.
std::atomic<int> g_starts{0};

struct Xform {
  DWORD tag;
  bool gamut;
  cmsUInt32Number intent;
  cmsUInt32Number flags;
  // Six entries fit the longest chain: source, target twice, destination twice, sRGB. The profiles
  // stay open after creation because the packed layout transforms are built from them later.
  cmsHPROFILE chain[6];
  cmsUInt32Number chainLength;
  cmsHTRANSFORM colours;  // 16-bit records of four values
  cmsHTRANSFORM pixels;   // gamut checks: three 8-bit channels packed in order
  // Matching of packed layouts, made on first use: (reversed, four-byte pixels).
  cmsHTRANSFORM layout[2][2];
  std::mutex lock;
};

struct Profile {
  DWORD tag;
  cmsHPROFILE profile;
};

// Each byte is widened before its shift, since a first byte of 0x80 or more shifted by 24 would
// overflow an int. The bytes 00 00 02 0C give 524.
DWORD ReadBe32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) << 24 | static_cast<DWORD>(p[1]) << 16 | static_cast<DWORD>(p[2]) << 8 | p[3];
}

// Opens a profile from its reference, reading only what the reference says is there.
cmsHPROFILE OpenReference(const IccProfileRef* ref) {
  if (ref == nullptr || ref->dwVersion != TRV_PROFILE_REF_VERSION || ref->dwKind != TRV_PROFILE_REF_MEMORY ||
      ref->pbProfile == nullptr || ref->cbProfile < kIccHeaderBytes) {
    return nullptr;
  }
  // An ICC profile starts with its own size, stored big-endian. The minimum length tested above
  // makes these four bytes readable.
  const DWORD declared = ReadBe32(ref->pbProfile);
  // With 3000 bytes given, a declared size of 2800 opens the first 2800 and ignores the rest,
  // while a declared 3200 is refused.
  if (declared < kIccHeaderBytes || declared > ref->cbProfile) return nullptr;
  return cmsOpenProfileFromMem(ref->pbProfile, declared);
}

bool HasData(const IccProfileRef* ref) { return ref != nullptr && ref->pbProfile != nullptr; }

cmsUInt32Number IccIntent(DWORD intent) {
  switch (intent) {
    case TRV_INTENT_RELATIVE: return INTENT_RELATIVE_COLORIMETRIC;
    case TRV_INTENT_SATURATION: return INTENT_SATURATION;
    case TRV_INTENT_ABSOLUTE: return INTENT_ABSOLUTE_COLORIMETRIC;
    default: return INTENT_PERCEPTUAL;
  }
}

cmsUInt32Number IccFlags(DWORD flags) {
  cmsUInt32Number f = 0;
  if (flags & TRV_FLAG_BLACK_POINT) f |= cmsFLAGS_BLACKPOINTCOMPENSATION;
  if (flags & TRV_FLAG_FINE_TABLES) f |= cmsFLAGS_HIGHRESPRECALC;
  return f;
}

void CloseChain(Xform* x) {
  for (cmsUInt32Number i = 0; i < x->chainLength; ++i)
    if (x->chain[i] != nullptr) cmsCloseProfile(x->chain[i]);
  x->chainLength = 0;
}

// Also works on a half-built object: members start out null and only what was made is released, so
// the create calls use it on their failure paths.
void DeleteXform(Xform* x) {
  if (x == nullptr) return;
  if (x->colours != nullptr) cmsDeleteTransform(x->colours);
  if (x->pixels != nullptr) cmsDeleteTransform(x->pixels);
  for (auto& row : x->layout)
    for (cmsHTRANSFORM& t : row)
      if (t != nullptr) cmsDeleteTransform(t);
  CloseChain(x);
  x->tag = 0;
  delete x;
}

Xform* Live(TRVXFORM handle) {
  auto* x = static_cast<Xform*>(handle);
  return x != nullptr && x->tag == kXformTag ? x : nullptr;
}

cmsHTRANSFORM Make(Xform* x, cmsUInt32Number in, cmsUInt32Number out, cmsUInt32Number extra) {
  return cmsCreateMultiprofileTransform(x->chain, x->chainLength, in, out, x->intent, x->flags | extra);
}

// Source, the optional target, destination, and sRGB after a destination that is not RGB. A
// device in the middle of the chain appears twice: reached as an output, left as an input.
bool BuildChain(Xform* x, const IccProfileRef* source, const IccProfileRef* destination, const IccProfileRef* target) {
  // Opens are appended untested and checked together below, so chainLength covers the successful
  // ones when CloseChain runs after a failure. An RGB source and a CMYK destination without a
  // target give two entries, then the destination again and sRGB: four in all.
  x->chain[x->chainLength++] = OpenReference(source);
  if (HasData(target)) {
    x->chain[x->chainLength++] = OpenReference(target);
    x->chain[x->chainLength++] = OpenReference(target);
  }
  x->chain[x->chainLength++] = OpenReference(destination);
  for (cmsUInt32Number i = 0; i < x->chainLength; ++i)
    if (x->chain[i] == nullptr) return false;
  // The matching formats feed in RGB values, so a profile of another colour space cannot head the
  // chain.
  if (cmsGetColorSpace(x->chain[0]) != cmsSigRgbData) return false;
  // An RGB destination ends the chain as it is, and the results are then in that device's own RGB,
  // not in sRGB.
  if (cmsGetColorSpace(x->chain[x->chainLength - 1]) != cmsSigRgbData) {
    x->chain[x->chainLength++] = OpenReference(destination);
    x->chain[x->chainLength++] = cmsCreate_sRGBProfile();
  }
  return x->chain[x->chainLength - 1] != nullptr && x->chain[x->chainLength - 2] != nullptr;
}

bool ValidPixmap(const IccPixmapDesc* d) {
  if (d == nullptr || d->wVersion != TRV_PIXMAP_VERSION || d->wChannels != TRV_PIXMAP_CHANNELS || d->wPixelStride == 0)
    return false;
  for (DWORD c = 0; c < TRV_PIXMAP_CHANNELS; ++c)
    if (d->pChannel[c] == nullptr || d->wChannelBits[c] != TRV_PIXMAP_CHANNEL_BITS) return false;
  return true;
}

// The packed layout a descriptor describes, if any: channels at p, p+1, p+2 (or reversed) of
// three- or four-byte pixels. Returns the first byte of the first pixel.
BYTE* PackedLayout(const IccPixmapDesc* d, int* reversed, int* wide) {
  // A null result is no error: it means the layout is not packed and sends TRVMatchPixmap to its
  // copying path.
  if (d->wPixelStride != 3 && d->wPixelStride != 4) return nullptr;
  *wide = d->wPixelStride == 4 ? 1 : 0;
  BYTE* const* p = d->pChannel;
  if (p[1] == p[0] + 1 && p[2] == p[0] + 2) {
    *reversed = 0;
    return p[0];
  }
  // With channels at base+2, base+1 and base, reversed becomes 1 and base is returned, the lowest
  // address of the pixel.
  if (p[1] == p[2] + 1 && p[0] == p[2] + 2) {
    *reversed = 1;
    return p[2];
  }
  return nullptr;
}

cmsUInt32Number PackedFormat(int reversed, int wide) {
  if (wide) return reversed ? TYPE_BGRA_8 : TYPE_RGBA_8;
  return reversed ? TYPE_BGR_8 : TYPE_RGB_8;
}

// The lock makes threads that need the same layout at once share one transform, where each could
// otherwise make its own. A failed make leaves the slot null, so the next call tries again.
cmsHTRANSFORM PackedTransform(Xform* x, int reversed, int wide) {
  std::lock_guard<std::mutex> hold(x->lock);
  cmsHTRANSFORM& slot = x->layout[reversed][wide];
  if (slot == nullptr) {
    const cmsUInt32Number f = PackedFormat(reversed, wide);
    // Little CMS leaves an extra channel of the output unwritten by default; this flag carries the
    // fourth byte across from the source pixel.
    slot = Make(x, f, f, wide ? cmsFLAGS_COPY_ALPHA : 0);
  }
  return slot;
}

}  // namespace

XL_EXPORT DWORD TRVInitialize(const DWORD* record) {
  if (record == nullptr || record[0] != TRV_INIT_RECORD_VERSION) return TRV_ERROR_ARGUMENT;
  cmsUInt16Number alarm[cmsMAXCHANNELS] = {};
  // The alarm colour is set before the count goes up, so on a first start no gamut transform can
  // be created ahead of it.
  for (auto& a : alarm) a = kGamutAlarm;
  cmsSetAlarmCodes(alarm);
  ++g_starts;
  return TRV_OK;
}

XL_EXPORT DWORD TRVTerminate() {
  int n = g_starts.load();
  // Lowers the count without passing zero; a failed exchange reloads n and tries again. After a
  // success n keeps the old value: from 1 the count becomes 0, n stays 1 and the result is TRV_OK.
  while (n > 0 && !g_starts.compare_exchange_weak(n, n - 1)) {}
  return n > 0 ? TRV_OK : TRV_ERROR_NOT_STARTED;
}

XL_EXPORT DWORD TRVCreateColorMatchingXform(const IccProfileRef* source, const IccProfileRef* destination,
                                            const IccProfileRef* target, TRVXFORM* transform, DWORD, DWORD, DWORD flags,
                                            DWORD intent) {
  if (transform == nullptr) return TRV_ERROR_ARGUMENT;
  *transform = nullptr;
  if (g_starts.load() <= 0) return TRV_ERROR_NOT_STARTED;
  auto* x = new (std::nothrow) Xform{};
  if (x == nullptr) return TRV_ERROR_MEMORY;
  x->tag = kXformTag;
  x->intent = IccIntent(intent);
  x->flags = IccFlags(flags);
  if (!BuildChain(x, source, destination, target)) {
    DeleteXform(x);
    return TRV_ERROR_PROFILE;
  }
  // The colour-record transform is made now, so a refusal is known at once; the pixel
  // transforms are made at their first use, since many callers match single colours only.
  x->colours = Make(x, TYPE_RGBA_16, TYPE_RGBA_16, 0);
  if (x->colours == nullptr) {
    DeleteXform(x);
    return TRV_ERROR_TRANSFORM;
  }
  *transform = x;
  return TRV_OK;
}

// The check goes through a proofing transform to Lab with the destination as the proofed
// device: colours it cannot reproduce come out as the alarm value, which no real Lab colour has.
XL_EXPORT DWORD TRVCreateGamutCheckingXform(const IccProfileRef* source, const IccProfileRef* destination,
                                            TRVXFORM* transform, DWORD, DWORD, DWORD flags, DWORD intent) {
  if (transform == nullptr) return TRV_ERROR_ARGUMENT;
  *transform = nullptr;
  if (g_starts.load() <= 0) return TRV_ERROR_NOT_STARTED;
  auto* x = new (std::nothrow) Xform{};
  if (x == nullptr) return TRV_ERROR_MEMORY;
  x->tag = kXformTag;
  x->gamut = true;
  x->intent = IccIntent(intent);
  x->flags = IccFlags(flags);
  x->chain[0] = OpenReference(source);
  x->chain[1] = OpenReference(destination);
  x->chain[2] = cmsCreateLab4Profile(nullptr);
  // For a gamut check the chain is not a processing order: it holds the three profiles for the
  // proofing calls and for CloseChain. The length is set before the null test so that one failed
  // open still gets the others closed.
  x->chainLength = 3;
  if (x->chain[0] == nullptr || x->chain[1] == nullptr || x->chain[2] == nullptr ||
      cmsGetColorSpace(x->chain[0]) != cmsSigRgbData) {
    DeleteXform(x);
    return TRV_ERROR_PROFILE;
  }
  // Little CMS makes an ordinary transform and ignores the proofed device when neither flag is
  // given; the gamut flag is what brings out the alarm colour.
  const cmsUInt32Number f = x->flags | cmsFLAGS_SOFTPROOFING | cmsFLAGS_GAMUTCHECK;
  x->colours = cmsCreateProofingTransform(x->chain[0], TYPE_RGBA_16, x->chain[2], TYPE_Lab_16, x->chain[1], x->intent,
                                          INTENT_RELATIVE_COLORIMETRIC, f);
  x->pixels = cmsCreateProofingTransform(x->chain[0], TYPE_RGB_8, x->chain[2], TYPE_Lab_16, x->chain[1], x->intent,
                                         INTENT_RELATIVE_COLORIMETRIC, f);
  if (x->colours == nullptr || x->pixels == nullptr) {
    DeleteXform(x);
    return TRV_ERROR_TRANSFORM;
  }
  *transform = x;
  return TRV_OK;
}

XL_EXPORT DWORD TRVDisposeXform(TRVXFORM transform) {
  Xform* x = Live(transform);
  if (x == nullptr) return TRV_ERROR_ARGUMENT;
  DeleteXform(x);
  return TRV_OK;
}

XL_EXPORT DWORD TRVMatchColors(TRVXFORM transform, const WORD* input, WORD* output, DWORD count) {
  Xform* x = Live(transform);
  // A gamut handle is refused because its colours transform writes three Lab words per colour, not
  // a four-word RGB record.
  if (x == nullptr || x->gamut || input == nullptr || output == nullptr) return TRV_ERROR_ARGUMENT;
  cmsDoTransform(x->colours, input, output, count);
  return TRV_OK;
}

XL_EXPORT DWORD TRVCheckColors(TRVXFORM transform, const WORD* input, BYTE* results, DWORD count) {
  Xform* x = Live(transform);
  if (x == nullptr || !x->gamut || input == nullptr || results == nullptr) return TRV_ERROR_ARGUMENT;
  cmsUInt16Number lab[3 * 64];
  for (DWORD done = 0; done < count;) {
    const DWORD n = count - done < 64 ? count - done : 64;
    cmsDoTransform(x->colours, input + static_cast<SIZE_T>(done) * TRV_COLOUR_WORDS, lab, n);
    for (DWORD i = 0; i < n; ++i) {
      // All three words must equal the alarm value, since a single 0xFFFF can belong to a real
      // colour, such as the lightness of white.
      const bool alarm = lab[3 * i] == kGamutAlarm && lab[3 * i + 1] == kGamutAlarm && lab[3 * i + 2] == kGamutAlarm;
      results[done + i] = alarm ? TRV_OUT_OF_GAMUT : 0;
    }
    done += n;
  }
  return TRV_OK;
}

XL_EXPORT DWORD TRVMatchPixmap(TRVXFORM transform, const IccPixmapDesc* source, const IccPixmapDesc* destination, DWORD,
                               DWORD) {
  Xform* x = Live(transform);
  if (x == nullptr || x->gamut || !ValidPixmap(source) || !ValidPixmap(destination) ||
      destination->dwPixels < source->dwPixels) {
    return TRV_ERROR_ARGUMENT;
  }
  const DWORD count = source->dwPixels;
  int srcReversed = 0, srcWide = 0, dstReversed = 0, dstWide = 0;
  BYTE* in = PackedLayout(source, &srcReversed, &srcWide);
  BYTE* out = PackedLayout(destination, &dstReversed, &dstWide);
  // The direct path needs the same byte order and pixel size on both sides, because a cached
  // layout transform uses one format for input and output.
  if (in != nullptr && out != nullptr && srcReversed == dstReversed && srcWide == dstWide) {
    cmsHTRANSFORM t = PackedTransform(x, srcReversed, srcWide);
    if (t == nullptr) return TRV_ERROR_TRANSFORM;
    cmsDoTransform(t, in, out, count);
    return TRV_OK;
  }
  // Any other layout goes through a packed copy, a chunk at a time.
  cmsHTRANSFORM packedRgb = PackedTransform(x, 0, 0);
  if (packedRgb == nullptr) return TRV_ERROR_TRANSFORM;
  BYTE packed[3 * kChunkPixels];
  // Each chunk is converted in place inside packed, and only the three channel bytes of a
  // destination pixel are written. With 1500 pixels the passes take 1024 and then 476.
  for (DWORD done = 0; done < count;) {
    const DWORD n = count - done < kChunkPixels ? count - done : kChunkPixels;
    for (DWORD i = 0; i < n; ++i) {
      const SIZE_T at = static_cast<SIZE_T>(done + i) * source->wPixelStride;
      for (DWORD c = 0; c < 3; ++c) packed[3 * i + c] = source->pChannel[c][at];
    }
    cmsDoTransform(packedRgb, packed, packed, n);
    for (DWORD i = 0; i < n; ++i) {
      const SIZE_T at = static_cast<SIZE_T>(done + i) * destination->wPixelStride;
      for (DWORD c = 0; c < 3; ++c) destination->pChannel[c][at] = packed[3 * i + c];
    }
    done += n;
  }
  return TRV_OK;
}

XL_EXPORT DWORD TRVCheckPixmap(TRVXFORM transform, const IccPixmapDesc* source, const IccGamutResultDesc* results,
                               DWORD, DWORD) {
  Xform* x = Live(transform);
  if (x == nullptr || !x->gamut || !ValidPixmap(source) || results == nullptr || results->pResults == nullptr ||
      results->dwPixels < source->dwPixels) {
    return TRV_ERROR_ARGUMENT;
  }
  // Pixels are gathered into a packed copy whatever their layout, because the pixels transform
  // reads only three-byte pixels with the channels in order.
  BYTE packed[3 * 256];
  cmsUInt16Number lab[3 * 256];
  for (DWORD done = 0; done < source->dwPixels;) {
    const DWORD n = source->dwPixels - done < 256 ? source->dwPixels - done : 256;
    for (DWORD i = 0; i < n; ++i) {
      const SIZE_T at = static_cast<SIZE_T>(done + i) * source->wPixelStride;
      for (DWORD c = 0; c < 3; ++c) packed[3 * i + c] = source->pChannel[c][at];
    }
    cmsDoTransform(x->pixels, packed, lab, n);
    for (DWORD i = 0; i < n; ++i) {
      const bool alarm = lab[3 * i] == kGamutAlarm && lab[3 * i + 1] == kGamutAlarm && lab[3 * i + 2] == kGamutAlarm;
      results->pResults[done + i] = alarm ? TRV_OUT_OF_GAMUT : 0;
    }
    done += n;
  }
  return TRV_OK;
}

XL_EXPORT DWORD TRVGetSysProfilePath(char* buffer, DWORD cbBuffer) {
  if (buffer == nullptr || cbBuffer == 0) return TRV_ERROR_ARGUMENT;
  buffer[0] = '\0';
  WCHAR wide[MAX_PATH];
  // This size is in bytes, while MAX_PATH counts characters.
  DWORD cb = sizeof(wide);
  if (!GetColorDirectoryW(nullptr, wide, &cb)) return TRV_ERROR_BUFFER;
  // The conversion may fill MAX_PATH bytes including the terminator, so the extra room is for the
  // backslash added below.
  char ansi[MAX_PATH + 2];
  const int n = WideCharToMultiByte(CP_ACP, 0, wide, -1, ansi, MAX_PATH, nullptr, nullptr);
  if (n <= 0) return TRV_ERROR_BUFFER;
  SIZE_T len = std::strlen(ansi);
  if (len == 0 || ansi[len - 1] != '\\') ansi[len++] = '\\';
  ansi[len] = '\0';
  // The terminator counts too: a path of 40 characters needs 41 bytes. If the buffer is too small
  // it keeps the empty string stored at the start.
  if (len + 1 > cbBuffer) return TRV_ERROR_BUFFER;
  std::memcpy(buffer, ansi, len + 1);
  return TRV_OK;
}

XL_EXPORT DWORD TRVOpenProfile(const IccProfileRef* profile, TRVPROFILE* handle) {
  if (handle == nullptr) return TRV_ERROR_ARGUMENT;
  *handle = nullptr;
  cmsHPROFILE p = OpenReference(profile);
  if (p == nullptr) return TRV_ERROR_PROFILE;
  // The handle takes over the open profile, which TRVCloseProfile later closes. If no handle can
  // be allocated, the profile is closed here because nothing else refers to it.
  auto* h = new (std::nothrow) Profile{kProfileTag, p};
  if (h == nullptr) {
    cmsCloseProfile(p);
    return TRV_ERROR_MEMORY;
  }
  *handle = h;
  return TRV_OK;
}

XL_EXPORT DWORD TRVCloseProfile(TRVPROFILE handle) {
  auto* h = static_cast<Profile*>(handle);
  if (h == nullptr || h->tag != kProfileTag) return TRV_ERROR_ARGUMENT;
  cmsCloseProfile(h->profile);
  h->tag = 0;
  delete h;
  return TRV_OK;
}

XL_EXPORT DWORD TRVGetProfileInfo(TRVPROFILE handle, DWORD* colourSpace, DWORD* deviceClass) {
  auto* h = static_cast<Profile*>(handle);
  if (h == nullptr || h->tag != kProfileTag) return TRV_ERROR_ARGUMENT;
  if (colourSpace != nullptr) *colourSpace = static_cast<DWORD>(cmsGetColorSpace(h->profile));
  if (deviceClass != nullptr) *deviceClass = static_cast<DWORD>(cmsGetDeviceClass(h->profile));
  return TRV_OK;
}

XL_EXPORT DWORD TRVGetTagText(TRVPROFILE handle, char* buffer, DWORD cbBuffer) {
  auto* h = static_cast<Profile*>(handle);
  if (h == nullptr || h->tag != kProfileTag || buffer == nullptr || cbBuffer == 0) return TRV_ERROR_ARGUMENT;
  buffer[0] = '\0';
  // A result of 0 means no description could be read. US English is asked for, but Little CMS may
  // supply another language when the profile lacks it.
  if (cmsGetProfileInfoASCII(h->profile, cmsInfoDescription, "en", "US", buffer, cbBuffer) == 0)
    return TRV_ERROR_PROFILE;
  // Keeps the text terminated inside the buffer even when the description fills it.
  buffer[cbBuffer - 1] = '\0';
  return TRV_OK;
}
