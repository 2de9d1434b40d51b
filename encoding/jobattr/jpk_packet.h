// Job-attribute packets: a 20-byte big-endian header (magic CD CA) followed by attribute data,
// an attribute list, keyword strings or a framed block of the page stream.
//
// The packet is a stored wire format: every field is written byte by byte, multi-byte numbers
// big-endian unless a field says memory order. Every builder bounds its writes by the packet
// buffer's capacity and refuses (size 0) what does not fit.
#pragma once

#include "encoding/jobattr/jpk_block.h"  // header size, block packets (the output stream frames with them)
#include "plat/basetypes.h"

inline constexpr BYTE kJpkMagic0 = 0xCD;
inline constexpr BYTE kJpkMagic1 = 0xCA;
// The largest packet any builder makes: the attribute list of JPK_BuildModeList. Every single
// attribute (strings of at most 255 bytes, lists of at most 255 entries cut to the room left)
// fits in it as well.
inline constexpr DWORD kJpkPacketCapacity = 2078;

// Header flag bits.
inline constexpr BYTE kJpkFlagTag = 0x08;

// Login mode of the header template: user and password codes in the header.
inline constexpr WORD kJpkLoginMode = 3;

// Opcodes.
inline constexpr WORD kJpkOpJobAttribute = 18;
inline constexpr WORD kJpkOpPageAttribute = 21;
inline constexpr WORD kJpkOpFinishingAttribute = 24;
inline constexpr WORD kJpkOpStrings = 29;
inline constexpr WORD kJpkOpList = 107;

// The packet buffer of a section: the job's header template at its start, room for the
// largest packet behind it.
struct JobAttributePacket {
  BYTE bytes[kJpkPacketCapacity];
};

// Byte order of the wire.
constexpr WORD JPK_Swap16(WORD v) { return static_cast<WORD>((v >> 8) | (v << 8)); }
constexpr DWORD JPK_Swap32(DWORD v) { return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24); }
void JPK_PutWord(BYTE* at, WORD value);   // big-endian
void JPK_PutLong(BYTE* at, DWORD value);  // big-endian
WORD JPK_GetWord(const BYTE* at);
DWORD JPK_GetLong(const BYTE* at);

// The header template of a job.
void JPK_InitHeader(BYTE header[kJpkHeaderSize], WORD tag, WORD mode, LONG userCode, LONG passwordCode);
// A login text read as a signed decimal: optional sign, digits up to the first non-digit.
LONG JPK_ParseLoginCode(const char* text);

// The mode byte of opcode 17 and of the list's mode entry.
BYTE JPK_ModeByte(WORD mode);

// Fixed-form builders: the packet holds the template; each returns the packet size.
DWORD JPK_EncodeOp17(JobAttributePacket* packet, WORD mode, DWORD value);
DWORD JPK_EncodeOp19(JobAttributePacket* packet);
DWORD JPK_EncodeOp20(JobAttributePacket* packet);
DWORD JPK_EncodeOp22(JobAttributePacket* packet);
DWORD JPK_EncodeOp23(JobAttributePacket* packet);
DWORD JPK_EncodeOp25(JobAttributePacket* packet);
// Keyword packets: opcode 29 with the class value 0x2000 (A) or 143 (B); the strings follow.
void JPK_EncodeOp29A(JobAttributePacket* packet);
void JPK_EncodeOp29B(JobAttributePacket* packet);
DWORD JPK_EncodeUserStrings(JobAttributePacket* packet, const char* s1, const char* s2, const char* s3);
DWORD JPK_EncodeUserStrings2(JobAttributePacket* packet, WORD value, const char* s1, const char* s2);

// Attribute lists: while a list is built its first word (memory order) holds the running size.
bool JPK_IsListUnderConstruction(const JobAttributePacket* packet);
DWORD JPK_ListSize(const JobAttributePacket* packet);
void JPK_SetListSize(JobAttributePacket* packet, DWORD size);
DWORD JPK_FinishList(JobAttributePacket* packet);

// A new zero-filled attribute list from the template, with the mode entry (ListMode) and, for
// the modes that carry one, the mode record (ListModeRecord) of `record` ({kind, number, word,
// code, text}).
struct JpkModeRecord {
  BYTE kind;         // 1..4; other kinds add no entry
  DWORD number;      // kind 2
  WORD word;         // kind 3
  WORD code;         // kind 4; 0 = 17
  const char* text;  // kind 4
};
struct JpkListHeap {
  void* (*Alloc)(void* owner, SIZE_T size);  // zero-filled; null on failure
  void* owner;
};
JobAttributePacket* JPK_BuildModeList(const BYTE header[kJpkHeaderSize], WORD mode, const JpkModeRecord* record,
                                      const JpkListHeap& heap);
