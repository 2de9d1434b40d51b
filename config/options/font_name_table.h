// The static table of the printer's resident fonts, ended by a row whose base name is null.
#pragma once

#include "plat/basetypes.h"

enum FontStyle : DWORD {
  kFontStyleRegular = 0,
  kFontStyleBold = 1,
  kFontStyleItalic = 2,
  kFontStyleBoldItalic = 3,
  kFontStyleBaseNameOnly = 4,
};

struct FontNameRow {
  PCWSTR baseName;
  PCWSTR faceName;
  DWORD style;
  WORD fontId;
  WORD group;        // resident-font set: 0x1, 0x10, 0x100 or 0x1000
  DWORD restricted;  // listed only when all rows are asked for
};

inline constexpr DWORD kModuleFontRows = 112;
extern const FontNameRow kModuleFontNameTable[];
