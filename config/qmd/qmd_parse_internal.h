// Building blocks of the description's block handlers: the block loop, value readers and counted
// lists. Internal to the parser.
#pragma once

#include "config/qmd/qmd_description.h"
#include "contracts/formats/qmd_format.h"
#include "contracts/formats/qmd_keyword_ids.h"
#include "config/qmd/qmd_keywords.h"
#include "config/qmd/qmd_memory.h"
#include "config/qmd/qmd_reader.h"

// What a handler did with one token of its block.
enum QmdStep { QMD_STEP_FAILED = 0, QMD_STEP_DONE = 1, QMD_STEP_SKIP = 2 };

inline QmdStep QmdStepOf(BOOL ok) { return ok ? QMD_STEP_DONE : QMD_STEP_FAILED; }

// Reads the tokens of the block just opened until its 0; tokens the handler does not know are
// skipped. The token stream ending inside the block fails the parse.
template <class Handler>
BOOL QmdParseBlock(QmdReader* r, Handler&& handle) {
  for (;;) {
    WORD t;
    if (!QMD_NextToken(r, &t)) return QMD_Fail(r, QMD_E_TRUNCATED);
    if (t == QMD_TOKEN_END) return TRUE;
    const QmdStep step = handle(t);
    if (step == QMD_STEP_FAILED) return FALSE;
    if (step == QMD_STEP_SKIP && !QMD_SkipItem(r, t)) return FALSE;
  }
}

inline DWORD QmdNumber(QmdReader* r) { return static_cast<DWORD>(QMD_ParseInt(QMD_NextValue(r))); }
inline WORD QmdNumber16(QmdReader* r) { return static_cast<WORD>(QmdNumber(r)); }
inline DWORD QmdWord(QmdReader* r, const QmdKeywordRow* table) { return QMD_LookupKeyword(table, QMD_NextValue(r)); }
inline WORD QmdWord16(QmdReader* r, const QmdKeywordRow* table) { return static_cast<WORD>(QmdWord(r, table)); }
template <SIZE_T N>
void QmdText(QmdReader* r, WCHAR (&field)[N]) {
  QMD_ReadWideString(field, N, r);
}

// A block whose only interesting content is value token `wanted`, read into `read`.
template <class Reader>
BOOL QmdValueBlock(QmdReader* r, WORD wanted, Reader&& read) {
  return QmdParseBlock(r, [&](WORD t) {
    if (t != wanted) return QMD_STEP_SKIP;
    read();
    return QMD_STEP_DONE;
  });
}

// Release of nested arrays, one overload per element type that owns any.
void QmdFreeNested(FinishingSet& e);
void QmdFreeNested(PaperEntry& e);
void QmdFreeNested(SourceEntry& e);
void QmdFreeNested(BinEntry& e);
void QmdFreeNested(HalftoneMode& e);
void QmdFreeNested(FontUnit& e);
void QmdFreeNested(PaperUnit& e);
void QmdFreeNested(FeederUnit& e);
void QmdFreeNested(FinisherUnit& e);
void QmdFreeNested(PaperGroupEntry& e);
void QmdFreeNested(PaperFamilyEntry& e);
template <class T>
void QmdFreeNested(T&) {}

template <class T>
void QmdFreeList(QmdList<T>& list) {
  if (list.items != nullptr) {
    for (WORD i = 0; i < list.count; ++i) QmdFreeNested(list.items[i]);
    QMD_Free(list.items);
  }
  list.items = nullptr;
  list.count = 0;
}

// A count value: the list's old array goes, count + 1 zeroed elements come (none for 0).
template <class T>
BOOL QmdSetCount(QmdReader* r, QmdList<T>& list, WORD count, void (*endMark)(T&) = nullptr) {
  QmdFreeList(list);
  if (count == 0) return TRUE;
  const ULONGLONG bytes = (static_cast<ULONGLONG>(count) + 1) * sizeof(T);
  if (bytes > r->allocationBudget) return QMD_Fail(r, QMD_E_COUNTS);
  r->allocationBudget -= bytes;
  list.items = static_cast<T*>(QMD_Alloc(static_cast<SIZE_T>(bytes)));
  if (list.items == nullptr) return QMD_Fail(r, QMD_E_MEMORY);
  list.count = count;
  if (endMark != nullptr) endMark(list.items[count]);
  return TRUE;
}

template <class T>
BOOL QmdReadCount(QmdReader* r, QmdList<T>& list, void (*endMark)(T&) = nullptr) {
  return QmdSetCount(r, list, QmdNumber16(r), endMark);
}

// One item of a list: parsed into the next element, or into a dropped scratch element when the
// list has no room for it (items before the count and beyond it still consume their values).
template <class T, class Parse>
BOOL QmdListItem(QmdList<T>& list, SIZE_T& index, Parse&& parse) {
  T scratch{};
  T* target = (list.items != nullptr && index < list.count) ? &list.items[index] : &scratch;
  ++index;
  const BOOL ok = parse(*target);
  if (target == &scratch) QmdFreeNested(scratch);
  return ok;
}

// Element parsers shared between sections.
BOOL QmdParseFontEntry(QmdReader* r, FontEntry& e);
BOOL QmdParseStorageEntry(QmdReader* r, StorageEntry& e);
BOOL QmdParseMemoryEntry(QmdReader* r, MemoryEntry& e);
BOOL QmdParseNameEntry(QmdReader* r, QmdNameEntry& e);
BOOL QmdParseSourceEntry(QmdReader* r, SourceEntry& e);
// Block 0x159 of paper ids: count [2], items 0x15B whose every [2] fills the next slot.
BOOL QmdParsePaperIds(QmdReader* r, QmdList<WORD>& papers);
BOOL QmdParseBinEntry(QmdReader* r, BinEntry& e);
BOOL QmdParseBinPaperEntry(QmdReader* r, BinPaperEntry& e);
BOOL QmdParseHalftoneEntry(QmdReader* r, HalftoneEntry& e);
// Block 0x142 with its full content (device and finisher units); `state` receives its [2].
BOOL QmdParseFinishingSet(QmdReader* r, DWORD& state, FinishingSet& set);
// Block 0x164: only the [2] of 0x142 (when `state` is given) and of the eleven feature keywords.
BOOL QmdParseRestriction(QmdReader* r, DWORD* state, DWORD (&features)[QMD_FIN_COUNT]);
// A list block `K: count [countToken], item I` parsed into `list` with `parse` per item.
template <class T, class Parse>
BOOL QmdParseCountedList(QmdReader* r, QmdList<T>& list, WORD countToken, WORD itemKeyword, Parse&& parse,
                         void (*endMark)(T&) = nullptr) {
  SIZE_T index = 0;
  return QmdParseBlock(r, [&](WORD t) {
    if (t == countToken) return QmdStepOf(QmdReadCount(r, list, endMark));
    if (t == itemKeyword) return QmdStepOf(QmdListItem(list, index, [&](T& e) { return parse(r, e); }));
    return QMD_STEP_SKIP;
  });
}
// The common list shape: flag or state [2], count [3], item I.
template <class T, class Parse>
BOOL QmdParseFlagList(QmdReader* r, QmdList<T>& list, const QmdKeywordRow* flagTable, WORD itemKeyword, Parse&& parse,
                      void (*endMark)(T&) = nullptr) {
  SIZE_T index = 0;
  return QmdParseBlock(r, [&](WORD t) {
    if (t == QMD_V_MAIN) {
      list.flag = QmdWord(r, flagTable);
      return QMD_STEP_DONE;
    }
    if (t == QMD_V_SECOND) return QmdStepOf(QmdReadCount(r, list, endMark));
    if (t == itemKeyword) return QmdStepOf(QmdListItem(list, index, [&](T& e) { return parse(r, e); }));
    return QMD_STEP_SKIP;
  });
}

// Section handlers.
BOOL QmdParseGeneralSection(QmdReader* r, GeneralSection& s);
BOOL QmdParseDeviceSection(QmdReader* r, DeviceSection& s);
BOOL QmdParseOptionUnits(QmdReader* r, OptionUnitSection& s);
// The module's blocks 0x1B2 .. 0x1BE of the device section; QMD_STEP_SKIP for any other token.
QmdStep QmdParseModuleDescription(QmdReader* r, WORD token, ModuleDescription& s);
void QmdFreeModuleDescription(ModuleDescription& s);
BOOL QmdParseSupplementSection(QmdReader* r, SupplementSection& s);
BOOL QmdParseConfigFileRef(QmdReader* r, ConfigFileRef& s);
void QmdFreeDeviceSection(DeviceSection& s);
