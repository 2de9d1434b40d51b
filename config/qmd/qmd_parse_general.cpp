// Handlers of the general section (block 0x103), the supplement section (0x198) and the
// configuration-file reference (0x1A6).
#include "config/qmd/qmd_parse_internal.h"

#include <cstring>

namespace {

// N is deduced from the array, so QmdText receives the field's real capacity; a plain pointer
// would not compile here.
template <SIZE_T N>
BOOL TextBlock(QmdReader* r, WCHAR (&field)[N]) {
  return QmdValueBlock(r, QMD_V_NAME, [&] { QmdText(r, field); });
}

// A block of keyword-numbered texts, each the [1] of its own block.
template <SIZE_T Count, SIZE_T N>
BOOL TextGroup(QmdReader* r, WORD firstKeyword, WCHAR (&texts)[Count][N]) {
  return QmdParseBlock(r, [&](WORD t) {
    // Keeps the index below within `texts`. With a Count of 3, firstKeyword + 2 fills texts[2] and
    // firstKeyword + 3 is skipped. The keywords of a group must therefore be numbered
    // consecutively.
    if (t < firstKeyword || t >= firstKeyword + Count) return QMD_STEP_SKIP;
    return QmdStepOf(TextBlock(r, texts[t - firstKeyword]));
  });
}

BOOL LanguageRecord(QmdReader* r, QmdLanguageRecord& record) {
  return QmdParseBlock(r, [&](WORD t) {
    switch (t) {
      case QMD_V_MAIN: record.kind = QmdWord(r, PdlKindKeywords); return QMD_STEP_DONE;
      case QMD_V_SECOND: record.level = QmdNumber(r); return QMD_STEP_DONE;
      case QMD_V_NAME: QmdText(r, record.name); return QMD_STEP_DONE;
      default: return QMD_STEP_SKIP;
    }
  });
}

// A heap copy of an ANSI value; a second value of the same field replaces the first.
BOOL CopyAnsi(QmdReader* r, char*& field) {
  const char* value = QMD_NextValue(r);
  const SIZE_T length = std::strlen(value);
  // One byte more than the length, so that the copy below takes the terminator along.
  char* copy = static_cast<char*>(QMD_Alloc(length + 1));
  if (copy == nullptr) return QMD_Fail(r, QMD_E_MEMORY);
  std::memcpy(copy, value, length + 1);
  // The old value is released only once the copy exists, so a failed allocation leaves the field
  // as it was. The field must hold null or an earlier QMD_Alloc result on entry.
  QMD_Free(field);
  field = copy;
  return TRUE;
}

}  // namespace

BOOL QmdParseGeneralSection(QmdReader* r, GeneralSection& s) {
  return QmdParseBlock(r, [&](WORD t) {
    switch (t) {
      // The id is a number although it stands under the name token; asking for QMD_V_MAIN here
      // would leave the field unset.
      case QMD_KW_ModelId: return QmdStepOf(QmdValueBlock(r, QMD_V_NAME, [&] { s.printerModelId = QmdNumber16(r); }));
      case QMD_KW_Version:
        return QmdStepOf(
            QmdValueBlock(r, QMD_V_NAME, [&] { s.descriptionVersion = QMD_ParseVersion(QMD_NextValue(r)); }));
      case QMD_KW_ModelText1: return QmdStepOf(TextBlock(r, s.modelText1));
      case QMD_KW_ModelName: return QmdStepOf(TextBlock(r, s.modelName));
      case QMD_KW_ModelText2: return QmdStepOf(TextBlock(r, s.modelText2));
      case QMD_KW_ModelText3: return QmdStepOf(TextBlock(r, s.modelText3));
      case QMD_KW_LongTexts: return QmdStepOf(TextGroup(r, QMD_KW_LongText1, s.longTexts));
      case QMD_KW_Language:
        return QmdStepOf(QmdValueBlock(r, QMD_V_MAIN, [&] { s.languageId = QmdWord(r, LanguageKeywords); }));
      case QMD_KW_Languages:
        return QmdStepOf(QmdParseBlock(r, [&](WORD k) {
          // The range check comes before the subtraction, which turns the first keyword into index
          // 0 and the third into index 2.
          if (k < QMD_KW_Language1 || k > QMD_KW_Language3) return QMD_STEP_SKIP;
          return QmdStepOf(LanguageRecord(r, s.languages[k - QMD_KW_Language1]));
        }));
      case QMD_KW_Texts: return QmdStepOf(TextGroup(r, QMD_KW_Text1, s.texts));
      default: return QMD_STEP_SKIP;  // 0x106 among them: read and ignored
    }
  });
}

// The texts use the same keywords and the same TextGroup as the general section, but land in this
// section's own array.
BOOL QmdParseSupplementSection(QmdReader* r, SupplementSection& s) {
  return QmdParseBlock(r, [&](WORD t) {
    switch (t) {
      case QMD_KW_Texts: return QmdStepOf(TextGroup(r, QMD_KW_Text1, s.texts));
      case QMD_KW_Flag199:
        return QmdStepOf(QmdValueBlock(r, QMD_V_MAIN, [&] { s.flag199 = QmdWord(r, TrueFalseKeywords); }));
      case QMD_KW_AnsiText:
        return QmdStepOf(QmdValueBlock(r, QMD_V_NAME, [&] {
          const char* value = QMD_NextValue(r);
          const SIZE_T length = std::strlen(value);
          // A text that does not fit with its terminator is left out whole, not cut, and the parse
          // goes on. In a field of 8 bytes, 7 characters would be stored and 8 would leave the
          // field unchanged.
          if (length < sizeof(s.ansiText)) std::memcpy(s.ansiText, value, length + 1);
        }));
      case QMD_KW_Flag19B:
        return QmdStepOf(QmdValueBlock(r, QMD_V_MAIN, [&] { s.flag19B = QmdWord(r, TrueFalseKeywords); }));
      case QMD_KW_Flag19C:
        return QmdStepOf(QmdValueBlock(r, QMD_V_MAIN, [&] { s.flag19C = QmdWord(r, TrueFalseKeywords); }));
      case QMD_KW_Tag1:
        return QmdStepOf(QmdValueBlock(r, QMD_V_MAIN, [&] { s.tag1A2 = QMD_ParseTag(QMD_NextValue(r)); }));
      case QMD_KW_Tag2:
        return QmdStepOf(QmdValueBlock(r, QMD_V_MAIN, [&] { s.tag1A3 = QMD_ParseTag(QMD_NextValue(r)); }));
      case QMD_KW_TrueTypeCount: return QmdStepOf(QmdValueBlock(r, QMD_V_MAIN, [&] { s.number1A4 = QmdNumber(r); }));
      default: return QMD_STEP_SKIP;
    }
  });
}

// Both names are heap strings owned by the ConfigFileRef. A failure later in the block does not
// release them, so the owner has to free them after a failed parse too.
BOOL QmdParseConfigFileRef(QmdReader* r, ConfigFileRef& s) {
  return QmdParseBlock(r, [&](WORD t) {
    if (t == QMD_KW_FirstName) {
      BOOL ok = TRUE;
      // Written as a full block handler because QmdValueBlock ignores what its reader returns, and
      // a failed allocation in CopyAnsi has to stop the parse.
      if (!QmdParseBlock(r, [&](WORD k) {
            if (k != QMD_V_NAME) return QMD_STEP_SKIP;
            ok = CopyAnsi(r, s.firstName);
            return QmdStepOf(ok);
          }))
        return QMD_STEP_FAILED;
      return QMD_STEP_DONE;
    }
    if (t == QMD_KW_ConfigData) {
      return QmdStepOf(QmdParseBlock(r, [&](WORD k) {
        switch (k) {
          case QMD_V_MAIN: s.kind = QMD_LookupDataEncoding(QMD_NextValue(r)); return QMD_STEP_DONE;
          case QMD_V_SECOND: s.number = QmdNumber(r); return QMD_STEP_DONE;
          case QMD_V_NAME: return QmdStepOf(CopyAnsi(r, s.fileName));
          default: return QMD_STEP_SKIP;
        }
      }));
    }
    return QMD_STEP_SKIP;
  });
}
