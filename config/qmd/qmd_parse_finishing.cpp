// Handlers of finishing blocks (0x142 in the device section and in finisher units, 0x164 in papers)
// and of the paper-related elements shared by several lists.
#include "config/qmd/qmd_parse_internal.h"

namespace {

// The eleven feature keywords, in the order of FinishingSet::states.
constexpr WORD kFeatureKeywords[QMD_FIN_COUNT] = {
    QMD_KW_Duplex,     QMD_KW_Feature144, QMD_KW_Feature145, QMD_KW_Feature146, QMD_KW_Feature147, QMD_KW_Handling,
    QMD_KW_Feature14A, QMD_KW_Feature14B, QMD_KW_Staple,     QMD_KW_Fold,       QMD_KW_Feature155};

// The result indexes both FinishingSet::states and the features array of a restriction, so the
// table order has to match the QMD_FIN_ constants that FeatureBlock switches on. QMD_KW_Duplex
// gives 0 and QMD_KW_Staple, the ninth entry, gives 8. Callers treat -1 as a token to skip and
// must test for it before indexing.
int FeatureIndex(WORD keyword) {
  for (int i = 0; i < QMD_FIN_COUNT; ++i) {
    if (kFeatureKeywords[i] == keyword) return i;
  }
  return -1;
}

// Applied by QmdSetCount to the extra element at items[count], so code that walks the array
// without the count can stop there. A count of 0 allocates no array and therefore leaves no mark.
void MarkStaple(StaplePositionEntry& e) { e.position = QMD_MISSING_WORD; }
void MarkFold(FoldEntry& e) { e.fold = QMD_MISSING_WORD; }

BOOL StaplePosition(QmdReader* r, StaplePositionEntry& e) {
  return QmdParseBlock(r, [&](WORD t) {
    if (t == QMD_V_NAME) {
      QmdText(r, e.name);
      return QMD_STEP_DONE;
    }
    if (t == QMD_V_MAIN) {
      e.position = QmdWord16(r, StaplePositionKeywords);
      return QMD_STEP_DONE;
    }
    return QMD_STEP_SKIP;
  });
}

BOOL FoldKind(QmdReader* r, FoldEntry& e) {
  return QmdParseBlock(r, [&](WORD t) {
    if (t == QMD_V_MAIN) {
      e.fold = QmdWord16(r, FoldKeywords);
      return QMD_STEP_DONE;
    }
    if (t == QMD_V_SECOND) {
      e.number = QmdNumber(r);
      return QMD_STEP_DONE;
    }
    return QMD_STEP_SKIP;
  });
}

// The state [2] of a feature block plus, for the full set, the feature's own sub-blocks.
BOOL FeatureBlock(QmdReader* r, int feature, FinishingSet& set) {
  // Declared outside the handler so that it survives from one token to the next: a second
  // QMD_KW_FoldKinds block in the same feature continues after the last fold instead of
  // overwriting the first.
  SIZE_T foldIndex = 0;
  return QmdParseBlock(r, [&](WORD t) {
    // Tested before the switch because every feature keeps its state under the same token,
    // including those that have no case of their own below.
    if (t == QMD_V_MAIN) {
      set.states[feature] = QmdWord(r, AvailabilityKeywords);
      return QMD_STEP_DONE;
    }
    switch (feature) {
      case QMD_FIN_HANDLING:
        if (t == QMD_KW_HandlingMode)
          return QmdStepOf(QmdValueBlock(r, QMD_V_MAIN, [&] { set.handlingMode = QmdWord16(r, HandlingKeywords); }));
        break;
      case QMD_FIN_14B:
        if (t == QMD_KW_Feature14BNumbers)
          return QmdStepOf(QmdParseBlock(r, [&](WORD k) {
            if (k == QMD_V_NUMBER_A) {
              set.numbers14C[0] = QmdNumber(r);
              return QMD_STEP_DONE;
            }
            if (k == QMD_V_NUMBER_B) {
              set.numbers14C[1] = QmdNumber(r);
              return QMD_STEP_DONE;
            }
            return QMD_STEP_SKIP;
          }));
        if (t == QMD_KW_Feature14BFlag)
          return QmdStepOf(QmdValueBlock(r, QMD_V_MAIN, [&] { set.flag14D = QmdWord(r, TrueFalseKeywords); }));
        break;
      case QMD_FIN_STAPLE:
        if (t == QMD_KW_StapleNumber)
          return QmdStepOf(QmdValueBlock(r, QMD_V_NUMBER_A, [&] { set.stapleNumber = QmdNumber(r); }));
        // Count and items share this one block, so the generic counted list fits; the fold feature
        // below is laid out differently.
        if (t == QMD_KW_StaplePositions)
          return QmdStepOf(QmdParseCountedList(r, set.staplePositions, QMD_V_MAIN, QMD_KW_StaplePosition,
                                               StaplePosition, MarkStaple));
        break;
      case QMD_FIN_FOLD:
        // The fold count stands in the feature block itself while the items sit one level deeper
        // in QMD_KW_FoldKinds, so count and items are handled apart and share only set.folds and
        // foldIndex. The count has to come first, since items read before it go to a scratch
        // element.
        if (t == QMD_V_SECOND) return QmdStepOf(QmdReadCount(r, set.folds, MarkFold));
        if (t == QMD_KW_FoldKinds)
          return QmdStepOf(QmdParseBlock(r, [&](WORD k) {
            if (k != QMD_KW_FoldKind) return QMD_STEP_SKIP;
            // With a count of 2, the first two items fill folds 0 and 1; a third is still parsed,
            // to consume its tokens, and then dropped.
            return QmdStepOf(QmdListItem(set.folds, foldIndex, [&](FoldEntry& e) { return FoldKind(r, e); }));
          }));
        break;
      case QMD_FIN_155:
        if (t == QMD_KW_Feature155Number)
          return QmdStepOf(QmdValueBlock(r, QMD_V_NUMBER_A, [&] { set.number156 = QmdNumber(r); }));
        break;
      default: break;
    }
    return QMD_STEP_SKIP;
  });
}

}  // namespace

// Releases the two arrays the set owns, not the set itself, which is embedded in its owner.
// QmdFreeList leaves each list null with count 0, so a repeated call does nothing.
void QmdFreeNested(FinishingSet& e) {
  QmdFreeList(e.staplePositions);
  QmdFreeList(e.folds);
}

// Two levels of state are kept apart: the block's own [2] goes to the caller's `state`, while the
// [2] inside each feature block goes to set.states at that feature's index.
BOOL QmdParseFinishingSet(QmdReader* r, DWORD& state, FinishingSet& set) {
  return QmdParseBlock(r, [&](WORD t) {
    if (t == QMD_V_MAIN) {
      state = QmdWord(r, AvailabilityKeywords);
      return QMD_STEP_DONE;
    }
    const int feature = FeatureIndex(t);
    if (feature < 0) return QMD_STEP_SKIP;
    return QmdStepOf(FeatureBlock(r, feature, set));
  });
}

// Unlike FeatureBlock, this keeps just the availability of each feature; sub-blocks such as staple
// positions are skipped, so nothing is allocated here.
BOOL QmdParseRestriction(QmdReader* r, DWORD* state, DWORD (&features)[QMD_FIN_COUNT]) {
  return QmdParseBlock(r, [&](WORD t) {
    if (t != QMD_KW_Finishing) return QMD_STEP_SKIP;
    return QmdStepOf(QmdParseBlock(r, [&](WORD k) {
      // When `state` is null the token goes on to FeatureIndex, which does not find it, and the
      // value is skipped like an unknown one.
      if (k == QMD_V_MAIN && state != nullptr) {
        *state = QmdWord(r, AvailabilityKeywords);
        return QMD_STEP_DONE;
      }
      const int feature = FeatureIndex(k);
      if (feature < 0) return QMD_STEP_SKIP;
      return QmdStepOf(QmdValueBlock(r, QMD_V_MAIN, [&] { features[feature] = QmdWord(r, AvailabilityKeywords); }));
    }));
  });
}

// Passes null for the state, so of the restriction only the per-feature values reach the entry.
BOOL QmdParseBinPaperEntry(QmdReader* r, BinPaperEntry& e) {
  return QmdParseBlock(r, [&](WORD t) {
    if (t == QMD_V_MAIN) {
      e.paper = QmdWord16(r, PaperKeywords);
      return QMD_STEP_DONE;
    }
    if (t == QMD_KW_Restriction) return QmdStepOf(QmdParseRestriction(r, nullptr, e.finishing));
    return QMD_STEP_SKIP;
  });
}

// QmdFreeList calls this for each element before it frees the element array, so the inner paper
// arrays go first.
void QmdFreeNested(SourceEntry& e) { QmdFreeList(e.papers); }
void QmdFreeNested(BinEntry& e) { QmdFreeList(e.papers); }

namespace {
void MarkSourcePaper(WORD& paper) { paper = QMD_MISSING_WORD; }
}  // namespace

BOOL QmdParsePaperIds(QmdReader* r, QmdList<WORD>& papers) {
  // Every [2] of the paper items fills the next slot, however the items group them.
  SIZE_T index = 0;
  return QmdParseBlock(r, [&](WORD k) {
    if (k == QMD_V_MAIN) return QmdStepOf(QmdReadCount(r, papers, MarkSourcePaper));
    if (k != QMD_KW_Paper) return QMD_STEP_SKIP;
    // A slot is taken per value, not per item. With a count of 3, one item holding two values and
    // another holding one fill slots 0, 1 and 2; an item without a value takes no slot.
    return QmdStepOf(QmdParseBlock(r, [&](WORD v) {
      if (v != QMD_V_MAIN) return QMD_STEP_SKIP;
      return QmdStepOf(QmdListItem(papers, index, [&](WORD& paper) {
        paper = QmdWord16(r, PaperKeywords);
        return TRUE;
      }));
    }));
  });
}

BOOL QmdParseSourceEntry(QmdReader* r, SourceEntry& e) {
  return QmdParseBlock(r, [&](WORD t) {
    if (t == QMD_V_NAME) {
      QmdText(r, e.name);
      return QMD_STEP_DONE;
    }
    if (t == QMD_V_MAIN) {
      e.bin = QmdWord16(r, BinKeywords);
      return QMD_STEP_DONE;
    }
    if (t != QMD_KW_Papers) return QMD_STEP_SKIP;
    return QmdStepOf(QmdParsePaperIds(r, e.papers));
  });
}

// Papers here are full entries with restrictions, not bare ids as in a source. Each QMD_KW_Paper
// block therefore takes one slot even if it holds no [2], and no end mark is set, so the element
// after the last stays zeroed.
BOOL QmdParseBinEntry(QmdReader* r, BinEntry& e) {
  return QmdParseBlock(r, [&](WORD t) {
    if (t == QMD_V_NAME) {
      QmdText(r, e.name);
      return QMD_STEP_DONE;
    }
    if (t == QMD_V_MAIN) {
      e.destination = QmdWord16(r, DestinationKeywords);
      return QMD_STEP_DONE;
    }
    if (t == QMD_KW_Papers)
      return QmdStepOf(QmdParseCountedList(r, e.papers, QMD_V_MAIN, QMD_KW_Paper, QmdParseBinPaperEntry));
    return QMD_STEP_SKIP;
  });
}

BOOL QmdParseHalftoneEntry(QmdReader* r, HalftoneEntry& e) {
  return QmdParseBlock(r, [&](WORD t) {
    if (t == QMD_V_NAME) {
      QmdText(r, e.name);
      return QMD_STEP_DONE;
    }
    if (t == QMD_V_MAIN) {
      e.halftone = QmdWord16(r, HalftoneKeywords);
      return QMD_STEP_DONE;
    }
    if (t == QMD_V_COLORSPACE) {
      e.colorSpace = QmdWord16(r, ColorSpaceKeywords);
      return QMD_STEP_DONE;
    }
    return QMD_STEP_SKIP;
  });
}

BOOL QmdParseFontEntry(QmdReader* r, FontEntry& e) {
  return QmdParseBlock(r, [&](WORD t) {
    switch (t) {
      case QMD_V_NAME: QmdText(r, e.name); return QMD_STEP_DONE;
      case QMD_V_MAIN: e.encoding = QmdWord16(r, FontEncodingKeywords); return QMD_STEP_DONE;
      case QMD_V_FOURTH: e.charsetVersion = QmdWord16(r, CharsetVersionKeywords); return QMD_STEP_DONE;
      case QMD_V_ID: e.fontId = QmdNumber16(r); return QMD_STEP_DONE;
      default: return QMD_STEP_SKIP;
    }
  });
}

BOOL QmdParseStorageEntry(QmdReader* r, StorageEntry& e) {
  return QmdParseBlock(r, [&](WORD t) {
    switch (t) {
      case QMD_V_NAME: QmdText(r, e.name); return QMD_STEP_DONE;
      case QMD_V_MAIN: e.storageKind = QmdWord16(r, StorageKeywords); return QMD_STEP_DONE;
      // Only the low 16 bits are kept: 65535 stays as it is, 65537 becomes 1.
      case QMD_V_SECOND: e.capacity = QmdNumber(r) & 0xFFFF; return QMD_STEP_DONE;
      default: return QMD_STEP_SKIP;
    }
  });
}

BOOL QmdParseMemoryEntry(QmdReader* r, MemoryEntry& e) {
  return QmdParseBlock(r, [&](WORD t) {
    if (t == QMD_V_NAME) {
      QmdText(r, e.name);
      return QMD_STEP_DONE;
    }
    if (t == QMD_KW_MemoryBase) return QmdStepOf(QmdValueBlock(r, QMD_V_NUMBER_A, [&] { e.base = QmdNumber(r); }));
    // Both numbers sit in one block under different tokens, so QmdValueBlock, which picks out a
    // single token, cannot read them.
    if (t == QMD_KW_MemoryRange)
      return QmdStepOf(QmdParseBlock(r, [&](WORD k) {
        if (k == QMD_V_NUMBER_A) {
          e.rangeA = QmdNumber(r);
          return QMD_STEP_DONE;
        }
        if (k == QMD_V_NUMBER_B) {
          e.rangeB = QmdNumber(r);
          return QMD_STEP_DONE;
        }
        return QMD_STEP_SKIP;
      }));
    return QMD_STEP_SKIP;
  });
}

BOOL QmdParseNameEntry(QmdReader* r, QmdNameEntry& e) {
  return QmdValueBlock(r, QMD_V_NAME, [&] { QmdText(r, e.name); });
}
