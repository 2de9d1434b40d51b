/*
 * Converts a devmode from the ANSI layout to the wide internal one. The public part and the
 * private header are moved between fixed offsets, with texts turned into UTF-16, and the tag area
 * is copied unchanged. The tags are then walked in step with the values behind them: Tags yields
 * the type of each value, and Cursor moves that value from source to target, widening it where the
 * two layouts differ. A failure in Cursor sticks and makes the whole conversion return FALSE. The
 * sizes in the new header are written last, once the converted length is known.
 */
#include <cstring>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_layout.h"
#include "config/export/export_devmode.h"
#include "config/object/config_object.h"
#include "config/sources/devmode_import.h"
#include "plat/kernel.h"

namespace {

// ANSI layout: public DEVMODEA of 148 bytes, then the private header, tags from 230.
namespace ansi {
inline constexpr DWORD kSize = dmansi::kSize;
inline constexpr DWORD kDriverExtra = dmansi::kDriverExtra;
inline constexpr DWORD kFormName = 70;
inline constexpr DWORD kPublicEnd = 148;
inline constexpr DWORD kModelName = 184;
inline constexpr DWORD kTagCount = 224;
inline constexpr DWORD kTagArea = dmansi::kTagArea;
}  // namespace ansi

// Header fields copied as they are: (ANSI offset, wide offset, bytes).
struct Move {
  DWORD from, to, bytes;
};
// Nothing is moved from 184 to 216, because the model name starting at 184 is text and is
// converted separately. The row from 224 carries the tag count.
constexpr Move kHeaderMoves[] = {
    {148, 220, 20},  // signature, private size, reserved and header words
    {168, 240, 2},  {170, 244, 4}, {174, 248, 10}, {216, 322, 2},
    {220, 328, 4},  {224, 332, 2}, {226, 334, 2},  {228, 336, 2},
};

// Both positions move together, and each side has its own count of bytes left. Once ok is false,
// Copy and Widen do nothing, so callers may check it late.
struct Cursor {
  const BYTE* src;
  SIZE_T srcLeft;
  BYTE* dst;
  SIZE_T dstLeft;
  bool ok = true;

  // Only checks and moves nothing. It has to come before Advance, whose unsigned subtractions
  // would wrap if a value were longer than what is left.
  bool Take(SIZE_T inBytes, SIZE_T outBytes) {
    if (!ok || inBytes > srcLeft || outBytes > dstLeft) ok = false;
    return ok;
  }
  void Advance(SIZE_T in, SIZE_T out) {
    src += in;
    srcLeft -= in;
    dst += out;
    dstLeft -= out;
  }
  void Copy(SIZE_T n) {
    if (!Take(n, n)) return;
    std::memcpy(dst, src, n);
    Advance(n, n);
  }
  // n 16-bit values widened (signed) to 32 bits.
  void Widen(DWORD n) {
    // Each value doubles in size and keeps its sign: the bytes of -1, FF FF, become FF FF FF FF.
    if (!Take(2 * n, 4 * n)) return;
    for (DWORD i = 0; i < n; ++i)
      DM_StoreU32(dst + 4 * i, static_cast<DWORD>(static_cast<LONG>(DM_LoadI16(src + 2 * i))));
    Advance(2 * n, 4 * n);
  }
};

// n ANSI characters into exactly n wide characters, never more.
void ConvertText(const BYTE* from, DWORD n, BYTE* to) {
  WCHAR wide[256] = {};
  // At most 255 bytes are converted. For a longer text the remaining target characters are zero.
  const DWORD limit = n < 255 ? n : 255;
  const INT got = MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<LPCSTR>(from), static_cast<INT>(limit), wide,
                                      static_cast<INT>(limit));
  // A failed conversion gives an all-zero text rather than an error. In a double-byte code page
  // the result can be shorter than n, and the loop fills the rest with zeros.
  const DWORD count = got > 0 ? static_cast<DWORD>(got) : 0;
  for (DWORD i = 0; i < n; ++i) DM_StoreU16(to + 2 * i, i < count ? wide[i] : 0);
}

struct Tags {
  const BYTE* p;
  const BYTE* end;
  bool ok = true;
  BYTE Next() {
    // The 0 returned past the end looks like the tag that ends a list, so ok has to be checked to
    // tell the two apart.
    if (p >= end) {
      ok = false;
      return 0;
    }
    return *p++;
  }
};

// Reads pairs of id and type until an id of 0. The id only marks the end; the type alone decides
// how many bytes are taken and written.
void ConvertList(Tags& t, Cursor& c, DWORD depth) {
  // The nesting comes from the input, so the limit bounds the recursion: depths 0 to 8 are
  // accepted.
  if (depth > 8) {
    c.ok = false;
    return;
  }
  while (t.ok && c.ok) {
    const BYTE id = t.Next();
    if (id == 0 || !t.ok) return;
    const BYTE type = t.Next();
    switch (type) {
      case 1:
      case 6: c.Copy(2); break;
      case 2: c.Copy(1); break;
      case 3:
      case 7:
      case 9:
      case 10: c.Copy(4); break;
      case 5: c.Widen(1); break;
      case 14:
      case 15: c.Widen(2); break;
      case 16: c.Widen(4); break;
      case 100: ConvertList(t, c, depth + 1); break;
      // Types 4 and 8 take their length from one more tag byte, not from the value data.
      case 4: c.Copy(t.Next()); break;
      case 8: {
        const BYTE n = t.Next();
        if (!c.Take(n, 2u * n)) return;
        ConvertText(c.src, n, c.dst);
        c.Advance(n, 2u * n);
        break;
      }
      // The length of an unknown type is not known, so every value behind it would be read from
      // the wrong place.
      default: c.ok = false; break;
    }
  }
}

// Section 12 (block 0x50000) from its 130-byte ANSI form into the 180-byte one.
void ConvertColourBlock(Cursor& c) {
  if (!c.Take(130, 180)) return;
  std::memset(c.dst, 0, 180);
  const WORD layout = DM_LoadU16(c.src);
  const DWORD run = layout == 256 ? 32 : 24;
  // The target has three slots of 56 bytes. Layout 256 puts 32 bytes at the start of each (0, 56,
  // 112); other layouts put 24 bytes at the end of each (32, 88, 144). The source runs are taken
  // in reverse order, from 66, 34 and 2.
  const DWORD targets[3] = {layout == 256 ? 0u : 32u, layout == 256 ? 56u : 88u, layout == 256 ? 112u : 144u};
  const DWORD sources[3] = {66, 34, 2};
  for (DWORD i = 0; i < 3; ++i) std::memcpy(c.dst + targets[i], c.src + sources[i], run);
  DM_StoreU16(c.dst + 170, layout);
  std::memcpy(c.dst + 172, c.src + 98, 7);
  c.Advance(130, 180);
}

}  // namespace

BOOL CFG_ConvertAnsiDevmode(ConfigObject* o, const BYTE* s, SIZE_T sourceBytes, BYTE* t, SIZE_T targetBytes) {
  if (o == nullptr || s == nullptr || t == nullptr || sourceBytes < ansi::kTagArea || targetBytes < kExportedTagArea)
    return FALSE;
  // The sum of two 16-bit sizes cannot overflow here. It also limits the cursor below, so bytes
  // behind the declared end are not read as values.
  const SIZE_T declared = static_cast<SIZE_T>(DM_LoadU16(s + ansi::kSize)) + DM_LoadU16(s + ansi::kDriverExtra);
  if (DM_LoadU16(s + ansi::kSize) != ansi::kPublicEnd || declared > sourceBytes || declared < ansi::kTagArea)
    return FALSE;
  const DWORD tagCount = DM_LoadU16(s + ansi::kTagCount);
  // A FALSE up to here leaves the target untouched; a later one leaves it partly written.
  if (ansi::kTagArea + tagCount > declared || kExportedTagArea + tagCount > targetBytes) return FALSE;
  std::memset(t, 0, targetBytes);

  // Public part.
  ConvertText(s, dmpub::kDeviceNameChars, t + dmpub::kDeviceName);
  std::memcpy(t + dmpub::kSpecVersion, s + 32, ansi::kFormName - 32);
  ConvertText(s + ansi::kFormName, dmpub::kFormNameChars, t + dmpub::kFormName);
  std::memcpy(t + dmpub::kFormName + 2 * dmpub::kFormNameChars, s + ansi::kFormName + 32,
              ansi::kPublicEnd - ansi::kFormName - 32);
  // The copy above brought in the version and size of the source, so both are overwritten after
  // it.
  DM_StoreU16(t + dmpub::kSpecVersion, 0x401);
  DM_StoreU16(t + dmpub::kSize, dmpub::kPublicSize);

  // Private header and the tag area, which is the same in both layouts.
  for (const Move& m : kHeaderMoves) std::memcpy(t + m.to, s + m.from, m.bytes);
  ConvertText(s + ansi::kModelName, dmhdr::kModelNameChars, t + dmhdr::kModelName);
  DM_StoreU16(t + dmhdr::kHeaderKind, kHeaderKindInternal);
  std::memcpy(t + kExportedTagArea, s + ansi::kTagArea, tagCount);

  // Values, section by section, up to the module part.
  Tags tags{s + ansi::kTagArea, s + ansi::kTagArea + tagCount};
  Cursor c{s + ansi::kTagArea + tagCount, declared - ansi::kTagArea - tagCount, t + kExportedTagArea + tagCount,
           targetBytes - kExportedTagArea - tagCount};
  while (tags.ok && c.ok) {
    const BYTE section = tags.Next();
    // Sections from 101 on belong to the module's part, which is copied below without being
    // walked.
    if (!tags.ok || section == 0 || section >= 101) break;
    const BYTE type = tags.Next();
    if (section == 12 && type == 13)
      ConvertColourBlock(c);
    else if (type == 100)
      ConvertList(tags, c, 0);
    else
      c.ok = false;
  }
  if (!c.ok) return FALSE;
  // Measured from the cursor, because texts and widened values make this part longer than it was
  // in the source.
  const DWORD sectionValues = static_cast<DWORD>(c.dst - (t + kExportedTagArea + tagCount));
  DM_StoreU16(t + dmhdr::kFixedSize, sectionValues);
  // The module's part has no texts of its own here: its values are copied as they are.
  const DWORD moduleValues = DM_LoadU16(t + dmhdr::kSettingsSize);
  if (DM_LoadU16(t + kExportedModuleTagsAt) != 0) {
    const SIZE_T n = moduleValues < c.srcLeft ? moduleValues : c.srcLeft;
    c.Copy(n);
    if (!c.ok) return FALSE;
  }
  DM_StoreU16(t + dmhdr::kExtensionSize, 0);
  // Covers the whole target buffer, not just the bytes written; the rest is zero from the clearing
  // above.
  DM_StoreU16(t + dmpub::kDriverExtra, static_cast<DWORD>(targetBytes - dmpub::kPublicSize));
  return TRUE;
}
