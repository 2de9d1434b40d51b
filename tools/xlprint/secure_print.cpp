/*
 * Fills a fixed-layout byte record with a user name, a job name and a PIN, and passes it to the
 * driver through DrvEscape. The record starts zeroed, the helpers write fields at fixed offsets,
 * and it is wiped right after the call, before the answer is judged. Failure comes back as false
 * with an error text.
 */
#include "tools/xlprint/secure_print.h"

#include <vector>

#include "plat/kernel.h"
#include "plat/path_translation.h"
#include "plat/security.h"

namespace {

constexpr ULONG kSecurePrintEscape = 0x3001;

// The job identity record of the escapes 0x3000 to 0x3004: a stored format read by offset.
constexpr ULONG kRecordBytes = 1612;
constexpr ULONG kPresentFlags = 0;
// Each text field takes 33 two-byte units, 66 bytes: 4 + 66 = 70 and 70 + 66 = 136. The password
// ends at 202, and the next DWORD sits at 204, a multiple of four.
constexpr ULONG kSecureUser = 4;
constexpr ULONG kSecureJobName = 70;
constexpr ULONG kSecurePassword = 136;
constexpr ULONG kSecureAccepted = 204;
constexpr ULONG kNameChars = 33;  // with the terminator
constexpr DWORD kSecurePrintPresent = 0x1;

void PutDword(std::vector<BYTE>& record, ULONG at, DWORD value) {
  for (int i = 0; i < 4; ++i) record[at + i] = static_cast<BYTE>(value >> (8 * i));
}

// Stores at most 32 units, low byte first, so long text cannot run into the next field. No
// terminator is written: the record must already be zeroed.
void PutWide(std::vector<BYTE>& record, ULONG at, const std::u16string& text) {
  for (std::size_t i = 0; i < text.size() && i + 1 < kNameChars; ++i) {
    record[at + 2 * i] = static_cast<BYTE>(text[i]);
    record[at + 2 * i + 1] = static_cast<BYTE>(text[i] >> 8);
  }
}

// Overwrites the secret even when the compiler sees no later read.
void Wipe(std::vector<BYTE>& bytes) {
  volatile BYTE* p = bytes.data();
  for (std::size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
}

// A failed lookup gives an empty string, which leaves the user field all zero.
std::u16string LoggedOnUser() {
  WCHAR name[kNameChars] = {};
  DWORD size = kNameChars;
  if (!GetUserNameW(name, &size)) return u"";
  return std::u16string(name);
}

}  // namespace

bool SendSecurePrintIdentity(DriverHost& host, const std::string& userName, const std::u16string& jobName,
                             const std::string& pin, std::string* error) {
  auto escape = host.Ddi<ULONG (*)(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID)>(INDEX_DrvEscape);
  if (escape == nullptr) {
    *error = "--pin: the driver's table has no DrvEscape to take the secure-print PIN";
    return false;
  }
  std::vector<BYTE> record(kRecordBytes, 0);
  PutDword(record, kPresentFlags, kSecurePrintPresent);
  PutWide(record, kSecureUser, userName.empty() ? LoggedOnUser() : XlUtf16FromUtf8(userName));
  PutWide(record, kSecureJobName, jobName);
  // The PIN is ASCII digits: written straight into the record, with no converted copy of it.
  for (std::size_t i = 0; i < pin.size() && i + 1 < kNameChars; ++i) record[kSecurePassword + 2 * i] = static_cast<BYTE>(pin[i]);
  PutDword(record, kSecureAccepted, 1);
  // Cleared so that the code read after the call is not left over from earlier; it is read before
  // the wipe and the trace can change it.
  SetLastError(0);
  const ULONG answer = escape(host.surface(), kSecurePrintEscape, kRecordBytes, record.data(), 0, nullptr);
  const DWORD code = GetLastError();
  Wipe(record);
  // Both 0 and all ones count as a refusal.
  const bool taken = answer != 0 && answer != 0xFFFFFFFFu;
  host.Traced("DrvEscape", taken, "0x3001 secure-print identity (PIN withheld)");
  if (!taken) {
    *error = "--pin: the driver did not take the secure-print PIN: " + DriverHost::DdiFailure("DrvEscape", code);
    return false;
  }
  return true;
}
