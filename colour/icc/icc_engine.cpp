// The ICC matching engine: creation from the parameter words and the profile selection block,
// preparing each class at its first use, matching single colours and scanlines, deletion.
#include <cmath>
#include <cstring>

#include "colour/colour_module_naming.h"
#include "colour/icc/icc_context.h"
#include "colour/icc/icc_library_loader.h"
#include "runtime/driver_state.h"
#include "contracts/function_cast.h"
#include "plat/codepage.h"
#include "plat/fileio.h"
#include "plat/heap.h"

namespace {

// The three bytes of a colour held as 0x00BBGGRR.
constexpr DWORD kRgbBits = 0xFFFFFF;

constexpr WORD kColourOutput = 2;
constexpr DWORD kSpecialNoProfiles = 2;
constexpr DWORD kSpecialTableForColour = 1;
// Turns the intent index of a selection record into the library's numbering: 0 to 3 give 1 to 4,
// and 4 gives perceptual again. SetUpClass checks the index against the array size first and uses
// kDefaultIntent beyond it.
constexpr BYTE kIntentOfIndex[5] = {1, 2, 3, 4, 1};
constexpr DWORD kDefaultIntent = 1;
constexpr DWORD kTableCount = 4;
constexpr WORD kColourClassOfFineProfile = 200;
constexpr const char* kMonoDeviceProfile = "KYQT.PRF";
constexpr const char* kFineDeviceProfile = "KYM707B.icc";
constexpr const char* kDeviceProfile = "KYN808B.icc";
constexpr WORD kPlainGrayKinds[3] = {0x100, 0x110, 0x200};
constexpr DWORD kPathChars = ICC_FOLDER_CHARS;

// Memory comes zero-filled, and the engine relies on it: a fresh context has null pointers,
// cleared ready bytes and no secondary, which the other functions read as "not there yet".
PVOID Alloc(SIZE_T bytes) { return HeapAlloc(DDI_DriverHeap(), HEAP_ZERO_MEMORY, bytes); }
void Free(const void* p) {
  if (p != nullptr) HeapFree(DDI_DriverHeap(), 0, const_cast<void*>(p));
}

// Low byte first, put together from single bytes, so the word may lie at an odd offset of the
// selection block.
WORD LoadU16(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }

// The built-in mapping tables: identity and gamma 1.4, 1.8, 2.2.
struct BuiltInTables {
  BYTE t[kTableCount][ICC_TABLE_BYTES];
};
BuiltInTables MakeBuiltInTables() {
  static constexpr double kGamma[kTableCount] = {1.0, 1.4, 1.8, 2.2};
  BuiltInTables b{};
  for (DWORD k = 0; k < kTableCount; ++k)
    for (int x = 0; x < 256; ++x) {
      // Rounded to the nearest integer; 0 and 255 map to themselves in all four tables. Example:
      // 128 through gamma 2.2 is 255 * (128/255)^2.2, about 55.98, stored as 56.
      b.t[k][x] = static_cast<BYTE>(std::lround(255.0 * std::pow(x / 255.0, kGamma[k])));
    }
  return b;
}

// The target must hold kPathChars characters. It is emptied first, so a null or overlong folder
// leaves an empty string, which ICC_MapProfile later refuses.
bool CopyFolder(WCHAR* to, LPCWSTR from) {
  to[0] = 0;
  if (from == nullptr) return false;
  DWORD n = 0;
  while (n < kPathChars && from[n] != 0) ++n;
  // The terminator needs a place too, so the longest folder accepted has kPathChars - 1
  // characters. A longer one is dropped whole, since a cut path would name some other folder.
  if (n >= kPathChars) return false;
  std::memcpy(to, from, n * sizeof(WCHAR));
  to[n] = 0;
  return true;
}

// folder + "\" + name, or false when it does not fit.
bool JoinPath(const WCHAR* folder, const char* name, WCHAR* path, DWORD cchPath) {
  DWORD n = 0;
  while (folder[n] != 0) {
    // Keeps n at cchPath - 1 or less, so at least one character is left for the conversion below.
    // A remaining size of 0 would make MultiByteToWideChar report the size it needs and write
    // nothing.
    if (n + 1 >= cchPath) return false;
    path[n] = folder[n];
    ++n;
  }
  if (n == 0 || path[n - 1] != u'\\') {
    if (n + 1 >= cchPath) return false;
    path[n++] = u'\\';
  }
  // The length -1 makes the call convert the terminator as well, so a successful result is a
  // terminated path. It returns 0 when the name does not fit in what is left.
  const int w = MultiByteToWideChar(CP_ACP, 0, name, -1, path + n, static_cast<int>(cchPath - n));
  return w > 0;
}

// Points the part at a built-in table; an index past the last table gives the identity table.
// ownsTable must be 0 here, because FreeContextParts would otherwise hand static memory to the
// heap.
void SetTableMode(IccClassPart& part, DWORD tableIndex) {
  part.mode = ICC_MODE_TABLE;
  part.table = ICC_BuiltInTable(tableIndex < kTableCount ? tableIndex : 0);
  part.ownsTable = 0;
}

}  // namespace

// Mono output decides before the class code is looked at. The class code is the one ICC_Create
// works out from the model name, not the value the caller passed in that word.
const char* ICC_DeviceProfileName(const IccContext* ctx) {
  if (ctx->outputMode == ICC_OUTPUT_MODE_MONO) return kMonoDeviceProfile;
  return ctx->params.Words[ICC_PARAM_CLASS_CODE] == kColourClassOfFineProfile ? kFineDeviceProfile : kDeviceProfile;
}

namespace {

// Settles a class's mode and, for a profile, maps its two files. The special setting is tried
// first, then the class's record in the selection block. No transform is made here: that waits for
// PrepareClass, after the library has been initialized.
void SetUpClass(IccContext* ctx, DWORD c, DWORD special) {
  IccClassPart& part = ctx->parts[c];
  const BYTE* record = ctx->selection + ICC_SELECTION_RECORD_BYTES * c;
  const WORD layoutWord = LoadU16(ctx->selection + ICC_SELECTION_LAYOUT_OFFSET);
  const IccRecordLayout& layout = ICC_RecordLayout(layoutWord);
  // With this layout word the class byte is reported even when a special setting overrules the
  // record; with other layout words the reported value is then 0.
  const BYTE classByte = layoutWord == ICC_LAYOUT_CLASS_BYTE ? record[ICC_RECORD_LAYOUT_A.mode] : 0;
  if (special == kSpecialNoProfiles) {
    part.classValue = classByte;
    if (ctx->outputMode == kColourOutput) {
      // No profile is mapped in this branch. Profile mode with passThrough set makes MatchBytes
      // and MatchPixels hand colours back as given, while ICC_SelectKernels still picks the
      // profile-mode kernels. ICC_Create passes this setting on to class 0 alone.
      part.mode = ICC_MODE_PROFILE;
      part.passThrough = c == 0 ? 1 : 0;
    } else {
      SetTableMode(part, 0);
    }
    return;
  }
  if (special == kSpecialTableForColour && ctx->outputMode == kColourOutput) {
    part.classValue = classByte;
    SetTableMode(part, 0);
    return;
  }
  const BYTE mode = record[layout.mode];
  part.classValue = mode;
  // Any mode byte other than ICC_MODE_PROFILE counts as table mode, with the table number taken
  // from the same record.
  if (mode != ICC_MODE_PROFILE) {
    SetTableMode(part, record[layout.table]);
    return;
  }
  // A name that is no plain file name, or a path that does not fit, gives table 0.
  char name[ICC_PROFILE_NAME_BYTES];
  if (!ICC_PlainProfileName(record + layout.name, ICC_PROFILE_NAME_BYTES, name, sizeof(name))) {
    SetTableMode(part, 0);
    return;
  }
  const BYTE intentIndex = record[layout.intent];
  part.mode = ICC_MODE_PROFILE;
  // Example: index 2 gives 3, saturation; index 9 lies past the array and gives 1, perceptual.
  part.intent = intentIndex < sizeof(kIntentOfIndex) ? kIntentOfIndex[intentIndex] : kDefaultIntent;
  // The results are not checked. A file that cannot be mapped leaves an empty reference, and if
  // the library refuses it at first use, PrepareClass moves the class to table 0.
  ICC_MapProfile(ctx->sourceFolder, name, &part.sourceView, &part.source);
  ICC_MapProfile(ctx->deviceFolder, ICC_DeviceProfileName(ctx), &part.destinationView, &part.destination);
}

// All or nothing: when one entry is missing the library is unloaded again and hLibrary is null,
// and ICC_Create then gives up.
bool LoadLibraryEntries(IccContext* ctx, WORD pdlKind) {
  ctx->hLibrary =
      ICC_LoadLibraryBesideDriver((pdlKind & ICC_PDL_KIND_PLAIN_LIBRARY) ? TRV_LIBRARY_PLAIN : TRV_LIBRARY_DEFAULT);
  if (ctx->hLibrary == nullptr) return false;
  // The order here fixes the slot numbers below. A name added or moved needs its slot, its cast
  // and the count of 7 changed with it.
  static const char* const kNames[] = {TRV_CREATE_MATCHING, TRV_DISPOSE,   TRV_MATCH_COLORS,        TRV_MATCH_PIXMAP,
                                       TRV_INITIALIZE,      TRV_TERMINATE, TRV_GET_SYS_PROFILE_PATH};
  FARPROC slots[7];
  if (!ICC_ResolveEntries(ctx->hLibrary, kNames, slots, 7)) {
    FreeLibrary(ctx->hLibrary);
    ctx->hLibrary = nullptr;
    return false;
  }
  ctx->lib.create = reinterpret_cast<PFN_TRVCreateColorMatchingXform>(slots[0]);
  ctx->lib.dispose = reinterpret_cast<PFN_TRVDisposeXform>(slots[1]);
  ctx->lib.matchColours = reinterpret_cast<PFN_TRVMatchColors>(slots[2]);
  ctx->lib.matchPixmap = reinterpret_cast<PFN_TRVMatchPixmap>(slots[3]);
  ctx->lib.initialize = reinterpret_cast<PFN_TRVInitialize>(slots[4]);
  ctx->lib.terminate = reinterpret_cast<PFN_TRVTerminate>(slots[5]);
  ctx->lib.sysProfilePath = reinterpret_cast<PFN_TRVGetSysProfilePath>(slots[6]);
  return true;
}

DWORD GrayMethodOfKind(WORD pdlKind) {
  // The library flag is taken off first, so it does not affect which gray method a kind gets.
  const WORD kind = static_cast<WORD>(pdlKind & ~ICC_PDL_KIND_PLAIN_LIBRARY);
  for (WORD k : kPlainGrayKinds)
    if (kind == k) return ICC_GRAY_METHOD_SHIFT;
  return ICC_GRAY_METHOD_PLAIN;
}

void GiveScanlineBuffer(IccContext* ctx) {
  // Tries 4000, 3000, 2000 and 1000 bytes. The capacity must stay a multiple of the step, or the
  // unsigned counter would wrap past 0 and the loop would go on. If no size can be had,
  // bufferBytes stays 0 and ICC_MatchScanline allocates at its first gray line.
  for (DWORD bytes = ICC_SCANLINE_BUFFER_BYTES; bytes > 0; bytes -= ICC_SCANLINE_BUFFER_STEP) {
    ctx->buffer = static_cast<BYTE*>(Alloc(bytes));
    if (ctx->buffer != nullptr) {
      ctx->bufferBytes = bytes;
      return;
    }
  }
}

// Prepares a class at its first use: a profile-mode class gets its transform, or falls back to
// table 0 with the table-mode kernels when the library refuses it.
void PrepareClass(IccContext* ctx, DWORD c) {
  IccClassPart& part = ctx->parts[c];
  if (part.ready) return;
  if (part.mode == ICC_MODE_PROFILE && !part.passThrough && part.transform == nullptr) {
    TRVXFORM t = nullptr;
    const DWORD status = ctx->lib.create != nullptr ? ctx->lib.create(&part.source, &part.destination, nullptr, &t, 0,
                                                                      0, TRV_FLAG_DEFAULT, part.intent)
                                                    : TRV_ERROR_TRANSFORM;
    if (status == TRV_OK && t != nullptr) {
      part.transform = t;
    } else {
      SetTableMode(part, 0);
      // The kernels were chosen for profile mode, so they have to change together with the mode;
      // otherwise profile-mode kernels would run on a table-mode part.
      ctx->kernels[c] = ICC_ChooseKernels(false, ctx->grayMethod, ctx->outputMode, ctx->outputForm);
    }
  }
  // Set after a fallback too, so a refused profile is offered to the library once and not again
  // for later colours.
  part.ready = 1;
}

// The scanline buffer belongs to the primary, so a class that resolved to the secondary context
// has to find it through here.
IccContext* Owner(IccContext* ctx) { return ctx->primary != nullptr ? ctx->primary : ctx; }

DWORD Channel(DWORD colour, int byte) { return (colour >> (8 * byte)) & 0xFF; }

const BYTE* TableOf(const IccClassPart& part) { return part.table != nullptr ? part.table : ICC_BuiltInTable(0); }

// One table serves the three channels and each byte keeps its place, so the channel order of the
// format does not matter. Example: 0x0080FF00 through the gamma 2.2 table gives 0x0038FF00, since
// 128 becomes 56.
DWORD MatchThroughTable(const BYTE* t, DWORD colour) {
  return t[Channel(colour, 0)] | t[Channel(colour, 1)] << 8 | static_cast<DWORD>(t[Channel(colour, 2)]) << 16;
}

// The three bytes of a colour matched through the class, byte 3 cleared.
DWORD MatchBytes(IccContext* ctx, IccClassPart& part, DWORD colour, DWORD format) {
  if (part.mode == ICC_MODE_PROFILE) {
    // Without a usable transform the colour is its own match. A refusal by the library below ends
    // the same way, so callers get no error from here.
    if (part.passThrough || part.transform == nullptr) return colour & kRgbBits;
    const bool reversed = ICC_FirstChannelAtByte2(format);
    WORD in[TRV_COLOUR_WORDS];
    WORD out[TRV_COLOUR_WORDS] = {};
    // Each channel goes into the high byte of a 16-bit value, and only the high byte is taken
    // back. Example: 0x80 goes in as 0x8000, and a result of 0x7FC0 comes back as 0x7F, cut and
    // not rounded.
    TRV_ColourRecord(colour, reversed, in);
    if (ctx->lib.matchColours(part.transform, in, out, 1) != TRV_OK) return colour & kRgbBits;
    return TRV_ColourOfRecord(out, reversed);
  }
  return MatchThroughTable(TableOf(part), colour);
}

// Colours of a profile-mode class matched as MatchBytes matches them one at a time. The library
// evaluates each colour of a record on its own, so it is handed all of them in one call; were it
// to refuse that call, each colour is asked alone.
constexpr DWORD kColoursPerMatch = 64;

// For profile mode only, and count must not exceed kColoursPerMatch, the size of the two arrays on
// the stack. MatchGroup keeps to both.
void MatchBytesOfColours(IccContext* ctx, IccClassPart& part, const DWORD* colours, DWORD count, DWORD format,
                         DWORD* matched) {
  if (part.passThrough || part.transform == nullptr) {
    for (DWORD i = 0; i < count; ++i) matched[i] = colours[i] & kRgbBits;
    return;
  }
  const bool reversed = ICC_FirstChannelAtByte2(format);
  // Only the three values of each colour the library writes are read back.
  WORD in[TRV_COLOUR_WORDS * kColoursPerMatch];
  WORD out[TRV_COLOUR_WORDS * kColoursPerMatch];
  for (DWORD i = 0; i < count; ++i) TRV_ColourRecord(colours[i], reversed, in + TRV_COLOUR_WORDS * i);
  if (ctx->lib.matchColours(part.transform, in, out, count) != TRV_OK) {
    for (DWORD i = 0; i < count; ++i) matched[i] = MatchBytes(ctx, part, colours[i], format);
    return;
  }
  for (DWORD i = 0; i < count; ++i) matched[i] = TRV_ColourOfRecord(out + TRV_COLOUR_WORDS * i, reversed);
}

// Matches count pixels of the given colour format from source into destination. 1 on success,
// the library's refusal as a negative status.
LONG MatchPixels(IccContext* ctx, IccClassPart& part, const BYTE* source, BYTE* destination, DWORD count,
                 DWORD format) {
  const DWORD step = ICC_PixelBytes(format);
  const SIZE_T bytes = static_cast<SIZE_T>(count) * step;
  if (part.mode == ICC_MODE_PROFILE) {
    if (part.passThrough || part.transform == nullptr) {
      // memmove, because the two ranges may overlap; with source equal to destination there is
      // nothing to do.
      if (source != destination) std::memmove(destination, source, bytes);
      return 1;
    }
    // The descriptor has one pointer type for source and destination, so the const has to be cast
    // off to fill it.
    auto* src = const_cast<BYTE*>(source);
    const bool reversed = ICC_FirstChannelAtByte2(format);
    // The library wants the first channel first. When that channel sits at byte 2 of a pixel, the
    // first pointer starts at offset 2 and the third at offset 0; the middle channel is at offset
    // 1 either way. The pixel stride then steps over a fourth byte, if there is one.
    const int o0 = reversed ? 2 : 0, o2 = reversed ? 0 : 2;
    IccPixmapDesc in = TRV_Pixmap(src + o0, src + 1, src + o2, count, static_cast<WORD>(step));
    IccPixmapDesc out = TRV_Pixmap(destination + o0, destination + 1, destination + o2, count, static_cast<WORD>(step));
    const DWORD status = ctx->lib.matchPixmap(part.transform, &in, &out, 0, 0);
    // Status 3 becomes -3, so a caller tells a refusal from success by the sign.
    return status == TRV_OK ? 1 : -static_cast<LONG>(status);
  }
  const BYTE* t = part.table != nullptr ? part.table : ICC_BuiltInTable(0);
  for (DWORD i = 0; i < count; ++i) {
    const BYTE* s = source + static_cast<SIZE_T>(i) * step;
    BYTE* d = destination + static_cast<SIZE_T>(i) * step;
    // Each byte is read before the same position is written, so the loop also works in place.
    d[0] = t[s[0]];
    d[1] = t[s[1]];
    d[2] = t[s[2]];
    // The fourth byte is no colour channel and is carried over as it is. In a 3-byte pixel this
    // offset would already be the first byte of the next pixel.
    if (step == 4) d[3] = s[3];
  }
  return 1;
}

// The class's output kernel (or gray kernel, for a gray format) on matched colours, each as its
// single-colour form gives it, in their order.
void KernelOfColours(const IccClassKernels& k, IccClassPart* part, DWORD* colours, DWORD count, DWORD format) {
  if (ICC_IsGrayFormat(format)) {
    if (k.grayColours != nullptr) {
      k.grayColours(part, colours, count, format);
    } else {
      for (DWORD i = 0; i < count; ++i) colours[i] &= 0xFF;
    }
    return;
  }
  if (k.outputColours != nullptr) k.outputColours(part, colours, count, format);
}

// Byte 3 is ignored: 0xFF000000 counts as black.
bool IsBlackOrWhite(DWORD colour) { return (colour & kRgbBits) == 0 || (colour & kRgbBits) == kRgbBits; }

void FreeContextParts(IccContext* ctx, DWORD* errors) {
  const bool secondary = ctx->primary != nullptr;
  // Views and transforms are released for primary and secondary parts alike; tables and caches are
  // freed for a primary's parts only. ICC_Delete must therefore call this while the library is
  // still loaded.
  for (IccClassPart& part : ctx->parts) ICC_FreeClassPart(ctx, &part, true, errors);
  if (secondary) return;
  for (IccClassPart& part : ctx->parts) {
    if (part.ownsTable) Free(part.table);
    Free(part.cache);
    part.table = nullptr;
    part.cache = nullptr;
  }
}

}  // namespace

const IccRecordLayout& ICC_RecordLayout(WORD layoutWord) {
  // Layout words other than ICC_LAYOUT_B are read as layout A, ICC_LAYOUT_CLASS_BYTE included.
  return layoutWord == ICC_LAYOUT_B ? ICC_RECORD_LAYOUT_B : ICC_RECORD_LAYOUT_A;
}

const BYTE* ICC_BuiltInTable(DWORD index) {
  // Built once, at the first call, and never freed, so a part can keep the returned pointer
  // without owning it.
  static const BuiltInTables tables = MakeBuiltInTables();
  return tables.t[index < kTableCount ? index : 0];
}

// Takes a partly filled or empty view as well. The view is cleared at the end, so a second call
// does nothing.
void ICC_UnmapView(IccProfileView* view) {
  if (view->pbData != nullptr) UnmapViewOfFile(view->pbData);
  if (view->hMapping != nullptr) CloseHandle(view->hMapping);
  if (view->hFile != nullptr && view->hFile != INVALID_HANDLE_VALUE) CloseHandle(view->hFile);
  *view = IccProfileView{};
}

bool ICC_MapProfile(const WCHAR* folder, const char* ansiName, IccProfileView* view, IccProfileRef* ref) {
  *ref = TRV_ProfileRef(nullptr, 0);
  *view = IccProfileView{};
  // An empty folder is refused here; JoinPath would otherwise turn it into a path from the root of
  // the current drive.
  if (folder == nullptr || folder[0] == 0 || ansiName == nullptr) return false;
  WCHAR path[kPathChars];
  if (!JoinPath(folder, ansiName, path, kPathChars)) return false;
  HANDLE file =
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  // Windows cannot map an empty file, so it is refused up front. The upper bound keeps the size
  // within a positive 32-bit number, 2 GB less one byte.
  if (!GetFileSizeEx(file, &size) || size.QuadPart <= 0 || size.QuadPart > 0x7FFFFFFF) {
    CloseHandle(file);
    return false;
  }
  // Zero for the maximum size means the whole file, and zero for the view length means the whole
  // mapping.
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  const void* data = mapping != nullptr ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
  if (data == nullptr) {
    if (mapping != nullptr) CloseHandle(mapping);
    CloseHandle(file);
    return false;
  }
  view->hFile = file;
  view->hMapping = mapping;
  // The reference made from this points into the mapping and holds no copy of the profile, so it
  // is good only until ICC_UnmapView is called on the view.
  view->pbData = static_cast<const BYTE*>(data);
  view->cbData = static_cast<SIZE_T>(size.QuadPart);
  *ref = TRV_ProfileRef(view->pbData, view->cbData);
  return true;
}

bool ICC_PlainProfileName(const BYTE* field, DWORD fieldBytes, char* name, DWORD cbName) {
  if (field == nullptr || name == nullptr || cbName == 0) return false;
  name[0] = '\0';
  DWORD end = 0;
  while (end < fieldBytes && field[end] != 0) ++end;
  if (end == fieldBytes) return false;  // not terminated inside its field
  // One leading backslash is dropped, so "\A.icc" gives "A.icc". A second one is still in the name
  // and is refused by the loop.
  DWORD start = field[0] == '\\' ? 1 : 0;
  // Refuses an empty name, a lone backslash, and a name that would not fit together with its
  // terminator.
  if (end == start || end - start + 1 > cbName) return false;
  for (DWORD i = start; i < end; ++i) {
    const BYTE ch = field[i];
    // Separators and the colon would let the name lead out of the folder it is appended to, to
    // another directory or drive; bytes below 0x20 have no place in a file name.
    if (ch < 0x20 || ch == '\\' || ch == '/' || ch == ':') return false;
    // Two dots in a row are refused anywhere in the name, so "a..icc" fails although it is no
    // parent reference. Single dots pass.
    if (ch == '.' && i + 1 < end && field[i + 1] == '.') return false;
  }
  std::memcpy(name, field + start, end - start);
  name[end - start] = '\0';
  return true;
}

void ICC_FreeClassPart(IccContext* ctx, IccClassPart* part, bool ownsTransform, DWORD* errors) {
  ICC_UnmapView(&part->sourceView);
  ICC_UnmapView(&part->destinationView);
  if (ownsTransform && part->mode == ICC_MODE_PROFILE && part->transform != nullptr) {
    // A transform that cannot be disposed of is counted and the clean-up goes on; the count
    // decides what ICC_Delete returns.
    if (ctx->lib.dispose == nullptr || ctx->lib.dispose(part->transform) != TRV_OK) ++*errors;
  }
  part->transform = nullptr;
}

// Reads the modes, the gray method, the secondary context and the object records, so it has to run
// after whatever sets them, ICC_SetupColourModule among them.
void ICC_SelectKernels(IccContext* ctx) {
  for (DWORD c = 0; c < ICC_CLASS_COUNT; ++c)
    ctx->kernels[c] =
        ICC_ChooseKernels(ctx->parts[c].mode == ICC_MODE_PROFILE, ctx->grayMethod, ctx->outputMode, ctx->outputForm);
  IccContext* second = ctx->secondary;
  if (second == nullptr || ctx->objects == nullptr) return;
  for (DWORD i = 0; i < ctx->objects->count; ++i) {
    const IccObjectRecord& r = ctx->objects->records[i];
    // Records whose copy word is 1 share the kernels of their source class; others are left with
    // what they have. The range check keeps a bad class number from reading past the kernel array.
    if (r.copy != 1 || r.sourceClass >= ICC_CLASS_COUNT) continue;
    second->kernels[ICC_SecondaryClassOf(r.id)] = ctx->kernels[r.sourceClass];
  }
}

// Builds a context that is ready to match, or returns null when the parameters are missing, memory
// runs out or the library cannot be loaded with its entries. The classValues pointer is stored,
// not copied, so the array has to hold ICC_CLASS_COUNT values and outlive the context's use of it.
IccContext* ICC_Create(const IccEngineParams* params, const BYTE* selection, LPCWSTR sourceFolder, LPCWSTR deviceFolder,
                       DWORD* classValues, const char* modelName, WORD pdlKind) {
  if (params == nullptr) return nullptr;
  IccEngineParams copy = *params;
  // Written to the copy, so the caller's parameters stay as they are.
  copy.Words[ICC_PARAM_CLASS_CODE] =
      CMN_GetColourClass(modelName, static_cast<WORD>(pdlKind & ~ICC_PDL_KIND_PLAIN_LIBRARY));
  auto* ctx = static_cast<IccContext*>(Alloc(sizeof(IccContext)));
  if (ctx == nullptr) return nullptr;
  ctx->params = copy;
  ctx->word0 = copy.Words[0];
  ctx->outputMode = static_cast<WORD>(copy.Words[ICC_PARAM_OUTPUT_MODE]);
  // Without a selection block the zeroed bytes stand: mode 0 and table 0, which gives the identity
  // table to a class that no special setting changes.
  if (selection != nullptr) std::memcpy(ctx->selection, selection, ICC_SELECTION_BYTES);
  CopyFolder(ctx->sourceFolder, sourceFolder);
  CopyFolder(ctx->deviceFolder, deviceFolder);
  ctx->classValues = classValues;
  if (!LoadLibraryEntries(ctx, pdlKind)) {
    Free(ctx);
    return nullptr;
  }
  // The special setting is the high half of the word. Example: 0x00020001 gives 2,
  // kSpecialNoProfiles.
  const DWORD special = copy.Words[ICC_PARAM_CALLER] >> 16;
  ctx->special = special;
  SetUpClass(ctx, 0, special);
  // Class 1 follows setting 1 but ignores setting 2 and goes by its record then. Class 2 ignores
  // both.
  SetUpClass(ctx, 1, special == kSpecialNoProfiles ? 0 : special);
  SetUpClass(ctx, 2, 0);
  if (classValues != nullptr) std::memset(classValues, 0, sizeof(DWORD) * ICC_CLASS_COUNT);
  const DWORD start[1] = {TRV_INIT_RECORD_VERSION};
  // Has to come before the first transform is created. That holds because transforms are left to
  // PrepareClass, which first runs when a colour is matched.
  ctx->lib.initialize(start);
  ctx->grayMethod = GrayMethodOfKind(pdlKind);
  // Comes after the classes and the gray method are set, and before ICC_SelectKernels, which reads
  // the part modes, objects and secondary context as they stand after this call.
  ICC_SetupColourModule(ctx, modelName, pdlKind);
  GiveScanlineBuffer(ctx);
  ICC_SelectKernels(ctx);
  return ctx;
}

// Takes things down in reverse dependency: the module's instance before the module, the transforms
// before the library is terminated and unloaded, and the context last, since it holds the entry
// pointers used on the way. Returns 1, or 0 for a null context or when a transform could not be
// disposed of; the memory is freed in that case too.
DWORD ICC_Delete(IccContext* ctx) {
  if (ctx == nullptr) return 0;
  DWORD errors = 0;
  if (ctx->moduleRelease != nullptr && ctx->moduleInstance != 0) ctx->moduleRelease(&ctx->moduleInstance);
  ctx->moduleRelease = nullptr;
  ctx->moduleInstance = 0;
  if (ctx->hColourModule != nullptr) FreeLibrary(ctx->hColourModule);
  ctx->hColourModule = nullptr;
  Free(ctx->buffer);
  ctx->buffer = nullptr;
  FreeContextParts(ctx, &errors);
  // The secondary's parts are released before its own memory, and while the library can still be
  // called.
  if (IccContext* second = ctx->secondary) {
    FreeContextParts(second, &errors);
    Free(second);
    ctx->secondary = nullptr;
  }
  Free(ctx->objects);
  ctx->objects = nullptr;
  if (ctx->lib.terminate != nullptr) ctx->lib.terminate();
  if (ctx->hLibrary != nullptr) FreeLibrary(ctx->hLibrary);
  Free(ctx);
  return errors == 0 ? 1 : 0;
}

LONG ICC_MatchColor(IccContext* ctx, DWORD colour, DWORD objectId, DWORD format) {
  if (ctx == nullptr || format >= ICC_FORMAT_COUNT) return -1;
  // Black and white keep their value whatever the profile or table says, and they do not trigger
  // the preparation of the class.
  if (IsBlackOrWhite(colour))
    return ICC_IsGrayFormat(format) ? static_cast<LONG>(colour & 0xFF) : static_cast<LONG>(colour);
  IccContext* owner = ctx;
  DWORD c = 0;
  IccClassPart* part = ICC_ResolveObject(ctx, objectId, &owner, &c);
  // Must come before the part or its kernels are used: a fallback inside it changes both the mode
  // and owner->kernels[c].
  PrepareClass(owner, c);
  const DWORD matched = MatchBytes(owner, *part, colour, format);
  const IccClassKernels& k = owner->kernels[c];
  if (ICC_IsGrayFormat(format))
    return k.grayOne != nullptr ? k.grayOne(part, matched, format) : static_cast<LONG>(matched & 0xFF);
  return static_cast<LONG>(k.outputOne != nullptr ? k.outputOne(part, matched, format) : matched);
}

namespace {

// One group of at most kColoursPerMatch colours of a many-colour match, in place.
void MatchGroup(IccContext* owner, IccClassPart* part, DWORD c, DWORD* group, DWORD n, DWORD format) {
  const bool gray = ICC_IsGrayFormat(format);
  // Black and white never reach the class: as in the single-colour path, they neither prepare
  // it nor pass its kernels (whose caches see the other colours in their order).
  // A table-mode class matches each colour as it is gathered.
  DWORD at[kColoursPerMatch], asked[kColoursPerMatch], matched[kColoursPerMatch];
  DWORD misses = 0;
  const BYTE* table = nullptr;
  for (DWORD i = 0; i < n; ++i) {
    const DWORD colour = group[i];
    if (IsBlackOrWhite(colour)) {
      if (gray) group[i] = colour & 0xFF;
      continue;
    }
    if (misses == 0) {
      // Prepared at the first colour that needs matching. Whether a table is used can only be
      // asked afterwards, because the preparation may turn a profile class into a table class.
      PrepareClass(owner, c);
      if (part->mode != ICC_MODE_PROFILE) table = TableOf(*part);
    }
    // Remembers where the colour came from. Example: for black, 0x102030, white, 0x405060 the
    // positions kept are 1 and 3, and misses ends at 2.
    at[misses] = i;
    if (table != nullptr) {
      matched[misses++] = MatchThroughTable(table, colour);
    } else {
      asked[misses++] = colour;
    }
  }
  if (misses == 0) return;
  // A null table stands for profile mode here, since TableOf always gives a table.
  if (table == nullptr) MatchBytesOfColours(owner, *part, asked, misses, format, matched);
  KernelOfColours(owner->kernels[c], part, matched, misses, format);
  for (DWORD j = 0; j < misses; ++j) group[at[j]] = matched[j];
}

}  // namespace

void ICC_MatchColors(IccContext* ctx, DWORD* colours, DWORD count, DWORD objectId, DWORD format) {
  if (ctx == nullptr || format >= ICC_FORMAT_COUNT) {
    // There is no return value to carry an error, so each colour is set to the -1 that
    // ICC_MatchColor would return.
    for (DWORD i = 0; i < count; ++i) colours[i] = static_cast<DWORD>(-1);
    return;
  }
  IccContext* owner = ctx;
  DWORD c = 0;
  IccClassPart* part = ICC_ResolveObject(ctx, objectId, &owner, &c);
  for (DWORD done = 0; done < count;) {
    // Splits the work to fit the arrays of MatchGroup: 150 colours go as 64, 64 and 22.
    const DWORD n = count - done < kColoursPerMatch ? count - done : kColoursPerMatch;
    MatchGroup(owner, part, c, colours + done, n, format);
    done += n;
  }
}

// Returns 1 for success, 0 for bad arguments or lack of memory, and the negated library status
// when the match is refused.
LONG ICC_MatchScanline(IccContext* ctx, const BYTE* source, BYTE* destination, DWORD count, DWORD objectId,
                       DWORD format) {
  if (ctx == nullptr || source == nullptr || destination == nullptr || format >= ICC_FORMAT_COUNT) return 0;
  if (count == 0) return 1;
  IccContext* owner = ctx;
  DWORD c = 0;
  IccClassPart* part = ICC_ResolveObject(ctx, objectId, &owner, &c);
  PrepareClass(owner, c);
  const IccClassKernels& k = owner->kernels[c];
  const DWORD colourFormat = ICC_ColourFormatOf(format);
  if (!ICC_IsGrayFormat(format)) {
    const LONG result = MatchPixels(owner, *part, source, destination, count, colourFormat);
    // The output kernel works in place on the pixels just matched, and is skipped when the match
    // was refused.
    if (result > 0 && k.outputLine != nullptr) k.outputLine(part, destination, destination, count, colourFormat);
    return result;
  }
  // Gray: the match goes into the shared buffer, then the gray kernel writes one byte a pixel.
  IccContext* keeper = Owner(owner);
  // Four bytes a pixel are enough for the 3-byte formats as well. Example: 1200 pixels need 4800
  // bytes, so a first buffer of 4000 is replaced.
  const SIZE_T needed = static_cast<SIZE_T>(count) * 4;
  if (keeper->bufferBytes < needed) {
    auto* bigger = static_cast<BYTE*>(Alloc(needed));
    if (bigger == nullptr) return 0;
    // The old buffer goes only once the new one is there, so a failed allocation leaves the
    // context as it was. The buffer is shared by the primary and its secondary, so two gray lines
    // must not be matched through them at the same time.
    Free(keeper->buffer);
    keeper->buffer = bigger;
    keeper->bufferBytes = static_cast<DWORD>(needed);
  }
  BYTE* matched = keeper->buffer;
  const DWORD step = ICC_PixelBytes(colourFormat);
  LONG result = 1;
  if (step == 4) {
    for (DWORD i = 0; i < count; ++i) {
      // Takes the three colour bytes and clears the fourth, so whatever the source holds there
      // does not reach the gray kernel. The match then runs in place on this copy and the source
      // stays untouched.
      std::memcpy(matched + 4 * static_cast<SIZE_T>(i), source + 4 * static_cast<SIZE_T>(i), 3);
      matched[4 * static_cast<SIZE_T>(i) + 3] = 0;
    }
    result = MatchPixels(owner, *part, matched, matched, count, colourFormat);
  } else {
    result = MatchPixels(owner, *part, source, matched, count, colourFormat);
  }
  if (result <= 0) return result;
  if (k.grayLine != nullptr) k.grayLine(part, matched, destination, count, format);
  return 1;
}

// The gray step alone, for a colour that is already matched: the class is neither prepared nor
// asked for a match. Black and white are answered before the context is checked.
LONG ICC_PostConvertColor(IccContext* ctx, DWORD colour, DWORD objectId, DWORD format) {
  if ((colour & kRgbBits) == 0 || (colour & kRgbBits) == kRgbBits) return static_cast<LONG>(colour & 0xFF);
  if (ctx == nullptr || !ICC_IsGrayFormat(format)) return -1;
  // The low two bits of the id choose the class, and 3 counts as class 0: id 6 gives class 2, id 7
  // gives class 0. Object records are not consulted, so the class is one of this context's own.
  DWORD c = objectId & 3;
  if (c == 3) c = 0;
  const IccClassKernels& k = ctx->kernels[c];
  return k.grayOne != nullptr ? k.grayOne(&ctx->parts[c], colour, format) : -1;
}

// The scanline form of ICC_PostConvertColor: the source must hold matched pixels, and the class is
// chosen in the same way. Without a gray kernel it returns 0 and writes nothing.
LONG ICC_PostConvertScanline(IccContext* ctx, const BYTE* source, BYTE* destination, DWORD count, DWORD objectId,
                             DWORD format) {
  if (ctx == nullptr || !ICC_IsGrayFormat(format) || source == nullptr || destination == nullptr) return 0;
  DWORD c = objectId & 3;
  if (c == 3) c = 0;
  const IccClassKernels& k = ctx->kernels[c];
  if (k.grayLine == nullptr) return 0;
  k.grayLine(&ctx->parts[c], source, destination, count, format);
  return 1;
}
