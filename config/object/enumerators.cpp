/*
 * Builds heap objects that walk and search a caller's list through function pointers stored in the
 * object itself. The paper and source kinds keep a cursor into an array that ends at a record
 * whose kind or id is below 1, and their setters write straight into that array. The string-table
 * kind decodes packed entries as it walks and builds a hash index for lookups; both feed the same
 * getters. The objects point into the list, so it must outlive them.
 */
#include "config/object/enumerators.h"

#include <cstring>

#include "config/devmode/devmode_bytes.h"
#include "config/util/config_heap.h"
#include "config/object/config_tables.h"
#include "contracts/config/paper_records.h"
#include "plat/codepage.h"

namespace {

// ---- Paper list ----

bool Valid(const PaperRecord* r) { return r->kind > 0; }

// Tries the current record first, so a repeated search keeps its place even if an earlier record
// also matches. Otherwise it takes the first match from the start; on failure the cursor goes back
// to the first record.
template <class Match>
BOOL FindPaper(PaperEnumerator* e, Match match) {
  if (Valid(e->current) && match(*e->current)) return TRUE;
  DWORD i = 0;
  for (PaperRecord* r = e->list; Valid(r); ++r, ++i) {
    if (match(*r)) {
      e->current = r;
      e->index = i;
      return TRUE;
    }
  }
  e->current = e->list;
  e->index = 0;
  return FALSE;
}

BOOL PaperFindById(PaperEnumerator* e, LONG id) {
  return FindPaper(e, [id](const PaperRecord& r) { return r.paperId == id; });
}
BOOL PaperFindByKind(PaperEnumerator* e, LONG kind) {
  return FindPaper(e, [kind](const PaperRecord& r) { return r.kind == kind; });
}
BOOL PaperFindByName(PaperEnumerator* e, PCWSTR name) {
  if (name == nullptr) return FALSE;
  return FindPaper(e, [name](const PaperRecord& r) {
    // Equal characters up to a shared terminator are a match. If 32 characters agree without one,
    // the sought name must end right there, so a 33-character name never matches.
    for (DWORD i = 0; i < 32; ++i) {
      if (r.name[i] != name[i]) return false;
      if (name[i] == 0) return true;
    }
    return name[32] == 0;
  });
}

// Counts the records on first use and keeps the count, so records added later are not reachable by
// index. An index out of range leaves the cursor alone.
BOOL PaperSelect(PaperEnumerator* e, DWORD index) {
  if (e->count == 0)
    for (const PaperRecord* r = e->list; Valid(r); ++r) ++e->count;
  if (index >= e->count) return FALSE;
  e->current = e->list + index;
  e->index = index;
  return TRUE;
}

BOOL PaperFirst(PaperEnumerator* e) {
  e->current = e->list;
  e->index = 0;
  return Valid(e->current);
}

// Steps onto the end record before returning FALSE, and further calls stay there. With two papers,
// the first call gives TRUE at index 1, the second FALSE at index 2.
BOOL PaperNext(PaperEnumerator* e) {
  if (!Valid(e->current)) return FALSE;
  ++e->current;
  ++e->index;
  return Valid(e->current);
}

LONG PaperGet(PaperEnumerator* e, DWORD what) {
  switch (what) {
    case 1: return e->current->paperId;
    case 2: return e->current->kind;
    case 3: return static_cast<LONG>(e->index);
    case 4: return Valid(e->current) ? DM_PaperNameCrc(nullptr, e->current, e->current->paperId) : 0;
    default: return 0;
  }
}

PCWSTR PaperName(PaperEnumerator* e, DWORD what) { return what == 1 ? e->current->name : nullptr; }

BOOL PaperGetSize(PaperEnumerator* e, LONG* size, LONG* area) {
  if (!Valid(e->current)) return FALSE;
  if (size != nullptr) {
    size[0] = e->current->width;
    size[1] = e->current->length;
  }
  if (area != nullptr) std::memcpy(area, e->current->area, sizeof e->current->area);
  return TRUE;
}

constexpr DWORD kFlagBits[15] = {0,      0x100,   0x800,   0x1000,  0x400,   0x200,    0x2000,  0x4000,
                                 0x8000, 0x10000, 0x20000, 0x40000, 0x80000, 0x100000, 0x200000};
// Flags are numbers from 1 to 14, not masks, and the table gives each its bit: flag 2 tests 0x800
// and flag 4 tests 0x400. Entry 0 is a filler that keeps the numbering.
BOOL PaperTestFlag(PaperEnumerator* e, DWORD flag) {
  if (flag < 1 || flag > 14) return FALSE;
  return (e->current->flags & kFlagBits[flag]) != 0;
}

DWORD PaperValue(PaperEnumerator* e) { return e->current->value; }

bool IsUserRecord(const PaperRecord* r) { return r->kind == kUserDefinedPaperId && r->paperId == kUserDefinedPaperId; }

// Only a record whose kind and id both equal kUserDefinedPaperId may be resized, which protects
// the other papers. This variant keeps the low 16 bits of each dimension, so 0x10064 is stored as
// 100; PaperSetSize2 stores the full values.
BOOL PaperSetSize(PaperEnumerator* e, const DWORD* size, const LONG* area) {
  if (size == nullptr || area == nullptr || !IsUserRecord(e->current)) return FALSE;
  e->current->width = static_cast<LONG>(size[0] & 0xFFFF);
  e->current->length = static_cast<LONG>(size[1] & 0xFFFF);
  std::memcpy(e->current->area, area, sizeof e->current->area);
  return TRUE;
}

BOOL PaperSetSize2(PaperEnumerator* e, const LONG* size, const LONG* area) {
  if (size == nullptr || area == nullptr || !IsUserRecord(e->current)) return FALSE;
  e->current->width = size[0];
  e->current->length = size[1];
  std::memcpy(e->current->area, area, sizeof e->current->area);
  return TRUE;
}

// ---- Paper-source list ----

bool ValidSource(const PaperSourceRecord* r) { return r->sourceId >= 1; }

BOOL SourceFindById(PaperSourceEnumerator* e, LONG id) {
  if (ValidSource(e->current) && e->current->sourceId == id) return TRUE;
  for (PaperSourceRecord* r = e->list; ValidSource(r); ++r) {
    if (r->sourceId == id) {
      e->current = r;
      return TRUE;
    }
  }
  e->current = e->list;
  return FALSE;
}

BOOL SourceFirst(PaperSourceEnumerator* e) {
  e->current = e->list;
  return TRUE;
}

BOOL SourceNext(PaperSourceEnumerator* e) {
  if (!ValidSource(e->current)) return FALSE;
  ++e->current;
  return ValidSource(e->current);
}

SHORT* SourceField(PaperSourceRecord* r, DWORD what) {
  switch (what) {
    case 1: return &r->sourceId;
    case 2: return &r->value2;
    case 3: return &r->value3;
    case 4: return &r->value4;
    case 5: return &r->value5;
    default: return nullptr;
  }
}

LONG SourceGet(PaperSourceEnumerator* e, DWORD what) {
  SHORT* field = SourceField(e->current, what);
  return field != nullptr ? *field : 0;
}

// Returns TRUE even for an unknown selector. An id below 1 stored through selector 1 turns the
// record into the end of the list for later searches and steps.
BOOL SourceSet(PaperSourceEnumerator* e, DWORD what, LONG value) {
  if (SHORT* field = SourceField(e->current, what)) *field = static_cast<SHORT>(value);
  return TRUE;
}

// Returns the size in bytes with or without a buffer, so a null buffer asks for the size. The wide
// flag matters only for the short name.
DWORD SourceName(PaperSourceEnumerator* e, DWORD what, BOOL wide, void* buffer) {
  PaperSourceRecord* r = e->current;
  if (what == 1) {
    if (!wide) {
      if (buffer != nullptr) std::memcpy(buffer, r->shortName, sizeof r->shortName);
      return sizeof r->shortName;
    }
    if (buffer != nullptr) {
      WCHAR converted[18] = {};
      char shortName[19] = {};
      std::memcpy(shortName, r->shortName, sizeof r->shortName);
      MultiByteToWideChar(CP_ACP, 0, shortName, -1, converted, 18);
      converted[17] = 0;
      std::memcpy(buffer, converted, sizeof converted);
    }
    return 36;
  }
  if (what == 2) {
    if (buffer != nullptr) std::memcpy(buffer, r->name, sizeof r->name);
    return sizeof r->name;
  }
  return 0;
}

BOOL SourceSetName(PaperSourceEnumerator* e, DWORD what, BOOL wide, const void* text) {
  PaperSourceRecord* r = e->current;
  if (text == nullptr) return TRUE;
  if (what == 1) {
    std::memset(r->shortName, 0, sizeof r->shortName);
    char ansi[64] = {};
    if (wide) {
      WideCharToMultiByte(CP_ACP, 0, static_cast<PCWSTR>(text), -1, ansi, sizeof ansi - 1, nullptr, nullptr);
    } else {
      std::strncpy(ansi, static_cast<const char*>(text), sizeof ansi - 1);
    }
    std::memcpy(r->shortName, ansi, 17);
  } else if (what == 2) {
    std::memset(r->name, 0, sizeof r->name);
    CFG_CopyWide(r->name, 34, static_cast<PCWSTR>(text));
  }
  return TRUE;
}

DWORD SourceValue(PaperSourceEnumerator* e, DWORD what) { return what == 1 ? e->current->value : 0; }

// ---- String table ----

struct TableEntry {
  PCWSTR key;
  PCWSTR value;
  WORD number;
  const BYTE* next;
};

// The entry at p when it lies whole inside [p, end); false at the end or on a damaged entry.
bool ReadEntry(const BYTE* p, const BYTE* end, TableEntry* out) {
  auto text = [&](const BYTE*& q) -> PCWSTR {
    const BYTE* start = q;
    while (q + 2 <= end) {
      WORD c = DM_LoadU16(q);
      q += 2;
      if (c == 0) return reinterpret_cast<PCWSTR>(start);
    }
    return nullptr;
  };
  if (p + 2 > end || DM_LoadU16(p) == 0) return false;
  const BYTE* q = p;
  out->key = text(q);
  if (out->key == nullptr) return false;
  out->value = text(q);
  // An entry is key, value and 4 trailing bytes, of which the first two are the number. Key A with
  // value BC takes 4 + 6 + 4 = 14 bytes.
  if (out->value == nullptr || q + 4 > end) return false;
  out->number = DM_LoadU16(q);
  out->next = q + 4;
  return true;
}

// The entries follow a 12-byte header whose first two DWORDs are the capacity and the used size.
// The smaller one wins: capacity 100 with used 140 ends the table at byte 112.
const BYTE* TableEnd(const BYTE* table) {
  const DWORD used = DM_LoadU32(table + 4);
  const DWORD capacity = DM_LoadU32(table);
  return table + 12 + (used < capacity ? used : capacity);
}

// A 16-bit sum of the characters, blind to their order: AB and BA both give 131, so SameKey has to
// confirm a match.
WORD HashKey(PCWSTR key) {
  WORD hash = 0;
  for (; *key != 0; ++key) hash = static_cast<WORD>(hash + *key);
  return hash;
}

bool SameKey(PCWSTR a, PCWSTR b) {
  for (; *a != 0 || *b != 0; ++a, ++b)
    if (*a != *b) return false;
  return true;
}

// Sixteen chain heads come first, then one spare node per entry. A chain ends in a blank node; a
// new entry fills it and links the next spare as the new end. If the first two entries both hash
// to 131, the first fills node 3 and links 16, the second fills 16 and links 17. This needs zeroed
// memory from CFG_Alloc, since a next of 0 marks the end.
bool BuildIndex(StringTableEnumerator* e) {
  if (e->index != nullptr) return true;
  const BYTE* end = TableEnd(e->table);
  DWORD count = 0;
  TableEntry entry;
  for (const BYTE* p = e->firstEntry; ReadEntry(p, end, &entry) && count < 0xFFFF - 16; p = entry.next) ++count;
  e->indexSize = (count + 16) * sizeof(StringTableNode);
  e->index = static_cast<StringTableNode*>(CFG_Alloc(e->indexSize));
  if (e->index == nullptr) return false;
  WORD nextFree = 16;
  const BYTE* p = e->firstEntry;
  for (DWORD i = 0; i < count && ReadEntry(p, end, &entry); ++i, p = entry.next) {
    const WORD hash = HashKey(entry.key);
    StringTableNode* node = &e->index[hash & 15];
    while (node->next != 0) node = &e->index[node->next];
    node->hash = hash;
    node->key = entry.key;
    node->value = entry.value;
    node->number = entry.number;
    node->next = nextFree++;
  }
  return true;
}

BOOL TableRelease(StringTableEnumerator* e) {
  if (e == nullptr) return FALSE;
  CFG_HeapFree(e->index);
  return CFG_HeapFree(e);
}

void ResetWalk(StringTableEnumerator* e) {
  e->currentEntry = nullptr;
  e->nextEntry = nullptr;
  e->currentKey = nullptr;
  e->currentValue = nullptr;
  e->currentNumber = 0;
  e->found = 0;
  e->foundNode = -1;
}

// Clears the walk first, so after a failed lookup the getters return nothing and TableNext needs a
// new TableFirst. Only mode 1 can find an entry; entries with the same key are chained in table
// order, so the first wins.
BOOL TableLookup(StringTableEnumerator* e, PCWSTR key, DWORD mode) {
  if (key == nullptr || e->table == nullptr) return FALSE;
  ResetWalk(e);
  if (!BuildIndex(e)) return FALSE;
  if (mode != 1) return FALSE;
  const WORD hash = HashKey(key);
  WORD at = hash & 15;
  while (e->index[at].next != 0) {
    if (e->index[at].hash == hash && SameKey(e->index[at].key, key)) break;
    at = e->index[at].next;
  }
  if (e->index[at].hash == 0) return FALSE;
  e->foundNode = at;
  e->found = 1;
  return TRUE;
}

bool HasEntries(StringTableEnumerator* e) { return e->table != nullptr && DM_LoadU32(e->table + 4) != 0; }

// Stores nothing until the entry has been read whole, so a TableNext past the last entry returns
// FALSE and leaves the last one current.
BOOL SetCurrent(StringTableEnumerator* e, const BYTE* p) {
  TableEntry entry;
  if (!ReadEntry(p, TableEnd(e->table), &entry)) return FALSE;
  e->currentEntry = p;
  e->nextEntry = entry.next;
  e->currentKey = entry.key;
  e->currentValue = entry.value;
  e->currentNumber = entry.number;
  return TRUE;
}

BOOL TableFirst(StringTableEnumerator* e) {
  if (!HasEntries(e)) return FALSE;
  // A remaining lookup result would hide the walk, because the getters look at foundNode first.
  e->foundNode = -1;
  e->found = 0;
  return SetCurrent(e, e->firstEntry);
}

BOOL TableNext(StringTableEnumerator* e) {
  if (e->nextEntry == nullptr || !HasEntries(e)) return FALSE;
  return SetCurrent(e, e->nextEntry);
}

PCWSTR TableGet(StringTableEnumerator* e, DWORD what) {
  if (e->foundNode >= 0) {
    if (what == 1) return e->index[e->foundNode].key;
    if (what == 2) return e->index[e->foundNode].value;
    return nullptr;
  }
  if (e->currentEntry != nullptr) {
    if (what == 1) return e->currentKey;
    if (what == 2) return e->currentValue;
  }
  return nullptr;
}

DWORD TableValue(StringTableEnumerator* e, DWORD what) {
  if (what != 2) return 0;
  if (e->foundNode >= 0) return e->index[e->foundNode].number;
  return e->currentEntry != nullptr ? e->currentNumber : 0;
}

}  // namespace

BOOL CFG_CreateEnumerator(DWORD kind, void* list, void** out) {
  if (out == nullptr) return FALSE;
  *out = nullptr;
  switch (kind) {
    case ENUMKIND_Paper: {
      if (list == nullptr) return FALSE;
      // The initializer is positional and must follow the member order of PaperEnumerator. The
      // final 0 is the count, which makes PaperSelect count on first use.
      auto* e = static_cast<PaperEnumerator*>(CFG_Alloc(sizeof(PaperEnumerator)));
      if (e == nullptr) return FALSE;
      *e = {CFG_HeapFree,
            PaperFindById,
            PaperFindByKind,
            PaperFindByName,
            PaperSelect,
            PaperFirst,
            PaperNext,
            PaperGet,
            PaperName,
            PaperGetSize,
            PaperGetSize,
            PaperTestFlag,
            PaperValue,
            PaperSetSize,
            PaperSetSize2,
            static_cast<PaperRecord*>(list),
            static_cast<PaperRecord*>(list),
            0,
            0};
      *out = e;
      return TRUE;
    }
    case ENUMKIND_PaperSource: {
      auto* sources = static_cast<PaperSourceRecord*>(list);
      if (sources == nullptr || sources->sourceId < 1) return FALSE;
      auto* e = static_cast<PaperSourceEnumerator*>(CFG_Alloc(sizeof(PaperSourceEnumerator)));
      if (e == nullptr) return FALSE;
      *e = {CFG_HeapFree, SourceFindById, SourceFirst, SourceNext, SourceGet, SourceSet,
            SourceName,   SourceSetName,  SourceValue, sources,    sources};
      *out = e;
      return TRUE;
    }
    case ENUMKIND_StringTable: {
      auto* e = static_cast<StringTableEnumerator*>(CFG_Alloc(sizeof(StringTableEnumerator)));
      if (e == nullptr) return FALSE;
      // Unlike the other kinds, this one also owns its index and needs a release function of its
      // own.
      e->Release = TableRelease;
      e->Lookup = TableLookup;
      e->First = TableFirst;
      e->Next = TableNext;
      e->Get = TableGet;
      e->Value = TableValue;
      e->table = static_cast<const BYTE*>(list);
      e->firstEntry = e->table != nullptr ? e->table + 12 : nullptr;
      e->foundNode = -1;
      *out = e;
      return TRUE;
    }
    default: return FALSE;
  }
}
