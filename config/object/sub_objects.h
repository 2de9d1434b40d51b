// Small heap objects handed out by CFG_CreateSubObject: the resource accessor and the builder of
// the font substitution table. Each begins with four entry points; the first releases it.
#pragma once

#include "plat/basetypes.h"

struct ConfigObject;
struct ResourceAccessor;
struct FontSubstBuilder;

struct ResourceAccessor {
  BOOL (*Release)(ResourceAccessor* self);
  INT (*LoadString)(ResourceAccessor* self, UINT id, WCHAR* buffer, INT capacity);
  void* (*LoadResource)(ResourceAccessor* self, DWORD id, DWORD type, DWORD* size);
  void (*Trace)(ResourceAccessor* self, PCSTR label);
  ConfigObject* owner;
  DWORD_PTR zero;
  HMODULE moduleB;
  HMODULE resourceDll;
};

// The font substitution table: a 12-byte header {capacity in bytes, used bytes, entry count},
// then entries of two NUL-terminated UTF-16 face names, a 16-bit number and a 16-bit 0.
inline constexpr DWORD kFontSubstEntryBytes = 134;
inline constexpr DWORD kFontSubstFaceChars = 32;  // at most this many characters of each face

struct FontSubstBuilder {
  BOOL (*Release)(FontSubstBuilder* self);
  BOOL (*Reserve)(FontSubstBuilder* self, DWORD count);
  BOOL (*Add)(FontSubstBuilder* self, PCWSTR faceA, PCWSTR faceB, WORD value);
  BOOL (*Commit)(FontSubstBuilder* self);
  ConfigObject* owner;
  BYTE* block;
  BYTE* firstEntry;
  DWORD blockSize;
  DWORD zero1;
  DWORD capacity;  // entries
  DWORD zero2;
  DWORD writePosition;  // byte offset inside the block
};

BOOL CFG_CreateResourceAccessor(ConfigObject* object, void** out);
BOOL CFG_CreateFontSubstBuilder(ConfigObject* object, void** out);
// Writes "FontSubstTableSize", "FontSubstTableNum" and "FontSubstTable" from a table block
// whose header words are checked against the block size first.
BOOL CFG_WriteFontSubstBlock(ConfigObject* object, const BYTE* table, DWORD blockSize);
