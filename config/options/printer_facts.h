// What the module's defaults, validation and fix-up read of the printer description, gathered
// in one place so that the rules read plain values and can be tested on their own.
#pragma once

#include "plat/basetypes.h"

struct HostInterface;

inline constexpr WORD kPdlKindPcl5e = 0x100;
inline constexpr WORD kPdlKindPcl5c = 0x110;
inline constexpr WORD kPdlKindPclXl = 0x200;
inline constexpr DWORD kLocaleEnglishUs = 0x409;
inline constexpr DWORD kLocaleJapanese = 0x411;

struct PrinterFacts {
  BOOL present;            // a description could be loaded
  SHORT modelId;           // printer model id
  WORD pdlKind;            // kind of the first language record
  DWORD colourCapability;  // 0 monochrome
  DWORD localeWord;        // language id
  DWORD colourDefault;     // default colour mode: 0 none, 1 monochrome, 2 colour, others
  DWORD collationDefault;  // 2: collate by default
  DWORD finishingWord8;    // decides bit 0x8 of property FinishingFlags
  DWORD offsetOnWord;      // 1 or 2 give OffsetOn = 1
  DWORD sourceModeWord;    // non-zero sets property SourceMode to 2
  DWORD feature7;          // description feature 7
  BOOL hasKind2Record;     // the 8-byte {kind, value} list holds a kind-2 record
  LONG kind2RecordValue;   // the value of the first such record
  WORD fontSetLetter;      // resident-font set of the printer, 0 when the description names none
  DWORD boxNameWord;       // non-zero: the printer keeps box names in its data
  BOOL hasExtraSource;     // the printer has the extra paper source 500
  WCHAR modelName[64];
};

// Fills every member from the printer description (zero where the description has no such
// field). Returns the `present` member.
BOOL MDL_GetPrinterFacts(HostInterface* host, PrinterFacts* facts);
