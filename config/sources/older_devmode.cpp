/*
 * Rebuilds an internal devmode from the tagged stream that older generations kept behind their
 * headers. The source holds two areas read in parallel: a run of ids, type codes and array counts,
 * and behind it the values they describe. The constant tables say for each id how to read its
 * value and where in the target it belongs; ReadList and ReadItem walk them with one Reader that
 * holds both cursors. DM_ImportOlder prepares the target, runs the private list, hands the same
 * positions to the module and the extension, then adjusts flags and papers before the result is
 * checked.
 */
#include "config/sources/older_devmode.h"

#include <cstring>
#include <initializer_list>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_defaults.h"
#include "config/devmode/devmode_layout.h"
#include "config/export/stream_items.h"
#include "config/object/config_object.h"
#include "config/object/config_tables.h"
#include "config/object/extension_dll.h"
#include "contracts/config/paper_records.h"
#include "config/qmd/qmd_description.h"
#include "config/options/settings_stream_context.h"
#include "plat/spooler.h"

namespace {

// How an older item is read and where it goes.
enum class Kind : BYTE {
  Scalar,    // read by its type code, stored into `width` bytes
  Raw,       // `width` value bytes as they are
  Ansi,      // array of ANSI characters, field of `width` bytes
  Wide,      // array of wide characters, field of `width` characters
  Nested,    // nested list
  Drop,      // a scalar that is read and dropped
  DropRaw,   // `width` raw bytes read and dropped
  DropWide,  // a wide array read and dropped
  Special,   // read as a u32 into the reader's own words (see `Special`)
};

// Values the earlier generations keep elsewhere; the reader keeps them until the end.
enum Special : BYTE { kNone, kTopItem2, kItem10_1, kWatermarkBit, kLogFont };

struct OlderList;
// One row of a table: the id in the stream, how its value is read, and the block, offset and width
// that receive it. An id may appear twice in a list when the rows serve different generations.
struct OlderItem {
  BYTE id;
  Kind kind;
  DWORD block;  // 0 for Drop kinds and Special
  WORD offset;
  WORD width;
  const OlderList* nested;
  BYTE generations;  // bit 0: version 0x500, bit 1: the earlier versions
  Special special;
};
struct OlderList {
  const OlderItem* items;
  DWORD count;
};

inline constexpr BYTE G500 = 1, GEarly = 2, GAll = 3;

// The count comes from the array type, so a row added to a table is picked up without further
// change.
template <DWORD N>
constexpr OlderList List(const OlderItem (&items)[N]) {
  return OlderList{items, N};
}

// The 8 raw bytes start at the width and the 16 at the area, which MatchPaper treats as four
// 32-bit values. Item 3 has no place in the target, but its characters must still be consumed.
constexpr OlderItem kFirstSelection[] = {
    {1, Kind::Scalar, DM_Id(DevmodeBlock::PageSetup), dmb2::kFirstPaper + dmrec::kPaperKind, 2, nullptr, GAll, kNone},
    {2, Kind::Scalar, DM_Id(DevmodeBlock::PageSetup), dmb2::kFirstPaper + dmrec::kPaperId, 2, nullptr, GAll, kNone},
    {3, Kind::DropWide, 0, 0, 32, nullptr, GEarly, kNone},
    {4, Kind::Raw, DM_Id(DevmodeBlock::PageSetup), dmb2::kFirstPaper + dmrec::kPaperWidth, 8, nullptr, GAll, kNone},
    {5, Kind::Raw, DM_Id(DevmodeBlock::PageSetup), dmb2::kFirstPaper + dmrec::kPaperArea, 16, nullptr, GAll, kNone},
};
constexpr OlderItem kSecondSelection[] = {
    {1, Kind::Scalar, DM_Id(DevmodeBlock::PageSetup), dmb2::kSecondPaper + dmrec::kPaperKind, 2, nullptr, GAll, kNone},
    {2, Kind::Scalar, DM_Id(DevmodeBlock::PageSetup), dmb2::kSecondPaper + dmrec::kPaperId, 2, nullptr, GAll, kNone},
    {3, Kind::DropWide, 0, 0, 32, nullptr, GEarly, kNone},
    {4, Kind::Raw, DM_Id(DevmodeBlock::PageSetup), dmb2::kSecondPaper + dmrec::kPaperWidth, 8, nullptr, GAll, kNone},
    {5, Kind::Raw, DM_Id(DevmodeBlock::PageSetup), dmb2::kSecondPaper + dmrec::kPaperArea, 16, nullptr, GAll, kNone},
};
constexpr OlderList kFirstSelectionList = List(kFirstSelection);
constexpr OlderList kSecondSelectionList = List(kSecondSelection);

constexpr OlderItem kPage13[] = {
    {1, Kind::Scalar, DM_Id(DevmodeBlock::PageLayout), 12, 4, nullptr, GAll, kNone},
    {2, Kind::Scalar, DM_Id(DevmodeBlock::PageLayout), 16, 1, nullptr, GAll, kNone},
    {3, Kind::Scalar, DM_Id(DevmodeBlock::PageLayout), 17, 1, nullptr, GAll, kNone},
    {4, Kind::Scalar, DM_Id(DevmodeBlock::PageLayout), 18, 2, nullptr, GAll, kNone},
};
// The last field ends at byte 28 of the block, which is where DM_ImportOlder starts to copy from
// the defaults.
constexpr OlderItem kPage14[] = {
    {1, Kind::Scalar, DM_Id(DevmodeBlock::PageLayout), 20, 1, nullptr, GAll, kNone},
    {2, Kind::Scalar, DM_Id(DevmodeBlock::PageLayout), 22, 2, nullptr, GAll, kNone},
    {3, Kind::Scalar, DM_Id(DevmodeBlock::PageLayout), 24, 2, nullptr, GAll, kNone},
    {4, Kind::Scalar, DM_Id(DevmodeBlock::PageLayout), 26, 2, nullptr, GAll, kNone},
};
constexpr OlderList kPage13List = List(kPage13);
constexpr OlderList kPage14List = List(kPage14);

// Item numbers follow the stream and not the target: item 9 fills bytes 0 and 1 of PageLayout,
// items 4 to 6 fill bytes 2 to 4, and others go to PageSetup.
constexpr OlderItem kPage[] = {
    {1, Kind::Scalar, DM_Id(DevmodeBlock::PageSetup), dmb2::kOptionFlags, 4, nullptr, GAll, kNone},
    {2, Kind::Nested, 0, 0, 0, &kFirstSelectionList, GAll, kNone},
    {3, Kind::Nested, 0, 0, 0, &kSecondSelectionList, GAll, kNone},
    {4, Kind::Scalar, DM_Id(DevmodeBlock::PageLayout), 2, 1, nullptr, GAll, kNone},
    {5, Kind::Scalar, DM_Id(DevmodeBlock::PageLayout), 3, 1, nullptr, GAll, kNone},
    {6, Kind::Scalar, DM_Id(DevmodeBlock::PageLayout), 4, 1, nullptr, GAll, kNone},
    {7, Kind::Scalar, DM_Id(DevmodeBlock::PageSetup), dmb2::kPagesPerSheet, 1, nullptr, GAll, kNone},
    {8, Kind::Scalar, DM_Id(DevmodeBlock::PageSetup), dmb2::kArrangement, 1, nullptr, GAll, kNone},
    {9, Kind::Scalar, DM_Id(DevmodeBlock::PageLayout), 0, 2, nullptr, GAll, kNone},
    {10, Kind::Scalar, DM_Id(DevmodeBlock::PageLayout), 5, 1, nullptr, GAll, kNone},
    {11, Kind::Scalar, DM_Id(DevmodeBlock::PageLayout), 6, 1, nullptr, GAll, kNone},
    {12, Kind::Scalar, DM_Id(DevmodeBlock::PageLayout), 7, 1, nullptr, GAll, kNone},
    {13, Kind::Nested, 0, 0, 0, &kPage13List, GAll, kNone},
    {14, Kind::Nested, 0, 0, 0, &kPage14List, GAll, kNone},
    {15, Kind::Scalar, DM_Id(DevmodeBlock::PageLayout), 8, 1, nullptr, GAll, kNone},
};
// These texts stay at one byte a character, so their widths are bytes: 10 + 128 is 138, and 138 +
// 64 is 202.
constexpr OlderItem kJob[] = {
    {1, Kind::Scalar, DM_Id(DevmodeBlock::JobFile), 0, 4, nullptr, GAll, kNone},
    {2, Kind::Scalar, DM_Id(DevmodeBlock::JobFile), 4, 1, nullptr, GAll, kNone},
    {3, Kind::Scalar, DM_Id(DevmodeBlock::JobFile), 5, 1, nullptr, GAll, kNone},
    {4, Kind::Scalar, DM_Id(DevmodeBlock::JobFile), 6, 1, nullptr, GAll, kNone},
    {5, Kind::Scalar, DM_Id(DevmodeBlock::JobFile), 8, 2, nullptr, GAll, kNone},
    {6, Kind::Ansi, DM_Id(DevmodeBlock::JobFile), 10, 128, nullptr, GAll, kNone},
    {7, Kind::Ansi, DM_Id(DevmodeBlock::JobFile), 138, 64, nullptr, GAll, kNone},
    {8, Kind::Ansi, DM_Id(DevmodeBlock::JobFile), 202, 64, nullptr, GAll, kNone},
};
// Two texts of 32 wide characters come before it: 4 + 64 + 64 is 132. The next field is at 212,
// which leaves the font record 80 bytes.
inline constexpr WORD kWatermarkFont = 132;
// Item 7 has two rows: version 0x500 stored the font record itself, the earlier versions a 92-byte
// font description that is converted. Items 2 to 4 are read for the earlier versions only.
constexpr OlderItem kWatermark[] = {
    {1, Kind::Scalar, DM_Id(DevmodeBlock::Watermark), 0, 4, nullptr, GAll, kNone},
    {2, Kind::Special, 0, 0, 0, nullptr, GEarly, kWatermarkBit},
    {3, Kind::Drop, 0, 0, 0, nullptr, GEarly, kNone},
    {4, Kind::Drop, 0, 0, 0, nullptr, GEarly, kNone},
    {5, Kind::Wide, DM_Id(DevmodeBlock::Watermark), 4, 32, nullptr, GAll, kNone},
    {6, Kind::Wide, DM_Id(DevmodeBlock::Watermark), 68, 32, nullptr, GAll, kNone},
    {7, Kind::Raw, DM_Id(DevmodeBlock::Watermark), kWatermarkFont, dmrec::kFontRecordSize, nullptr, G500, kNone},
    {7, Kind::Special, DM_Id(DevmodeBlock::Watermark), kWatermarkFont, 92, nullptr, GEarly, kLogFont},
    {8, Kind::Scalar, DM_Id(DevmodeBlock::Watermark), 212, 4, nullptr, GAll, kNone},
    {9, Kind::Raw, DM_Id(DevmodeBlock::Watermark), 216, 8, nullptr, GAll, kNone},
    {10, Kind::Scalar, DM_Id(DevmodeBlock::Watermark), 224, 2, nullptr, GAll, kNone},
};
// Dropped items need a row all the same. Without one only the id would be passed over, and the
// type code behind it would be read as the next id.
constexpr OlderItem kStaple[] = {
    {1, Kind::Scalar, DM_Id(DevmodeBlock::Finishing), 0, 4, nullptr, GAll, kNone},
    {2, Kind::Scalar, DM_Id(DevmodeBlock::Finishing), 4, 1, nullptr, GAll, kNone},
    {3, Kind::Drop, 0, 0, 0, nullptr, GAll, kNone},
    {4, Kind::Scalar, DM_Id(DevmodeBlock::Finishing), 5, 1, nullptr, GAll, kNone},
    {5, Kind::Scalar, DM_Id(DevmodeBlock::Finishing), 6, 1, nullptr, GAll, kNone},
    {6, Kind::Drop, 0, 0, 0, nullptr, GAll, kNone},
    {7, Kind::Scalar, DM_Id(DevmodeBlock::Finishing), 7, 1, nullptr, GAll, kNone},
    {8, Kind::Scalar, DM_Id(DevmodeBlock::Finishing), 8, 2, nullptr, GAll, kNone},
};
constexpr OlderItem kPaperSourcesBlock[] = {
    {1, Kind::Scalar, DM_Id(DevmodeBlock::PaperSources), 0, 4, nullptr, GAll, kNone},
    {2, Kind::Scalar, DM_Id(DevmodeBlock::PaperSources), 4, 1, nullptr, GAll, kNone},
    {3, Kind::Scalar, DM_Id(DevmodeBlock::PaperSources), 6, 2, nullptr, GAll, kNone},
    {4, Kind::Scalar, DM_Id(DevmodeBlock::PaperSources), 8, 2, nullptr, GAll, kNone},
    {5, Kind::Scalar, DM_Id(DevmodeBlock::PaperSources), 10, 2, nullptr, GAll, kNone},
    {6, Kind::Scalar, DM_Id(DevmodeBlock::PaperSources), 12, 2, nullptr, GAll, kNone},
    {7, Kind::Scalar, DM_Id(DevmodeBlock::PaperSources), 14, 2, nullptr, GAll, kNone},
    {8, Kind::Wide, DM_Id(DevmodeBlock::PaperSources), 16, 18, nullptr, GAll, kNone},
    {9, Kind::Scalar, DM_Id(DevmodeBlock::PaperSources), 52, 1, nullptr, GAll, kNone},
};
// Item 12 fills the byte at 2 that items 9 to 11 leave open. Item 13 is the widest raw value and
// just fits the buffer in ReadItem.
constexpr OlderItem kQuality[] = {
    {1, Kind::Scalar, DM_Id(DevmodeBlock::PageSetup), dmb2::kRenderingFlags, 4, nullptr, GAll, kNone},
    {2, Kind::Scalar, DM_Id(DevmodeBlock::Quality), 0, 2, nullptr, GAll, kNone},
    {3, Kind::Scalar, DM_Id(DevmodeBlock::PageSetup), dmb2::kColourMode, 1, nullptr, GAll, kNone},
    {4, Kind::Scalar, DM_Id(DevmodeBlock::PageSetup), dmb2::kResolution, 2, nullptr, GAll, kNone},
    {5, Kind::Scalar, DM_Id(DevmodeBlock::PageSetup), dmb2::kScaledResolution, 2, nullptr, GAll, kNone},
    {6, Kind::Scalar, DM_Id(DevmodeBlock::PageSetup), dmb2::kRenderPath, 1, nullptr, GAll, kNone},
    {7, Kind::Scalar, DM_Id(DevmodeBlock::PageSetup), dmb2::kRenderBitsPerPixel, 1, nullptr, GAll, kNone},
    {8, Kind::Scalar, DM_Id(DevmodeBlock::PageSetup), dmb2::kOutputBitsPerPixel, 1, nullptr, GAll, kNone},
    {9, Kind::Scalar, DM_Id(DevmodeBlock::Quality), 3, 1, nullptr, GAll, kNone},
    {10, Kind::Scalar, DM_Id(DevmodeBlock::Quality), 4, 1, nullptr, GAll, kNone},
    {11, Kind::Scalar, DM_Id(DevmodeBlock::Quality), 5, 1, nullptr, GAll, kNone},
    {12, Kind::Scalar, DM_Id(DevmodeBlock::Quality), 2, 1, nullptr, GAll, kNone},
    {13, Kind::Raw, DM_Id(DevmodeBlock::ColourMatching), 0, 180, nullptr, GAll, kNone},
    {14, Kind::DropRaw, 0, 0, 24, nullptr, GEarly, kNone},
    {15, Kind::Scalar, DM_Id(DevmodeBlock::Quality), 6, 1, nullptr, GAll, kNone},
    {16, Kind::Scalar, DM_Id(DevmodeBlock::Quality), 7, 1, nullptr, GAll, kNone},
    {17, Kind::Scalar, DM_Id(DevmodeBlock::Quality), 8, 1, nullptr, GAll, kNone},
};
constexpr OlderItem kTray[] = {{1, Kind::Scalar, DM_Id(DevmodeBlock::Tray), 0, 2, nullptr, GAll, kNone}};
// Item 1 has no field of its own; its low two bits end up at the top of the PageSetup flags
// through ApplyEarlyValues.
constexpr OlderItem kAccount[] = {
    {1, Kind::Special, 0, 0, 0, nullptr, GEarly, kItem10_1},
    {2, Kind::Scalar, DM_Id(DevmodeBlock::StoredJob), 0, 1, nullptr, GAll, kNone},
    {3, Kind::Ansi, DM_Id(DevmodeBlock::StoredJob), 1, 34, nullptr, GAll, kNone},
};
constexpr OlderList kPageList = List(kPage), kJobList = List(kJob), kWatermarkList = List(kWatermark),
                    kStapleList = List(kStaple), kPaperSourcesBlockList = List(kPaperSourcesBlock),
                    kQualityList = List(kQuality), kTrayList = List(kTray), kAccountList = List(kAccount);

// The root of the tables: DM_ImportOlder starts ReadList here, and the nested rows lead to the
// rest.
constexpr OlderItem kPrivate[] = {
    {1, Kind::Scalar, DM_Id(DevmodeBlock::PageSetup), dmb2::kDeviceFlags, 4, nullptr, GAll, kNone},
    {2, Kind::Special, 0, 0, 0, nullptr, GEarly, kTopItem2},
    {3, Kind::Nested, 0, 0, 0, &kPageList, GAll, kNone},
    {4, Kind::Nested, 0, 0, 0, &kJobList, GAll, kNone},
    {5, Kind::Nested, 0, 0, 0, &kWatermarkList, GAll, kNone},
    {6, Kind::Nested, 0, 0, 0, &kStapleList, GAll, kNone},
    {7, Kind::Nested, 0, 0, 0, &kPaperSourcesBlockList, GAll, kNone},
    {8, Kind::Nested, 0, 0, 0, &kQualityList, GAll, kNone},
    {9, Kind::Nested, 0, 0, 0, &kTrayList, GAll, kNone},
    {10, Kind::Nested, 0, 0, 0, &kAccountList, GAll, kNone},
    {11, Kind::Wide, DM_Id(DevmodeBlock::SettingsName), 0, 32, nullptr, GAll, kNone},
    {12, Kind::Scalar, DM_Id(DevmodeBlock::PageSetup), dmb2::kOutputMode, 2, nullptr, GAll, kNone},
    {13, Kind::Drop, 0, 0, 0, nullptr, GEarly, kNone},
};
constexpr OlderList kPrivateList = List(kPrivate);

// Clears bits 11 to 13 and 30 to 31, the places ApplyEarlyValues fills from items kept outside the
// flags.
inline constexpr DWORD kEarlyFlagsKept = 0x3FFFC7FF;
inline constexpr DWORD kFlags80NoDriverIcm = 0x800000;
inline constexpr DWORD kSavedMethod = 1;
inline constexpr DWORD kWatermarkBitInFlags = 1u << 10;
// The tables nest two levels below the root, so this limit is a guard and not a depth they come
// near.
inline constexpr int kMaxDepth = 8;

// State of one pass over a source. Both cursors are offsets from base and only move forward;
// fault, once set, stays set and makes DM_ImportOlder refuse the source.
struct Reader {
  const BYTE* base;
  DWORD tag, tagEnd;  // positions in the source
  DWORD value, valueEnd;
  bool fault;
  BYTE generation;
  DEVMODEW* target;
  DWORD item2, item10_1, watermarkBit;
  // Tell an item with value 0 from one the stream did not hold.
  bool sawItem2, sawItem10_1, sawWatermarkBit;
};

bool Tag(Reader& r, BYTE* out) {
  if (r.tag >= r.tagEnd) return r.fault = true, false;
  *out = r.base[r.tag++];
  return true;
}

bool Values(Reader& r, DWORD bytes, BYTE* out) {
  // Added in 64 bits so that a large byte count cannot wrap past the bound.
  if (static_cast<ULONGLONG>(r.value) + bytes > r.valueEnd) return r.fault = true, false;
  if (out != nullptr) std::memcpy(out, r.base + r.value, bytes);
  r.value += bytes;
  return true;
}

bool SignedType(BYTE type) { return type == STYPE_I16 || type == STYPE_I8 || type == STYPE_I32 || type == STYPE_I32B; }

// A scalar by its type code, widened to 32 bits; false when the code carries no value.
bool Scalar(Reader& r, BYTE type, DWORD* value) {
  const DWORD bytes = type == STYPE_RawBlock ? 0 : DM_StreamTypeBytes(type);
  // Returns false without a fault: a code with no value, or one too wide for 32 bits, takes
  // nothing from the value area.
  if (bytes == 0 || bytes > 4) return false;
  BYTE b[4] = {};
  if (!Values(r, bytes, b)) return false;
  DWORD v = DM_LoadU32(b);
  // Sign extension for short signed types: a single byte 0xFE becomes 0xFFFFFFFE. Four-byte values
  // are left out because they need none and a shift by 32 bits is undefined.
  if (SignedType(type) && bytes < 4 && (b[bytes - 1] & 0x80)) v |= ~0u << (8 * bytes);
  *value = v;
  return true;
}

// The count of an array: a run of 0xFF bytes and one byte below 0xFF, all added.
bool Count(Reader& r, DWORD* count) {
  // Bytes 0xFF 0x05 give 260; exactly 255 is written as 0xFF 0x00, since only a lower byte ends
  // the run.
  DWORD n = 0;
  for (;;) {
    BYTE b = 0;
    if (!Tag(r, &b)) return false;
    n += b;
    if (b != 0xFF) break;
  }
  *count = n;
  return true;
}

BYTE* Field(Reader& r, DWORD block, WORD offset, DWORD bytes) {
  BYTE* b = DM_BlockInDevmode(r.target, block);
  // Null when the target has no such block or the field would pass its end. Callers still read the
  // value, so the stream stays in step.
  if (b == nullptr || offset + bytes > DM_BlockSize(block)) return nullptr;
  return b + offset;
}

void StoreLow(BYTE* field, DWORD value, DWORD width) {
  // Low byte first: 0x1234 with width 2 is stored as 34 12. A null field stores nothing.
  for (DWORD i = 0; field != nullptr && i < width; ++i) field[i] = static_cast<BYTE>(value >> (8 * i));
}

// An array of characters into a field of `capacity` elements: at most capacity - 1 of them and a
// terminator; the rest of the array is read and dropped.
bool Array(Reader& r, BYTE* field, DWORD capacity, bool wide) {
  BYTE type = 0;
  DWORD count = 0;
  // One type code serves all elements; code and count come from the tag area, the characters from
  // the value area.
  if (!Tag(r, &type) || !Count(r, &count)) return false;
  const DWORD unit = wide ? 2 : 1;
  // Clearing first supplies the terminator and blanks the rest of the field behind a short text.
  if (field != nullptr) std::memset(field, 0, static_cast<SIZE_T>(capacity) * unit);
  for (DWORD i = 0; i < count; ++i) {
    DWORD v = 0;
    if (!Scalar(r, type, &v)) return !r.fault;  // a code without values: nothing more to read
    // With a capacity of 32 the elements 0 to 30 are stored and 31 stays zero; later ones are
    // still consumed by Scalar.
    if (field != nullptr && capacity != 0 && i + 1 < capacity) StoreLow(field + i * unit, v, unit);
  }
  return true;
}

// The parts of an older font description (LOGFONTW) the font record keeps.
void FontFromLogFont(BYTE* record, const BYTE* logFont) {
  // Height, angle, weight and style are taken from fixed LOGFONTW offsets, and the face name
  // follows; the other members are left behind.
  std::memset(record, 0, dmrec::kFontRecordSize);
  DM_StoreU32(record + dmrec::kFontHeight, DM_LoadU32(logFont + 0));
  DM_StoreU32(record + dmrec::kFontAngle, DM_LoadU32(logFont + 8));
  DM_StoreU32(record + dmrec::kFontWeight, DM_LoadU32(logFont + 16));
  record[dmrec::kFontStyle] = logFont[20];
  // Stops one short of the field, so the zero from memset ends the name.
  for (DWORD i = 0; i + 1 < dmrec::kFontFaceChars; ++i)
    DM_StoreWChar(record + dmrec::kFontFace + 2 * i, DM_LoadWChar(logFont + 28 + 2 * i));
}

bool ReadList(Reader& r, const OlderList& list, int depth);

bool ReadItem(Reader& r, const OlderItem& item, int depth) {
  BYTE type = 0;
  switch (item.kind) {
    case Kind::Nested:
      // A nested list has a type code in front of its first id. It is consumed but not examined.
      if (!Tag(r, &type)) return false;
      return ReadList(r, *item.nested, depth + 1);
    case Kind::Ansi:
    case Kind::Wide: {
      const bool wide = item.kind == Kind::Wide;
      return Array(r, Field(r, item.block, item.offset, item.width * (wide ? 2u : 1u)), item.width, wide);
    }
    case Kind::DropWide: return Array(r, nullptr, 0, true);
    case Kind::Raw:
    case Kind::DropRaw: {
      if (!Tag(r, &type)) return false;
      BYTE raw[180] = {};
      if (item.width > sizeof raw || !Values(r, item.width, raw)) return false;
      if (item.kind == Kind::Raw) {
        if (BYTE* f = Field(r, item.block, item.offset, item.width)) std::memcpy(f, raw, item.width);
      }
      return true;
    }
    case Kind::Scalar:
    case Kind::Drop:
    case Kind::Special: {
      if (!Tag(r, &type)) return false;
      // Handled before Scalar, which takes at most 4 bytes.
      if (item.special == kLogFont) {
        BYTE logFont[92] = {};
        if (!Values(r, sizeof logFont, logFont)) return false;
        if (BYTE* f = Field(r, item.block, item.offset, dmrec::kFontRecordSize)) FontFromLogFont(f, logFont);
        return true;
      }
      DWORD v = 0;
      // A code without a value leaves the field as it was and the list goes on; only a fault ends
      // it.
      if (!Scalar(r, type, &v)) return !r.fault;
      if (item.kind == Kind::Scalar) StoreLow(Field(r, item.block, item.offset, item.width), v, item.width);
      if (item.special == kTopItem2) r.item2 = v, r.sawItem2 = true;
      if (item.special == kItem10_1) r.item10_1 = v, r.sawItem10_1 = true;
      if (item.special == kWatermarkBit) r.watermarkBit = v, r.sawWatermarkBit = true;
      return true;
    }
  }
  return false;
}

const OlderItem* Find(const OlderList& list, BYTE id, BYTE generation) {
  // The generation decides between rows of equal id: id 7 in kWatermark gives the Raw row for G500
  // and the Special row for GEarly.
  for (DWORD i = 0; i < list.count; ++i)
    if (list.items[i].id == id && (list.items[i].generations & generation)) return &list.items[i];
  return nullptr;
}

// Items until the closing 0; an id the list does not know is passed over by itself.
bool ReadList(Reader& r, const OlderList& list, int depth) {
  if (depth > kMaxDepth) return r.fault = true, false;
  for (;;) {
    BYTE id = 0;
    if (!Tag(r, &id)) return false;
    if (id == 0) return true;
    const OlderItem* item = Find(list, id, r.generation);
    // False is passed up through all levels, so the private list reads nothing more once an item
    // has failed.
    if (item != nullptr && !ReadItem(r, *item, depth)) return false;
  }
}

void ApplyEarlyValues(Reader& r) {
  BYTE* b2 = DM_BlockInDevmode(r.target, DevmodeBlock::PageSetup);
  if (b2 != nullptr) {
    // The bits are cleared even if the items are absent. An item2 of 5 then sets bits 11 and 13
    // (0x2800), and an item10_1 of 2 sets bit 31.
    DWORD flags = DM_LoadU32(b2) & kEarlyFlagsKept;
    if (r.sawItem2) flags |= (r.item2 & 0x7) << 11;
    if (r.sawItem10_1) flags |= (r.item10_1 & 0x3) << 30;
    DM_StoreU32(b2, flags);
  }
  BYTE* b8 = DM_BlockInDevmode(r.target, DevmodeBlock::Watermark);
  // Without the item the bit stays as the Watermark flags had it.
  if (b8 != nullptr && r.sawWatermarkBit) {
    const DWORD flags = DM_LoadU32(b8) & ~kWatermarkBitInFlags;
    DM_StoreU32(b8, flags | ((r.watermarkBit & 1) ? kWatermarkBitInFlags : 0));
  }
}

// An older selection described by size only becomes the paper of the list with that size.
void MatchPaper(ConfigObject* o, BYTE* selection, BYTE* publicPart) {
  const SHORT kind = DM_LoadI16(selection + dmrec::kPaperKind);
  const SHORT id = DM_LoadI16(selection + dmrec::kPaperId);
  if (kind != kUserDefinedPaperId) return;
  const PaperRecord* list = DM_GetPaperList(o, 0);
  if (list == nullptr) return;
  // If the public part selects a different paper, the selection is left as it is.
  if (publicPart != nullptr && (DM_LoadU32(publicPart + dmpub::kFields) & DM_PAPERSIZE) &&
      DM_LoadI16(publicPart + dmpub::kPaperSize) != id)
    return;
  const DWORD count = o->paperListSize / sizeof(PaperRecord);
  const LONG w = DM_LoadI32(selection + dmrec::kPaperWidth), l = DM_LoadI32(selection + dmrec::kPaperLength);
  // The user-defined records are expected in one run; matching starts at the first of them and
  // stops at the next record of another kind.
  DWORD first = 0;
  while (first < count && list[first].kind != kUserDefinedPaperId) ++first;
  const PaperRecord* found = nullptr;
  // An exact match anywhere in the run beats a near one. The second pass takes differences under
  // 50 in both dimensions: 49 matches, 50 does not.
  for (int pass = 0; pass < 2 && found == nullptr; ++pass) {
    for (DWORD i = first; i < count && list[i].kind == kUserDefinedPaperId && found == nullptr; ++i) {
      if (list[i].paperId == kUserDefinedPaperId) continue;
      const LONG dw = list[i].width - w, dl = list[i].length - l;
      if (pass == 0 ? (dw == 0 && dl == 0) : (dw > -50 && dw < 50 && dl > -50 && dl < 50)) found = &list[i];
    }
  }
  if (found == nullptr) {
    // Nothing of that size is listed, so the printer's default paper takes over. Its dimensions
    // are filled in only if the list has a record for it; otherwise the old ones remain.
    const PrinterDescription* d = CFG_GetDescriptionCached(o);
    const SHORT fallback = d != nullptr ? static_cast<SHORT>(d->device.defaultPaper) : 0;
    DM_StoreU16(selection + dmrec::kPaperKind, static_cast<WORD>(fallback));
    DM_StoreU16(selection + dmrec::kPaperId, static_cast<WORD>(fallback));
    for (DWORD i = 0; i < count; ++i) {
      if (list[i].kind > 0 && list[i].paperId == fallback) {
        DM_StoreU32(selection + dmrec::kPaperWidth, static_cast<DWORD>(list[i].width));
        DM_StoreU32(selection + dmrec::kPaperLength, static_cast<DWORD>(list[i].length));
        for (DWORD k = 0; k < 4; ++k)
          DM_StoreU32(selection + dmrec::kPaperArea + 4 * k, static_cast<DWORD>(list[i].area[k]));
        break;
      }
    }
    return;
  }
  DM_StoreU16(selection + dmrec::kPaperKind, static_cast<WORD>(found->kind));
  DM_StoreU16(selection + dmrec::kPaperId, static_cast<WORD>(found->paperId));
  DM_StoreU32(selection + dmrec::kPaperWidth, static_cast<DWORD>(found->width));
  DM_StoreU32(selection + dmrec::kPaperLength, static_cast<DWORD>(found->length));
  for (DWORD k = 0; k < 4; ++k) DM_StoreU32(selection + dmrec::kPaperArea + 4 * k, static_cast<DWORD>(found->area[k]));
  // The public fields must agree with the selection: width and length stop counting and the paper
  // number is used. The second paper has no public counterpart and passes null.
  if (publicPart != nullptr) {
    const DWORD fields = DM_LoadU32(publicPart + dmpub::kFields);
    DM_StoreU32(publicPart + dmpub::kFields, (fields & ~(DM_PAPERLENGTH | DM_PAPERWIDTH)) | DM_PAPERSIZE);
    DM_StoreU16(publicPart + dmpub::kPaperSize, static_cast<WORD>(found->paperId));
  }
}

// An old driver that knew a paper by its own number only: the selection's kind becomes its id.
void FixPaperIds(BYTE* b2, BYTE* publicPart) {
  BYTE* first = b2 + dmb2::kFirstPaper;
  const SHORT kind = DM_LoadI16(first + dmrec::kPaperKind), id = DM_LoadI16(first + dmrec::kPaperId);
  // For example, kind 5, id 9 and a public paper of 9 become kind 9 and a public paper of 5. Equal
  // values, a user-defined kind or another public paper leave both unchanged.
  if (DM_LoadI16(publicPart + dmpub::kPaperSize) == id && kind != kUserDefinedPaperId && kind != id) {
    DM_StoreU16(first + dmrec::kPaperKind, static_cast<WORD>(id));
    DM_StoreU16(publicPart + dmpub::kPaperSize, static_cast<WORD>(kind));
  }
  BYTE* second = b2 + dmb2::kSecondPaper;
  const SHORT kind2 = DM_LoadI16(second + dmrec::kPaperKind), id2 = DM_LoadI16(second + dmrec::kPaperId);
  // The second paper has no public field, so only its kind is corrected.
  if (kind2 != kUserDefinedPaperId && kind2 != id2) DM_StoreU16(second + dmrec::kPaperKind, static_cast<WORD>(id2));
}

}  // namespace

BOOL DM_ImportOlder(ConfigObject* o, DEVMODEW* target, const DEVMODEW* source, SIZE_T sourceBytes) {
  if (o == nullptr || target == nullptr || source == nullptr) return FALSE;
  const BYTE* s = DM_Bytes(source);
  if (sourceBytes < dmold::kTagArea) return FALSE;
  const DWORD declared = static_cast<DWORD>(DM_LoadU16(s + dmpub::kSize)) + DM_LoadU16(s + dmpub::kDriverExtra);
  const WORD publicSize = DM_LoadU16(s + dmpub::kSize);
  // declared becomes the end of the value area, so it must lie inside what the caller holds. The
  // bound on publicSize keeps the copy below within the target's public part.
  if (declared > sourceBytes || declared < dmold::kTagArea || publicSize > dmpub::kPublicSize) return FALSE;
  const DEVMODEW* defaults = DM_GetDefaultDevmode(o, 0);
  const PrinterDescription* d = CFG_GetDescriptionCached(o);
  if (defaults == nullptr || d == nullptr || o->internalDevmodeSize < dmhdr::kEnd) return FALSE;

  BYTE* t = DM_Bytes(target);
  std::memset(t, 0, o->internalDevmodeSize);
  std::memcpy(t, s, publicSize);
  // The copied sizes describe the source; the target's must describe the internal layout.
  DM_StoreU16(t + dmpub::kSize, dmpub::kPublicSize);
  DM_StoreU16(t + dmpub::kDriverExtra, o->internalDevmodeSize - dmpub::kPublicSize);
  DM_LayoutBlocks(target, o->sectionMask);
  DevmodeHeaderValues header{o->internalDevmodeSize, CFG_DescriptionPdlId(d), static_cast<SHORT>(d->general.languageId),
                             static_cast<SHORT>(d->general.printerModelId), d->general.modelName};
  DM_InitPrivateHeader(target, header);
  DM_StoreU16(t + dmhdr::kFormFlags, DM_LoadU16(s + dmhdr::kFormFlags) & 0xF000);

  const DWORD version = DM_LoadU32(s + dmhdr::kVersion);
  Reader r{};
  r.base = s;
  r.tag = dmold::kTagArea;
  // The tag area starts at a fixed offset; values begin where it ends and run to declared. With a
  // length of 100, tags take kTagArea to kTagArea + 99 and the first value is at kTagArea + 100.
  r.tagEnd = dmold::kTagArea + DM_LoadU16(s + dmold::kTagAreaLength);
  r.value = r.tagEnd;
  r.valueEnd = declared;
  // Any version other than kVersion500 is read as an early one.
  r.generation = version == dmold::kVersion500 ? G500 : GEarly;
  r.target = target;
  if (r.tagEnd > declared) return FALSE;

  // Top level: the private section, then the module's part.
  DWORD settingsSize = 0;
  DWORD extensionSize = 0;
  BYTE top = 0;
  while (Tag(r, &top) && top != 0) {
    if (top == dmold::kTopPrivate) {
      BYTE type = 0;
      if (!Tag(r, &type) || !ReadList(r, kPrivateList, 0)) break;
    } else if (top == dmold::kTopModulePart) {
      if (auto parse = CFG_ModuleSlot<PFN_MDL_ParseSettings>(o, MDLFN_ParseSettings)) {
        SettingsStreamContext reader{};
        // The module goes on where the private list stopped. Its end pointers name the last byte,
        // while tagEnd and valueEnd lie one past it.
        reader.descriptorCursor = const_cast<BYTE*>(s) + r.tag;
        reader.valueCursor = const_cast<BYTE*>(s) + r.value;
        reader.descriptorLast = s + r.tagEnd - 1;
        reader.valueLast = s + r.valueEnd - 1;
        reader.status = 1;
        // Provisional full size while the module writes; the size it reports replaces it
        // afterwards.
        DM_StoreU16(t + dmhdr::kSettingsSize, CFG_ModuleSettingsBytes(o));
        settingsSize = parse(&o->host, target, &reader);
        // Settings read only in part are given up as a whole.
        if (reader.status != 1) settingsSize = 0;
        // The extension's items follow the module's, read from the same place; it finds its
        // part behind the module's settings as they now stand.
        if (auto items = EXT_Slot<PFN_EXT_ReadItems>(o, EXTFN_ReadItems); items != nullptr && reader.status == 1) {
          DM_StoreU16(t + dmhdr::kSettingsSize, settingsSize);
          DM_StoreU16(t + dmhdr::kExtensionSize, o->extensionSettingsBytes);
          extensionSize = items(&o->host, target, &reader) != 0 && reader.status == 1 ? o->extensionSettingsBytes : 0;
        }
      }
      // The loop cannot go on from here: the module moved its own cursors, not those in r.
      break;
    }
  }
  // A stream that would run past the source is not trusted at all: the caller falls back.
  if (r.fault) return FALSE;
  if (r.generation == GEarly) ApplyEarlyValues(r);

  // Zero when a part was not read. CFG_ImportDevmodeInto compares the extension size and fills
  // that part from the defaults.
  DM_StoreU16(t + dmhdr::kSettingsSize, settingsSize);
  DM_StoreU16(t + dmhdr::kExtensionSize, extensionSize);
  BYTE* b2 = DM_BlockInDevmode(target, DevmodeBlock::PageSetup);
  if (b2 != nullptr) {
    DM_StoreU32(b2 + dmb2::kRenderingFlags, DM_LoadU32(b2 + dmb2::kRenderingFlags) | kFlags80NoDriverIcm);
    DM_StoreU32(b2 + dmb2::kSavedIcmMethod, kSavedMethod);
    // Must come before MatchPaper, which goes by the kind and id this may correct.
    FixPaperIds(b2, t);
    MatchPaper(o, b2 + dmb2::kFirstPaper, t);
    MatchPaper(o, b2 + dmb2::kSecondPaper, nullptr);
    // Computed last, since MatchPaper may have changed the ids.
    for (DWORD at : {dmb2::kFirstPaper, dmb2::kSecondPaper})
      DM_StoreU16(b2 + at + dmrec::kPaperChecksum, DM_PaperNameCrc(o, nullptr, DM_LoadI16(b2 + at + dmrec::kPaperId)));
  }
  // The older generations had no font record in the page block: the default's stands.
  BYTE* b3 = DM_BlockInDevmode(target, DevmodeBlock::PageLayout);
  const BYTE* d3 = DM_BlockInDevmode(defaults, DevmodeBlock::PageLayout);
  if (b3 != nullptr && d3 != nullptr) std::memcpy(b3 + 28, d3 + 28, 112 - 28);
  // The finished target is judged as a whole; on FALSE it keeps whatever was written.
  return DM_IsSoundInternalDevmode(t, o->internalDevmodeSize, CFG_ModuleSettingsBytes(o));
}
