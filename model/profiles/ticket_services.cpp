// The job-ticket writers' neighbour table, its fallbacks, and the shared line writers.
#include "model/profiles/media_codes.h"
#include "model/profiles/ticket_services.h"

#include <cstdio>

#include "contracts/config/devmode_items.h"
#include "contracts/device/pdev.h"
#include "model/profiles/ticket_fields.h"

namespace {

// The implementation's default client identifier.
constexpr char kDefaultClientIdentifier[] = "00000000000000000000000000000000";
constexpr size_t kClientIdentifierDigits = 32;

// Both letter cases count as digits. A terminator does not, and TKT_ClientIdentifier relies on
// that to stop at the end of a short text.
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

PdlModuleState* State(PDEV* device) { return PRF_State(device); }
// A null device gives a null table, so the one test on this result covers a missing device as well
// as a missing table.
const TicketServices* Tickets(PDEV* device) { return device != nullptr ? device->Bridges.tickets : nullptr; }

}  // namespace

// Only the pointer is stored, so the table must stay alive as long as the device may use it.
// Passing null puts the functions below back on their fallbacks.
void PRF_SetTicketServices(PDEV* device, const TicketServices* services) {
  if (device != nullptr) device->Bridges.tickets = services;
}
const TicketServices* PRF_TicketServices(PDEV* device) { return device != nullptr ? device->Bridges.tickets : nullptr; }

// The table and the single entry are both checked, so a table may be filled in part. The fallback
// of one copy makes PJL_WriteQty_C15 write no line.
LONG TKT_Copies(PDEV* device) {
  return Tickets(device) && Tickets(device)->GetCopies ? Tickets(device)->GetCopies(device) : 1;
}

// The fallback 0 means an ordinary job to the writers, which compare this value with 1.
BYTE TKT_SpecialJob(PDEV* device) {
  return Tickets(device) && Tickets(device)->GetSpecialJobFlag ? Tickets(device)->GetSpecialJobFlag(State(device)) : 0;
}

USHORT TKT_BrandMediaId(PDEV* device) {
  return Tickets(device) && Tickets(device)->GetBrandMediaId ? Tickets(device)->GetBrandMediaId(State(device)) : 0;
}

DWORD TKT_Paper256(PDEV* device) {
  return Tickets(device) && Tickets(device)->GetPaper256Flag ? Tickets(device)->GetPaper256Flag(State(device)) : 0;
}

// Without this service the identity is 0, which shows up as eight zeros in the client identifier.
DWORD TKT_JobIdentity(PDEV* device) {
  return Tickets(device) && Tickets(device)->GetJobIdentity ? Tickets(device)->GetJobIdentity(State(device)) : 0;
}

BOOL TKT_IsTabStock(PDEV* device, USHORT mediaType, USHORT brandMediaId) {
  if (Tickets(device) && Tickets(device)->IsTabStock)
    return Tickets(device)->IsTabStock(device, mediaType, brandMediaId);
  // With no service to ask, only unbranded media of the tab stock type qualify; a nonzero brand
  // rules it out.
  return brandMediaId == 0 && mediaType == kTktTabStockMedia;
}

SHORT TKT_NupOrientation(PDEV* device, SHORT orientation) {
  if (Tickets(device) && Tickets(device)->NupOrientation) return Tickets(device)->NupOrientation(device, orientation);
  // The fallback swaps orientations 1 and 2 for arrangement 3 with selector 0, 2 or 3. By the N-up
  // hint table those are 2, 6 and 8 pages per sheet; other selectors leave the orientation alone.
  if (TKT_Prop(device, DMPROP_PageArrangement_304, 1) != 3) return orientation;
  const DWORD selector = TKT_Prop(device, DMPROP_NupSelector_305, 1);
  if (selector != 0 && selector != 2 && selector != 3) return orientation;
  if (orientation == 1) return 2;
  if (orientation == 2) return 1;
  return orientation;
}

DWORD TKT_JobId(PDEV* device) {
  return Tickets(device) && Tickets(device)->GetJobId ? Tickets(device)->GetJobId(device) : 0;
}

BOOL TKT_JobMachineName(PDEV* device, WCHAR* buffer, DWORD chars) {
  // A buffer of no characters cannot even hold the terminator, so it is refused before the first
  // write.
  if (chars == 0) return FALSE;
  buffer[0] = 0;
  if (!Tickets(device) || !Tickets(device)->GetJobMachineName) return FALSE;
  const BOOL ok = Tickets(device)->GetJobMachineName(device, buffer, chars);
  // The last character is forced to zero whatever the service did, so a caller can read the text
  // as a terminated string even after a failure.
  buffer[chars - 1] = 0;
  return ok;
}

BOOL TKT_ComputerName(PDEV* device, WCHAR* buffer, DWORD* chars) {
  if (!chars || *chars == 0) return FALSE;
  // The service receives the pointer to the count and may change it. The original size is kept so
  // that the final terminator lands on the real last element.
  const DWORD capacity = *chars;
  buffer[0] = 0;
  if (!Tickets(device) || !Tickets(device)->GetComputerNameW) return FALSE;
  const BOOL ok = Tickets(device)->GetComputerNameW(buffer, chars);
  buffer[capacity - 1] = 0;
  return ok;
}

// The result points to exactly 32 hexadecimal digits and a terminator, which lets the client
// identifier writer copy 32 bytes unchecked. A missing or malformed setting yields the default.
const char* TKT_ClientIdentifier(PDEV* device) {
  const char* setting = Tickets(device) ? Tickets(device)->clientIdentifier : nullptr;
  if (!setting) return kDefaultClientIdentifier;
  // A setting that is not exactly 32 hexadecimal digits would change the fixed-width value.
  for (size_t i = 0; i < kClientIdentifierDigits; ++i) {
    if (!IsHexDigit(setting[i])) return kDefaultClientIdentifier;
  }
  // The character after the 32nd digit must be the terminator, so a setting of 33 digits is
  // refused as a whole and not shortened.
  return setting[kClientIdentifierDigits] == 0 ? setting : kDefaultClientIdentifier;
}

SHORT TKT_Orientation(PDEV* device) {
  const ProfileServices& svc = PRF_Svc(device);
  return svc.GetDevmodeOrientation ? svc.GetDevmodeOrientation(device) : 1;
}

DWORD TKT_PaperSizeAsLetter(PDEV* device) {
  const DWORD size = TKT_Prop(device, DMPROP_OutputPaperKind_116, 2);
  // Size 256 is reported as 1 only when the 256 flag equals 1; otherwise it is returned unchanged
  // like other sizes.
  return size == 256 && TKT_Paper256(device) == 1 ? 1 : size;
}

DWORD TKT_InsertPage(PDEV* device, int i, int shift) {
  if (i < 0 || i >= kTktInsertPageSlots) return 0;
  const DWORD word = TKT_Settings(device, settings_field::InsertPages, static_cast<DWORD>(i));
  // One word holds more than one ten-bit position, and the shift picks which. The word 5122 gives
  // 2 at shift 0 and 5 at shift 10.
  return (word >> shift) & 0x3FF;
}

DWORD TKT_InsertCount(PDEV* device, const SettingsField& countField) {
  const DWORD count = TKT_Settings(device, countField);
  // Holding the count to the array size keeps a caller's loop over the entries within its slots.
  return count > static_cast<DWORD>(kTktInsertPageSlots) ? kTktInsertPageSlots : count;
}

// The medium's two codes as the PDL module looks them up (the brand, then the media id itself
// when a brand is given, else the model's code for it), printed as the medium comment prints them.
void TKT_MediumIdentifier(PDEV* device, USHORT brand, USHORT mediaType, char out[9]) {
  WORD codes[2] = {};
  PRF_MediaCodes(device, mediaType, brand, codes);
  // Two codes of four digits and the terminator fill the nine bytes exactly. Codes 0x1A and 0x2B
  // print as "001A002B".
  std::snprintf(out, 9, "%04X%04X", static_cast<unsigned>(codes[0]), static_cast<unsigned>(codes[1]));
}

void TKT_Line(PDEV* device, const char* keyValue) {
  // The newline goes in as an argument here, while TKT_LineCrLf has it in the format. That
  // placement is what separates the two kinds of line end, so moving it changes the bytes sent.
  PRF_Svc(device).PJL_Printf(device, "%s%s%s", kTicketPrefix, keyValue, "\n");
}

void TKT_Number(PDEV* device, const char* keyWithEquals, LONG value) {
  PRF_Svc(device).PJL_Printf(device, "%s%s%ld%s", kTicketPrefix, keyWithEquals, static_cast<long>(value), "\n");
}

void TKT_LineCrLf(PDEV* device, const char* keyValue) {
  PRF_Svc(device).PJL_Printf(device, "%s%s\n", kTicketPrefix, keyValue);
}

void TKT_NumberCrLf(PDEV* device, const char* keyWithEquals, LONG value) {
  PRF_Svc(device).PJL_Printf(device, "%s%s%ld\n", kTicketPrefix, keyWithEquals, static_cast<long>(value));
}

void TKT_WriteString(PDEV* device, const char* text) {
  if (Tickets(device) && Tickets(device)->WriteString) {
    Tickets(device)->WriteString(device, text);
  } else {
    // The text is passed as an argument and not as the format, so a percent sign in it is printed
    // as it stands.
    PRF_Svc(device).PJL_Printf(device, "%s", text);
  }
}

void TKT_Wipe(void* buffer, size_t bytes) {
  // Writing through a volatile pointer stops the compiler from dropping the zeroing of a buffer
  // that is not read again.
  volatile unsigned char* p = static_cast<volatile unsigned char*>(buffer);
  while (bytes--) *p++ = 0;
}
