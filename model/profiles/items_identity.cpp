// Job identity and accounting items: destination, secure job kind and password, accounting
// value, copies, identity record, document name, blank list, identity value and output mode.
#include <cstdio>
#include <cstring>

#include "contracts/config/devmode_items.h"
#include "model/profiles/ansi_text.h"
#include "model/profiles/items.h"
#include "model/profiles/items_fields.h"
#include "model/profiles/profile_device.h"
#include "model/profiles/variant_rows.h"
#include "encoding/jobattr/jpk_attributes.h"
#include "model/profiles/job_view.h"
#include "model/profiles/jpk_output.h"

namespace {

// Sends the job-level attribute items: destination, secure kind and password, accounting code,
// copies, names and identity. The writers read the devmode, the settings and the job view, choose
// a wire value, and mostly go through SendC, which encodes into the caller's packet and sends it
// unless a list is open. Destinations use their own encoder and end with a flush. Secure jobs pass
// through SecureJob and SendKindAndPassword, which keep the password in local buffers and wipe
// them before returning.
constexpr DWORD kPasswordWireChars = 7;
constexpr DWORD kPasswordChars = 32;
constexpr int kNameChars = 15;

DWORD Prop(PDEV* d, DWORD number, DWORD width) { return PRF_DevmodeProperty(d, number, width); }

void SendC(PDEV* device, JobAttributePacket* packet, DWORD item, const void* input, const void* extra,
           const void* record) {
  if (packet == nullptr) return;
  // Inside an open list the entry is appended and nothing is written yet.
  bool list = JPK_IsListUnderConstruction(packet);
  // The list state is read before this call, so whether to send depends on the state the entry
  // started in, even if encoding changes it.
  DWORD size = JPK_EncodeAttributeC(packet, item, input, extra, record);
  if (!list) JPK_Send(device, packet, size);
}

void Wipe(void* buffer, size_t bytes) {
  // Writing through volatile keeps the compiler from dropping the stores, as it may do with a
  // memset on a buffer that is about to go out of scope.
  volatile BYTE* p = static_cast<volatile BYTE*>(buffer);
  while (bytes-- != 0) *p++ = 0;
}

// The result is one byte, so callers can add it to a 32-bit base without touching the upper bits.
BYTE MailboxNumber(PDEV* device) {
  if (PRF_PrivateField(device, private_field::JobInfoSource) == 1) {
    return JPK_View(device).selectedMailbox;
  }
  return static_cast<BYTE>(Prop(device, DMPROP_StoredJobMode_332, 1));
}

void SendDestination(PDEV* device, JobAttributePacket* packet, WORD mode, DWORD value) {
  if (packet != nullptr) JPK_Send(device, packet, JPK_EncodeOp17(packet, mode, value));
  // Runs even without a packet, so output already queued is still flushed.
  JPK_Flush(device);
}

// Supplied password with the secure-print output mode: the kind, then the password. A password
// longer than the wire takes fails the job instead of being cut. Nothing of it stays behind.
bool SecureJob(PDEV* device, WCHAR (&password)[kPasswordChars + 1]) {
  // Clearing all 33 characters supplies the terminator, since the loop below copies at most 32 and
  // writes none.
  std::memset(password, 0, sizeof password);
  if (!(Prop(device, DMPROP_OutputMode_102, 2) & 0x10)) return false;
  const WCHAR* supplied = JPK_View(device).securePassword;
  if (supplied == nullptr || supplied[0] == 0) return false;
  // Cutting at 32 does not bring an overlong password under the wire limit of 7, so the caller's
  // length check still sees it as too long.
  for (DWORD i = 0; i < kPasswordChars && supplied[i] != 0; ++i) password[i] = supplied[i];
  return true;
}

void SendKindAndPassword(PDEV* device, JobAttributePacket* packet, bool withPassword) {
  WCHAR password[kPasswordChars + 1];
  bool secure = SecureJob(device, password);
  if (!secure) {
    BYTE kind = 4;
    SendC(device, packet, jpk_item::SecureJobKind, &kind, nullptr, nullptr);
    Wipe(password, sizeof password);
    return;
  }
  // Room for two bytes per wide character plus a terminator.
  char ansi[2 * kPasswordChars + 1];
  int n = withPassword ? PRF_AnsiFromWide(password, ansi, 2 * kPasswordChars) : 0;
  Wipe(password, sizeof password);
  // The length is that of the converted text, so double-byte characters count twice: four of them
  // make 8 and fail. The test comes before the kind is sent, so a failed job sends neither item.
  if (withPassword && static_cast<DWORD>(n) > kPasswordWireChars) {
    Wipe(ansi, sizeof ansi);
    JPK_FailJob(device, u"The secure-print password is longer than 7 characters; the job is not printed.");
    return;
  }
  BYTE kind = 6;
  SendC(device, packet, jpk_item::SecureJobKind, &kind, nullptr, nullptr);
  if (withPassword) SendC(device, packet, jpk_item::SecurePassword, ansi, nullptr, nullptr);
  Wipe(ansi, sizeof ansi);
}

DWORD MajorVersion(PDEV* device) {
  // An unset version counts as 6, which also selects the zero identity in PRF_BuildIdentityRecord
  // and MOP_StrItem08.
  DWORD major = JPK_View(device).osMajorVersion;
  return major == 0 ? 6 : major;
}

// The character-set code of a text without a language of its own.
constexpr WORD kStringCodeDefault = 3;

WORD StringCodeOfLanguage(PDEV* device) {
  WORD lang = JPK_Control(device) != nullptr ? JPK_View(device).systemLanguage : WORD{0x409};
  // The cases are Windows language identifiers: Korean, Simplified Chinese and Traditional
  // Chinese. Without a control block the language is taken as 0x409, which ends in the default
  // code.
  switch (lang) {
    case 0x0412: return 34;
    case 0x0804: return 33;
    case 0x0404: return 2026;
    default: return kStringCodeDefault;
  }
}

void SendDocumentName(PDEV* device, JobAttributePacket* packet, WORD code) {
  const CHAR* name = JPK_View(device).documentName;
  SendC(device, packet, jpk_item::DocumentName, name != nullptr ? name : "", &code, nullptr);
}

void SendIdentity(PDEV* device, JobAttributePacket* packet) {
  // The builder takes a reference to an array of kIdentityRecordBytes, so a different size here
  // does not compile.
  BYTE record[48];
  PRF_BuildIdentityRecord(device, record);
  SendC(device, packet, jpk_item::JobIdentityRecord, record, nullptr, nullptr);
}

// A variant's capability-word gate: 0 needs no bit.
bool CapabilityGate(PDEV* device, LONG bit) {
  return bit == 0 || (PRF_PrivateField(device, private_field::CapabilityWord) & static_cast<DWORD>(bit)) != 0;
}

}  // namespace

// Drops the leading backslashes and copies at most limit characters, so out needs room for limit +
// 1. With limit 15, \\PC1 becomes PC1. A null name gives an empty string.
void PRF_TrimMachineName(const WCHAR* name, WCHAR* out, int limit) {
  out[0] = 0;
  if (name == nullptr) return;
  while (*name == u'\\') ++name;
  int n = 0;
  while (n < limit && name[n] != 0) {
    out[n] = name[n];
    ++n;
  }
  out[n] = 0;
}

void PRF_BuildIdentityRecord(PDEV* device, BYTE (&record)[kIdentityRecordBytes]) {
  // The record is four fields: the identity at 0, the job number at 8, the machine name at 16 and
  // the computer name at 32. Names take at most 15 characters, and the zero fill pads short or
  // absent ones.
  std::memset(record, 0, sizeof record);
  char text[17];
  if (MajorVersion(device) == 6) {
    std::memcpy(record, "00000000", 8);
  } else {
    DWORD identity = JPK_View(device).jobIdentity;
    std::snprintf(text, sizeof text, "%.8lx", static_cast<unsigned long>(identity));
    std::memcpy(record, text, 8);
  }
  DWORD jobId = JPK_View(device).spoolerJobId;
  // Eight lower-case hex digits with leading zeros: job 26 gives 0000001a. Only the digits are
  // copied, not the terminator.
  std::snprintf(text, sizeof text, "%.8lx", static_cast<unsigned long>(jobId));
  std::memcpy(record + 8, text, 8);

  const JobView& view = JPK_View(device);
  if (view.jobMachineName[0] != 0) {
    // The name as far as the first 63 characters go.
    WCHAR machine[64] = {};
    for (DWORD i = 0; i < 63 && view.jobMachineName[i] != 0; ++i) machine[i] = view.jobMachineName[i];
    WCHAR trimmed[kNameChars + 1];
    // The limit of 15 applies after the backslashes are gone, so they do not use up name
    // characters.
    PRF_TrimMachineName(machine, trimmed, kNameChars);
    char ansi[kNameChars + 1];
    int n = PRF_AnsiFromWide(trimmed, ansi, kNameChars);
    std::memcpy(record + 16, ansi, n);
  }
  if (view.wideComputerName[0] != 0) {
    WCHAR computer[kNameChars + 1] = {};
    for (int i = 0; i < kNameChars && view.wideComputerName[i] != 0; ++i) computer[i] = view.wideComputerName[i];
    char ansi[kNameChars + 1];
    int n = PRF_AnsiFromWide(computer, ansi, kNameChars);
    std::memcpy(record + 32, ansi, n);
  }
}

void MOP_JobDestination_C09(PDEV* device, JobAttributePacket* packet) {
  WORD m = static_cast<WORD>(Prop(device, DMPROP_OutputMode_102, 2));
  WORD mode = m;
  DWORD value = 0;
  // Any of bits 0x02, 0x10 and 0x20 gives mode 1 and takes precedence over the mailbox bit 0x04.
  // Values matching neither branch go out unchanged.
  if (m == 1 || (m & 0x32)) {
    mode = 1;
    if ((m == 1 || (m & 0x10)) && Prop(device, DMPROP_JobFileMode_312, 1) == 1 &&
        PRF_SettingsField(device, settings_field::DocNameMode) == 1) {
      mode = 0x8001;
    }
  } else if (m & 0x04) {
    // Mailbox 5 becomes 0x80000005, and mode keeps the full output mode word.
    value = MailboxNumber(device) + 0x80000000u;
  }
  SendDestination(device, packet, mode, value);
}

void MOP_JobDestination_C18(PDEV* device, JobAttributePacket* packet) {
  WORD m = static_cast<WORD>(Prop(device, DMPROP_OutputMode_102, 2));
  // Compares whole values, not bits as the C09 form does: 0x14 is no mailbox here and goes out as
  // mode 1. Mailbox 5 gives 0x03EA0005.
  if (m == 4) {
    SendDestination(device, packet, 4, MailboxNumber(device) + 0x03EA0000u);
  } else if (m == 0x40) {
    SendDestination(device, packet, 8, 0);
  } else {
    SendDestination(device, packet, 1, 0);
  }
}

void MOP_SecureJobKind_C09(PDEV* device, JobAttributePacket* packet, DWORD phase) {
  if (phase == 2) SendKindAndPassword(device, packet, true);
}

void MOP_SecureJobKind_C18(PDEV* device, JobAttributePacket* packet, DWORD phase) {
  WCHAR password[kPasswordChars + 1];
  // Called only for its answer. The password copy is wiped at once, and SendKindAndPassword
  // fetches its own.
  bool secure = SecureJob(device, password);
  Wipe(password, sizeof password);
  // The secure kind and password go out in phase 0 and the plain kind in phase 1, so a job sends
  // its kind in just one of the two phases.
  if (phase == 0 && secure) SendKindAndPassword(device, packet, true);
  if (phase == 1 && !secure) {
    BYTE kind = 4;
    SendC(device, packet, jpk_item::SecureJobKind, &kind, nullptr, nullptr);
  }
}

void MOP_SecureJobKind_C50(PDEV* device, JobAttributePacket* packet, DWORD phase) {
  // Sends the kind without the password, so the length limit is not applied either.
  if (phase == 2) SendKindAndPassword(device, packet, false);
}

void MOP_StrItem10(PDEV* device, JobAttributePacket* packet) {
  DWORD code = JPK_View(device).identityCode;
  if (code != 0) SendC(device, packet, jpk_item::AccountingValue, &code, nullptr, nullptr);
}

void MOP_JobCopies_C10(PDEV* device) {
  WORD copies = 1;
  // Without this bit the item is still sent, with 1 copy.
  if (Prop(device, DMPROP_DeviceFlags_100, 4) & 0x20000) {
    LONG count = JPK_Control(device) != nullptr ? JPK_View(device).copies : 1;
    copies = static_cast<WORD>(count);
  }
  SendC(device, JPK_Packet(device), jpk_item::Copies, &copies, nullptr, nullptr);
}

void PRF_WriteJobIdentityByRow(PDEV* device, VariantRow row, JobAttributePacket* packet) {
  if (CapabilityGate(device, row.At(0))) SendIdentity(device, packet);
}

void PRF_WriteDocumentNameByRow(PDEV* device, VariantRow row, JobAttributePacket* packet) {
  if (!CapabilityGate(device, row.At(0))) return;
  // The second row value chooses whether the code follows the system language or stays at the
  // default.
  SendDocumentName(device, packet, row.At(1) != 0 ? StringCodeOfLanguage(device) : kStringCodeDefault);
}

void MOP_StrItem1E(PDEV* device) {
  JpkTextRecord blank[3] = {};
  // Has to match the number of records in blank, since the encoder gets only a pointer to them.
  BYTE count = 3;
  SendC(device, JPK_Packet(device), jpk_item::BlankRecords, blank, &count, nullptr);
}

void MOP_StrItem08(PDEV* device, JobAttributePacket* packet, void* value) {
  DWORD v = 0;
  // Copied bytewise because the untyped pointer promises no alignment. For version 6 or a null
  // pointer the item still goes out, with 0.
  if (value != nullptr && MajorVersion(device) != 6) std::memcpy(&v, value, sizeof v);
  SendC(device, packet, jpk_item::IdentityValue, &v, nullptr, nullptr);
}

void MOP_StrItem11(PDEV* device, JobAttributePacket* packet, USHORT outputMode) {
  BYTE mode = outputMode == 0x40 ? 0x4B : 0x32;
  SendC(device, packet, jpk_item::OutputModeByte, &mode, nullptr, nullptr);
}
