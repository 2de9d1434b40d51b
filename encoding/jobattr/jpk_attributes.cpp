// The attribute encoders: one table of rows per encoder, and the value forms the rows name.
// Simple forms (bytes with a mapping and a default, words, longs, strings, dates, word lists)
// are interpreted from the row; composite values have a writer of their own.
#include "encoding/jobattr/jpk_attributes.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "encoding/jobattr/jpk_items.h"

#ifndef XL_JPK_IDENTIFIER
// Turns one attribute value, passed as up to three untyped pointers, into the bytes of a
// JobAttributePacket. Each public encoder looks the item up in its own row table, bundles the
// pointers into Args and hands both to Standalone, which builds a whole packet, or, for the job
// encoder while a list is being built, to AppendEntry, which adds one entry to it. Both run
// EncodeValue, which writes through a Writer limited to the packet buffer. A value can fail by
// returning false or by overrunning the Writer; either way the written bytes are cleared and the
// result is 0. Opcode, lengths, entry count and list size are stored only after the value has
// succeeded, so a failure leaves them as they were.
#define XL_JPK_IDENTIFIER "00000000000000000000000000000000"
#endif

namespace {

// Bounded writer over the packet: a write that does not fit sets `full` and writes nothing.
struct Writer {
  // The packet's buffer, borrowed for one encoding. pos and cap are offsets from its start, not
  // from the start of the value, so code that needs a value's size has to remember where it began.
  BYTE* base;
  DWORD pos;
  DWORD cap;
  // Sticky: after one failed write all later ones fail too, even those that would fit. Without
  // that, a short field could land right after a missing one and shift the value's layout.
  bool full = false;

  bool room(DWORD n) {
    // Compares against cap - n rather than adding to pos, so a large n cannot wrap the sum; n >
    // cap is tested first to keep the subtraction from going below zero. With cap 10, pos 8 and n
    // 4, 8 > 6 sets full.
    if (full || n > cap || pos > cap - n) {
      full = true;
      return false;
    }
    return true;
  }
  // Keeps only the low byte of v. Counts that can exceed 255 have to be clamped or refused before
  // they get here, as RepeatedPair, CountedWords and ValueGroupArray do.
  void u8(DWORD v) {
    if (room(1)) base[pos++] = static_cast<BYTE>(v);
  }
  // All or nothing: with a single byte left neither half is written. JPK_PutWord decides the byte
  // order on the wire, whereas raw copies memory order unchanged; choosing between the two is part
  // of each value's format.
  void u16(DWORD v) {
    if (room(2)) {
      JPK_PutWord(base + pos, static_cast<WORD>(v));
      pos += 2;
    }
  }
  void u32(DWORD v) {
    if (room(4)) {
      JPK_PutLong(base + pos, v);
      pos += 4;
    }
  }
  void raw(const void* bytes, DWORD n) {
    // The test for zero comes first because the string helpers pass a null pointer with length 0
    // for a missing text, and memcpy must not be given a null pointer even for no bytes.
    if (n != 0 && room(n)) {
      std::memcpy(base + pos, bytes, n);
      pos += n;
    }
  }
  void zeros(DWORD n) {
    if (room(n)) {
      std::memset(base + pos, 0, n);
      pos += n;
    }
  }
};

// The In helpers do not check for null; callers test the pointer first. The index here is in
// bytes.
BYTE InByte(const void* p, DWORD i = 0) { return static_cast<const BYTE*>(p)[i]; }
// The index counts words, not bytes: index 1 reads bytes 2 and 3. The memcpy lets the input lie at
// an odd address.
WORD InWord(const void* p, DWORD i = 0) {
  WORD v;
  std::memcpy(&v, static_cast<const BYTE*>(p) + 2 * i, sizeof v);
  return v;
}
// Unlike InWord, the second argument is a byte offset, so the second long of a pair is at 4, not
// 1.
DWORD InLong(const void* p, DWORD byteOffset = 0) {
  DWORD v;
  std::memcpy(&v, static_cast<const BYTE*>(p) + byteOffset, sizeof v);
  return v;
}
const char* InText(const void* p) { return static_cast<const char*>(p); }

// Length of a text measured with a limit of `limit` + 1, as the wire takes it.
DWORD Measure(const char* text, DWORD limit) {
  // Counts one past the limit so that the caller can tell a text that just fits from one that is
  // too long: with limit 7, a text of 7 gives 7 and a text of 20 gives 8. A null text gives 0.
  DWORD n = 0;
  if (text != nullptr) {
    while (n <= limit && text[n] != '\0') ++n;
  }
  return n;
}

// Writes a length byte and the text without a terminator. The limit must not exceed 255, because
// the length has one byte. A null text becomes the single byte 0.
void ShortString(Writer& w, const char* text, DWORD limit) {
  DWORD n = std::min(Measure(text, limit), limit);
  w.u8(n);
  w.raw(text, n);
}

// As ShortString, but with a code word in front, so an empty text still takes three bytes.
void CountedString(Writer& w, WORD code, const char* text, DWORD limit) {
  DWORD n = std::min(Measure(text, limit), limit);
  w.u16(code);
  w.u8(n);
  w.raw(text, n);
}

// A text of a fixed-size slot: at most `limit` bytes, or the `limit` raw bytes when longer.
void SlotString(Writer& w, const char* slot, DWORD limit) {
  // Tests the limit before reading the character, so a slot filled to its last byte without a
  // terminator is not read past its end. Measure would look one byte further, which is why it is
  // not used for slots.
  DWORD n = 0;
  while (n < limit && slot[n] != '\0') ++n;
  w.u8(n);
  w.raw(slot, n);
}

WORD CodeOr17(const void* extra) { return extra != nullptr ? InWord(extra) : WORD{17}; }

void NameRecord(Writer& w, const JpkNameRecord& r) {
  // Takes three bytes plus the text, if there is one. Kind 2 sends 2, 0 and a length byte with its
  // text; other kinds send kind, subKind and 0, so the third byte can be read as an empty text's
  // length.
  w.u8(r.kind);
  if (r.kind == 2) {
    w.u8(0);
    ShortString(w, r.text, 255);
  } else {
    w.u8(r.subKind);
    w.u8(0);
  }
}

void MediaRecord(Writer& w, const JpkMediaRecord* r) {
  if (r == nullptr) {
    // A record without a name text takes 16 bytes: 3 for the name, 1 + 1 + 2 for code, qualifier
    // and size, 4 + 4 for the dimensions and 1 to close. The blank form has the same size, so
    // fields keep their places; a change to the record must change this number too.
    w.zeros(16);
    return;
  }
  NameRecord(w, r->name);
  w.u8(r->code);
  w.u8(r->qualifier);
  w.u16(r->size);
  w.u32(r->width);
  w.u32(r->length);
  w.u8(r->closing);
}

// ---- Rows -------------------------------------------------------------------------------------

enum class Form : BYTE {
  // `other` applies to inputs that no pair matches, `none` only to a null input pointer. An input
  // of zero is an ordinary value here unless the row carries kZeroIsDefault.
  Byte,      // mapped byte: map pairs, else `other` (kAsInput: the input), `none` without input
  Word,      // 16-bit input
  Long,      // 32-bit input
  WordLE,    // 16-bit input in memory order; an empty value without input
  Counted,   // code word (`extra` or 17), length byte, text cut to `limit`
  Short,     // length byte, text cut to `limit`
  DateTime,  // two longs from a SYSTEMTIME
  WordList,  // count byte from `extra`, then the input's 16-bit values in memory order
  // The row must name a function in `custom`; EncodeValue calls it without a check.
  Custom,
};

// Lies just above the byte range, which leaves all values from 0 to 255 usable as real
// replacements. kRefuse has the same number but belongs to a different field, so the two never
// meet.
inline constexpr WORD kAsInput = 0x100;  // `other`: the input's low byte
inline constexpr WORD kRefuse = 0x100;   // `none`: no packet without input

// Row flags.
inline constexpr BYTE kSendEmpty = 0x01;      // a missing or empty text still sends an empty string
inline constexpr BYTE kRefuseEmpty = 0x02;    // an empty text sends no packet
inline constexpr BYTE kRefuseLong = 0x04;     // a text longer than the limit sends no packet
inline constexpr BYTE kStandalone = 0x08;     // job encoder: never a list entry
inline constexpr BYTE kListOnly = 0x10;       // job encoder: only a list entry
// Used by DefaultRow. Byte rows need no text limit, so `limit` is free to carry the default;
// Effective turns it into a map pair for the encoding.
inline constexpr BYTE kZeroIsDefault = 0x80;  // a zero input sends the default (`limit`)

// The caller's three pointers, borrowed for one call. What each points to depends on the item:
// `extra` may be a count, a code word, a list or a second number. No sizes come with them, so the
// caller must supply as many bytes as the item's writer reads.
struct Args {
  const void* input;
  const void* extra;
  const void* record;
  // The packet being filled, for values that depend on its header; TagOrByte reads a flag from it.
  const JobAttributePacket* packet;
};

struct Row;
using CustomFn = bool (*)(Writer& w, const Args& a, const Row& row);

struct Pair {
  BYTE in;
  BYTE out;
};

struct Row {
  // The number callers ask for. It differs from `attribute`, the number sent on the wire; several
  // items may share one attribute with different value layouts.
  WORD item;
  WORD attribute;
  Form form;
  // Depends on the form: the longest text for Counted and Short, the byte count for InputBytes,
  // the default value for rows with kZeroIsDefault.
  BYTE limit = 0;
  BYTE flags = 0;
  // Not owned. It points to a static table, or for the span of one call to the pair that
  // Standalone holds on its stack.
  const Pair* map = nullptr;
  BYTE mapCount = 0;
  WORD other = kAsInput;
  WORD none = kRefuse;
  CustomFn custom = nullptr;
};

// False means that this input sends no packet. Running out of room is not reported here but only
// in w.full, so callers have to check both. Bytes may already have been written when it fails; the
// callers clear them.
bool EncodeValue(Writer& w, const Args& a, const Row& row) {
  switch (row.form) {
    case Form::Byte: {
      if (a.input == nullptr) {
        if (row.none == kRefuse) return false;
        w.u8(row.none);
        return true;
      }
      BYTE in = InByte(a.input);
      // The first matching pair wins, and only the input's low byte is looked at. With the
      // Collation row, an input of 1 sends 15, an input of 7 has no pair and goes out as 7, and a
      // null input sends 8.
      for (BYTE i = 0; i < row.mapCount; ++i) {
        if (row.map[i].in == in) {
          w.u8(row.map[i].out);
          return true;
        }
      }
      w.u8(row.other == kAsInput ? in : row.other);
      return true;
    }
    case Form::Word:
      if (a.input == nullptr) return false;
      w.u16(InWord(a.input));
      return true;
    case Form::Long:
      if (a.input == nullptr) return false;
      w.u32(InLong(a.input));
      return true;
    case Form::WordLE:
      // Copied in memory order rather than through u16. A null input still succeeds and yields an
      // attribute with no value bytes.
      if (a.input != nullptr) w.raw(a.input, 2);
      return true;
    case Form::Counted:
    case Form::Short: {
      const char* text = a.input != nullptr ? InText(a.input) : nullptr;
      // Measured before the checks because the order of the checks matters. A null text is refused
      // unless the row has kSendEmpty, while a text that is present but empty passes unless the
      // row has kRefuseEmpty.
      DWORD n = Measure(text, row.limit);
      if (text == nullptr && !(row.flags & kSendEmpty)) return false;
      if (n == 0 && (row.flags & kRefuseEmpty)) return false;
      // Measure returns limit + 1 for anything longer, so this tells "too long" from "just fits".
      // Rows without the flag go on and have the text cut: a 40-character text with limit 32 sends
      // its first 32.
      if (n > row.limit && (row.flags & kRefuseLong)) return false;
      if (row.form == Form::Counted) {
        CountedString(w, CodeOr17(a.extra), text, row.limit);
      } else {
        ShortString(w, text, row.limit);
      }
      return true;
    }
    case Form::DateTime: {
      if (a.input == nullptr) return false;
      const auto* t = static_cast<const SYSTEMTIME*>(a.input);
      // SYSTEMTIME counts Sunday as 0; on the wire the week runs from 1 for Monday to 7 for
      // Sunday.
      DWORD dayOfWeek = t->wDayOfWeek == 0 ? 7 : t->wDayOfWeek;
      // Packs the year from bit 20 up, the month in bits 16 to 19, the day in bits 11 to 15 and
      // the weekday in bits 8 to 10. The low byte stays 0.
      w.u32((DWORD{t->wYear} << 20) | (DWORD{t->wMonth} << 16) | (DWORD{t->wDay} << 11) | (dayOfWeek << 8));
      // The hour and minute take a byte each in the upper half, the milliseconds within the minute
      // the lower half. For 13:05:07.250 that is 0x0D05 and 7 * 1000 + 250 = 7250 = 0x1C52,
      // together 0x0D051C52. The largest lower half, 59999, fits in 16 bits.
      w.u32(((DWORD{t->wHour} << 8 | t->wMinute) << 16) | (DWORD{t->wSecond} * 1000 + t->wMilliseconds));
      return true;
    }
    case Form::WordList: {
      // The count is used only when both pointers are given; otherwise the value is the single
      // byte 0 and is still sent. The count is in words, so 3 copies 6 bytes.
      DWORD c = (a.input != nullptr && a.extra != nullptr) ? InByte(a.extra) : 0;
      w.u8(c);
      if (c != 0) w.raw(a.input, 2 * c);
      return true;
    }
    case Form::Custom: return row.custom(w, a, row);
  }
  return false;
}

// ---- Composite values -------------------------------------------------------------------------

constexpr BYTE kMediaSizeCodes[] = {18,  19,  22,  17,  21,  1,   2,   23,  101, 102, 103, 106, 107, 108, 109, 110,
                                    114, 115, 111, 112, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 134,
                                    135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 147, 25};

// OutputKind: the kind's code, then by kind a bin byte, a name or a tray pair; the
// value always has at least 5 bytes.
bool OutputKind(Writer& w, const Args& a, const Row&) {
  if (a.input == nullptr) return false;
  DWORD kind = InLong(a.input);
  // Remembered because w.pos is an offset into the whole packet; the padding at the end needs the
  // size of this value alone.
  DWORD start = w.pos;
  // The kind goes through the same code table as media sizes: kind 0 sends 18, kind 1 sends 19,
  // kind 3 sends 17.
  w.u8(JPK_MediaSizeCode(kind));
  switch (kind) {
    case 0: w.u8(a.extra != nullptr ? InByte(a.extra) : 0); break;
    case 1:
      SlotString(w, a.extra != nullptr ? InText(a.extra) : "", 16);
      w.zeros(2);
      break;
    case 3:
    case 4:
      w.zeros(2);
      w.u8(a.extra != nullptr ? InByte(a.extra) : 0);
      w.u8(a.record != nullptr ? InByte(a.record) : 0);
      break;
    default: break;
  }
  // Kinds 3 and 4 already have 5 bytes. Kind 0 has 2 and gets three zeros, an unlisted kind has 1
  // and gets four, and kind 1 has 4 plus its text, so only an empty text needs one more.
  if (w.pos - start < 5) w.zeros(5 - (w.pos - start));
  return true;
}

// BindingMode and ByteGroup: byte input, byte 1 when `extra` is 1 (ByteGroup: and a byte).
bool BytePairFlag(Writer& w, const Args& a, const Row& row) {
  if (a.input == nullptr) return false;
  // ByteGroup needs `extra` as well, while BindingMode treats a missing one as 0.
  if (row.item == jpk_item::ByteGroup && a.extra == nullptr) return false;
  w.u8(InByte(a.input));
  // Only an exact 1 sets the flag; 2 or 255 sends 0.
  w.u8(a.extra != nullptr && InByte(a.extra) == 1 ? 1 : 0);
  if (row.item == jpk_item::ByteGroup) w.u8(a.record != nullptr ? InByte(a.record) : 0);
  return true;
}

// MixedSizeSheet and JobMediaDescriptor: sheet descriptor, two dimensions, size class.
bool SheetDescriptor(Writer& w, const Args& a, const Row&) {
  if (a.input == nullptr) return false;
  w.u8(InByte(a.input, 0));
  w.u8(InByte(a.input, 1));
  // Word index 1 is bytes 2 and 3, right behind the two single bytes. The input is therefore four
  // bytes, and `extra` is two longs.
  w.u16(InWord(a.input, 1));
  w.u32(a.extra != nullptr ? InLong(a.extra, 0) : 0);
  w.u32(a.extra != nullptr ? InLong(a.extra, 4) : 0);
  BYTE sizeClass = a.record != nullptr ? InByte(a.record) : 0;
  // Both a missing record and a class of 0 send 3, so a zero class cannot be put on the wire
  // through this writer.
  w.u8(sizeClass != 0 ? sizeClass : 3);
  return true;
}

// FixedSwitch: byte input, long `extra`.
bool ByteLong(Writer& w, const Args& a, const Row&) {
  if (a.input == nullptr) return false;
  // Five bytes in all; a missing `extra` sends a zero long, so the size stays the same.
  w.u8(InByte(a.input));
  w.u32(a.extra != nullptr ? InLong(a.extra) : 0);
  return true;
}

// TrimmingPosition: word input, byte `extra` (3 without).
bool WordByte(Writer& w, const Args& a, const Row&) {
  if (a.input == nullptr) return false;
  w.u16(InWord(a.input));
  w.u8(a.extra != nullptr ? InByte(a.extra) : 3);
  return true;
}

// PageSizeDescriptor (4 bytes), ThreeBytes (3 bytes): the input's first bytes.
bool InputBytes(Writer& w, const Args& a, const Row& row) {
  if (a.input == nullptr) return false;
  // The bytes go out in memory order and `limit` is the exact number copied, so the input must
  // have at least that many readable bytes.
  w.raw(a.input, row.limit);
  return true;
}

// TrimShift and TrimAngles: three words and a byte of {WORD, WORD, WORD, BYTE}.
bool ThreeWordsByte(Writer& w, const Args& a, const Row&) {
  if (a.input == nullptr) return false;
  w.u16(InWord(a.input, 0));
  w.u16(InWord(a.input, 1));
  w.u16(InWord(a.input, 2));
  // Byte 6 comes directly after the three words, which take bytes 0 to 5.
  w.u8(InByte(a.input, 6));
  return true;
}

// CoverAdjust and PrintPosition: word input, word `extra`, zeros when absent.
bool TwoWords(Writer& w, const Args& a, const Row&) {
  // Never refuses: with both pointers null it sends four zero bytes.
  w.u16(a.input != nullptr ? InWord(a.input) : 0);
  w.u16(a.extra != nullptr ? InWord(a.extra) : 0);
  return true;
}

// MediaSizeList: count (input byte; 0 without `extra`), media-size codes of `extra`'s bytes,
// a byte from `record` (1 without).
bool MediaSizeList(Writer& w, const Args& a, const Row&) {
  DWORD c = (a.input != nullptr && a.extra != nullptr) ? InByte(a.input) : 0;
  w.u8(c);
  // The bytes of `extra` are indexes, not codes. An input of 2 with indexes 0 and 5 and no record
  // gives 2, 18, 1 and the closing 1. An index past the table sends 0 but keeps its place, so the
  // count stays right.
  for (DWORD i = 0; i < c; ++i) w.u8(JPK_MediaSizeCode(InByte(a.extra, i)));
  w.u8(a.record != nullptr ? InByte(a.record) : 1);
  return true;
}

// InsertedPageList: byte input 0, entries of {WORD, BYTE, BYTE, DWORD} from `record`.
using PageEntry = JpkPageEntry;
bool PageEntryList(Writer& w, const Args& a, const Row&) {
  if (a.input == nullptr) return false;
  BYTE kind = InByte(a.input);
  // Counted only when the entry array is there too, so a missing array sends the count 0 instead
  // of being read.
  DWORD c = (a.extra != nullptr && a.record != nullptr) ? InByte(a.extra) : 0;
  w.u8(kind);
  w.u8(c);
  const auto* entries = static_cast<const PageEntry*>(a.record);
  for (DWORD i = 0; i < c; ++i) {
    // The page number has a meaning only for kind 12; other kinds send 0 in its place, so an entry
    // always takes 8 bytes.
    w.u16(kind == 12 ? entries[i].page : 0);
    w.u8(entries[i].source);
    w.u8(entries[i].type);
    w.u32(entries[i].shift);
  }
  return true;
}

// SheetInsertion: kind, one, type; the page list when the kind is 12; a media record.
bool SheetPages(Writer& w, const Args& a, const Row&) {
  if (a.input == nullptr) {
    // The blank value 1, 0, 1, 0 and 16 zeros has the 20 bytes of a real value with no pages and
    // an empty media record.
    w.u8(1);
    w.u8(0);
    w.u8(1);
    w.u8(0);
    w.zeros(16);
    return true;
  }
  const auto* v = static_cast<const JpkSheetValue*>(a.input);
  w.u8(v->kind);
  w.u8(v->one);
  w.u8(v->type);
  // Pages are sent only for kind 12 with a list. Otherwise the count must go out as 0, whatever
  // the value's own count says, because no page words follow it.
  if (v->kind == 12 && a.extra != nullptr) {
    w.u8(v->count);
    for (DWORD i = 0; i < v->count; ++i) w.u16(InWord(a.extra, i));
  } else {
    w.u8(0);
  }
  MediaRecord(w, static_cast<const JpkMediaRecord*>(a.record));
  return true;
}

// TabPages: kind, sub-kind, the page list, the shift for kinds 3 and 4, a media record.
bool TabPages(Writer& w, const Args& a, const Row&) {
  if (a.input == nullptr) {
    w.u8(1);
    // With the kind byte this makes 24 bytes: kind, sub-kind, count word, shift long and a blank
    // 16-byte media record.
    w.zeros(23);
    return true;
  }
  const auto* v = static_cast<const JpkTabValue*>(a.input);
  w.u8(v->kind);
  w.u8(v->subKind);
  // Without a list the count is forced to 0, so that the count on the wire matches the words that
  // follow. Unlike in SheetPages, the count is a word here.
  DWORD k = a.extra != nullptr ? v->count : 0;
  w.u16(k);
  for (DWORD i = 0; i < k; ++i) w.u16(InWord(a.extra, i));
  // For kinds other than 3 and 4 the shift is dropped but its four bytes stay, so the media record
  // does not move. A negative shift goes out as its two's complement.
  w.u32((v->kind == 3 || v->kind == 4) ? static_cast<DWORD>(v->shift) : 0);
  MediaRecord(w, static_cast<const JpkMediaRecord*>(a.record));
  return true;
}

// TabEntries: tab-stock entries.
bool TabEntries(Writer& w, const Args& a, const Row&) {
  DWORD c = (a.input != nullptr && a.extra != nullptr) ? InByte(a.extra) : 0;
  const auto* entries = static_cast<const JpkTabEntry*>(a.input);
  // The count comes from `extra`, the entries from the input. Each entry takes 16 bytes on the
  // wire: three bytes, a word, two longs and three trailing bytes.
  w.u8(c);
  for (DWORD i = 0; i < c; ++i) {
    w.u8(entries[i].source);
    w.u8(entries[i].media);
    w.u8(entries[i].qualifier);
    w.u16(entries[i].size);
    w.u32(entries[i].first);
    w.u32(entries[i].second);
    w.raw(entries[i].trailing, 3);
  }
  return true;
}

// StoredJob and StoredJobExtended: the stored-job block. Without numbered entries the list
// carries its default entry {1, 0} (StoredJobExtended: {1, 1}).
bool StoredJob(Writer& w, const Args& a, const Row& row) {
  bool second = row.item == jpk_item::StoredJobExtended;
  if (a.input == nullptr) {
    w.u8(1);
    // Matches the length of a full value with one list entry and an empty text: 24 bytes in all,
    // or 25 for StoredJobExtended with its additional byte.
    w.zeros(second ? 24 : 23);
    return true;
  }
  const auto* v = static_cast<const JpkStoredJobValue*>(a.input);
  w.u8(v->mode);
  DWORD c = (a.extra != nullptr && a.record != nullptr) ? InByte(a.extra) : 0;
  if (c == 0) {
    // The first 1 is the entry count, the second the entry's kind; the long is its number. The
    // list is thus never empty on the wire.
    w.u8(1);
    w.u8(1);
    w.u32(second ? 1 : 0);
  } else {
    const auto* entries = static_cast<const JpkNumberedEntry*>(a.record);
    w.u8(c);
    for (DWORD i = 0; i < c; ++i) {
      w.u8(entries[i].kind);
      w.u32(static_cast<DWORD>(entries[i].number));
    }
  }
  w.u8(v->one);
  w.u8(v->flag);
  w.u16(v->first);
  w.u16(v->second);
  w.u8(v->third);
  w.u8(v->fourth);
  w.u16(v->fifth);
  ShortString(w, v->text, 231);
  w.u16(v->sixth);
  w.u8(v->seventh);
  // The only field the two items do not share. It sits before the three flag bytes, so it shifts
  // them by one.
  if (second) w.u8(v->eighth);
  w.raw(v->flags, 3);
  return true;
}

// All three branches keep one layout of 15 bytes plus any text: kind, two words, code word, length
// byte, long, closing byte and word. Fields a kind does not use are sent as zeros.
void SourceRecord(Writer& w, const JpkSourceRecord& r) {
  w.u8(r.kind);
  if (r.kind == 1) {
    w.u16(r.first);
    w.u16(r.second);
    // Seven zeros stand for the code word, the length byte and the long.
    w.zeros(7);
  } else if (r.kind == 2) {
    w.zeros(4);
    // A code of 0 counts as not given and is replaced by 17, the same default as in CodeOr17.
    CountedString(w, r.code != 0 ? r.code : WORD{17}, r.text, 255);
    w.zeros(4);
  } else {
    w.zeros(4);
    w.u16(0);
    w.u8(0);
    w.u32(r.value);
  }
  w.u8(r.endByte);
  w.u16(r.endWord);
}

void SourceSpec(Writer& w, const JpkSourceSpec* r) {
  if (r == nullptr) {
    // 3 bytes of name, 15 of source, 8 for the two longs and 1 to close: the size of a record
    // without texts.
    w.zeros(27);
    return;
  }
  NameRecord(w, r->name);
  SourceRecord(w, r->source);
  w.u32(r->first);
  w.u32(r->second);
  // A zero closing byte becomes 3 when there is a record; the blank form above keeps 0.
  w.u8(r->closing != 0 ? r->closing : 3);
}

// Source pair (FrontCoverSource, BackCoverSource, InterleaveSource): two bytes and a source spec;
// no packet without input.
bool SourcePairValue(Writer& w, const Args& a, const Row& row) {
  if (a.input == nullptr) return false;
  w.u8(InByte(a.input));
  // The default for a missing second byte depends on the item: 4 for InterleaveSource and 1 for
  // the two covers. MediaPair makes the same split for PaperSource.
  w.u8(a.extra != nullptr ? InByte(a.extra) : (row.item == jpk_item::InterleaveSource ? 4 : 1));
  SourceSpec(w, static_cast<const JpkSourceSpec*>(a.record));
  return true;
}

// TabStockSource: as TabPages up to its long, then a source spec; no packet without input.
bool TabSource(Writer& w, const Args& a, const Row&) {
  if (a.input == nullptr) return false;
  const auto* v = static_cast<const JpkTabValue*>(a.input);
  w.u8(v->kind);
  w.u8(v->subKind);
  // As in TabPages, the count drops to 0 when no list is given.
  DWORD k = a.extra != nullptr ? v->count : 0;
  w.u16(k);
  for (DWORD i = 0; i < k; ++i) w.u16(InWord(a.extra, i));
  w.u32((v->kind == 3 || v->kind == 4) ? static_cast<DWORD>(v->shift) : 0);
  SourceSpec(w, static_cast<const JpkSourceSpec*>(a.record));
  return true;
}

// JobMediaType: a media type record, the custom width and height and the units byte.
// The closing byte gives the units of that size, tenths of a millimetre as in every other media
// record; a zero there would leave the custom size without units.
constexpr BYTE kUnitsTenthsOfMm = 3;

bool SourceLongs(Writer& w, const Args& a, const Row&) {
  if (a.input == nullptr) return false;
  // The input is a source record, followed by the two sizes; without a text that makes 15 + 4 + 4
  // + 1 = 24 bytes.
  SourceRecord(w, *static_cast<const JpkSourceRecord*>(a.input));
  w.u32(a.extra != nullptr ? InLong(a.extra) : 0);
  w.u32(a.record != nullptr ? InLong(a.record) : 0);
  w.u8(kUnitsTenthsOfMm);
  return true;
}

// Always six bytes. Kind 1 sends zeros in place of its long and last byte, so whatever the caller
// left in them does not reach the wire.
bool GutterShiftValue(Writer& w, const Args& a, const Row&) {
  if (a.input == nullptr) return false;
  const auto* v = static_cast<const JpkGutterShiftValue*>(a.input);
  w.u8(v->kind);
  if (v->kind != 1) {
    w.u32(v->value);
    w.u8(v->last);
  } else {
    w.zeros(5);
  }
  return true;
}

// A missing input is not refused but sent as switched off, like any `on` other than 1. Both forms
// take 19 bytes.
bool BindingCoverValue(Writer& w, const Args& a, const Row&) {
  const auto* v = static_cast<const JpkBindingCoverValue*>(a.input);
  if (v == nullptr || v->on != 1) {
    w.zeros(19);
    return true;
  }
  w.u8(1);
  w.raw(v->bytes, 3);
  w.raw(v->pair, 2);
  w.u16(v->word);
  w.u32(v->first);
  w.u32(v->second);
  w.raw(v->tail, 3);
  return true;
}

// Works like BindingCoverValue with a shorter layout: 1 + 2 + 2 + 4 + 4 + 1 = 14 bytes, matched by
// the zeros of the off form.
bool BindingBodyValue(Writer& w, const Args& a, const Row&) {
  const auto* v = static_cast<const JpkBindingBodyValue*>(a.input);
  if (v == nullptr || v->on != 1) {
    w.zeros(14);
    return true;
  }
  w.u8(1);
  w.raw(v->bytes, 2);
  w.u16(v->word);
  w.u32(v->first);
  w.u32(v->second);
  w.u8(v->last);
  return true;
}

// The last byte is sent as given; unlike in SheetDescriptor, a zero is not replaced.
bool FinishedSizeValue(Writer& w, const Args& a, const Row&) {
  if (a.input == nullptr) return false;
  const auto* v = static_cast<const JpkFinishedSizeValue*>(a.input);
  w.u16(v->word);
  w.u32(v->first);
  w.u32(v->second);
  w.u8(v->last);
  return true;
}

// BodyMedium and CoverSheet: byte 1, (CoverSheet: three bytes,) a source record, two longs and
// one (BodyMedium) or three (CoverSheet) bytes; else byte 0 and zeros.
bool SwitchSource(Writer& w, const Args& a, const Row& row) {
  bool wide = row.item == jpk_item::CoverSheet;
  const auto* v = static_cast<const JpkSwitchSource*>(a.input);
  if (v == nullptr || v->on != 1) {
    w.u8(0);
    // The off form is as long as the on form without a text: 1 + 24 = 25 bytes for BodyMedium, and
    // 1 + 29 = 30 for CoverSheet, which has three more bytes in front and two more at the end.
    w.zeros(wide ? 29 : 24);
    return true;
  }
  w.u8(1);
  if (wide) w.raw(v->bytes, 3);
  SourceRecord(w, v->source);
  w.u32(v->first);
  w.u32(v->second);
  w.raw(v->tail, wide ? 3 : 1);
  return true;
}

// KindList: at most 12 entries; kind 2 carries a text.
bool KindEntries(Writer& w, const Args& a, const Row&) {
  DWORD c = (a.input != nullptr && a.extra != nullptr) ? InByte(a.extra) : 0;
  // Entries past the twelfth are dropped without an error. The clamp has to come before the count
  // is written, or the count would promise more entries than follow.
  if (c > 12) c = 12;
  const auto* entries = static_cast<const JpkKindEntry*>(a.input);
  w.u8(c);
  for (DWORD i = 0; i < c; ++i) {
    w.u8(entries[i].kind);
    if (entries[i].kind == 2) {
      w.u8(0);
      ShortString(w, entries[i].text, 255);
    } else {
      w.u8(entries[i].second);
      w.u8(0);
    }
  }
  return true;
}

// RepeatedPair: c copies of the same 8 bytes.
bool RepeatedPair(Writer& w, const Args& a, const Row&) {
  DWORD c = a.input != nullptr ? InWord(a.input) : 0;
  if (c == 0) return false;
  // The count byte cannot hold more, so larger requests send 255 copies. A count of zero was
  // already turned away, so this value always has at least one copy.
  if (c > 255) c = 255;
  w.u8(c);
  for (DWORD i = 0; i < c; ++i) {
    w.u8(a.extra != nullptr ? InByte(a.extra, 0) : 0);
    w.u8(a.extra != nullptr ? InByte(a.extra, 1) : 0);
    // Each copy is two bytes and a word from `extra`, then the same from `record`. Word index 1
    // skips the two bytes just sent; a missing half goes out as four zeros.
    w.u16(a.extra != nullptr ? InWord(a.extra, 1) : 0);
    w.u8(a.record != nullptr ? InByte(a.record, 0) : 0);
    w.u8(a.record != nullptr ? InByte(a.record, 1) : 0);
    w.u16(a.record != nullptr ? InWord(a.record, 1) : 0);
  }
  return true;
}

// ThreeBytesText: three bytes, then the text when there is one.
bool ThreeBytesText(Writer& w, const Args& a, const Row&) {
  if (a.input == nullptr) return false;
  const auto* v = static_cast<const JpkThreeBytesText*>(a.input);
  w.raw(v->bytes, 3);
  // Without a text not even a length byte is sent, so the value is then exactly three bytes long.
  if (v->text != nullptr && v->text[0] != '\0') ShortString(w, v->text, 255);
  return true;
}

// SlotTexts: texts of consecutive 16-byte slots, their count from `record`.
bool SlotTexts(Writer& w, const Args& a, const Row&) {
  DWORD c = (a.input != nullptr && a.record != nullptr) ? InByte(a.record) : 0;
  w.u8(c);
  // One code word serves all the texts and is repeated before each of them.
  WORD code = CodeOr17(a.extra);
  for (DWORD i = 0; i < c; ++i) {
    w.u16(code);
    // Slots lie 16 bytes apart whatever the length of their texts, and a text that fills its slot
    // has no terminator.
    SlotString(w, InText(a.input) + 16 * i, 16);
  }
  return true;
}

// TabSheetEntries: source entries.
bool SourceEntries(Writer& w, const Args& a, const Row&) {
  DWORD c = (a.input != nullptr && a.extra != nullptr) ? InByte(a.extra) : 0;
  const auto* entries = static_cast<const JpkSourceEntry*>(a.input);
  w.u8(c);
  for (DWORD i = 0; i < c; ++i) {
    w.u8(entries[i].kind);
    SourceRecord(w, entries[i].source);
    w.u32(entries[i].first);
    w.u32(entries[i].second);
    // The same rule as in SourceSpec: zero means not given and sends 3.
    w.u8(entries[i].closing != 0 ? entries[i].closing : 3);
    w.raw(entries[i].tail, 2);
  }
  return true;
}

// SheetSource: as SheetInsertion up to its pages, then a source spec.
bool SheetSource(Writer& w, const Args& a, const Row&) {
  if (a.input == nullptr) return false;
  const auto* v = static_cast<const JpkSheetValue*>(a.input);
  w.u8(v->kind);
  w.u8(v->one);
  w.u8(v->type);
  // The page list follows the rule of SheetPages, but a missing input gives no packet here instead
  // of a blank value.
  if (v->kind == 12 && a.extra != nullptr) {
    w.u8(v->count);
    for (DWORD i = 0; i < v->count; ++i) w.u16(InWord(a.extra, i));
  } else {
    w.u8(0);
  }
  SourceSpec(w, static_cast<const JpkSourceSpec*>(a.record));
  return true;
}

// Each entry carries either a number or a text: a nonzero value goes out with an empty text, and a
// value of 0 makes the text count. An entry thus takes 6 bytes plus its text.
void ValueList(Writer& w, const JpkValueList& list) {
  w.u8(list.count);
  for (DWORD i = 0; i < list.count && list.entries != nullptr; ++i) {
    const JpkValueEntry& e = list.entries[i];
    w.u8(e.kind);
    if (e.value != 0) {
      w.u32(e.value);
      w.u8(0);
    } else {
      w.u32(0);
      ShortString(w, e.text, 255);
    }
  }
}

// The value groups: up to three groups.
bool ValueGroups(Writer& w, const Args& a, const Row&) {
  const auto* first = static_cast<const JpkValueList*>(a.input);
  const auto* second = static_cast<const JpkValueList*>(a.extra);
  bool g1 = first != nullptr && first->count != 0;
  bool g2 = second != nullptr && second->count != 0;
  bool g4 = a.record != nullptr;
  // The count byte comes first, so the groups to be sent are settled before anything is written.
  // Empty lists are left out altogether. With only the first list and a record, the value starts
  // with 2, then group 1, then group 4.
  w.u8(DWORD{g1} + DWORD{g2} + DWORD{g4});
  if (g1) {
    w.u8(1);
    ValueList(w, *first);
  }
  if (g2) {
    w.u8(2);
    ValueList(w, *second);
  }
  if (g4) {
    w.u8(4);
    // Group 4 has no count of its own: exactly three bytes follow its number.
    w.raw(a.record, 3);
  }
  return true;
}

// The value-group arrays: one group per non-empty entry of the input's array, then
// the optional group 4.
bool ValueGroupArray(Writer& w, const Args& a, const Row&) {
  const auto* array = static_cast<const JpkValueGroups*>(a.input);
  DWORD n = 0;
  if (array != nullptr && array->groups != nullptr) {
    // A separate counting pass, needed because the number of groups precedes them. Its test for an
    // empty list must stay the same as the one that skips groups in the writing loop.
    for (DWORD i = 0; i < array->count; ++i) n += array->groups[i].list.count != 0 ? 1 : 0;
  }
  bool g4 = a.record != nullptr;
  // Refused instead of cut, as the count has one byte: 255 lists pass, but 255 lists with group 4
  // make 256 and send nothing.
  if (n + DWORD{g4} > 0xFF) return false;
  w.u8(n + DWORD{g4});
  // n is nonzero only when the array and its groups were found to exist, so this test also keeps
  // the null array from being read.
  for (DWORD i = 0; n != 0 && i < array->count; ++i) {
    const JpkValueGroup& g = array->groups[i];
    if (g.list.count == 0) continue;
    w.u8(g.kind);
    ValueList(w, g.list);
  }
  if (g4) {
    w.u8(4);
    w.raw(a.record, 3);
  }
  return true;
}

// IdEntries.
bool IdEntries(Writer& w, const Args& a, const Row&) {
  DWORD c = (a.input != nullptr && a.extra != nullptr) ? InByte(a.extra) : 0;
  const auto* entries = static_cast<const JpkIdEntry*>(a.input);
  w.u8(c);
  for (DWORD i = 0; i < c; ++i) {
    w.u32(entries[i].id);
    // The id decides: a nonzero id sends an empty text even if the entry has one, and only an id
    // of 0 sends the text.
    if (entries[i].id != 0) {
      w.u8(0);
    } else {
      ShortString(w, entries[i].text, 255);
    }
    w.u8(entries[i].kind);
    for (DWORD v : entries[i].values) w.u32(v);
  }
  return true;
}

// A text in a fixed 20-byte field, padded with zeros; the 20 raw bytes when longer.
void FixedField(Writer& w, const char* text) {
  // Starts as all zeros, so shorter texts are padded and a null text gives an empty field. A text
  // of 20 or more fills the field and leaves no terminator.
  BYTE field[20] = {};
  if (text != nullptr) {
    DWORD n = 0;
    while (n < 20 && text[n] != '\0') ++n;
    std::memcpy(field, text, n);
  }
  w.raw(field, 20);
}

// UserEntries: at most 64 entries; no packet without one.
bool UserEntries(Writer& w, const Args& a, const Row&) {
  DWORD c = (a.input != nullptr && a.extra != nullptr) ? InByte(a.extra) : 0;
  // More than 64 entries are cut to the first 64. Each takes 43 bytes plus its name, so long lists
  // can still fail for lack of room, in which case nothing is sent.
  if (c > 64) c = 64;
  if (c == 0) return false;
  const auto* entries = static_cast<const JpkUserEntry*>(a.input);
  w.u8(c);
  for (DWORD i = 0; i < c; ++i) {
    w.u8(entries[i].first);
    ShortString(w, entries[i].name, 64);
    FixedField(w, entries[i].field1);
    FixedField(w, entries[i].field2);
    w.u8(entries[i].last);
  }
  return true;
}

// KindTexts.
bool KindTexts(Writer& w, const Args& a, const Row&) {
  DWORD c = (a.input != nullptr && a.extra != nullptr) ? InByte(a.extra) : 0;
  const auto* entries = static_cast<const JpkKindText*>(a.input);
  w.u8(c);
  for (DWORD i = 0; i < c; ++i) {
    w.u8(entries[i].kind);
    w.u8(entries[i].second);
    w.u16(entries[i].word);
    // Only kind 1 sends its text. Other kinds, and an empty text, send the length byte 0, so the
    // layout stays the same.
    if (entries[i].kind == 1 && entries[i].text != nullptr && entries[i].text[0] != '\0') {
      ShortString(w, entries[i].text, 255);
    } else {
      w.u8(0);
    }
  }
  return true;
}

// Media pair (FrontCover, BackCover, PaperSource).
bool MediaPair(Writer& w, const Args& a, const Row& row) {
  // Nothing is refused here: with all three pointers null, FrontCover sends 1, 1 and 16 zeros, and
  // PaperSource 1, 4 and 16 zeros.
  w.u8(a.input != nullptr ? InByte(a.input) : 1);
  w.u8(a.extra != nullptr ? InByte(a.extra) : (row.item == jpk_item::PaperSource ? 4 : 1));
  MediaRecord(w, static_cast<const JpkMediaRecord*>(a.record));
  return true;
}

// Name list (BoxStore): entries of JpkNameListEntry; no packet without entries.
bool NameList(Writer& w, const Args& a, const Row&) {
  DWORD c = a.extra != nullptr ? InByte(a.extra) : 0;
  if (c == 0 || a.input == nullptr) return false;
  const auto* entries = static_cast<const JpkNameListEntry*>(a.input);
  w.u8(c);
  for (DWORD i = 0; i < c; ++i) {
    w.u32(entries[i].id);
    // As in IdEntries, a nonzero id replaces the text.
    if (entries[i].id != 0) {
      w.u8(0);
    } else {
      ShortString(w, entries[i].text, 255);
    }
    w.u8(entries[i].mode);
    w.u8(entries[i].kind);
    // This byte and the two longs after it are the same for each entry and do not come from the
    // caller.
    w.u8(1);
    w.u32(0);
    w.u32(0);
  }
  return true;
}

// PageKind: 3 when the header carries a tag.
bool TagOrByte(Writer& w, const Args& a, const Row&) {
  // Reads the header, so the flag must be set in the packet before the item is encoded. With the
  // flag set, the caller's input is ignored.
  if (a.packet->bytes[3] & kJpkFlagTag) {
    w.u8(3);
  } else {
    w.u8(a.input != nullptr ? InByte(a.input) : 4);
  }
  return true;
}

// LanguageName: byte, then two short strings.
bool LanguageName(Writer& w, const Args& a, const Row&) {
  BYTE b = a.input != nullptr ? InByte(a.input) : 0;
  // Missing and zero both send 2. The two texts may be missing as well, each then sending an empty
  // string.
  w.u8(b != 0 ? b : 2);
  ShortString(w, a.extra != nullptr ? InText(a.extra) : nullptr, 255);
  ShortString(w, a.record != nullptr ? InText(a.record) : nullptr, 255);
  return true;
}

// Resolution and ResolutionWithMode: resolution code, then an explicit pair or two zero words.
BYTE ResolutionCode(WORD dpi) {
  switch (dpi) {
    case 300: return 5;
    case 600: return 6;
    case 1200: return 7;
    // Other values pass as their low byte, so an input that already is a code, such as 6, goes out
    // unchanged.
    default: return static_cast<BYTE>(dpi);
  }
}
bool Resolution(Writer& w, const Args& a, const Row& row) {
  if (a.input == nullptr) return false;
  DWORD word = 0;
  if (row.item == jpk_item::ResolutionWithMode) {
    w.u8(InByte(a.input));
    // ResolutionWithMode has its mode in byte 0 and the resolution in word 1, that is bytes 2 and
    // 3; plain Resolution starts with the word.
    word = 1;
  }
  bool pair = a.extra != nullptr && a.record != nullptr;
  // Code 8 announces an explicit pair, which needs both `extra` and `record`; one alone is
  // ignored. An input of 600 sends 6, 0, 0, while the pair 600 and 1200 sends 8, 600, 1200
  // whatever the input's own resolution is.
  w.u8(pair ? 8 : ResolutionCode(InWord(a.input, word)));
  w.u16(pair ? InWord(a.extra) : 0);
  w.u16(pair ? InWord(a.record) : 0);
  return true;
}

// WordOrMax: word input, 65535 for 0.
bool WordOrMax(Writer& w, const Args& a, const Row&) {
  if (a.input == nullptr) return false;
  WORD v = InWord(a.input);
  w.u16(v == 0 ? 0xFFFF : v);
  return true;
}

// TwoLongs: two longs.
bool TwoLongs(Writer& w, const Args& a, const Row&) {
  if (a.input == nullptr) return false;
  w.u32(InLong(a.input));
  w.u32(a.extra != nullptr ? InLong(a.extra) : 0);
  return true;
}

// ByteWord: byte input, word input word 1.
bool ByteWord(Writer& w, const Args& a, const Row&) {
  if (a.input == nullptr) return false;
  w.u8(InByte(a.input));
  // Word index 1 is bytes 2 and 3; the input's second byte is skipped and not sent.
  w.u16(InWord(a.input, 1));
  return true;
}

// BackImageShift: {DWORD on, LONG x, LONG y}: byte 1 and the two longs, else nine zeros.
bool ShiftPair(Writer& w, const Args& a, const Row&) {
  // Only a switch of exactly 1 turns the shift on. Both forms take nine bytes.
  if (a.input != nullptr && InLong(a.input, 0) == 1) {
    w.u8(1);
    w.u32(InLong(a.input, 4));
    w.u32(InLong(a.input, 8));
  } else {
    w.zeros(9);
  }
  return true;
}

// JobIdentityRecord: the build's identifier, then 48 bytes of the input.
bool Identifier(Writer& w, const Args& a, const Row&) {
  if (a.input == nullptr) return false;
  w.raw(JPK_AttributeIdentifier(), 16);
  // The input must have at least 48 readable bytes; they go out as they lie in memory.
  w.raw(a.input, 48);
  return true;
}

// CountedWords: count byte (the input word), the words of `extra`.
bool CountedWords(Writer& w, const Args& a, const Row&) {
  DWORD c = a.input != nullptr ? InWord(a.input) : 0;
  if (c == 0 || a.extra == nullptr) {
    w.u8(0);
    return true;
  }
  // The count arrives as a word but leaves as a byte, so it is clamped before it is written and
  // before it limits the loop. The words go through u16, unlike those of the WordList form, which
  // keep memory order.
  c = std::min<DWORD>(c, 255);
  w.u8(c);
  for (DWORD i = 0; i < c; ++i) w.u16(InWord(a.extra, i));
  return true;
}

// RawText: code word, length byte from `record`, that many raw input bytes.
bool RawCounted(Writer& w, const Args& a, const Row&) {
  if (a.input == nullptr) return false;
  DWORD n = a.record != nullptr ? InByte(a.record) : 0;
  w.u16(CodeOr17(a.extra));
  w.u8(n);
  // The length is the caller's, not measured: zero bytes inside the text are sent, and the input
  // must have n readable bytes.
  w.raw(a.input, n);
  return true;
}

// List-only items of the job encoder.
bool BytePairs(Writer& w, const Args& a, const Row&) {  // ListBytePairs
  DWORD c = a.record != nullptr ? InByte(a.record) : 0;
  if (a.input == nullptr) c = 0;
  w.u8(c);
  // The count is in pairs, so twice as many bytes are copied.
  if (c != 0) w.raw(a.input, 2 * c);
  return true;
}
bool ByteAndWord(Writer& w, const Args& a, const Row&) {  // ListByteAndWord
  if (a.input == nullptr) return false;
  // The byte from `record` goes first, although the word is the main input.
  w.u8(a.record != nullptr ? InByte(a.record) : 0);
  w.u16(InWord(a.input));
  return true;
}
// Destinations: a byte, the count word from `record`, then 12-byte entries
// {DWORD code, DWORD box, DWORD reserved} as big-endian longs.
bool MailboxList(Writer& w, const Args& a, const Row&) {
  if (a.input == nullptr) return false;
  DWORD c = a.record != nullptr ? InWord(a.record) : 0;
  w.u8(InByte(a.input));
  w.u16(c);
  const BYTE* entries = static_cast<const BYTE*>(a.extra);
  for (DWORD i = 0; i < c && entries != nullptr; ++i) {
    // Entries are read by byte offset, 12 apart with longs at 0, 4 and 8, and each long is
    // converted through u32 instead of being copied raw.
    for (DWORD k = 0; k < 3; ++k) w.u32(InLong(entries, 12 * i + 4 * k));
  }
  return true;
}

// In each of these tables the first number of a pair is the caller's value and the second the byte
// sent. What happens to values not listed is decided by the `other` of the row that uses the
// table.
constexpr Pair kCollationCodes[] = {{0, 11}, {1, 15}, {2, 8}};
constexpr Pair kSortOffsetCodes[] = {{0, 4}, {1, 1}, {2, 2}, {3, 3}, {4, 5}};
constexpr Pair kPrintFaceCodes[] = {{0, 3}, {1, 1}, {2, 2}};
constexpr Pair kJobKindCodes[] = {{0, 2}};
constexpr Pair kIsOne[] = {{1, 1}};       // 1 when the input is 1, else `other` 0
constexpr Pair kZeroIsZero[] = {{0, 0}};  // 0 for 0, else `other`
constexpr Pair kZeroIsOne[] = {{0, 1}};
constexpr Pair kZeroIsTwo[] = {{0, 2}};
constexpr Pair kTwoIsTwo[] = {{2, 2}};
// Pairs that map a value to itself are not idle: used with `other` 0, they let the listed values
// through and turn any other into 0.
constexpr Pair kThreeWayCodes[] = {{1, 1}, {2, 2}, {3, 3}};
constexpr Pair kOneOrTwoCodes[] = {{1, 1}, {2, 2}};

// FinishingList: finishing records {kind, count, value} as kind, sub-kind and value codes.
BYTE FinishingKindCode(WORD kind) {
  // Indexed by kind from 0 to 7; higher kinds give 0. The entries are single bytes, so sizeof is
  // also their number.
  static constexpr BYTE kCodes[] = {0, 12, 14, 5, 10, 3, 18, 9};
  return kind < sizeof(kCodes) ? kCodes[kind] : BYTE{0};
}
BYTE FinishingCountCode(WORD count) {
  switch (count) {
    case 1: return 102;
    case 2: return 103;
    case 3: return 104;
    case 4: return 105;
    case 26: return 106;
    case 30: return 107;
    // An unlisted count gives 255, whereas unlisted kinds and values give 0.
    default: return 255;
  }
}
// Returns a word because 10 maps to 65535. The ranges are not in order on the wire: 1 to 4 give
// 211 to 214, 5 to 9 give 202 to 206, 11 to 13 give 215 to 217 and 15 to 18 give 227 to 230.
WORD FinishingValueCode(WORD value) {
  if (value >= 1 && value <= 4) return static_cast<WORD>(210 + value);
  if (value >= 5 && value <= 9) return static_cast<WORD>(197 + value);
  if (value == 10) return 65535;
  if (value >= 11 && value <= 13) return static_cast<WORD>(204 + value);
  if (value == 14) return 223;
  if (value >= 15 && value <= 18) return static_cast<WORD>(212 + value);
  return 0;
}
bool FinishingList(Writer& w, const Args& a, const Row&) {
  DWORD c = (a.input != nullptr && a.extra != nullptr) ? InByte(a.extra) : 0;
  w.u8(c);
  for (DWORD i = 0; i < c; ++i) {
    // A record is three words in the input, hence the step of 3. The record {1, 2, 3} becomes 12,
    // 103 and 213, four bytes on the wire.
    w.u8(FinishingKindCode(InWord(a.input, 3 * i)));
    w.u8(FinishingCountCode(InWord(a.input, 3 * i + 1)));
    w.u16(FinishingValueCode(InWord(a.input, 3 * i + 2)));
  }
  return true;
}

// BlankRecords: records {long, long, word, text}; a record without a text sends
// the length byte 32 and 32 zero bytes.
bool BlankRecords(Writer& w, const Args& a, const Row&) {
  DWORD c = (a.input != nullptr && a.extra != nullptr) ? InByte(a.extra) : 0;
  const auto* records = static_cast<const JpkTextRecord*>(a.input);
  w.u8(c);
  for (DWORD i = 0; i < c; ++i) {
    w.u32(records[i].first);
    w.u32(records[i].second);
    w.u16(records[i].word);
    if (records[i].text != nullptr && records[i].text[0] != '\0') {
      ShortString(w, records[i].text, 255);
    } else {
      // A missing text is sent as 32 zero bytes with their true length, not as an empty string, so
      // such a record is longer than one with a short text.
      w.u8(32);
      w.zeros(32);
    }
  }
  return true;
}

// Expands to two arguments, the table and its length, and so fills both `map` and `count` of
// MapRow. It works only on a real array; with a pointer sizeof would give the wrong count.
#define N(m) m, static_cast<BYTE>(sizeof(m) / sizeof(Pair))

// A row of an item, under the item's attribute number.
Row ItemRow(jpk_item::Item item, Form form) { return {item, JPK_AttributeOf(item), form}; }

Row ByteRow(jpk_item::Item item) { return ItemRow(item, Form::Byte); }
Row MapRow(jpk_item::Item item, const Pair* map, BYTE count, WORD other, WORD none) {
  Row r = ItemRow(item, Form::Byte);
  r.map = map;
  r.mapCount = count;
  r.other = other;
  r.none = none;
  return r;
}
// The one-byte family of the finishing encoder: the input when given and non-zero, else the
// default.
Row DefaultRow(jpk_item::Item item, BYTE def) {
  Row r = ItemRow(item, Form::Byte);
  // Together with kZeroIsDefault this covers both cases: for DuplexMode with default 6, a null
  // input and an input of 0 both send 6, while an input of 2 sends 2.
  r.none = def;
  r.limit = def;  // a zero input maps to the default as well (see Effective)
  r.flags = kZeroIsDefault;
  return r;
}
// Adds the flag to a finished row, since MapRow takes no flags.
Row ListOnly(Row r) {
  r.flags |= kListOnly;
  return r;
}
Row SimpleRow(jpk_item::Item item, Form form, BYTE limit = 0, BYTE flags = 0) {
  Row r = ItemRow(item, form);
  r.limit = limit;
  r.flags = flags;
  return r;
}
Row CustomRow(jpk_item::Item item, CustomFn fn, BYTE limit = 0, BYTE flags = 0) {
  Row r = ItemRow(item, Form::Custom);
  r.custom = fn;
  r.limit = limit;
  r.flags = flags;
  return r;
}

// These rows are built by ordinary functions, so they may be filled only during static
// initialisation; encoders must not be called from static constructors in other sources, whose
// order is not fixed. An item should occur once per table, since FindRow stops at the first match.
const Row kPageRows[] = {
    SimpleRow(jpk_item::SheetCount, Form::Word),
    SimpleRow(jpk_item::SheetCountLong, Form::Long),
    SimpleRow(jpk_item::Copies, Form::Word),
    MapRow(jpk_item::Collation, N(kCollationCodes), kAsInput, 8),
    CustomRow(jpk_item::OutputKind, OutputKind),
    CustomRow(jpk_item::SlotTexts, SlotTexts),
    MapRow(jpk_item::SortOffsetMode, N(kSortOffsetCodes), kAsInput, kRefuse),
    CustomRow(jpk_item::FinishingList, FinishingList),
    CustomRow(jpk_item::BindingMode, BytePairFlag),
    SimpleRow(jpk_item::Text24, Form::Counted, 24),
    MapRow(jpk_item::PrintFace, N(kPrintFaceCodes), kAsInput, kRefuse),
    CustomRow(jpk_item::MixedSizeSheet, SheetDescriptor),
    CustomRow(jpk_item::FixedSwitch, ByteLong),
    CustomRow(jpk_item::SheetInsertion, SheetPages),
    MapRow(jpk_item::JobKind, N(kJobKindCodes), kAsInput, kRefuse),
    SimpleRow(jpk_item::JobName, Form::Counted, 32),
    CustomRow(jpk_item::TrimmingPosition, WordByte),
    CustomRow(jpk_item::StoredJob, StoredJob),
    CustomRow(jpk_item::StoredJobExtended, StoredJob),
    CustomRow(jpk_item::InsertedPageList, PageEntryList),
    CustomRow(jpk_item::TabEntries, TabEntries),
    CustomRow(jpk_item::PageSizeDescriptor, InputBytes, 4),
    MapRow(jpk_item::BookletSwitch, N(kIsOne), 0, kRefuse),
    SimpleRow(jpk_item::SetCount, Form::Word),
    CustomRow(jpk_item::GutterShift, GutterShiftValue),
    CustomRow(jpk_item::BindingCoverSheet, BindingCoverValue),
    CustomRow(jpk_item::BindingBodyMedium, BindingBodyValue),
    CustomRow(jpk_item::FinishedBookSize, FinishedSizeValue),
    CustomRow(jpk_item::TrimShift, ThreeWordsByte),
    CustomRow(jpk_item::BoxStore, NameList),
    CustomRow(jpk_item::FrontCover, MediaPair),
    CustomRow(jpk_item::BackCover, MediaPair),
    CustomRow(jpk_item::TabPages, TabPages),
    CustomRow(jpk_item::FrontCoverSource, SourcePairValue),
    CustomRow(jpk_item::BackCoverSource, SourcePairValue),
    CustomRow(jpk_item::TabStockSource, TabSource),
    CustomRow(jpk_item::TabSheetEntries, SourceEntries),
    CustomRow(jpk_item::SheetSource, SheetSource),
    CustomRow(jpk_item::MediaSizeList, MediaSizeList),
    CustomRow(jpk_item::CoverAdjust, TwoWords),
    CustomRow(jpk_item::TrimAngles, ThreeWordsByte),
    CustomRow(jpk_item::PrintPosition, TwoWords),
    CustomRow(jpk_item::BodyMedium, SwitchSource),
    CustomRow(jpk_item::CoverSheet, SwitchSource),
};

// An item may stand in more than one table, as Copies and BoxStore do; the table searched decides
// the opcode it is sent under.
const Row kFinishingRows[] = {
    ByteRow(jpk_item::PlainByte57),
    SimpleRow(jpk_item::Copies, Form::Word),
    CustomRow(jpk_item::PageKind, TagOrByte),
    CustomRow(jpk_item::LanguageName, LanguageName),
    DefaultRow(jpk_item::DefaultTwoByte47, 2),
    CustomRow(jpk_item::KindList, KindEntries),
    CustomRow(jpk_item::JobMediaDescriptor, SheetDescriptor),
    DefaultRow(jpk_item::DefaultOneByte2248, 1),
    CustomRow(jpk_item::PaperSource, MediaPair),
    DefaultRow(jpk_item::DuplexMode, 6),
    DefaultRow(jpk_item::BindingEdge, 6),
    SimpleRow(jpk_item::BindingShift, Form::Long),
    ByteRow(jpk_item::GutterForm),
    CustomRow(jpk_item::Resolution, Resolution),
    DefaultRow(jpk_item::ImageSetting, 50),
    DefaultRow(jpk_item::Refinement, 1),
    MapRow(jpk_item::TonerSaving, N(kZeroIsOne), 2, kRefuse),
    MapRow(jpk_item::NonZeroFlag2139, N(kZeroIsZero), 1, 0),
    SimpleRow(jpk_item::Text231, Form::Counted, 231),
    // An unmapped input still sends the byte; 0 is this system's choice for it.
    MapRow(jpk_item::ThreeWayCode, N(kThreeWayCodes), 0, kRefuse),
    DefaultRow(jpk_item::ImageFlagCode, 3),
    CustomRow(jpk_item::BoxStore, NameList),
    MapRow(jpk_item::LineControl, N(kZeroIsTwo), 1, kRefuse),
    CustomRow(jpk_item::ResolutionWithMode, Resolution),
    CustomRow(jpk_item::WordOrMax, WordOrMax),
    CustomRow(jpk_item::TwoLongs, TwoLongs),
    MapRow(jpk_item::TwoWhenTwo, N(kTwoIsTwo), 1, kRefuse),
    DefaultRow(jpk_item::DefaultTwoByte49, 2),
    CustomRow(jpk_item::RepeatedPair, RepeatedPair),
    ByteRow(jpk_item::PlainByte2165),
    ByteRow(jpk_item::PlainByte2172),
    SimpleRow(jpk_item::FrontImageShiftX, Form::Long),
    SimpleRow(jpk_item::FrontImageShiftY, Form::Long),
    CustomRow(jpk_item::FrontCover, MediaPair),
    CustomRow(jpk_item::BackCover, MediaPair),
    CustomRow(jpk_item::TabPages, TabPages),
    SimpleRow(jpk_item::WordList2198, Form::WordList),
    SimpleRow(jpk_item::WordList2199, Form::WordList),
    DefaultRow(jpk_item::DefaultTwoByte2200, 2),
    DefaultRow(jpk_item::ResolutionMode, 2),
    DefaultRow(jpk_item::LayoutKind, 2),
    DefaultRow(jpk_item::ColourMatchingMethod, 1),
    SimpleRow(jpk_item::OtherWordList2199, Form::WordList),
    CustomRow(jpk_item::ValueGroups2251, ValueGroups),
    CustomRow(jpk_item::ValueGroups2252, ValueGroups),
    SimpleRow(jpk_item::WordList2253, Form::WordList),
    MapRow(jpk_item::NonZeroFlag2254, N(kZeroIsZero), 1, 1),
    SimpleRow(jpk_item::PresetPairs, Form::WordList),
    DefaultRow(jpk_item::DefaultFiftyByte2260, 50),
    SimpleRow(jpk_item::ImagePairs, Form::WordList),
    SimpleRow(jpk_item::WordList2256, Form::WordList),
    SimpleRow(jpk_item::KeyedCodePairs, Form::WordList),
    SimpleRow(jpk_item::WordList2259, Form::WordList),
    MapRow(jpk_item::NonZeroFlag2258, N(kZeroIsZero), 1, 1),
    CustomRow(jpk_item::ValueGroupArray2251, ValueGroupArray),
    CustomRow(jpk_item::ValueGroupArray2252, ValueGroupArray),
    SimpleRow(jpk_item::WordList2286, Form::WordList),
    CustomRow(jpk_item::ByteWord, ByteWord),
    ByteRow(jpk_item::PlainByte2218),
    MapRow(jpk_item::OneWhenOne2267, N(kIsOne), 0, kRefuse),
    ByteRow(jpk_item::ModeCode),
    MapRow(jpk_item::OneWhenZero2303, N(kZeroIsOne), 2, kRefuse),
    CustomRow(jpk_item::ByteGroup, BytePairFlag),
    CustomRow(jpk_item::ThreeBytesText, ThreeBytesText),
    MapRow(jpk_item::OneWhenOne2309, N(kIsOne), 0, kRefuse),
    SimpleRow(jpk_item::WordList2310, Form::WordList),
    CustomRow(jpk_item::BackImageShift, ShiftPair),
    CustomRow(jpk_item::IdEntries, IdEntries),
    CustomRow(jpk_item::ThreeBytes, InputBytes, 3),
    DefaultRow(jpk_item::FourWayCode, 1),
    SimpleRow(jpk_item::CodePairs, Form::WordList),
    MapRow(jpk_item::NonZeroFlag2329, N(kZeroIsZero), 1, 1),
    SimpleRow(jpk_item::RepeatedLowByte, Form::WordLE),
    CustomRow(jpk_item::FrontCoverSource, SourcePairValue),
    CustomRow(jpk_item::BackCoverSource, SourcePairValue),
    CustomRow(jpk_item::TabStockSource, TabSource),
    CustomRow(jpk_item::JobMediaType, SourceLongs),
    CustomRow(jpk_item::InterleaveSource, SourcePairValue),
    DefaultRow(jpk_item::ImageFlagValue, 0),
    DefaultRow(jpk_item::ChoiceCode, 1),
    DefaultRow(jpk_item::DefaultOneByte2371, 1),
};

// Rows with neither kStandalone nor kListOnly can be sent both ways. None of these rows comes from
// DefaultRow, and AppendEntry relies on that because it does not call Effective.
const Row kJobRows[] = {
    SimpleRow(jpk_item::ShortJobName, Form::Counted, 32, kSendEmpty),
    SimpleRow(jpk_item::OwnerName, Form::Counted, 128, kRefuseEmpty),
    SimpleRow(jpk_item::IdentityText, Form::Short, 40),
    SimpleRow(jpk_item::SubmissionTime, Form::DateTime),
    SimpleRow(jpk_item::Text80, Form::Counted, 80, kStandalone),
    SimpleRow(jpk_item::OtherText80, Form::Counted, 80, kStandalone),
    ByteRow(jpk_item::SecureJobKind),
    // The secure-print password: a longer one is refused, never cut.
    SimpleRow(jpk_item::SecurePassword, Form::Short, 7, kRefuseLong),
    SimpleRow(jpk_item::IdentityValue, Form::Long, 0, kStandalone),
    SimpleRow(jpk_item::SheetCount, Form::Word, 0, kStandalone),
    SimpleRow(jpk_item::JobSize, Form::Long, 0, kStandalone),
    ByteRow(jpk_item::PlainByte4005),
    SimpleRow(jpk_item::StandaloneLong, Form::Long, 0, kStandalone),
    SimpleRow(jpk_item::OtherStandaloneLong, Form::Long, 0, kStandalone),
    SimpleRow(jpk_item::OtherTime, Form::DateTime),
    SimpleRow(jpk_item::AccountingValue, Form::Long),
    CustomRow(jpk_item::UserEntries, UserEntries, 0, kStandalone),
    MapRow(jpk_item::OutputModeByte, nullptr, 0, kAsInput, 50),
    ByteRow(jpk_item::PlainByte16),
    CustomRow(jpk_item::JobIdentityRecord, Identifier),
    SimpleRow(jpk_item::DocumentName, Form::Counted, 255),
    CustomRow(jpk_item::CountedWords, CountedWords, 0, kStandalone),
    SimpleRow(jpk_item::SheetCountLong, Form::Long, 0, kStandalone),
    CustomRow(jpk_item::KindTexts, KindTexts, 0, kStandalone),
    CustomRow(jpk_item::ListBytePairs, BytePairs, 0, kListOnly),
    CustomRow(jpk_item::ListByteAndWord, ByteAndWord, 0, kListOnly),
    SimpleRow(jpk_item::ListText32, Form::Counted, 32, kListOnly),
    ListOnly(MapRow(jpk_item::LoginOption, N(kIsOne), 0, kRefuse)),
    CustomRow(jpk_item::Destinations, MailboxList, 0, kListOnly),
    CustomRow(jpk_item::BlankRecords, BlankRecords),
    MapRow(jpk_item::OneOrTwo, N(kOneOrTwoCodes), 0, kRefuse),
    SimpleRow(jpk_item::Text255, Form::Counted, 255, kStandalone),
    CustomRow(jpk_item::RawText, RawCounted, 0, kStandalone),
    SimpleRow(jpk_item::Copies, Form::Word, 0, kStandalone),
    SimpleRow(jpk_item::LogonDomain, Form::Counted, 255),
    CustomRow(jpk_item::FrontCoverSource, SourcePairValue, 0, kStandalone),
    CustomRow(jpk_item::BackCoverSource, SourcePairValue, 0, kStandalone),
    CustomRow(jpk_item::TabStockSource, TabSource, 0, kStandalone),
    ListOnly(MapRow(jpk_item::NonZeroFlag2329, N(kZeroIsZero), 1, 1)),
    ByteRow(jpk_item::PlainByte338),
};

// A linear search that gives null for an item the table does not hold. The pointer refers to the
// static table.
template <size_t K>
const Row* FindRow(const Row (&rows)[K], DWORD item) {
  for (const Row& r : rows) {
    if (r.item == item) return &r;
  }
  return nullptr;
}

// The one-byte family maps a zero input to its default as well.
Row Effective(const Row& row, const Pair* zeroToDefault) {
  // Works on a copy, so the shared table stays constant. The copy points to the caller's pair,
  // which must live until the value is encoded.
  Row r = row;
  if (r.flags & kZeroIsDefault) {
    r.map = zeroToDefault;
    r.mapCount = 1;
  }
  return r;
}

DWORD Standalone(JobAttributePacket* packet, WORD opcode, const Row& row, const Args& a) {
  BYTE* p = packet->bytes;
  // Clears everything behind the header, so no bytes of an earlier value remain. The header is
  // kept, as TagOrByte reads its flags and the caller has filled it.
  std::memset(p + kJpkHeaderSize, 0, sizeof(packet->bytes) - kJpkHeaderSize);
  // The value starts at 22 because the attribute number takes the two bytes at 20.
  Writer w{p, 22, static_cast<DWORD>(sizeof(packet->bytes))};
  // Holds the default of a kZeroIsDefault row. It is made for every row but used only where
  // Effective finds the flag.
  Pair zeroToDefault{0, row.limit};
  Row r = Effective(row, &zeroToDefault);
  if (!EncodeValue(w, a, r) || w.full) {
    std::memset(p + kJpkHeaderSize, 0, sizeof(packet->bytes) - kJpkHeaderSize);
    return 0;
  }
  JPK_PutWord(p + 4, opcode);
  // Counts everything behind the header, so the attribute number is included along with the value.
  JPK_PutWord(p + 8, static_cast<WORD>(w.pos - kJpkHeaderSize));
  JPK_PutWord(p + 20, row.attribute);
  return w.pos;
}

// Adds an entry at the current end of the list: attribute word, length word, value. The word at
// 20, which holds the attribute in a standalone packet, is the number of entries here.
DWORD AppendEntry(JobAttributePacket* packet, const Row& row, const Args& a) {
  BYTE* p = packet->bytes;
  DWORD size = JPK_ListSize(packet);
  // The stored size must cover the header and the count word and stay inside the buffer; it is
  // used as an offset below, so a wrong one has to be stopped here.
  if (size < kJpkHeaderSize + 2 || size > sizeof(packet->bytes)) return 0;
  // Room for the entry's own four bytes is checked by hand because they are written past the
  // Writer, which checks only the value.
  if (size + 4 > sizeof(packet->bytes)) return 0;
  std::memset(p + size, 0, sizeof(packet->bytes) - size);
  Writer w{p, size + 4, static_cast<DWORD>(sizeof(packet->bytes))};
  if (!EncodeValue(w, a, row) || w.full) {
    // Wipes only the new entry. Count and size are not yet changed, so the earlier entries stay
    // valid and the caller can go on with the list.
    std::memset(p + size, 0, sizeof(packet->bytes) - size);
    return 0;
  }
  JPK_PutWord(p + size, row.attribute);
  // Covers the value alone, unlike the length of a standalone packet. A long appended at size 22
  // puts the attribute at 22, the length 4 at 24 and the value at 26, and the new size is 30.
  JPK_PutWord(p + size + 2, static_cast<WORD>(w.pos - size - 4));
  JPK_PutWord(p + 20, static_cast<WORD>(JPK_GetWord(p + 20) + 1));
  JPK_SetListSize(packet, w.pos);
  return w.pos;
}

template <size_t K>
void ListRows(const Row (&rows)[K], JpkRowInfo (&out)[K]) {
  // Array references of the same size K make a mismatch between a table and its output a compile
  // error.
  for (size_t i = 0; i < K; ++i) out[i] = {rows[i].item, rows[i].attribute};
}

}  // namespace

const BYTE* JPK_AttributeIdentifier() {
  // Parsed once, on first use, and kept for the life of the program, so the returned pointer to 16
  // bytes stays valid and must not be freed.
  static const auto identifier = [] {
    struct Id {
      // The array sits in a struct because a lambda cannot return a bare array by value. Its bytes
      // start as zero.
      BYTE b[16]{};
    } id;
    const char* hex = XL_JPK_IDENTIFIER;
    auto nibble = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    for (int i = 0; i < 16; ++i) {
      int hi = hex[2 * i] != '\0' ? nibble(hex[2 * i]) : -1;
      // The second digit is looked at only if the first was valid, so the text is not read past
      // its terminator.
      int lo = hi >= 0 && hex[2 * i + 1] != '\0' ? nibble(hex[2 * i + 1]) : -1;
      // Parsing ends at the first character that is not a hex digit or at the end of the text; the
      // bytes not reached stay zero. A pair such as A5 gives the byte 0xA5.
      if (hi < 0 || lo < 0) break;
      id.b[i] = static_cast<BYTE>(hi << 4 | lo);
    }
    return id;
  }();
  return identifier.b;
}

// Turns an index into a code: index 5 gives 1 and the last, 45, gives 25. An index outside the
// table gives 0, so callers may pass unchecked input.
BYTE JPK_MediaSizeCode(DWORD index) { return index < sizeof(kMediaSizeCodes) ? kMediaSizeCodes[index] : BYTE{0}; }

// Returns the full packet length, or 0 for a null packet, an unknown item, or a value that is
// refused or does not fit. With 0 for an unknown item or null packet, nothing has been touched.
DWORD JPK_EncodeAttributeA(JobAttributePacket* packet, DWORD item, const void* input, const void* extra,
                           const void* record) {
  const Row* row = FindRow(kPageRows, item);
  if (packet == nullptr || row == nullptr) return 0;
  return Standalone(packet, kJpkOpPageAttribute, *row, {input, extra, record, packet});
}

// Differs from the page encoder only in its table and opcode.
DWORD JPK_EncodeAttributeB(JobAttributePacket* packet, DWORD item, const void* input, const void* extra,
                           const void* record) {
  const Row* row = FindRow(kFinishingRows, item);
  if (packet == nullptr || row == nullptr) return 0;
  return Standalone(packet, kJpkOpFinishingAttribute, *row, {input, extra, record, packet});
}

// The state of the packet selects the form: while a list is being built the value becomes an entry
// and the result is the list's new size; otherwise it overwrites everything behind the header.
DWORD JPK_EncodeAttributeC(JobAttributePacket* packet, DWORD item, const void* input, const void* extra,
                           const void* record) {
  const Row* row = FindRow(kJobRows, item);
  if (packet == nullptr || row == nullptr) return 0;
  Args a{input, extra, record, packet};
  if (JPK_IsListUnderConstruction(packet)) {
    // Refused before anything is written, so a wrong item leaves the list intact.
    if (row->flags & kStandalone) return 0;
    return AppendEntry(packet, *row, a);
  }
  // The reverse case: these items exist only as entries, and without a list under construction
  // they give 0.
  if (row->flags & kListOnly) return 0;
  return Standalone(packet, kJpkOpJobAttribute, *row, a);
}

// Reports item and attribute of each row in table order. The arrays are static and shared, so the
// caller must not free them; `count` must not be null.
const JpkRowInfo* JPK_Rows(JpkEncoder encoder, DWORD* count) {
  static JpkRowInfo page[std::size(kPageRows)], finishing[std::size(kFinishingRows)], job[std::size(kJobRows)];
  // The initialiser of a local static runs once, even with several threads calling, so the arrays
  // are complete before they are handed out.
  static const bool filled = [] {
    ListRows(kPageRows, page);
    ListRows(kFinishingRows, finishing);
    ListRows(kJobRows, job);
    return true;
  }();
  (void)filled;
  switch (encoder) {
    case JpkEncoder::Page: *count = std::size(kPageRows); return page;
    case JpkEncoder::Finishing: *count = std::size(kFinishingRows); return finishing;
    case JpkEncoder::Job: *count = std::size(kJobRows); return job;
  }
  *count = 0;
  return nullptr;
}
