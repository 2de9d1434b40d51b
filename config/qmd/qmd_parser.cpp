// Loading a description: the language scan, the top level and the release of a description.
#include "config/qmd/qmd_parser.h"

#include "config/qmd/qmd_parse_internal.h"

namespace {

// Finds the language before anything else is read, because texts ahead of the language keyword
// must already be converted in its code page. Both cursors return to the start afterwards.
BOOL ScanLanguage(QmdReader* r) {
  BOOL ok = TRUE;
  for (;;) {
    WORD t;
    // Running out of tokens ends the scan without a fault: ok stays TRUE, and a file that names no
    // language is still parsed, with language id 0.
    if (!QMD_NextToken(r, &t) || t == QMD_TOKEN_END) break;
    if (t == QMD_KW_Mark1 || t == QMD_KW_Mark2) continue;
    if (t != QMD_KW_General) {
      // Items outside a general section are skipped whole, so a language keyword nested in one of
      // them is not taken for the language of the description.
      if (!QMD_SkipItem(r, t)) {
        ok = FALSE;
        break;
      }
      continue;
    }
    // The scan goes on after a general section, so if several of them name a language the last one
    // read wins.
    ok = QmdParseBlock(r, [&](WORD k) {
      if (k != QMD_KW_Language) return QMD_STEP_SKIP;
      return QmdStepOf(QmdValueBlock(r, QMD_V_MAIN, [&] { r->languageId = QmdWord(r, LanguageKeywords); }));
    });
    if (!ok) break;
  }
  // The rewind runs after a failed scan too. The code page must be set before ParseTopLevel, whose
  // section parsers convert texts as they read them.
  QMD_RewindReader(r);
  r->codePage = QMD_CodePageFromLcid(r->languageId);
  return ok;
}

BOOL ParseTopLevel(QmdReader* r, PrinterDescription& d) {
  for (;;) {
    WORD t;
    // The end of the stream at the top level ends the parse like a 0 would.
    if (!QMD_NextToken(r, &t) || t == QMD_TOKEN_END) return TRUE;
    BOOL ok = TRUE;
    switch (t) {
      case QMD_KW_Mark1:
      case QMD_KW_Mark2: break;
      case QMD_KW_General: ok = QmdParseGeneralSection(r, d.general); break;
      case QMD_KW_Device: ok = QmdParseDeviceSection(r, d.device); break;
      case QMD_KW_Supplement: ok = QmdParseSupplementSection(r, d.supplement); break;
      case QMD_KW_ConfigFile: ok = QmdParseConfigFileRef(r, d.configFile); break;
      // Unknown keywords are skipped with their value or block, so an unfamiliar section does not
      // fail the load.
      default: ok = QMD_SkipItem(r, t); break;
    }
    if (!ok) return FALSE;
  }
}

}  // namespace

PrinterDescription* QMD_ParseDescriptionImage(const BYTE* image, SIZE_T size, QmdError* error) {
  QmdReader reader;
  QmdError status = QMD_OpenImage(&reader, image, size);
  PrinterDescription* description = nullptr;
  if (status == QMD_OK) {
    if (!ScanLanguage(&reader)) {
      status = reader.error;
    } else {
      description = static_cast<PrinterDescription*>(QMD_Alloc(sizeof(PrinterDescription)));
      if (description == nullptr) {
        status = QMD_E_MEMORY;
      } else if (!ParseTopLevel(&reader, *description)) {
        // A section parser can fail without recording a reader error. That case is taken as lack
        // of memory, so this path never reports QMD_OK.
        status = reader.error != QMD_OK ? reader.error : QMD_E_MEMORY;
        QMD_FreeDescription(description);
        description = nullptr;
      } else {
        description->size = sizeof(PrinterDescription);
        description->general.headerStamp = reader.headerStamp;
      }
    }
    QMD_CloseReader(&reader);
  }
  if (error != nullptr) *error = status;
  return description;
}

PrinterDescription* QMD_LoadDescription(const WCHAR* path, QmdLoadResult* result) {
  QmdError status = QMD_OK;
  DWORD openError = 0;
  PrinterDescription* description = nullptr;
  if (path == nullptr || path[0] == u'\0') {
    status = QMD_E_NO_NAME;
  } else {
    BYTE* image = nullptr;
    SIZE_T size = 0;
    status = QMD_ReadFileImage(path, &image, &size, &openError);
    if (status == QMD_OK) description = QMD_ParseDescriptionImage(image, size, &status);
    // The reader works on its own copies of the two sections, so the image can go as soon as
    // parsing returns.
    QMD_Free(image);
    // An empty name gets an error code but no event, since there is no file to name in one.
    if (description == nullptr) QMD_ReportLoadFailure(path, status);
  }
  if (result != nullptr) {
    result->error = status;
    result->win32Error = status == QMD_OK ? 0 : QMD_ErrorToWin32(status, openError);
  }
  return description;
}

void QMD_FreeDescription(PrinterDescription* description) {
  if (description == nullptr) return;
  // The arrays hang from the description's own block, so they are released before it.
  QmdFreeDeviceSection(description->device);
  QMD_Free(description->configFile.firstName);
  QMD_Free(description->configFile.fileName);
  QMD_Free(description);
}
