// What the job-ticket writers read of the running job, and the shared line writers.
#include "model/profiles/ticket_values.h"

#include <cstdio>
#include <string>

#include "contracts/config/devmode_items.h"
#include "contracts/device/pdev.h"
#include "model/profiles/job_view.h"
#include "model/profiles/jpk_output.h"
#include "model/profiles/media_codes.h"
#include "model/profiles/tab_stock_media.h"
#include "model/profiles/ticket_fields.h"

namespace {

// The implementation's default client identifier.
constexpr char kDefaultClientIdentifier[] = "00000000000000000000000000000000";
constexpr size_t kClientIdentifierDigits = 32;

// The N-up layouts that turn the orientation: 1, 2 and 7 to 14.
constexpr DWORD kTurningLayoutsFrom = 7;
constexpr DWORD kTurningLayoutsTo = 14;

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// A view's text copied into a caller's buffer, terminated within `chars`; FALSE when empty.
BOOL CopyName(const WCHAR* name, DWORD capacity, WCHAR* buffer, DWORD chars) {
  DWORD i = 0;
  for (; i + 1 < chars && i + 1 < capacity && name[i] != 0; ++i) buffer[i] = name[i];
  buffer[i] = 0;
  return i != 0 ? TRUE : FALSE;
}

}  // namespace

LONG TKT_Copies(PDEV* device) {
  const LONG copies = JPK_View(device).copies;
  return copies < 1 ? 1 : copies;
}

BYTE TKT_SpecialJob(PDEV* device) { return JPK_View(device).specialJob; }
USHORT TKT_BrandMediaId(PDEV* device) { return JPK_View(device).brandMediaId; }
DWORD TKT_Paper256(PDEV* device) { return JPK_View(device).paper256Flag; }
DWORD TKT_JobIdentity(PDEV* device) { return JPK_View(device).jobIdentity; }
DWORD TKT_JobId(PDEV* device) { return JPK_View(device).spoolerJobId; }

// The module's tab-stock test, asked the way the items ask it.
BOOL TKT_IsTabStock(PDEV* device, USHORT mediaType, USHORT brandMediaId) {
  return PDL_IsTabStock(device, mediaType, brandMediaId);
}

SHORT TKT_NupOrientation(PDEV* device, SHORT orientation) {
  const PdlPageFields* page = PRF_Page(device);
  const DWORD layout = page != nullptr ? page->nupLayout : 0;
  if (layout == 1 || layout == 2 || (layout >= kTurningLayoutsFrom && layout <= kTurningLayoutsTo))
    return orientation == 1 ? 2 : 1;
  return orientation;
}

BOOL TKT_JobMachineName(PDEV* device, WCHAR* buffer, DWORD chars) {
  if (chars == 0) return FALSE;
  const JobView& view = JPK_View(device);
  return CopyName(view.jobMachineName, kJobMachineNameChars, buffer, chars);
}

BOOL TKT_ComputerName(PDEV* device, WCHAR* buffer, DWORD* chars) {
  if (!chars || *chars == 0) return FALSE;
  const JobView& view = JPK_View(device);
  const BOOL ok = CopyName(view.wideComputerName, kJobComputerNameChars, buffer, *chars);
  if (ok) *chars = static_cast<DWORD>(std::char_traits<WCHAR>::length(buffer));
  return ok;
}

const char* TKT_ClientIdentifier(PDEV* device) {
  const char* setting = JPK_View(device).clientIdentifier;
  if (!setting) return kDefaultClientIdentifier;
  // A setting that is not exactly 32 hexadecimal digits would change the fixed-width value.
  for (size_t i = 0; i < kClientIdentifierDigits; ++i) {
    if (!IsHexDigit(setting[i])) return kDefaultClientIdentifier;
  }
  return setting[kClientIdentifierDigits] == 0 ? setting : kDefaultClientIdentifier;
}

SHORT TKT_Orientation(PDEV* device) { return PRF_Orientation(device); }

DWORD TKT_PaperSizeAsLetter(PDEV* device) {
  const DWORD size = TKT_Prop(device, DMPROP_OutputPaperKind_116, 2);
  return size == 256 && TKT_Paper256(device) == 1 ? 1 : size;
}

DWORD TKT_InsertPage(PDEV* device, int i, int shift) {
  if (i < 0 || i >= kTktInsertPageSlots) return 0;
  const DWORD word = TKT_Settings(device, settings_field::InsertPages, static_cast<DWORD>(i));
  return (word >> shift) & 0x3FF;
}

DWORD TKT_InsertCount(PDEV* device, const SettingsField& countField) {
  const DWORD count = TKT_Settings(device, countField);
  return count > static_cast<DWORD>(kTktInsertPageSlots) ? kTktInsertPageSlots : count;
}

// The medium's two codes as the PDL module looks them up (the brand, then the media id itself
// when a brand is given, else the model's code for it), printed as the medium comment prints them.
void TKT_MediumIdentifier(PDEV* device, USHORT brand, USHORT mediaType, char out[9]) {
  WORD codes[2] = {};
  PRF_MediaCodes(device, mediaType, brand, codes);
  std::snprintf(out, 9, "%04X%04X", static_cast<unsigned>(codes[0]), static_cast<unsigned>(codes[1]));
}

void TKT_Line(PDEV* device, const char* keyValue) {
  PRF_Output(device).printText(device, "%s%s%s", kTicketPrefix, keyValue, "\n");
}

void TKT_Number(PDEV* device, const char* keyWithEquals, LONG value) {
  PRF_Output(device).printText(device, "%s%s%ld%s", kTicketPrefix, keyWithEquals, static_cast<long>(value), "\n");
}

void TKT_LineCrLf(PDEV* device, const char* keyValue) {
  PRF_Output(device).printText(device, "%s%s\n", kTicketPrefix, keyValue);
}

void TKT_NumberCrLf(PDEV* device, const char* keyWithEquals, LONG value) {
  PRF_Output(device).printText(device, "%s%s%ld\n", kTicketPrefix, keyWithEquals, static_cast<long>(value));
}

void TKT_WriteString(PDEV* device, const char* text) {
  const JobControl* run = JPK_Control(device);
  if (run != nullptr && run->sink != nullptr && run->sink->writeString != nullptr) {
    run->sink->writeString(run->sink->stream, text);
  } else {
    PRF_Output(device).printText(device, "%s", text);
  }
}

void TKT_Wipe(void* buffer, size_t bytes) {
  volatile unsigned char* p = static_cast<volatile unsigned char*>(buffer);
  while (bytes--) *p++ = 0;
}
