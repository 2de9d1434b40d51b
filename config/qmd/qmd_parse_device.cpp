// Handlers of the device section (block 0x11D).
#include "config/qmd/qmd_parse_internal.h"

namespace {

// Marks an entry as having no value. This and MarkLayout are handed to QmdParseFlagList for their
// lists; the other flag lists of this section pass no such function.
void MarkAutoSwitch(AutoSwitchEntry& e) { e.mode = QMD_MISSING_WORD; }
void MarkLayout(LayoutEntry& e) { e.layout = QMD_MISSING_WORD; }

// Reads the two numbers of a pair in whichever order they come. A number that does not occur
// leaves its field as it was, which holds for the other block handlers here too.
BOOL PairBlock(QmdReader* r, QmdPair& pair) {
  return QmdParseBlock(r, [&](WORD t) {
    if (t == QMD_V_PAIR_A) {
      pair.a = QmdNumber(r);
      return QMD_STEP_DONE;
    }
    if (t == QMD_V_PAIR_B) {
      pair.b = QmdNumber(r);
      return QMD_STEP_DONE;
    }
    return QMD_STEP_SKIP;
  });
}

BOOL BoxBlock(QmdReader* r, QmdBox& box) {
  return QmdParseBlock(r, [&](WORD t) {
    switch (t) {
      // The four sides are addressed as offsets from QMD_V_BOX_LEFT, so their tokens must stay
      // consecutive in the order left, top, right, bottom.
      case QMD_V_BOX_LEFT: box.left = QmdNumber(r); return QMD_STEP_DONE;
      case QMD_V_BOX_LEFT + 1: box.top = QmdNumber(r); return QMD_STEP_DONE;
      case QMD_V_BOX_LEFT + 2: box.right = QmdNumber(r); return QMD_STEP_DONE;
      case QMD_V_BOX_LEFT + 3: box.bottom = QmdNumber(r); return QMD_STEP_DONE;
      default: return QMD_STEP_SKIP;
    }
  });
}

// An element of a name and one keyword value ([1], [2]).
template <class T>
BOOL NamedValue(QmdReader* r, T& e, WORD T::*field, const QmdKeywordRow* table) {
  // The member pointer lets one body serve the media, auto switch, layout, object and switch
  // entries. An entry type used here needs a name member that QmdText accepts and a WORD for the
  // keyword value.
  return QmdParseBlock(r, [&](WORD t) {
    if (t == QMD_V_NAME) {
      QmdText(r, e.name);
      return QMD_STEP_DONE;
    }
    if (t == QMD_V_MAIN) {
      e.*field = QmdWord16(r, table);
      return QMD_STEP_DONE;
    }
    return QMD_STEP_SKIP;
  });
}

// Sends each geometry keyword to the pair or box handler of its own field. QmdStepOf turns the
// BOOL of the nested block into the step result that the surrounding block expects.
BOOL Geometry(QmdReader* r, PaperGeometry& g) {
  return QmdParseBlock(r, [&](WORD t) {
    switch (t) {
      case QMD_KW_PaperSize: return QmdStepOf(PairBlock(r, g.size));
      case QMD_KW_PaperMargins: return QmdStepOf(BoxBlock(r, g.margins));
      case QMD_KW_GeometryPair2: return QmdStepOf(PairBlock(r, g.pair2));
      case QMD_KW_GeometryPair3: return QmdStepOf(PairBlock(r, g.pair3));
      case QMD_KW_PrintableSize: return QmdStepOf(PairBlock(r, g.printableSize));
      case QMD_KW_PrintableMargins: return QmdStepOf(BoxBlock(r, g.printableMargins));
      default: return QMD_STEP_SKIP;
    }
  });
}

BOOL MediaEntryOf(QmdReader* r, MediaEntry& e) { return NamedValue(r, e, &MediaEntry::mediaType, MediaKeywords); }

// Reads one paper: its own value and name, then nested blocks for geometry, options, finishing
// restriction and media. The media list belongs to the entry and is released through QmdFreeNested
// for PaperEntry.
BOOL PaperEntryOf(QmdReader* r, PaperEntry& e) {
  return QmdParseBlock(r, [&](WORD t) {
    switch (t) {
      case QMD_V_MAIN: e.paper = QmdWord16(r, PaperKeywords); return QMD_STEP_DONE;
      case QMD_V_NAME: QmdText(r, e.name); return QMD_STEP_DONE;
      case QMD_KW_Geometry: return QmdStepOf(Geometry(r, e.geometry));
      case QMD_KW_PaperOptions:
        return QmdStepOf(QmdParseBlock(r, [&](WORD k) {
          // Six consecutive value tokens map to options[0] to options[5], so QMD_V_MAIN + 5 fills
          // the last one. The range test must come first, since the token is used as an array
          // index.
          if (k < QMD_V_MAIN || k > QMD_V_MAIN + 5) return QMD_STEP_SKIP;
          e.options[k - QMD_V_MAIN] = QmdWord(r, TrueFalseKeywords);
          return QMD_STEP_DONE;
        }));
      case QMD_KW_Restriction: return QmdStepOf(QmdParseRestriction(r, &e.finishingSwitch, e.finishing));
      case QMD_KW_PaperMedia:
        return QmdStepOf(QmdParseBlock(r, [&](WORD k) {
          // The paper's media list sits one block deeper than its keyword. It has the same form as
          // the device-wide media list and is read with the same entry handler.
          if (k != QMD_KW_MediaTypes) return QMD_STEP_SKIP;
          return QmdStepOf(QmdParseFlagList(r, e.media, TrueFalseKeywords, QMD_KW_MediaType, MediaEntryOf));
        }));
      default: return QMD_STEP_SKIP;
    }
  });
}

// Reads one custom size: a base pair, minimum margins, and the smallest and largest size.
// QMD_GetRecords40 later writes these fields out in that order.
BOOL PaperSizeBoxOf(QmdReader* r, PaperSizeBox& e) {
  return QmdParseBlock(r, [&](WORD t) {
    switch (t) {
      case QMD_KW_CustomBase: return QmdStepOf(PairBlock(r, e.base));
      case QMD_KW_CustomMargins: return QmdStepOf(BoxBlock(r, e.minMargins));
      case QMD_KW_CustomMinSize: return QmdStepOf(PairBlock(r, e.minSize));
      case QMD_KW_CustomMaxSize: return QmdStepOf(PairBlock(r, e.maxSize));
      default: return QMD_STEP_SKIP;
    }
  });
}

// A list with a default held in a sub-block: `K: count [2], item I; K{D{[2] table}}`.
template <class T, class Parse>
BOOL DefaultedList(QmdReader* r, QmdList<T>& list, WORD& defaultValue, WORD defaultKeyword,
                   const QmdKeywordRow* defaultTable, WORD itemKeyword, Parse&& parse) {
  // Kept outside the callback because the callback runs once per token; declared inside, it would
  // start again at 0 for each item instead of moving on through the list.
  SIZE_T index = 0;
  return QmdParseBlock(r, [&](WORD t) {
    // The count is read into the list itself, and the item branch below then stores its entries in
    // that same list.
    if (t == QMD_V_MAIN) return QmdStepOf(QmdReadCount(r, list));
    if (t == defaultKeyword)
      return QmdStepOf(QmdValueBlock(r, QMD_V_MAIN, [&] { defaultValue = QmdWord16(r, defaultTable); }));
    // Wraps the handler so that it gets both the reader and the entry that QmdListItem selects.
    if (t == itemKeyword) return QmdStepOf(QmdListItem(list, index, [&](T& e) { return parse(r, e); }));
    return QMD_STEP_SKIP;
  });
}

BOOL AutoSwitchOf(QmdReader* r, AutoSwitchEntry& e) {
  return NamedValue(r, e, &AutoSwitchEntry::mode, AutoSwitchKeywords);
}
BOOL LayoutOf(QmdReader* r, LayoutEntry& e) { return NamedValue(r, e, &LayoutEntry::layout, LayoutKeywords); }
BOOL ObjectOf(QmdReader* r, ObjectEntry& e) { return NamedValue(r, e, &ObjectEntry::objectKind, ObjectKeywords); }
// The three switch handlers fill the same entry type and differ only in the keyword table, so each
// switch list must be given its own handler.
BOOL SwitchAOf(QmdReader* r, SwitchEntry& e) { return NamedValue(r, e, &SwitchEntry::value, SwitchKeywordsA); }
BOOL SwitchBOf(QmdReader* r, SwitchEntry& e) { return NamedValue(r, e, &SwitchEntry::value, SwitchKeywordsB); }
BOOL SwitchCOf(QmdReader* r, SwitchEntry& e) { return NamedValue(r, e, &SwitchEntry::value, SwitchKeywordsC); }

// Has its own body because a quality carries a color space besides the name and the one keyword
// value that NamedValue covers.
BOOL QualityOf(QmdReader* r, QualityEntry& e) {
  return QmdParseBlock(r, [&](WORD t) {
    if (t == QMD_V_NAME) {
      QmdText(r, e.name);
      return QMD_STEP_DONE;
    }
    if (t == QMD_V_MAIN) {
      e.quality = QmdWord16(r, QualityKeywords);
      return QMD_STEP_DONE;
    }
    if (t == QMD_V_COLORSPACE) {
      e.colorSpace = QmdWord16(r, ColorSpaceKeywords);
      return QMD_STEP_DONE;
    }
    return QMD_STEP_SKIP;
  });
}

BOOL ResolutionOf(QmdReader* r, ResolutionEntry& e) {
  return QmdParseBlock(r, [&](WORD t) {
    if (t == QMD_V_NAME) {
      QmdText(r, e.name);
      return QMD_STEP_DONE;
    }
    if (t == QMD_V_MAIN) {
      // The resolution in dots per inch is a plain number, while the second value is a keyword
      // looked up in a table. QMD_GetResolutions reports only the first.
      e.dotsPerInch = QmdNumber16(r);
      return QMD_STEP_DONE;
    }
    if (t == QMD_V_SECOND) {
      e.resolutionValue = QmdWord16(r, ResolutionKeywords);
      return QMD_STEP_DONE;
    }
    return QMD_STEP_SKIP;
  });
}

BOOL HalftoneModeOf(QmdReader* r, HalftoneMode& e) {
  return QmdParseBlock(r, [&](WORD t) {
    switch (t) {
      case QMD_V_MAIN: e.halftone = QmdWord16(r, HalftoneKeywords); return QMD_STEP_DONE;
      case QMD_V_COLORSPACE: e.colorSpace = QmdWord16(r, ColorSpaceKeywords); return QMD_STEP_DONE;
      // The counts of the three sets stand in the mode's own block, but their entries come in
      // sub-blocks. Each count therefore goes straight to its set here, and the entries are added
      // in the cases below.
      case QMD_V_SECOND: return QmdStepOf(QmdReadCount(r, e.sets[0]));
      case QMD_V_FOURTH: return QmdStepOf(QmdReadCount(r, e.sets[1]));
      case QMD_V_FIFTH: return QmdStepOf(QmdReadCount(r, e.sets[2]));
      case QMD_KW_HalftoneSet1:
      case QMD_KW_HalftoneSet2:
      case QMD_KW_HalftoneSet3: {
        // The set is chosen by the distance from the first set keyword, so the three keywords must
        // stay consecutive: the third one selects sets[2].
        QmdList<HalftoneEntry>& set = e.sets[t - QMD_KW_HalftoneSet1];
        // Declared per set block, so each set is filled from its first entry; one index shared by
        // all three would carry on from the set before.
        SIZE_T index = 0;
        return QmdStepOf(QmdParseBlock(r, [&](WORD k) {
          if (k != QMD_KW_Halftones) return QMD_STEP_SKIP;
          return QmdStepOf(QmdListItem(set, index, [&](HalftoneEntry& h) { return QmdParseHalftoneEntry(r, h); }));
        }));
      }
      default: return QMD_STEP_SKIP;
    }
  });
}

BOOL DefaultFontOf(QmdReader* r, DefaultFontRecord& e) {
  return QmdParseBlock(r, [&](WORD t) {
    switch (t) {
      case QMD_V_NAME: QmdText(r, e.name); return QMD_STEP_DONE;
      case QMD_V_MAIN: e.number = QmdNumber16(r); return QMD_STEP_DONE;
      case QMD_V_SECOND: QmdText(r, e.secondName); return QMD_STEP_DONE;
      // This id is what the font queries use as the default: QMD_GetFontIds returns it directly
      // and QMD_GetFontRecords searches the font list for it.
      case QMD_V_ID: e.fontId = QmdNumber16(r); return QMD_STEP_DONE;
      default: return QMD_STEP_SKIP;
    }
  });
}

// The default font is a record of its own beside the list, not an index into it, and nothing here
// checks that the list contains it.
BOOL DeviceFonts(QmdReader* r, DeviceSection& s) {
  return QmdParseBlock(r, [&](WORD t) {
    if (t == QMD_V_MAIN) {
      s.deviceFontFlag = QmdWord(r, TrueFalseKeywords);
      return QMD_STEP_DONE;
    }
    if (t == QMD_KW_DefaultFont) return QmdStepOf(DefaultFontOf(r, s.defaultFont));
    if (t == QMD_KW_Fonts)
      return QmdStepOf(QmdParseCountedList(r, s.fonts, QMD_V_MAIN, QMD_KW_Font, QmdParseFontEntry));
    return QMD_STEP_SKIP;
  });
}

BOOL ColourModeSpaceOf(QmdReader* r, ColourModeSpace& e) {
  return QmdParseBlock(r, [&](WORD t) {
    if (t == QMD_V_MAIN) {
      e.a = QmdNumber16(r);
      return QMD_STEP_DONE;
    }
    if (t == QMD_V_SECOND) {
      e.b = QmdNumber16(r);
      return QMD_STEP_DONE;
    }
    if (t == QMD_V_COLORSPACE) {
      e.colorSpace = QmdWord16(r, ColorSpaceKeywords);
      return QMD_STEP_DONE;
    }
    return QMD_STEP_SKIP;
  });
}

BOOL ColourModeOf(QmdReader* r, ColorModeEntry& e) {
  return QmdParseBlock(r, [&](WORD t) {
    if (t == QMD_V_NAME) {
      QmdText(r, e.name);
      return QMD_STEP_DONE;
    }
    if (t == QMD_V_MAIN) {
      e.colorMode = QmdWord16(r, ColorModeKeywords);
      return QMD_STEP_DONE;
    }
    if (t != QMD_KW_ColorModeSpaces) return QMD_STEP_SKIP;
    return QmdStepOf(QmdParseBlock(r, [&](WORD k) {
      // The two color spaces have fixed places in the entry rather than a counted list, so a color
      // mode owns no memory through them.
      if (k == QMD_KW_ColorModeSpace1) return QmdStepOf(ColourModeSpaceOf(r, e.spaces[0]));
      if (k == QMD_KW_ColorModeSpace2) return QmdStepOf(ColourModeSpaceOf(r, e.spaces[1]));
      return QMD_STEP_SKIP;
    }));
  });
}

// The list element is a bare WORD, so there is no structure to fill: the item block holds just the
// one color space value.
BOOL ColorSpaceItem(QmdReader* r, WORD& e) {
  return QmdValueBlock(r, QMD_V_COLORSPACE, [&] { e = QmdWord16(r, ColorSpaceKeywords); });
}

// Handles the color spaces with their profile, the scope, and the color modes with their default.
// The profile and the default mode are nested in the list blocks but are stored in the section,
// beside the lists.
BOOL ColourBlock(QmdReader* r, DeviceSection& s) {
  return QmdParseBlock(r, [&](WORD t) {
    switch (t) {
      case QMD_KW_ColorSpaces: {
        SIZE_T index = 0;
        return QmdStepOf(QmdParseBlock(r, [&](WORD k) {
          // In this block and in the color modes the main token is the flag and the second token
          // the count. In the resolutions block and in DefaultedList the main token is the count.
          if (k == QMD_V_MAIN) {
            s.colorSpaces.flag = QmdWord(r, TrueFalseKeywords);
            return QMD_STEP_DONE;
          }
          if (k == QMD_V_SECOND) return QmdStepOf(QmdReadCount(r, s.colorSpaces));
          if (k == QMD_KW_ColorSpace)
            return QmdStepOf(QmdListItem(s.colorSpaces, index, [&](WORD& e) { return ColorSpaceItem(r, e); }));
          if (k == QMD_KW_ColorProfile)
            return QmdStepOf(
                QmdValueBlock(r, QMD_V_MAIN, [&] { s.colorProfile = QmdWord16(r, ColorProfileKeywords); }));
          return QMD_STEP_SKIP;
        }));
      }
      case QMD_KW_ColorScope:
        return QmdStepOf(QmdValueBlock(r, QMD_V_MAIN, [&] { s.colorScope = QmdWord16(r, ScopeKeywords); }));
      case QMD_KW_ColorModes: {
        // The braces give each of the two list blocks its own index, and the nested parse finishes
        // before the index goes out of scope.
        SIZE_T index = 0;
        return QmdStepOf(QmdParseBlock(r, [&](WORD k) {
          if (k == QMD_V_MAIN) {
            s.colorModes.flag = QmdWord(r, TrueFalseKeywords);
            return QMD_STEP_DONE;
          }
          if (k == QMD_V_SECOND) return QmdStepOf(QmdReadCount(r, s.colorModes));
          if (k == QMD_KW_DefaultColorMode)
            return QmdStepOf(
                QmdValueBlock(r, QMD_V_MAIN, [&] { s.defaultColourMode = QmdWord16(r, ColorModeKeywords); }));
          if (k == QMD_KW_ColorMode)
            return QmdStepOf(QmdListItem(s.colorModes, index, [&](ColorModeEntry& e) { return ColourModeOf(r, e); }));
          return QMD_STEP_SKIP;
        }));
      }
      default: return QMD_STEP_SKIP;
    }
  });
}

// The base resolution is nested in the same block as the list but is kept apart from it, as three
// numbers: default, shift and unit.
BOOL ResolutionsBlock(QmdReader* r, DeviceSection& s) {
  SIZE_T index = 0;
  return QmdParseBlock(r, [&](WORD t) {
    if (t == QMD_V_MAIN) return QmdStepOf(QmdReadCount(r, s.resolutions));
    if (t == QMD_KW_Resolution)
      return QmdStepOf(QmdListItem(s.resolutions, index, [&](ResolutionEntry& e) { return ResolutionOf(r, e); }));
    if (t == QMD_KW_BaseResolution)
      return QmdStepOf(QmdParseBlock(r, [&](WORD k) {
        switch (k) {
          case QMD_V_MAIN: s.baseResolution.defaultResolution = QmdNumber16(r); return QMD_STEP_DONE;
          case QMD_V_SECOND: s.baseResolution.resolutionShift = QmdNumber16(r); return QMD_STEP_DONE;
          case QMD_V_FOURTH: s.baseResolution.unit = QmdWord16(r, UnitKeywords); return QMD_STEP_DONE;
          default: return QMD_STEP_SKIP;
        }
      }));
    return QMD_STEP_SKIP;
  });
}

// A block carrying one value token 2 read with `table` into a 32-bit field.
BOOL WordBlock(QmdReader* r, DWORD& field, const QmdKeywordRow* table) {
  return QmdValueBlock(r, QMD_V_MAIN, [&] { field = QmdWord(r, table); });
}

// Reads one of seven settings into the array slot given by its distance from QMD_KW_Copies. The
// caller must pass only those seven keywords, and they must stay consecutive, since the slot is
// not checked here.
BOOL Misc182(QmdReader* r, WORD keyword, DWORD (&misc)[7]) {
  DWORD& field = misc[keyword - QMD_KW_Copies];
  switch (keyword) {
    // The number of copies arrives under a different value token than the other six settings, so
    // it cannot share the case below.
    case QMD_KW_Copies: return QmdValueBlock(r, QMD_V_NUMBER_A, [&] { field = QmdNumber(r); });
    case QMD_KW_Value183: return QmdValueBlock(r, QMD_V_MAIN, [&] { field = QmdNumber(r); });
    case QMD_KW_PrintFace: return WordBlock(r, field, FaceKeywords);
    // Covers the remaining four keywords, which are all true or false flags.
    default: return WordBlock(r, field, TrueFalseKeywords);
  }
}

}  // namespace

// An entry that holds lists of its own needs an overload like this one. QmdFreeDeviceSection names
// only the outer lists, not the media of a paper or the sets of a halftone mode.
void QmdFreeNested(PaperEntry& e) { QmdFreeList(e.media); }
void QmdFreeNested(HalftoneMode& e) {
  for (QmdList<HalftoneEntry>& set : e.sets) QmdFreeList(set);
}

// Reads the whole device section by sending each keyword to its handler, which writes directly
// into s. Blocks may come in whatever order, as no case depends on another having run.
// QmdFreeDeviceSection is the counterpart that releases the lists filled here.
BOOL QmdParseDeviceSection(QmdReader* r, DeviceSection& s) {
  return QmdParseBlock(r, [&](WORD t) {
    switch (t) {
      case QMD_KW_PrinterClass:
        return QmdStepOf(QmdParseBlock(r, [&](WORD k) {
          if (k == QMD_V_MAIN) {
            s.printerClass = QmdWord16(r, PrinterClassKeywords);
            return QMD_STEP_DONE;
          }
          if (k == QMD_V_SECOND) {
            s.classNumber = QmdNumber16(r);
            return QMD_STEP_DONE;
          }
          return QMD_STEP_SKIP;
        }));
      case QMD_KW_Option11F:
        return QmdStepOf(QmdParseBlock(r, [&](WORD k) {
          if (k == QMD_V_MAIN) {
            s.flag11F = QmdWord(r, TrueFalseKeywords);
            return QMD_STEP_DONE;
          }
          if (k == QMD_KW_Option11FPair)
            return QmdStepOf(QmdParseBlock(r, [&](WORD v) {
              if (v == QMD_V_MAIN) {
                s.pair120[0] = QmdNumber(r);
                return QMD_STEP_DONE;
              }
              if (v == QMD_V_SECOND) {
                s.pair120[1] = QmdNumber(r);
                return QMD_STEP_DONE;
              }
              return QMD_STEP_SKIP;
            }));
          if (k == QMD_KW_Option11FNumber)
            return QmdStepOf(QmdValueBlock(r, QMD_V_NAME, [&] { s.number121 = QmdNumber16(r); }));
          return QMD_STEP_SKIP;
        }));
      case QMD_KW_Option122:
        return QmdStepOf(QmdParseBlock(r, [&](WORD k) {
          if (k == QMD_V_MAIN) {
            s.flag122 = QmdWord(r, TrueFalseKeywords);
            return QMD_STEP_DONE;
          }
          // Three consecutive keywords map to numbers122[0] to numbers122[2]. Others are turned
          // away first, because the difference is used as an index.
          if (k < QMD_KW_Option122A || k > QMD_KW_Option122C) return QMD_STEP_SKIP;
          WORD& field = s.numbers122[k - QMD_KW_Option122A];
          return QmdStepOf(QmdValueBlock(r, QMD_V_NAME, [&] { field = QmdNumber16(r); }));
        }));
      case QMD_KW_ColorCapability: return QmdStepOf(WordBlock(r, s.colorState, AvailabilityKeywords));
      case QMD_KW_Names:
        // Lists read this way take their flag keyword from the table passed in: availability words
        // for names, storage, memory and layouts, true or false for the others in this section.
        return QmdStepOf(QmdParseFlagList(r, s.names, AvailabilityKeywords, QMD_KW_NameItem, QmdParseNameEntry));
      case QMD_KW_StorageList:
        return QmdStepOf(QmdParseFlagList(r, s.storage, AvailabilityKeywords, QMD_KW_Storage, QmdParseStorageEntry));
      case QMD_KW_MemoryList:
        return QmdStepOf(QmdParseFlagList(r, s.memory, AvailabilityKeywords, QMD_KW_Memory, QmdParseMemoryEntry));
      case QMD_KW_MemoryOption:
        return QmdStepOf(QmdParseBlock(r, [&](WORD k) {
          if (k == QMD_V_NAME) {
            QmdText(r, s.memoryOptionName);
            return QMD_STEP_DONE;
          }
          if (k == QMD_V_MAIN) {
            s.memoryOptionKind = QmdWord16(r, MemoryOptionKeywords);
            return QMD_STEP_DONE;
          }
          return QMD_STEP_SKIP;
        }));
      case QMD_KW_AutoSwitches:
        return QmdStepOf(
            QmdParseFlagList(r, s.autoSwitches, TrueFalseKeywords, QMD_KW_AutoSwitch, AutoSwitchOf, MarkAutoSwitch));
      case QMD_KW_DeviceFonts: return QmdStepOf(DeviceFonts(r, s));
      case QMD_KW_Color: return QmdStepOf(ColourBlock(r, s));
      case QMD_KW_Resolutions: return QmdStepOf(ResolutionsBlock(r, s));
      case QMD_KW_Qualities:
        return QmdStepOf(QmdParseFlagList(r, s.qualities, TrueFalseKeywords, QMD_KW_Quality, QualityOf));
      case QMD_KW_Layouts:
        return QmdStepOf(QmdParseFlagList(r, s.layouts, AvailabilityKeywords, QMD_KW_Layout, LayoutOf, MarkLayout));
      // The finishing set is a member of the section and not a list, so its state and contents are
      // passed separately and it is released by its own QmdFreeNested call.
      case QMD_KW_Finishing: return QmdStepOf(QmdParseFinishingSet(r, s.finishingState, s.finishing));
      case QMD_KW_Option157:
        return QmdStepOf(QmdParseBlock(r, [&](WORD k) {
          if (k == QMD_V_MAIN) {
            s.state157 = QmdWord(r, AvailabilityKeywords);
            return QMD_STEP_DONE;
          }
          if (k == QMD_KW_Option157Flags)
            return QmdStepOf(QmdParseBlock(r, [&](WORD v) {
              if (v == QMD_V_MAIN) {
                s.flags158[0] = QmdWord(r, TrueFalseKeywords);
                return QMD_STEP_DONE;
              }
              if (v == QMD_V_SECOND) {
                s.flags158[1] = QmdWord(r, TrueFalseKeywords);
                return QMD_STEP_DONE;
              }
              return QMD_STEP_SKIP;
            }));
          return QMD_STEP_SKIP;
        }));
      case QMD_KW_Papers:
        // Papers, sources and output bins share the form with a default in a sub-block. The
        // default is stored as a value, not a position, and is matched against the entries when a
        // query asks for it.
        return QmdStepOf(
            DefaultedList(r, s.papers, s.defaultPaper, QMD_KW_DefaultPaper, PaperKeywords, QMD_KW_Paper, PaperEntryOf));
      case QMD_KW_CustomSizes:
        return QmdStepOf(QmdParseFlagList(r, s.customSizes, TrueFalseKeywords, QMD_KW_CustomSize, PaperSizeBoxOf));
      case QMD_KW_Sources:
        return QmdStepOf(DefaultedList(r, s.sources, s.defaultSource, QMD_KW_DefaultSource, BinKeywords, QMD_KW_Source,
                                       QmdParseSourceEntry));
      case QMD_KW_OutputBins:
        return QmdStepOf(DefaultedList(r, s.bins, s.defaultBin, QMD_KW_DefaultBin, DestinationKeywords,
                                       QMD_KW_OutputBin, QmdParseBinEntry));
      case QMD_KW_MediaTypes:
        return QmdStepOf(QmdParseFlagList(r, s.media, TrueFalseKeywords, QMD_KW_MediaType, MediaEntryOf));
      case QMD_KW_SwitchesA:
        return QmdStepOf(QmdParseFlagList(r, s.switchesA, TrueFalseKeywords, QMD_KW_SwitchA, SwitchAOf));
      case QMD_KW_SwitchesB:
        return QmdStepOf(QmdParseFlagList(r, s.switchesB, TrueFalseKeywords, QMD_KW_SwitchB, SwitchBOf));
      case QMD_KW_SwitchesC:
        return QmdStepOf(QmdParseFlagList(r, s.switchesC, TrueFalseKeywords, QMD_KW_SwitchC, SwitchCOf));
      case QMD_KW_Halftones:
        return QmdStepOf(QmdParseFlagList(r, s.halftones, TrueFalseKeywords, QMD_KW_Halftone, QmdParseHalftoneEntry));
      case QMD_KW_HalftoneModes:
        return QmdStepOf(QmdParseFlagList(r, s.halftoneModes, TrueFalseKeywords, QMD_KW_HalftoneMode, HalftoneModeOf));
      case QMD_KW_Objects: return QmdStepOf(QmdParseFlagList(r, s.objects, TrueFalseKeywords, QMD_KW_Object, ObjectOf));
      case QMD_KW_Copies:
      case QMD_KW_Value183:
      case QMD_KW_PrintFace:
      case QMD_KW_Flag185:
      case QMD_KW_Flag186:
      case QMD_KW_Flag187:
      // The seven cases must match the keywords Misc182 can index; another one added here would
      // need a larger array as well.
      case QMD_KW_Flag188: return QmdStepOf(Misc182(r, t, s.misc182));
      case QMD_KW_States19D:
        return QmdStepOf(QmdParseBlock(r, [&](WORD k) {
          if (k == QMD_V_MAIN) {
            s.state19D = QmdWord(r, AvailabilityKeywords);
            return QMD_STEP_DONE;
          }
          // Stays -1 for a keyword without a place. Four consecutive keywords take slots 0 to 3,
          // and QMD_KW_State1AA, which lies outside that run, takes slot 4.
          int slot = -1;
          if (k >= QMD_KW_State19E && k <= QMD_KW_State1A1) slot = k - QMD_KW_State19E;
          if (k == QMD_KW_State1AA) slot = 4;
          if (slot < 0) return QMD_STEP_SKIP;
          return QmdStepOf(WordBlock(r, s.states19E[slot], AvailabilityKeywords));
        }));
      case QMD_KW_OptionUnits: return QmdStepOf(QmdParseOptionUnits(r, s.units));
      // Keywords without a case above are offered to the module description, whose step result is
      // passed on unchanged. A keyword given a case here therefore no longer reaches it.
      default: return QmdParseModuleDescription(r, t, s.module);
    }
  });
}

// Releases each list the section owns; a list added to the section or its option units needs a
// line here too. Plain fields such as the defaults and flags are not reset.
void QmdFreeDeviceSection(DeviceSection& s) {
  QmdFreeList(s.names);
  QmdFreeList(s.storage);
  QmdFreeList(s.memory);
  QmdFreeList(s.autoSwitches);
  QmdFreeList(s.fonts);
  QmdFreeList(s.colorSpaces);
  QmdFreeList(s.colorModes);
  QmdFreeList(s.resolutions);
  QmdFreeList(s.qualities);
  QmdFreeList(s.layouts);
  QmdFreeNested(s.finishing);
  QmdFreeList(s.papers);
  QmdFreeList(s.customSizes);
  QmdFreeList(s.sources);
  QmdFreeList(s.bins);
  QmdFreeList(s.media);
  QmdFreeList(s.switchesA);
  QmdFreeList(s.switchesB);
  QmdFreeList(s.switchesC);
  QmdFreeList(s.halftones);
  QmdFreeList(s.halftoneModes);
  QmdFreeList(s.objects);
  // The option units have no release function of their own in use here, so their lists are freed
  // one by one.
  QmdFreeList(s.units.list18A);
  QmdFreeList(s.units.fontUnits);
  QmdFreeList(s.units.paperUnits);
  QmdFreeList(s.units.feederUnits);
  QmdFreeList(s.units.finisherUnits);
  QmdFreeList(s.units.nameUnits);
  QmdFreeList(s.units.storageUnits);
  QmdFreeList(s.units.memoryUnits);
  QmdFreeModuleDescription(s.module);
}
