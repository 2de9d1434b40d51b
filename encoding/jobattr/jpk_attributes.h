// The three attribute encoders of job-attribute packets, one per packet kind: the page
// section's attributes, the finishing section's and the job's (identity, totals and the entries
// of an attribute list). An item (jpk_items.h) selects a row of the encoder's table (value
// form, text limit, default; the attribute number comes with the item); `input`
// points at the item's main value, `extra` and `record` at optional second values, counts or
// records. Each returns the packet size, or 0 when the item is not one of the encoder's rows, an
// input it needs is missing or the value does not fit the packet: then nothing is sent.
//
// Every encoder zeroes the packet behind the header before it writes, so a reused buffer never
// carries bytes of an earlier packet.
#pragma once

#include "encoding/jobattr/jpk_items.h"  // the items the encoders take
#include "encoding/jobattr/jpk_packet.h"
#include "plat/basetypes.h"

// A page-section attribute packet.
DWORD JPK_EncodeAttributeA(JobAttributePacket* packet, DWORD item, const void* input, const void* extra,
                           const void* record);
// A finishing-section attribute packet.
DWORD JPK_EncodeAttributeB(JobAttributePacket* packet, DWORD item, const void* input, const void* extra,
                           const void* record);
// A job attribute: a packet of its own, or an entry appended to an attribute list under
// construction.
DWORD JPK_EncodeAttributeC(JobAttributePacket* packet, DWORD item, const void* input, const void* extra,
                           const void* record);

// Name record: kind 2 carries a text, other kinds a sub-kind.
struct JpkNameRecord {
  BYTE kind;
  BYTE subKind;
  const char* text;  // kind 2; at most 255 bytes are sent
};
// Media record: a name record, then byte, byte, word, long, long, byte.
struct JpkMediaRecord {
  JpkNameRecord name;
  BYTE code;
  BYTE qualifier;
  WORD size;
  DWORD width;
  DWORD length;
  BYTE closing;
};

// Sheet value of the inserted sheets (SheetInsertion, SheetSource): kind, a byte 1, type and page
// count; the pages come from `extra`.
struct JpkSheetValue {
  BYTE kind;
  BYTE one;
  BYTE type;
  BYTE count;
};
// Tab-sheet value (TabPages, TabStockSource): kind, sub-kind, page count (pages from `extra`) and
// shift.
struct JpkTabValue {
  BYTE kind;
  BYTE subKind;
  WORD count;
  LONG shift;
};
// One tab-stock entry of TabEntries (a 20-byte input entry; 16 bytes on the wire).
struct JpkTabEntry {
  BYTE source;
  BYTE media;
  BYTE qualifier;
  WORD size;
  DWORD first;
  DWORD second;
  BYTE trailing[3];
};
// One page entry of InsertedPageList.
struct JpkPageEntry {
  WORD page;
  BYTE source;
  BYTE type;
  DWORD shift;
};

// Stored-job value of StoredJob and StoredJobExtended; the numbered entries {kind, number} come
// from `record` and their count from `extra`.
struct JpkStoredJobValue {
  BYTE mode;
  BYTE one;
  BYTE flag;
  WORD first;
  WORD second;
  BYTE third;
  BYTE fourth;
  WORD fifth;
  const char* text;  // at most 231 bytes
  WORD sixth;
  BYTE seventh;
  BYTE eighth;  // StoredJobExtended only
  BYTE flags[3];
};
struct JpkNumberedEntry {
  BYTE kind;
  LONG number;
};

// Source record: kind 1 carries two words, kind 2 a counted text, other kinds a long value;
// every kind ends with a byte and a word.
struct JpkSourceRecord {
  BYTE kind;
  WORD first;        // kind 1
  WORD second;       // kind 1
  WORD code;         // kind 2; 0 = 17
  const char* text;  // kind 2; at most 255 bytes
  DWORD value;       // other kinds
  BYTE endByte;
  WORD endWord;
};
// The record of a source pair (FrontCoverSource, BackCoverSource, InterleaveSource) and of
// TabStockSource and SheetSource: name record, source record, two longs and a closing byte (3
// when 0).
struct JpkSourceSpec {
  JpkNameRecord name;
  JpkSourceRecord source;
  DWORD first;
  DWORD second;
  BYTE closing;
};
// The gutter shift: kind 1 sends no shift.
struct JpkGutterShiftValue {
  BYTE kind;  // 1: five zero bytes follow
  DWORD value;
  BYTE last;
};
// The perfect-binding cover sheet and body medium, and the same media of the later classes
// (JpkSwitchSource): the first long says whether the rest is sent.
struct JpkBindingCoverValue {
  DWORD on;
  BYTE bytes[3];
  BYTE pair[2];
  WORD word;
  DWORD first;
  DWORD second;
  BYTE tail[3];
};
struct JpkBindingBodyValue {
  DWORD on;
  BYTE bytes[2];
  WORD word;
  DWORD first;
  DWORD second;
  BYTE last;
};
// The finished book's size.
struct JpkFinishedSizeValue {
  WORD word;
  DWORD first;
  DWORD second;
  BYTE last;
};
// BodyMedium and CoverSheet.
struct JpkSwitchSource {
  DWORD on;
  BYTE bytes[3];  // CoverSheet
  JpkSourceRecord source;
  DWORD first;
  DWORD second;
  BYTE tail[3];  // BodyMedium sends the first
};
// One entry of KindList (8-byte input entry): kind 2 carries a text.
struct JpkKindEntry {
  BYTE kind;
  BYTE second;
  const char* text;
};
// ThreeBytesText: three bytes and an optional text.
struct JpkThreeBytesText {
  BYTE bytes[3];
  const char* text;
};

// Entry of TabSheetEntries: kind byte, source record, two longs and three bytes (the first 3 when
// 0).
struct JpkSourceEntry {
  BYTE kind;
  JpkSourceRecord source;
  DWORD first;
  DWORD second;
  BYTE closing;
  BYTE tail[2];
};
// Value lists of the value groups.
struct JpkValueEntry {
  BYTE kind;
  DWORD value;  // 0: the text is sent instead
  const char* text;
};
struct JpkValueList {
  BYTE count;
  const JpkValueEntry* entries;
};
// The value-group arrays: an array of groups, each with its own kind byte; the groups
// whose value list is empty are left out.
struct JpkValueGroup {
  BYTE kind;
  JpkValueList list;
};
struct JpkValueGroups {
  BYTE count;
  const JpkValueGroup* groups;
};
// Entry of IdEntries.
struct JpkIdEntry {
  DWORD id;  // 0: the text is sent instead
  const char* text;
  BYTE kind;
  DWORD values[4];
};
// Entry of UserEntries: a byte, a name and two fixed 20-byte fields.
struct JpkUserEntry {
  BYTE first;
  const char* name;    // at most 64 bytes
  const char* field1;  // at most 20 bytes, padded with zeros
  const char* field2;
  BYTE last;
};
// Entry of KindTexts: kind 1 carries a text.
struct JpkKindText {
  BYTE kind;
  BYTE second;
  WORD word;
  const char* text;
};

// Box record of BoxStore: a 16-byte input entry.
struct JpkNameListEntry {
  DWORD id;  // 0: the text is sent instead
  const char* text;
  BYTE mode;
  BYTE kind;
};

// Record of BlankRecords.
struct JpkTextRecord {
  DWORD first;
  DWORD second;
  WORD word;
  const char* text;  // null or empty: a blank 32-byte name
};

// The 16-byte identifier that JobIdentityRecord begins with. It is a build setting
// (XL_JPK_IDENTIFIER, 32 hexadecimal digits); by default 16 bytes of 0x00.
const BYTE* JPK_AttributeIdentifier();

// The media-size code of an index (OutputKind, MediaSizeList); 0 for an index outside the map.
BYTE JPK_MediaSizeCode(DWORD index);

// Rows as data, for tests and listings.
enum class JpkEncoder : BYTE { Page, Finishing, Job };
struct JpkRowInfo {
  WORD item;
  WORD attribute;
};
// The rows of an encoder, in table order; `count` receives their number.
const JpkRowInfo* JPK_Rows(JpkEncoder encoder, DWORD* count);
