// The list of the printer's resident fonts the configuration library offers as device fonts: the
// rows of the font table that the printer's font set holds, each under a name composed in the
// language of the system, with its face name and device font id.
#include "config/qmd/qmd_description.h"
#include "config/options/font_name_table.h"
#include "config/options/host_calls.h"
#include "config/options/little_endian.h"
#include "config/options/module_functions.h"
#include "plat/sysinfo.h"

namespace {

constexpr DWORD kNameChars = 128;    // composed names and style words, terminator included
constexpr DWORD kMeasureLimit = 64;  // face and base names must be shorter than this

struct StyleWords {
  LCID lcid;  // 0 ends the table
  PCWSTR bold;
  PCWSTR italic;
};

const StyleWords kFontStyleWordTable[] = {
    {0x809, u"Bold", u"Italic"},
    {0x409, u"Bold", u"Italic"},
    {0x40C, u"Gras", u"Italique"},
    {0x140C, u"Gras", u"Italique"},
    {0x80C, u"Gras", u"Italique"},
    {0x100C, u"Gras", u"Italique"},
    {0xC0C, u"Gras", u"Italique"},
    {0x410, u"Grassetto", u"Corsivo"},
    {0x810, u"Grassetto", u"Corsivo"},
    {0x407, u"Fett", u"Kursiv"},
    {0x1007, u"Fett", u"Kursiv"},
    {0x1407, u"Fett", u"Kursiv"},
    {0x807, u"Fett", u"Kursiv"},
    {0xC07, u"Fett", u"Kursiv"},
    {0x40A, u"Negrita", u"Cursiva"},
    {0xC0A, u"Negrita", u"Cursiva"},
    {0x80A, u"Negrita", u"Cursiva"},
    {0x412, u"Bold", u"Italic"},
    {0xC04, u"Bold", u"Italic"},
    {0x1404, u"Bold", u"Italic"},
    {0x404, u"Bold", u"Italic"},
    {0x1004, u"Bold", u"Italic"},
    {0x411, u"Bold", u"Italic"},
    {0x813, u"Vet", u"Cursief"},
    {0x406, u"fed", u"kursiv"},
    // Brazilian Portuguese: "It\u00E1lico", the a with its acute accent.
    {0x416, u"Negrito", u"It\u00E1lico"},
    {0, nullptr, nullptr},
};

// Groups of the font table each font-set letter lists.
WORD GroupMask(WORD letter) {
  switch (letter) {
    case 'I': return 0x11;
    case 'N': return 0x1011;
    case 'Q': return 0x101;
    case 'q': return 0x1111;
    default: return 0x1;
  }
}

const StyleWords& WordsOf(LCID lcid) {
  const StyleWords* row = kFontStyleWordTable;
  while (row->lcid != 0 && row->lcid != lcid) ++row;
  if (row->lcid == 0) row = &kFontStyleWordTable[1];  // "Bold" and "Italic"
  return *row;
}

// Length of a name below the measuring limit; false when the name reaches it.
bool Measure(PCWSTR text, DWORD* length) {
  DWORD n = 0;
  while (n < kMeasureLimit && text[n] != 0) ++n;
  if (n >= kMeasureLimit) return false;
  *length = n;
  return true;
}

// Appends to a composed name, cutting it at the buffer's end.
void Append(WCHAR (&name)[kNameChars], DWORD& used, PCWSTR text) {
  for (; *text != 0 && used + 1 < kNameChars; ++text) name[used++] = *text;
  name[used] = 0;
}

DWORD Compose(const FontNameRow& row, const StyleWords& words, WCHAR (&name)[kNameChars]) {
  DWORD used = 0;
  name[0] = 0;
  Append(name, used, row.baseName);
  if (row.style == kFontStyleBold || row.style == kFontStyleBoldItalic) {
    Append(name, used, u" ");
    Append(name, used, words.bold);
  }
  if (row.style == kFontStyleItalic || row.style == kFontStyleBoldItalic) {
    Append(name, used, u" ");
    Append(name, used, words.italic);
  }
  return used;
}

// Writes a terminated wide string and returns the bytes it took.
DWORD PutWide(BYTE* at, PCWSTR text, DWORD length) {
  for (DWORD i = 0; i < length; ++i) StoreLe16(at + 2 * i, text[i]);
  StoreLe16(at + 2 * length, 0);
  return 2 * (length + 1);
}

}  // namespace

// Without a buffer the call only measures. With one, *size is the buffer's capacity in bytes: a
// buffer too small for the list fails the call rather than being written past its end.
BOOL MDL_BuildFontFaceName(HostInterface* host, BYTE* buffer, DWORD* size, DWORD* count, DWORD allRows) {
  const auto* d = static_cast<const PrinterDescription*>(HostGetObject(host, HOSTOBJ_PrinterDescription, nullptr));
  const WORD groups = GroupMask(d != nullptr ? d->device.module.fontSetLetter : 0);
  const StyleWords& words = WordsOf(GetSystemDefaultLCID());
  const ULONGLONG capacity = buffer != nullptr && size != nullptr ? *size : 0;
  if (buffer != nullptr && size == nullptr) return FALSE;

  ULONGLONG used = 0;
  DWORD records = 0;
  for (const FontNameRow* row = kModuleFontNameTable; row->baseName != nullptr; ++row) {
    if ((allRows == 0 && row->restricted != 0) || (row->group & groups) == 0) continue;
    DWORD faceLength = 0;
    if (!Measure(row->faceName, &faceLength)) return FALSE;
    WCHAR composed[kNameChars];
    DWORD composedLength = 0;
    if (row->style == kFontStyleRegular || row->style == kFontStyleBaseNameOnly) {
      if (!Measure(row->baseName, &composedLength)) return FALSE;
    }
    composedLength = Compose(*row, words, composed);
    const DWORD bytes = 2 * (composedLength + 1) + 2 * (faceLength + 1) + 4;
    if (buffer != nullptr) {
      if (used + bytes + 2 > capacity) return FALSE;  // room for this record and the end word
      BYTE* at = buffer + used;
      at += PutWide(at, composed, composedLength);
      at += PutWide(at, row->faceName, faceLength);
      StoreLe16(at, row->fontId);
      StoreLe16(at + 2, 0);
    }
    used += bytes;
    ++records;
  }
  if (buffer != nullptr) StoreLe16(buffer + used, 0);
  if (size != nullptr) *size = static_cast<DWORD>(used + 2);
  if (count != nullptr) *count = records;
  return TRUE;
}
