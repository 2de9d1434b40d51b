// Enumerators over the configuration lists: the paper list, the paper-source list and string
// tables such as the font substitution table. Each is a heap object whose first words are its
// entry points (the first releases it), followed by its cursor; it does not own its list.
#pragma once

#include "plat/basetypes.h"

struct PaperRecord;
struct PaperSourceRecord;

enum EnumeratorKind : DWORD {
  ENUMKIND_Paper = 1,
  ENUMKIND_PaperSource = 2,
  ENUMKIND_StringTable = 3,
};

struct PaperEnumerator {
  BOOL (*Release)(void* self);
  BOOL (*FindById)(PaperEnumerator*, LONG id);
  BOOL (*FindByKind)(PaperEnumerator*, LONG kind);
  BOOL (*FindByName)(PaperEnumerator*, PCWSTR name);
  BOOL (*Select)(PaperEnumerator*, DWORD index);
  BOOL (*First)(PaperEnumerator*);
  BOOL (*Next)(PaperEnumerator*);
  LONG (*Get)(PaperEnumerator*, DWORD what);
  PCWSTR (*Name)(PaperEnumerator*, DWORD what);
  BOOL (*GetSize)(PaperEnumerator*, LONG* size, LONG* area);
  BOOL (*GetSize2)(PaperEnumerator*, LONG* size, LONG* area);
  BOOL (*TestFlag)(PaperEnumerator*, DWORD flag);
  DWORD (*Value)(PaperEnumerator*);
  BOOL (*SetSize)(PaperEnumerator*, const DWORD* size, const LONG* area);
  BOOL (*SetSize2)(PaperEnumerator*, const LONG* size, const LONG* area);
  PaperRecord* list;
  PaperRecord* current;
  DWORD index;
  DWORD count;  // 0 until counted
};

struct PaperSourceEnumerator {
  BOOL (*Release)(void* self);
  BOOL (*FindById)(PaperSourceEnumerator*, LONG id);
  BOOL (*First)(PaperSourceEnumerator*);
  BOOL (*Next)(PaperSourceEnumerator*);
  LONG (*Get)(PaperSourceEnumerator*, DWORD what);
  BOOL (*Set)(PaperSourceEnumerator*, DWORD what, LONG value);
  DWORD (*Name)(PaperSourceEnumerator*, DWORD what, BOOL wide, void* buffer);
  BOOL (*SetName)(PaperSourceEnumerator*, DWORD what, BOOL wide, const void* text);
  DWORD (*Value)(PaperSourceEnumerator*, DWORD what);
  PaperSourceRecord* list;
  PaperSourceRecord* current;
};

struct StringTableNode {
  WORD hash;
  WORD next;  // 0: none
  PCWSTR key;
  PCWSTR value;
  WORD number;
};

struct StringTableEnumerator {
  BOOL (*Release)(StringTableEnumerator*);
  BOOL (*Lookup)(StringTableEnumerator*, PCWSTR key, DWORD mode);
  BOOL (*First)(StringTableEnumerator*);
  BOOL (*Next)(StringTableEnumerator*);
  PCWSTR (*Get)(StringTableEnumerator*, DWORD what);
  DWORD (*Value)(StringTableEnumerator*, DWORD what);
  const BYTE* table;
  const BYTE* firstEntry;
  const BYTE* currentEntry;
  const BYTE* nextEntry;
  DWORD found;
  PCWSTR currentKey;
  PCWSTR currentValue;
  WORD currentNumber;
  StringTableNode* index;
  DWORD indexSize;
  LONG foundNode;  // -1 when none
};

// Creates an enumerator of the kind over the list; FALSE for another kind, a missing list (a
// string table may be null), a paper-source list whose first id is below 1, or no memory.
BOOL CFG_CreateEnumerator(DWORD kind, void* list, void** out);
