// Handlers of the option units (block 0x189 of the device section).
#include "config/qmd/qmd_parse_internal.h"

namespace {

// The number is cut to 16 bits while the value keeps all 32, so 65536 would be stored as 0 in the
// first and unchanged in the second.
BOOL Unit1Of(QmdReader* r, OptionUnit1Entry& e) {
  return QmdParseBlock(r, [&](WORD t) {
    if (t == QMD_V_NAME) {
      QmdText(r, e.name);
      return QMD_STEP_DONE;
    }
    if (t == QMD_V_MAIN) {
      e.number = QmdNumber16(r);
      return QMD_STEP_DONE;
    }
    if (t == QMD_V_SECOND) {
      e.value = QmdNumber(r);
      return QMD_STEP_DONE;
    }
    return QMD_STEP_SKIP;
  });
}

// The item index lives inside QmdParseCountedList, so a repeated QMD_KW_UnitFonts block starts
// again at the first font, and its count frees the array read before.
BOOL FontUnitOf(QmdReader* r, FontUnit& e) {
  return QmdParseBlock(r, [&](WORD t) {
    if (t == QMD_V_NAME) {
      QmdText(r, e.name);
      return QMD_STEP_DONE;
    }
    if (t == QMD_V_MAIN) {
      e.unitId = QmdNumber16(r);
      return QMD_STEP_DONE;
    }
    if (t == QMD_KW_UnitFonts)
      return QmdStepOf(QmdParseCountedList(r, e.fonts, QMD_V_MAIN, QMD_KW_Font, QmdParseFontEntry));
    return QMD_STEP_SKIP;
  });
}

// Uses the same element parser as the output bins, so each paper of a unit can carry its own
// feature restrictions.
BOOL PaperUnitOf(QmdReader* r, PaperUnit& e) {
  return QmdParseBlock(r, [&](WORD t) {
    if (t == QMD_V_NAME) {
      QmdText(r, e.name);
      return QMD_STEP_DONE;
    }
    if (t == QMD_KW_Papers)
      return QmdStepOf(QmdParseCountedList(r, e.papers, QMD_V_MAIN, QMD_KW_Paper, QmdParseBinPaperEntry));
    return QMD_STEP_SKIP;
  });
}

BOOL FeederUnitOf(QmdReader* r, FeederUnit& e) {
  return QmdParseBlock(r, [&](WORD t) {
    if (t == QMD_V_NAME) {
      QmdText(r, e.name);
      return QMD_STEP_DONE;
    }
    if (t == QMD_KW_Sources)
      return QmdStepOf(QmdParseCountedList(r, e.sources, QMD_V_MAIN, QMD_KW_Source, QmdParseSourceEntry));
    return QMD_STEP_SKIP;
  });
}

BOOL FinisherUnitOf(QmdReader* r, FinisherUnit& e) {
  return QmdParseBlock(r, [&](WORD t) {
    if (t == QMD_V_NAME) {
      QmdText(r, e.name);
      return QMD_STEP_DONE;
    }
    if (t == QMD_KW_OutputBins)
      return QmdStepOf(QmdParseCountedList(r, e.bins, QMD_V_MAIN, QMD_KW_OutputBin, QmdParseBinEntry));
    // The set is embedded in the unit, but its staple and fold arrays are on the heap;
    // QmdFreeNested below has to release them along with the bins.
    if (t == QMD_KW_Finishing) return QmdStepOf(QmdParseFinishingSet(r, e.finishingState, e.finishing));
    return QMD_STEP_SKIP;
  });
}

}  // namespace

void QmdFreeNested(FontUnit& e) { QmdFreeList(e.fonts); }
void QmdFreeNested(PaperUnit& e) { QmdFreeList(e.papers); }
// Freeing runs down the nesting: each source in the list releases its paper array before the
// source array itself goes.
void QmdFreeNested(FeederUnit& e) { QmdFreeList(e.sources); }
void QmdFreeNested(FinisherUnit& e) {
  QmdFreeList(e.bins);
  QmdFreeNested(e.finishing);
}

// Each list here has its flag under [2] and its count under [3], whereas the lists nested in the
// units count under [2]. Flag and count may come in either order, because setting the count does
// not touch the flag. With a count of 2, a third unit is parsed into a scratch element whose
// nested arrays are released at once. Lists filled before a failure stay allocated for the owner
// to free.
BOOL QmdParseOptionUnits(QmdReader* r, OptionUnitSection& s) {
  return QmdParseBlock(r, [&](WORD t) {
    switch (t) {
      case QMD_KW_Units1: return QmdStepOf(QmdParseFlagList(r, s.list18A, TrueFalseKeywords, QMD_KW_Unit1, Unit1Of));
      case QMD_KW_FontUnits:
        return QmdStepOf(QmdParseFlagList(r, s.fontUnits, TrueFalseKeywords, QMD_KW_FontUnit, FontUnitOf));
      case QMD_KW_PaperUnits:
        return QmdStepOf(QmdParseFlagList(r, s.paperUnits, TrueFalseKeywords, QMD_KW_PaperUnit, PaperUnitOf));
      case QMD_KW_FeederUnits:
        return QmdStepOf(QmdParseFlagList(r, s.feederUnits, TrueFalseKeywords, QMD_KW_FeederUnit, FeederUnitOf));
      case QMD_KW_FinisherUnits:
        return QmdStepOf(QmdParseFlagList(r, s.finisherUnits, TrueFalseKeywords, QMD_KW_FinisherUnit, FinisherUnitOf));
      case QMD_KW_NameUnits:
        return QmdStepOf(QmdParseFlagList(r, s.nameUnits, TrueFalseKeywords, QMD_KW_NameItem, QmdParseNameEntry));
      case QMD_KW_StorageUnits:
        return QmdStepOf(QmdParseFlagList(r, s.storageUnits, TrueFalseKeywords, QMD_KW_Storage, QmdParseStorageEntry));
      case QMD_KW_MemoryUnits:
        return QmdStepOf(QmdParseFlagList(r, s.memoryUnits, TrueFalseKeywords, QMD_KW_Memory, QmdParseMemoryEntry));
      default: return QMD_STEP_SKIP;
    }
  });
}
