/*
 * Turns texts and numbers supplied by other modules into PJL comment lines. Each function formats
 * into a fixed stack buffer, after module text has passed through a sanitiser, and hands the
 * result to one helper that ends it with a bare LF. The fax path checks the output mode, acquires
 * the module's interface, loads its data, writes the job-wide values and then one group per
 * recipient, and releases the interface at the end.
 */
#include "pdl/pjl/pjl_sibling_lines.h"

#include <cstdio>
#include <cstring>

#include "contracts/config/devmode_items.h"
#include "contracts/services/fax_language_interface.h"
#include "contracts/services/service_objects.h"
#include "contracts/modules/job_identity_layout.h"
#include "pdl/pclxl/job/job_text.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "pdl/pjl/pjl_job_header.h"
#include "encoding/pjl_sanitizer/pjl_sanitizer.h"
#include "pdl/pclxl/stream/xl_output.h"

namespace {

// Longest value of a fax line: the recipient's name field.
constexpr size_t kFaxValueBytes = 87;

void Line(PDEV* pdev, const char* text) {
  XL_WriteString(pdev, text);
  XL_WriteString(pdev, "\n");
}

// A null or empty value writes no line, so optional recipient fields simply drop out of the group.
// The buffer holds the longest case: 24 bytes of prefix, 13 of key, 10 digits of index, 3 of
// punctuation and 87 of value make 137.
void QuotedLine(PDEV* pdev, const char* key, LONG index, const char* value) {
  if (value == nullptr || value[0] == 0) return;
  char clean[kFaxValueBytes + 1];
  PDL_PjlValueFromAnsi(value, clean, sizeof(clean), kFaxValueBytes);
  char line[160];
  std::snprintf(line, sizeof(line), "%s%s%d=\"%s\"", kPjlTicketPrefix, key, static_cast<int>(index), clean);
  Line(pdev, line);
}

void NumberLine(PDEV* pdev, const char* key, long value) {
  char line[96];
  std::snprintf(line, sizeof(line), "%s%s=%ld", kPjlTicketPrefix, key, value);
  Line(pdev, line);
}

}  // namespace

void PJL_WriteJobExtensionLine(PDEV* pdev) {
  const BYTE* reply = PDL_State(pdev)->job.identityReply;
  // The module's text must end within its field; an unterminated one is not taken.
  const char* text = reinterpret_cast<const char*>(reply + kJobIdentityReplyTextOffset);
  if (text[0] == 0 || ::memchr(text, 0, kJobIdentityReplyTextBytes) == nullptr) return;
  char clean[kJobIdentityReplyTextBytes];
  PDL_PjlValueFromAnsi(text, clean, sizeof(clean), sizeof(clean) - 1);
  // A text may be emptied by the sanitiser; a comment line without content is then not sent.
  if (clean[0] == 0) return;
  // The 16 spare bytes cover the 13 characters of the fixed lead; the terminator is already
  // counted in the size of clean.
  char line[sizeof(clean) + 16];
  std::snprintf(line, sizeof(line), "@PJL COMMENT %s", clean);
  Line(pdev, line);
}

void PJL_WriteFaxHeader(PDEV* pdev) {
  if (PDL_GetSettingWord(pdev, DMPROP_OutputMode_102) != FXL_OUTPUT_FAX) return;
  PVOID object = nullptr;
  if (!PDL_GetInterface(pdev, QIF_FAX_LANGUAGE, &object)) return;
  auto* fax = static_cast<FaxLanguageObject*>(object);
  const FaxLanguageEntries* e = FXL_Entries(fax);
  // A failed load skips every line but still falls through to the release below.
  if (e->pfnLoadLanguageInfo(fax, 0)) {
    char name[32];
    PDL_PjlValueFromAnsi(e->pfnGetName(fax), name, sizeof(name), 27);
    char line[96];
    std::snprintf(line, sizeof(line), "%sFAXLANGUAGE=\"%s\"", kPjlTicketPrefix, name);
    Line(pdev, line);
    // Two separate numbers are joined with a dot, so 3 and 1 give 3.1.
    std::snprintf(line, sizeof(line), "%sFAXVERSION=%ld.%ld", kPjlTicketPrefix, static_cast<long>(e->pfnGetValue1(fax)),
                  static_cast<long>(e->pfnGetValue2(fax)));
    Line(pdev, line);
    NumberLine(pdev, "FAXRESOLUTION", e->pfnGetValue5(fax));
    NumberLine(pdev, "FAXREDIAL", e->pfnGetValue6(fax));
    NumberLine(pdev, "FAXDELAY", static_cast<long>(e->pfnGetValue7(fax)));
    Line(pdev,
         e->pfnGetValue8(fax) != 0 ? "@PJL COMMENT KYRPJL SET FAXCOVER=ON" : "@PJL COMMENT KYRPJL SET FAXCOVER=OFF");
    const LONG count = e->pfnGetEntryCount(fax);
    for (LONG i = 0; i < count; ++i) {
      const char* number = e->pfnGetEntryText48(fax, i);
      char digits[48];
      PJL_SanitizeNumericId(digits, sizeof(digits), number, number != nullptr ? std::strlen(number) : 0, 40);
      // A recipient without a usable number loses its whole group. The index is not closed up: if
      // the second of three is dropped, the lines are numbered 1 and 3.
      if (digits[0] == 0) continue;
      std::snprintf(line, sizeof(line), "%sFAXNUMBER%d=%s", kPjlTicketPrefix, static_cast<int>(i + 1), digits);
      Line(pdev, line);
      QuotedLine(pdev, "FAXNAME", i + 1, e->pfnGetEntryText88(fax, i));
      QuotedLine(pdev, "FAXSUBADDRESS", i + 1, e->pfnGetEntryTextC(fax, i));
      QuotedLine(pdev, "FAXCOMPANY", i + 1, e->pfnGetEntryTextD(fax, i));
      QuotedLine(pdev, "FAXDEPARTMENT", i + 1, e->pfnGetEntryTextB(fax, i));
    }
  }
  // Balances the successful PDL_GetInterface; a new early return above this point would skip it.
  e->pfnRelease(fax);
}
