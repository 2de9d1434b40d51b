// Single job-ticket options: N-up hint, booklet, trimming, composite (form overlay), chapter and
// subset stapling, print face, barcode fields and the client identifier.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "contracts/config/devmode_items.h"
#include "model/profiles/pjl_value.h"
#include "model/profiles/ticket_fields.h"
#include "model/profiles/ticket_values.h"
#include "model/profiles/tickets.h"
#include "model/profiles/variant_rows.h"

namespace {

// Turns the settings of one print job into ticket lines, each a key with its value. The writers
// read settings through the TKT_ helpers, test whether the option applies, and hand the finished
// text to the shared line writers or to the device's formatter. Booklet, trimming, composite,
// chapter and print face answer a switched-off option with an explicit GENERICOFF line instead of
// silence. No writer keeps state for another, so the lines come out in the order in which the
// caller runs them.
constexpr size_t kCompositeNameBytes = 64;
constexpr size_t kMachineFieldBytes = 16;
constexpr DWORD kComputerNameChars = 16;  // buffer, terminator included
constexpr size_t kBookletWordChars = 32;  // the booklet row's text field, terminator included
// The sum of the four fixed parts of the identifier: 32 setting digits, 16 job digits, and two
// name fields of 16. A change to one part must be carried through the offsets in
// PJLEXT_WriteClientId_C40.
constexpr size_t kClientIdBytes = 80;

// A wide text of the settings block, at most `chars` characters, always terminated.
void ReadSettingsWide(PDEV* d, const SettingsField& field, int chars, WCHAR* out) {
  ReadSettingsText(PRF_SettingsBlock(d), kSettingsBlockSize, field, out, static_cast<DWORD>(chars));
}

// The list ends at its first zero entry or after kTktPageListSlots entries. Entries 3, 7, 0 give
// "3, 7" after the key, while a zero in the first slot gives the key with GENERICOFF.
void PageList(PDEV* d, const char* key, const SettingsField& list) {
  const auto page = [d, &list](int i) { return TKT_SettingsSigned16(d, list, static_cast<DWORD>(i)); };
  if (page(0) == 0) {
    char line[48];
    std::snprintf(line, sizeof(line), "%sGENERICOFF", key);
    TKT_Line(d, line);
    return;
  }
  char head[64];
  std::snprintf(head, sizeof(head), "%s%s", kTicketPrefix, key);
  TKT_WriteString(d, head);
  for (int i = 0;; ++i) {
    PRF_Output(d).printText(d, "%ld", static_cast<long>(page(i)));
    // The slot bound is tested before the next entry is read, so a full list without a closing
    // zero does not run past its last slot. Looking ahead also keeps a comma from following the
    // last number.
    if (i + 1 >= kTktPageListSlots || page(i + 1) == 0) break;
    TKT_WriteString(d, ", ");
  }
  PRF_Output(d).printText(d, "\n");
}

// `bytes` characters of an ANSI field: the sanitised value, padded on the right with spaces.
void PadField(char* field, size_t bytes, const char* value) {
  // No terminator is written, because the field sits inside a longer text. With 16 bytes, "PC1"
  // becomes those three letters and 13 spaces, and a value of 16 bytes or more fills the field and
  // is cut there.
  const size_t n = std::strlen(value);
  std::memset(field, ' ', bytes);
  std::memcpy(field, value, n < bytes ? n : bytes);
}

}  // namespace

void PJLEXT_WriteNupHint_C21(PDEV* device) {
  const char* line = "NUPHINT=1";
  // A special job of 1 keeps the hint at 1 whatever page arrangement is set.
  if (TKT_SpecialJob(device) != 1) {
    const DWORD layout = TKT_Prop(device, DMPROP_PageArrangement_304, 1);
    if (layout == 2) {
      line = "NUPHINT=2";
    } else if (layout == 3) {
      // The position in this table is the selector value, so the order must stay. Arrangement 3
      // with selector 3 gives NUPHINT=8.
      static constexpr const char* kBySelector[] = {"NUPHINT=2", "NUPHINT=4", "NUPHINT=6",
                                                    "NUPHINT=8", "NUPHINT=9", "NUPHINT=16"};
      const DWORD selector = TKT_Prop(device, DMPROP_NupSelector_305, 1);
      // A selector of 6 or more has no entry and leaves NUPHINT=1 standing.
      if (selector < 6) line = kBySelector[selector];
    }
  }
  TKT_Line(device, line);
}

void PRF_WriteBookletByRow(PDEV* device, VariantRow row) {
  // Three conditions must hold together: arrangement 2, page option bit 0x8 clear, and booklet
  // option 0. The word for "on" comes from the model's row, while the "off" line is the same for
  // each row.
  const bool booklet = TKT_Prop(device, DMPROP_PageArrangement_304, 1) == 2 &&
                       !(TKT_Prop(device, DMPROP_PageOptionFlags_110, 4) & 0x8) &&
                       TKT_Prop(device, DMPROP_BookletOption_310, 1) == 0;
  if (!booklet) {
    TKT_Line(device, "BOOKLET=GENERICOFF");
    return;
  }
  // The ticket line is ASCII: a unit outside it would be no word the printer knows.
  char on[kBookletWordChars] = {};
  const char16_t* word = row.Text(0);
  // The bound leaves the last element untouched, and the array starts out zeroed, so even a word
  // of 31 or more characters ends in a terminator.
  for (size_t i = 0; i + 1 < sizeof on && word[i] != 0; ++i) on[i] = word[i] < 0x80 ? static_cast<char>(word[i]) : '?';
  TKT_Line(device, on);
}

void PJLEXT_WriteTrimming_C21(PDEV* device) {
  const DWORD flags = TKT_Settings(device, settings_field::TrimFlags);
  const DWORD size = TKT_Prop(device, DMPROP_OutputPaperKind_116, 2);
  static constexpr DWORD kSizes[] = {1, 5, 8, 9, 12, 17};
  // Trimming needs both flag bit 0x1 and one of these six paper sizes. With the flag set but size
  // 2, the line is still GENERICOFF.
  const bool sizeOk = std::find(std::begin(kSizes), std::end(kSizes), size) != std::end(kSizes);
  if (!(flags & 0x1) || !sizeOk) {
    TKT_Line(device, "TRIMMING=GENERICOFF");
    return;
  }
  TKT_Line(device, "TRIMMING=GENERICON");
  // The position follows only a GENERICON line, and only when bit 0x2 is set as well.
  if (flags & 0x2) TKT_Number(device, "TRIMMINGPOSITION=", TKT_SettingsSigned16(device, settings_field::TrimPosition));
}

void PJLEXT_WriteComposite_C21(PDEV* device) {
  const DWORD kind = TKT_Settings(device, settings_field::FormUseKind);
  // The overlay is written only for file mode 2, a form kind of 1 or 2, and a job that is not
  // special. A failed test writes just the mode line, without an identifier or name.
  if (TKT_Prop(device, DMPROP_JobFileMode_312, 1) != 2 || (kind != 1 && kind != 2) || TKT_SpecialJob(device) == 1) {
    TKT_Line(device, "COMPOSITEMODE=GENERICOFF");
    return;
  }
  // A nonzero number identifies the form and the name is then ignored. Only for 0 is a name read,
  // from one of two fields depending on the kind.
  const DWORD id = TKT_Settings(device, settings_field::BoxNumber);
  if (id != 0) {
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%u", static_cast<unsigned>(id));
    PRF_Output(device).printText(device, "%s%s%s%s", kTicketPrefix, "COMPOSITEID=", digits, "\n");
  } else {
    WCHAR wide[kTktNameTextChars];
    ReadSettingsWide(device, kind == 1 ? settings_field::DocNameText : settings_field::CompositeFormName,
                     kTktNameTextChars, wide);
    // The name is bounded in bytes of the code page and cut on a character boundary.
    char name[kPjlValueBufferBytes];
    // The converter is told of one byte less than the buffer holds. That spare byte makes room for
    // the closing quote, which goes where the text ends, and for the new terminator behind it.
    const size_t n = PRF_PjlValueFromWide(name, sizeof(name) - 1, wide, kCompositeNameBytes);
    name[n] = '"';
    name[n + 1] = 0;
    PRF_Output(device).printText(device, "%s%s%s%s", kTicketPrefix, "COMPOSITENAME=\"", name, "\n");
  }
  const bool twoSided = (TKT_Prop(device, DMPROP_PageOptionFlags_110, 4) & 0x1) != 0;
  const DWORD pages = TKT_Settings(device, settings_field::BoxStoreMode);
  const char* mode = "COMPOSITEMODE=ANYPAGE";
  // A single side can be chosen only for kind 1 on a two-sided job. Kind 2, or one-sided printing,
  // stays at ANYPAGE even if the setting is 1 or 2.
  if (kind == 1 && twoSided && pages == 1) mode = "COMPOSITEMODE=FRONTPAGE";
  if (kind == 1 && twoSided && pages == 2) mode = "COMPOSITEMODE=BACKPAGE";
  TKT_Line(device, mode);
}

void PJLEXT_WriteChapter_C40(PDEV* device) {
  // An empty chapter list switches subset stapling off too, even if SubsetPages holds entries.
  // With chapters present, PageList can still write GENERICOFF for an empty subset list.
  if (TKT_SettingsSigned16(device, settings_field::ChapterPages) == 0) {
    TKT_Line(device, "CHAPTERSTART=GENERICOFF");
    TKT_Line(device, "SUBSETSTAPLING=GENERICOFF");
    return;
  }
  PageList(device, "CHAPTERSTART=", settings_field::ChapterPages);
  PageList(device, "SUBSETSTAPLING=", settings_field::SubsetPages);
}

void PJLEXT_WritePrintFace_C40(PDEV* device) {
  const DWORD face = TKT_Settings(device, settings_field::PrintFace);
  TKT_Line(device, face == 1 ? "PRINTFACE=FACEDOWN" : face == 2 ? "PRINTFACE=FACEUP" : "PRINTFACE=GENERICOFF");
}

void PJLEXT_WriteBarcode_C46(PDEV* device) {
  // These values are fixed and no setting is read. The zeros and spaces hold each field at its
  // full width, so their number matters.
  static constexpr const char* kLines[] = {
      "BC1ID=\"00000000\"",
      "BC2ID=\"00000000\"",
      "BC3ID=\"00000000\"",
      "BC1STR=\"                                \"",
      "BC2STR=\"                                \"",
      "BC3STR=\"                                \"",
      "BC_STR_CODE=\"0000\"",
  };
  for (const char* line : kLines) TKT_Line(device, line);
}

void PJLEXT_WriteClientId_C40(PDEV* device) {
  // Layout by offset: 0 the setting's digits, 32 the job numbers, 48 the machine name, 64 the
  // computer name, 80 the terminator. The parts are filled in that order.
  char value[kClientIdBytes + 1];
  std::memcpy(value, TKT_ClientIdentifier(device), 32);
  // The limit of 17 covers 16 digits and a terminator that lands at offset 48, where PadField then
  // overwrites it. Identity 1 and job 42 give "000000010000002a".
  std::snprintf(value + 32, 17, "%08x%08x", static_cast<unsigned>(TKT_JobIdentity(device)),
                static_cast<unsigned>(TKT_JobId(device)));

  WCHAR wide[kPjlValueBufferBytes];
  char ansi[kPjlValueBufferBytes];
  // Leading backslashes are skipped before conversion, so "\\PC7" is stored as "PC7" and they take
  // none of the 16 bytes.
  const WCHAR* machine = wide;
  if (TKT_JobMachineName(device, wide, kPjlValueBufferBytes)) {
    while (*machine == u'\\') ++machine;
    PRF_PjlValueFromWide(ansi, sizeof(ansi), machine, kMachineFieldBytes);
  } else {
    // An empty value turns into 16 spaces in PadField, so a failed lookup does not move the parts
    // behind it.
    ansi[0] = 0;
  }
  PadField(value + 48, kMachineFieldBytes, ansi);

  DWORD chars = kComputerNameChars;
  WCHAR computer[kComputerNameChars];
  if (TKT_ComputerName(device, computer, &chars)) {
    computer[kComputerNameChars - 1] = 0;
    PRF_PjlValueFromWide(ansi, sizeof(ansi), computer, kMachineFieldBytes);
  } else {
    ansi[0] = 0;
  }
  PadField(value + 64, kMachineFieldBytes, ansi);
  value[kClientIdBytes] = 0;

  PRF_Output(device).printText(device, "%s%s%s%s%s", kTicketPrefix, "CLIENTID=\"", value, "\"", "\r\n");
  // The identifier and the names it is made of are not left behind on the stack.
  TKT_Wipe(value, sizeof(value));
  TKT_Wipe(ansi, sizeof(ansi));
  TKT_Wipe(wide, sizeof(wide));
  TKT_Wipe(computer, sizeof(computer));
}
