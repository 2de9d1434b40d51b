// The packet header template and the fixed-form builders.
#include "encoding/jobattr/jpk_packet.h"

#include <cstring>

#include "encoding/jobattr/jpk_items.h"

// Fills in the 20-byte header and the fixed-form data of job-attribute packets, and keeps the
// running size of attribute lists. JPK_InitHeader makes a template whose opcode (offset 4) and
// length (offset 8) stay zero; a builder sets these two around its own data and returns the total
// size. A keyword packet takes two calls: JPK_EncodeOp29A or JPK_EncodeOp29B, then a strings
// builder that stores the real length. A list is opened by JPK_BuildModeList, holds its size in
// the first word while it grows, and gets its packet header back through JPK_FinishList.
void JPK_PutWord(BYTE* at, WORD value) {
  at[0] = static_cast<BYTE>(value >> 8);
  at[1] = static_cast<BYTE>(value);
}

void JPK_PutLong(BYTE* at, DWORD value) {
  at[0] = static_cast<BYTE>(value >> 24);
  at[1] = static_cast<BYTE>(value >> 16);
  at[2] = static_cast<BYTE>(value >> 8);
  at[3] = static_cast<BYTE>(value);
}

WORD JPK_GetWord(const BYTE* at) { return static_cast<WORD>((at[0] << 8) | at[1]); }

DWORD JPK_GetLong(const BYTE* at) {
  return (DWORD{at[0]} << 24) | (DWORD{at[1]} << 16) | (DWORD{at[2]} << 8) | DWORD{at[3]};
}

void JPK_InitHeader(BYTE header[kJpkHeaderSize], WORD tag, WORD mode, LONG userCode, LONG passwordCode) {
  std::memset(header, 0, kJpkHeaderSize);
  header[0] = kJpkMagic0;
  header[1] = kJpkMagic1;
  header[2] = 0x10;
  header[3] = tag != 0 ? kJpkFlagTag : 0;
  header[6] = 0x00;
  header[7] = 0x01;
  if (mode == kJpkLoginMode) {
    JPK_PutLong(header + 10, static_cast<DWORD>(userCode));
    JPK_PutLong(header + 14, static_cast<DWORD>(passwordCode));
  } else {
    // Outside login mode offsets 10 to 13 become FF FF 00 00 and 14 to 17 keep the zeros of the
    // memset, so neither code reaches the header.
    JPK_PutLong(header + 10, 0xFFFF0000u);
  }
  // The tag travels in memory order.
  header[18] = static_cast<BYTE>(tag);
  // Low byte first, which is why JPK_PutWord does not fit here: tag 0x1234 is stored as 34 12.
  header[19] = static_cast<BYTE>(tag >> 8);
}

// Null, empty text and text that does not start with a number give 0. Spaces are not skipped, so "
// 12" gives 0 too.
LONG JPK_ParseLoginCode(const char* text) {
  if (text == nullptr) return 0;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  // 64-bit accumulation held to the 32-bit range: a long digit string cannot overflow.
  long long value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    // The cap is one above the largest LONG, so that a negative text can still reach -2147483648;
    // without the minus sign the later test lowers it to 2147483647.
    if (value > 0x80000000LL) value = 0x80000000LL;
  }
  if (negative) value = -value;
  if (value > 0x7FFFFFFFLL) value = 0x7FFFFFFFLL;
  return static_cast<LONG>(value);
}

// A mode byte with the bit 0x02 carries the number: the value mode 2 and the mailbox mode 3,
// whose number names the mailbox.
static bool CarriesValue(BYTE modeByte) { return (modeByte & 0x02) != 0; }

// The switch ignores bit 0x8000, which comes back as bit 0x10: 0x8001 gives 0x11. CarriesValue
// tests this result and not the mode, so mode 2 (byte 9) carries no number while mode 5 (byte 2)
// does.
BYTE JPK_ModeByte(WORD mode) {
  BYTE byte;
  switch (mode & 0x7FFF) {
    case 1: byte = 1; break;
    case 2: byte = 9; break;
    case 4: byte = 3; break;
    case 5: byte = 2; break;
    case 7: byte = 7; break;
    case 8: byte = 4; break;
    default: byte = static_cast<BYTE>(mode); break;
  }
  if (mode & 0x8000) byte |= 0x10;
  return byte;
}

namespace {

// Opcode and length of a packet whose data (after the header) is `dataBytes` long, the data
// area zeroed first so that nothing of an earlier packet stays in it.
DWORD FixedPacket(JobAttributePacket* packet, WORD opcode, DWORD dataBytes) {
  // The header is left out of the clearing, because the job's template in it serves the following
  // packets too.
  std::memset(packet->bytes + kJpkHeaderSize, 0, sizeof(packet->bytes) - kJpkHeaderSize);
  JPK_PutWord(packet->bytes + 4, opcode);
  JPK_PutWord(packet->bytes + 8, static_cast<WORD>(dataBytes));
  return kJpkHeaderSize + dataBytes;
}

// The first packet of a keyword pair: class value at offset 24, strings from offset 26.
void StringsPacket(JobAttributePacket* packet, WORD classValue) {
  // Length 0 is a placeholder; the strings builder that follows overwrites it.
  FixedPacket(packet, kJpkOpStrings, 0);
  JPK_PutWord(packet->bytes + 24, classValue);
}

// A length byte and at most `limit` bytes of `text`; the new position.
DWORD PutShortString(JobAttributePacket* packet, DWORD at, const char* text, DWORD limit) {
  DWORD n = 0;
  if (text != nullptr) {
    while (n < limit && text[n] != '\0') ++n;
  }
  // Null text still takes one byte, a length of 0. No terminator is written: "abc" at 26 fills 26
  // to 29 and the result is 30.
  packet->bytes[at] = static_cast<BYTE>(n);
  if (n != 0) std::memcpy(packet->bytes + at + 1, text, n);
  return at + 1 + n;
}

}  // namespace

DWORD JPK_EncodeOp17(JobAttributePacket* packet, WORD mode, DWORD value) {
  DWORD size = FixedPacket(packet, 17, 13);
  BYTE modeByte = JPK_ModeByte(mode);
  packet->bytes[24] = modeByte;
  DWORD sent = 0;
  // Numbers below 100 are marked with the top bit: 5 is sent as 0x80000005, 100 unchanged. The 13
  // data bytes end at offset 32, so the four after the number stay zero.
  if (CarriesValue(modeByte)) sent = value < 100 ? value + 0x80000000u : value;
  JPK_PutLong(packet->bytes + 25, sent);
  return size;
}

DWORD JPK_EncodeOp19(JobAttributePacket* packet) { return FixedPacket(packet, 19, 1); }
DWORD JPK_EncodeOp20(JobAttributePacket* packet) { return FixedPacket(packet, 20, 4); }
DWORD JPK_EncodeOp22(JobAttributePacket* packet) { return FixedPacket(packet, 22, 0); }
DWORD JPK_EncodeOp23(JobAttributePacket* packet) { return FixedPacket(packet, 23, 4); }
DWORD JPK_EncodeOp25(JobAttributePacket* packet) { return FixedPacket(packet, 25, 0); }

void JPK_EncodeOp29A(JobAttributePacket* packet) { StringsPacket(packet, 0x2000); }
void JPK_EncodeOp29B(JobAttributePacket* packet) { StringsPacket(packet, 143); }

// Needs JPK_EncodeOp29A or JPK_EncodeOp29B to have run on this packet, since opcode and class
// value are not written here. With the three strings at their limits the packet ends at 26 + 11 +
// 41 + 21 = 99.
DWORD JPK_EncodeUserStrings(JobAttributePacket* packet, const char* s1, const char* s2, const char* s3) {
  DWORD at = PutShortString(packet, 26, s1, 10);
  at = PutShortString(packet, at, s2, 40);
  at = PutShortString(packet, at, s3, 20);
  JPK_PutWord(packet->bytes + 8, static_cast<WORD>(at - kJpkHeaderSize));
  return at;
}

DWORD JPK_EncodeUserStrings2(JobAttributePacket* packet, WORD value, const char* s1, const char* s2) {
  JPK_PutWord(packet->bytes + 26, value);
  DWORD at = PutShortString(packet, 28, s1, 40);
  at = PutShortString(packet, at, s2, 20);
  JPK_PutWord(packet->bytes + 8, static_cast<WORD>(at - kJpkHeaderSize));
  return at;
}

bool JPK_IsListUnderConstruction(const JobAttributePacket* packet) {
  // A running size cannot pass for the magic: CD CA read in memory order is 51917, far above the
  // 2078-byte buffer.
  return !(packet->bytes[0] == kJpkMagic0 && packet->bytes[1] == kJpkMagic1);
}

DWORD JPK_ListSize(const JobAttributePacket* packet) {
  return DWORD{packet->bytes[0]} | (DWORD{packet->bytes[1]} << 8);
}

void JPK_SetListSize(JobAttributePacket* packet, DWORD size) {
  packet->bytes[0] = static_cast<BYTE>(size);
  packet->bytes[1] = static_cast<BYTE>(size >> 8);
}

DWORD JPK_FinishList(JobAttributePacket* packet) {
  DWORD size = JPK_ListSize(packet);
  // An empty list is 22 bytes, the header and the entry count. A packet that is already finished
  // reads as 51917 and is refused as well.
  if (size < kJpkHeaderSize + 2 || size > sizeof(packet->bytes)) return 0;
  JPK_PutWord(packet->bytes + 4, kJpkOpList);
  JPK_PutWord(packet->bytes + 8, static_cast<WORD>(size - kJpkHeaderSize));
  // The magic overwrites the running size, so the size has to be read before this point.
  packet->bytes[0] = kJpkMagic0;
  packet->bytes[1] = kJpkMagic1;
  return size;
}

// The caller owns the returned list and has to free it; null means that the allocation failed.
JobAttributePacket* JPK_BuildModeList(const BYTE header[kJpkHeaderSize], WORD mode, const JpkModeRecord* record,
                                      const JpkListHeap& heap) {
  auto* list = static_cast<JobAttributePacket*>(heap.Alloc(heap.owner, sizeof(JobAttributePacket)));
  if (list == nullptr) return nullptr;
  std::memset(list, 0, sizeof(*list));
  BYTE* p = list->bytes;
  std::memcpy(p, header, kJpkHeaderSize);
  // The entry count, followed by entries of identifier, data length and data. The mode entry fills
  // offsets 22 to 26, hence the starting size of 27.
  JPK_PutWord(p + 20, 1);
  JPK_PutWord(p + 22, jpk_attribute::ListMode);
  JPK_PutWord(p + 24, 1);
  BYTE modeByte = JPK_ModeByte(mode);
  p[26] = modeByte;
  DWORD size = 27;
  if (CarriesValue(modeByte) && record != nullptr) {
    DWORD valueLength = 0;
    switch (record->kind) {
      // The lengths count the kind byte, the value and four trailing bytes left zero: kind 2 is 1
      // + 4 + 4 = 9.
      case 1: valueLength = 5; break;
      case 2:
        JPK_PutLong(p + 32, record->number < 100 ? record->number + 0x80000000u : record->number);
        valueLength = 9;
        break;
      case 3:
        JPK_PutWord(p + 32, record->word);
        valueLength = 7;
        break;
      case 4: {
        DWORD n = 0;
        if (record->text != nullptr) {
          while (n < 231 && record->text[n] != '\0') ++n;
        }
        // Without text the length stays 0, so no record entry is added and the count remains 1.
        if (n == 0) break;
        JPK_PutWord(p + 32, record->code != 0 ? record->code : 17);
        p[34] = static_cast<BYTE>(n);
        std::memcpy(p + 35, record->text, n);
        valueLength = 8 + n;
        break;
      }
      default: break;
    }
    if (valueLength != 0) {
      JPK_PutWord(p + 20, 2);
      JPK_PutWord(p + 27, jpk_attribute::ListModeRecord);
      JPK_PutWord(p + 29, static_cast<WORD>(valueLength));
      p[31] = record->kind;
      // The record's data starts at its kind byte, offset 31: a text of 3 characters has length 11
      // and ends the list at 42.
      size = 31 + valueLength;
    }
  }
  // Comes after the template copy, because the size replaces the magic in the first two bytes and
  // so marks the list as open.
  JPK_SetListSize(list, size);
  return list;
}
