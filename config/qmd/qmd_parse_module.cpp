// Handlers of the device section's blocks that only the model option module reads: paper groups
// and families, the resident-font set, the numbered default values and a few availability
// states. Descriptions written before these blocks existed simply lack them; the reader of an
// older driver skips them as unknown keywords.
#include "config/qmd/qmd_parse_internal.h"

namespace {

BOOL PaperGroupOf(QmdReader* r, PaperGroupEntry& e) {
  return QmdParseBlock(r, [&](WORD t) {
    if (t == QMD_V_MAIN) {
      e.kind = QmdNumber16(r);
      return QMD_STEP_DONE;
    }
    if (t == QMD_KW_Papers) return QmdStepOf(QmdParsePaperIds(r, e.papers));
    return QMD_STEP_SKIP;
  });
}

BOOL PaperGroupList(QmdReader* r, QmdList<PaperGroupEntry>& list) {
  return QmdParseCountedList(r, list, QMD_V_MAIN, QMD_KW_PaperGroup, PaperGroupOf);
}

BOOL PaperFamilyOf(QmdReader* r, PaperFamilyEntry& e) {
  return QmdParseBlock(r, [&](WORD t) {
    if (t == QMD_KW_PaperGroups) return QmdStepOf(PaperGroupList(r, e.groups));
    return QMD_STEP_SKIP;
  });
}

BOOL ValueRecordOf(QmdReader* r, ValueRecordEntry& e) {
  return QmdParseBlock(r, [&](WORD t) {
    if (t == QMD_V_MAIN) {
      e.kind = static_cast<SHORT>(QmdNumber(r));
      return QMD_STEP_DONE;
    }
    if (t == QMD_V_SECOND) {
      e.value = static_cast<LONG>(QmdNumber(r));
      return QMD_STEP_DONE;
    }
    return QMD_STEP_SKIP;
  });
}

BOOL StateBlock(QmdReader* r, DWORD& field) {
  return QmdValueBlock(r, QMD_V_MAIN, [&] { field = QmdWord(r, AvailabilityKeywords); });
}

// The set is named by one letter; an empty value names none.
BOOL FontSetBlock(QmdReader* r, WORD& letter) {
  return QmdValueBlock(r, QMD_V_NAME, [&] {
    const char* value = QMD_NextValue(r);
    letter = value != nullptr ? static_cast<BYTE>(value[0]) : 0;
  });
}

}  // namespace

void QmdFreeNested(PaperGroupEntry& e) { QmdFreeList(e.papers); }
void QmdFreeNested(PaperFamilyEntry& e) { QmdFreeList(e.groups); }

QmdStep QmdParseModuleDescription(QmdReader* r, WORD token, ModuleDescription& s) {
  switch (token) {
    case QMD_KW_PaperGroups: return QmdStepOf(PaperGroupList(r, s.paperGroups));
    case QMD_KW_PaperFamilies:
      return QmdStepOf(QmdParseCountedList(r, s.paperFamilies, QMD_V_MAIN, QMD_KW_PaperFamily, PaperFamilyOf));
    case QMD_KW_FontSet: return QmdStepOf(FontSetBlock(r, s.fontSetLetter));
    case QMD_KW_BoxNames: return QmdStepOf(StateBlock(r, s.boxNameState));
    case QMD_KW_DefaultCollation: return QmdStepOf(StateBlock(r, s.collationState));
    case QMD_KW_SecondBinGroup: return QmdStepOf(StateBlock(r, s.secondBinGroupState));
    case QMD_KW_OffsetStacking: return QmdStepOf(StateBlock(r, s.offsetStackingState));
    case QMD_KW_SourceOption: return QmdStepOf(StateBlock(r, s.sourceOptionState));
    case QMD_KW_ValueRecords:
      return QmdStepOf(QmdParseCountedList(r, s.valueRecords, QMD_V_MAIN, QMD_KW_ValueRecord, ValueRecordOf));
    case QMD_KW_ExtraSource: return QmdStepOf(StateBlock(r, s.extraSourceState));
    default: return QMD_STEP_SKIP;
  }
}

void QmdFreeModuleDescription(ModuleDescription& s) {
  QmdFreeList(s.paperGroups);
  QmdFreeList(s.paperFamilies);
  QmdFreeList(s.valueRecords);
}
