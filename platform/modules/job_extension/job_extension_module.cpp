// The job-extension module. For each job it is shown it notes a line for the job header that
// tells the printer which job, owner and printer queue the job came from, and hands back a job
// handle; the end-of-job summary is accepted for the handles it gave out.
#include <atomic>
#include <cstdio>
#include <cstring>

#include "contracts/modules/job_extension_module.h"
#include "contracts/modules/job_identity_layout.h"

namespace {

// Answers two interfaces from one entry point: BmGetInterface matches the id and returns a
// constant table of three functions. In the job table SubmitJob checks a packed identity record,
// writes a text line and its length into the reply, and draws a handle from g_lastJobHandle, which
// EndJob later compares against. The printer table formats a name for a queue and counts its
// answers. The two atomics are the shared mutable state, so calls need no lock.
std::atomic<DWORD> g_lastJobHandle{0};
std::atomic<DWORD> g_identitiesAnswered{0};

DWORD ReadLe32(const BYTE* at) {
  return static_cast<DWORD>(at[0]) | static_cast<DWORD>(at[1]) << 8 | static_cast<DWORD>(at[2]) << 16 |
         static_cast<DWORD>(at[3]) << 24;
}

// Stores the low byte first whatever the host order: 0x0201 becomes 01 02 00 00.
void WriteLe32(BYTE* at, DWORD value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<BYTE>(value >> (8 * i));
}

// A terminated copy of a field that may lack its terminator.
void FieldText(char* out, size_t outSize, const char* field, size_t fieldBytes) {
  size_t n = 0;
  while (n < fieldBytes && n + 1 < outSize && field[n] != 0) ++n;
  std::memcpy(out, field, n);
  out[n] = 0;
}

DWORD Version() { return BEMX_TABLE_VERSION; }

DWORD SubmitJob(const char* pszPrinter, PVOID a, PVOID b) {
  const auto* record = static_cast<const BYTE*>(a);
  auto* reply = static_cast<BYTE*>(b);
  if (record == nullptr || reply == nullptr) return 0;
  if (ReadLe32(record + kJobIdentitySizeOffset) != kJobIdentitySizeWord ||
      ReadLe32(record + kJobIdentityVersionOffset) != kJobIdentityVersion) {
    return 0;
  }
  // One byte larger than the field, so an owner that fills it without a terminator still fits
  // whole.
  char owner[kJobIdentityOwnerBytes + 1];
  FieldText(owner, sizeof(owner), reinterpret_cast<const char*>(record + kJobIdentityOwnerOffset),
            kJobIdentityOwnerBytes);
  char printer[64];
  FieldText(printer, sizeof(printer), pszPrinter != nullptr ? pszPrinter : "", sizeof(printer) - 1);
  char* text = reinterpret_cast<char*>(reply + kJobIdentityReplyTextOffset);
  // Clears the whole text area first, so no old reply bytes remain after a shorter line.
  std::memset(text, 0, kJobIdentityReplyTextBytes);
  int n = std::snprintf(text, kJobIdentityReplyTextBytes, "KYRELJOBEXT JOB=%u OWNER=%s QUEUE=%s",
                        ReadLe32(record + kJobIdentityJobIdOffset), owner, printer);
  if (n < 0) text[0] = 0;
  // Measured from the stored text, because snprintf returns the untruncated length when the line
  // is cut.
  WriteLe32(reply + kJobIdentityReplyValueOffset, static_cast<DWORD>(std::strlen(text)));
  DWORD handle = ++g_lastJobHandle;
  // Zero means refusal, so a counter that wraps to 0 is advanced once more.
  if (handle == 0) handle = ++g_lastJobHandle;
  return handle;
}

DWORD EndJob(const char*, DWORD a, PVOID b) {
  return a != 0 && a <= g_lastJobHandle.load() && b != nullptr ? 1 : 0;
}

DWORD PrinterIdentity(const char* pszPrinter, PVOID a, PVOID b) {
  // The capacity in bytes travels in the pointer argument itself; it is never dereferenced.
  const size_t capacity = reinterpret_cast<ULONG_PTR>(a);
  auto* out = static_cast<char*>(b);
  if (out == nullptr || capacity == 0) return 0;
  int n = std::snprintf(out, capacity, "KYRELJOBEXT/%s", pszPrinter != nullptr ? pszPrinter : "");
  ++g_identitiesAnswered;
  return n < 0 ? 0 : static_cast<DWORD>(std::strlen(out));
}

DWORD IdentitiesAnswered(const char*, DWORD, PVOID) { return g_identitiesAnswered.load(); }

const BemxInterfaceTable kJobIdentityTable = {Version, SubmitJob, EndJob};
const BemxInterfaceTable kPrinterIdentityTable = {Version, PrinterIdentity, IdentitiesAnswered};

// The check for a terminator after BEMX_IID_LENGTH characters rejects longer ids that merely begin
// with a known one.
bool SameId(const char* a, const char* b) {
  return a != nullptr && std::strncmp(a, b, BEMX_IID_LENGTH) == 0 && a[BEMX_IID_LENGTH] == 0;
}

}  // namespace

XL_EXPORT const BemxInterfaceTable* BmGetInterface(const char* pszInterfaceId) {
  if (SameId(pszInterfaceId, BEMX_IID_JOB_IDENTITY)) return &kJobIdentityTable;
  if (SameId(pszInterfaceId, BEMX_IID_PRINTER_IDENTITY)) return &kPrinterIdentityTable;
  return nullptr;
}
