/*
 * Turns numbered job events into small binary records of little-endian 32-bit fields and padded
 * text, and writes them to the output stream. PDL_RaiseJobEvent forwards to PDL_WriteJobRecords,
 * which flushes pending output and then picks a plain marker or one of the builders by event
 * number. The builders read settings and the module state, fill a zeroed buffer at the offsets
 * named below and hand it to Emit. Stack and heap copies that carry login or password values are
 * wiped after use. The page-setup record also resets a sheet counter in the shared state, so
 * raising its event twice does not give the same record.
 */
#include "pdl/jobrecords/job_records.h"

#include <cstring>

#include "contracts/config/devmode_items.h"
#include "contracts/model/model_ops_table.h"
#include "pdl/overlay/overlay.h"
#include "pdl/overlay/overlay_calls.h"
#include "pdl/pclxl/job/job_counts.h"
#include "pdl/pclxl/job/job_text.h"
#include "pdl/pclxl/state/module_blocks.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/state/pdl_general.h"
#include "pdl/pclxl/state/pdl_heap.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "pdl/pclxl/stream/xl_output.h"

namespace {

// The destination word is tested in two ways below: as bits with these masks, and as a whole value
// such as destination == 4. A word of 0x14 passes both bit tests but not the comparison with 4.
constexpr WORD kDestSecure = 0x10;
constexpr WORD kDestMailbox = 0x4;
constexpr DWORD kJobFlagDocumentName = 0x20000000;
constexpr DWORD kJobFlagNoMailboxNumber = 0x80000000;
constexpr DWORD kProfileExtendedRecord = 0x0001;
constexpr ULONG kJobAllocFailed = 0x1000;

// Job record (type 1) offsets.
namespace job_at {
constexpr DWORD Type = 0, One = 4, Bare = 8, Copies = 12, Flags = 16, RecordByte = 20, LoginUser = 24,
                LoginPassword = 28, LoginApplies = 32, RecordWord = 36, SecureUser = 64, JobName = 96;
}
// Extended job record (type 20) offsets.
namespace ext_at {
constexpr DWORD Type = 0, Destination = 4, Mailbox = 8, LoginUser = 12, LoginPassword = 16, MailboxCount = 20,
                Has45 = 24, Has49 = 28, Has31 = 32, SecurePassword = 64, MailboxSet = 96;
}
// Page-setup record offsets.
namespace page_at {
constexpr DWORD Sides = 4, Media = 8, Paper = 12, Colour = 16, Layout = 20, Copies = 24, Images = 28, Count = 32,
                Entries = 36;
}
// Destination record offsets.
namespace dest_at {
constexpr DWORD LoginUser = 4, Code = 8, Mailbox = 12, Name = 32;
}
constexpr DWORD kDocumentNameAt = 12;
constexpr DWORD kDocumentNameField = 256;
constexpr DWORD kNameField = 32;
constexpr DWORD kSecretField = 32;
constexpr DWORD kOverlayNameAt = 12;
constexpr DWORD kFinishingEntries = 5;

// Writes the lowest byte first whatever the host order: 0x8001 becomes 01 80 00 00. There is no
// bounds check, so the caller's buffer must reach at + 4.
void Put32(BYTE* r, DWORD at, DWORD v) {
  for (DWORD i = 0; i < 4; ++i) r[at + i] = static_cast<BYTE>(v >> (8 * i));
}

// Text into a field of `field` bytes: at most `most` bytes, NUL-padded.
void PutText(BYTE* r, DWORD at, DWORD field, const char* text, DWORD most) {
  // Only the text's bytes are copied; the padding is whatever the caller's buffer already holds,
  // so it must be zeroed first. Text that fills the whole field gets no terminator.
  if (text == nullptr) return;
  const DWORD n = static_cast<DWORD>(strnlen(text, most < field ? most : field));
  std::memcpy(r + at, text, n);
}

void Emit(PDEV* pdev, BYTE* record, DWORD size) { XL_WriteAndFlush(pdev, record, size, 0); }

// The buffer is larger than the markers sent from it, and size chooses how much goes out; it must
// not exceed kRecNameBytes. In an 8-byte marker the type and value are the entire record, in
// longer ones the rest is zero.
void Marker(PDEV* pdev, DWORD type, DWORD size, DWORD value = 0) {
  BYTE r[kRecNameBytes] = {};
  Put32(r, 0, type);
  Put32(r, 4, value);
  Emit(pdev, r, size);
}

bool SecureValuesPresent(const PdlModuleState* s) {
  return s->identity.secureUser[0] != 0 || s->identity.securePassword[0] != 0;
}

// Mode 2 turns the login on, mode 0 leaves it to bit 0x10 of the private option byte, and other
// modes turn it off. An empty login user overrides them all.
bool LoginApplies(PDEV* pdev, const PdlModuleState* s) {
  const DWORD mode = PDL_SettingsValue(pdev, settings_field::LoginMode);
  const bool rule = (mode == 0 && (PDL_PrivateValue(pdev, private_field::LoginOptionByte) & 0x10) != 0) || mode == 2;
  return rule && s->identity.loginUser[0] != 0;
}

// A wide value as its number; the ANSI form is wiped once read.
LONG WideNumber(const WCHAR* wide) {
  // Sized for two ANSI bytes per wide character plus a terminator.
  char ansi[kPdlIdentityChars * 2 + 2] = {};
  PDL_WideToAnsi(wide, ansi, sizeof(ansi));
  const LONG value = PDL_ParseRecordNumber(ansi, sizeof(ansi));
  PDL_WipeSecret(ansi, sizeof(ansi));
  return value;
}

// Clearing first and forcing the last byte to zero leaves a terminated string however much the
// conversion writes. Size must be at least 1, or size - 1 wraps.
void WideText(const WCHAR* wide, char* out, size_t size) {
  std::memset(out, 0, size);
  PDL_WideToAnsi(wide, out, size);
  out[size - 1] = 0;
}

void DocumentName(PDEV* pdev, char* out, size_t size) {
  auto get = PDL_Svc(pdev).pfnGetDocumentName;
  WideText(get != nullptr ? get(pdev) : nullptr, out, size);
}

void SettingText(PDEV* pdev, DWORD setting, char* out, size_t size) {
  std::memset(out, 0, size);
  // One byte less than the buffer is requested, which keeps the last byte free for the terminator.
  PDL_GetSetting(pdev, setting, out, static_cast<DWORD>(size - 1));
  out[size - 1] = 0;
}

// Shared by JobName, which then takes the form's text, and BuildExtendedRecord, which then reports
// code 0x8001; changing it affects both records.
bool FormCondition(PDEV* pdev) {
  return PDL_GetSettingByte(pdev, DMPROP_JobFileMode_312) == 1 &&
         PDL_SettingsValue(pdev, settings_field::DocNameMode) == 1;
}

// Picks the name by precedence: secure user, mailbox name, form text, then the document name. The
// secure bit counts only if a secure user or password is present; otherwise the mailbox test still
// gets its turn.
void JobName(PDEV* pdev, char* out, size_t size) {
  PdlModuleState* s = PDL_State(pdev);
  const WORD destination = PDL_GetSettingWord(pdev, DMPROP_OutputMode_102);
  std::memset(out, 0, size);
  const char* document = s->job.documentNameA != nullptr ? s->job.documentNameA : "";
  if ((destination & kDestSecure) != 0 && SecureValuesPresent(s)) {
    WideText(s->identity.secureUser2, out, size);
  } else if ((destination & kDestMailbox) != 0) {
    // A value of 1 takes the mailbox details from the module state; any other value takes them
    // from the job's settings. The extended and destination records follow the same split.
    if (PDL_PrivateValue(pdev, private_field::JobInfoSource) == 1) {
      if (s->job.mailboxDocumentName == 1) {
        DocumentName(pdev, out, size);
      } else {
        PutText(reinterpret_cast<BYTE*>(out), 0, static_cast<DWORD>(size - 1), s->identity.mailboxName,
                sizeof(s->identity.mailboxName));
      }
    } else if ((PDL_GetSettingDword(pdev, DMPROP_DeviceFlags_100) & kJobFlagDocumentName) != 0) {
      DocumentName(pdev, out, size);
    } else {
      SettingText(pdev, DMPROP_StoredJobName_262, out, size);
    }
  } else if (FormCondition(pdev)) {
    WCHAR form[settings_field::DocNameText.count] = {};
    PDL_SettingsText(pdev, settings_field::DocNameText, form, settings_field::DocNameText.count);
    WideText(form, out, size);
  } else {
    PutText(reinterpret_cast<BYTE*>(out), 0, static_cast<DWORD>(size - 1), document, static_cast<DWORD>(size - 1));
  }
  // An empty result falls back to the document name only under the form condition; without it, an
  // empty mailbox name or secure user stays empty in the record.
  if (out[0] == 0 && FormCondition(pdev)) {
    PutText(reinterpret_cast<BYTE*>(out), 0, static_cast<DWORD>(size - 1), document, static_cast<DWORD>(size - 1));
  }
}

DWORD CopyCount(PDEV* pdev, const PdlModuleState* s) {
  const DWORD finishing = PDL_GetSettingDword(pdev, DMPROP_FinishingFlags_190);
  const bool bare = (s->device.headerFlags & kPdlHeaderBareStream) != 0;
  // A bare stream with either finishing bit of 0x801 reports one copy, as does single-copy mode.
  // For example, bare with 0x800 gives 1, while bare with 0x2 gives the real count.
  if (s->modes.singleCopyMode == 0 && (!bare || (finishing & 0x801) == 0)) {
    const LONG copies = PDL_GetCopyCount(pdev);
    return static_cast<DWORD>(copies);
  }
  return 1;
}

// r must hold kRecJobBytes. The finished record can contain the login password as a number, so the
// caller has to wipe it.
void BuildJobRecord(PDEV* pdev, BYTE* r) {
  PdlModuleState* s = PDL_State(pdev);
  std::memset(r, 0, kRecJobBytes);
  const bool login = LoginApplies(pdev, s);
  Put32(r, job_at::Type, 1);
  Put32(r, job_at::One, 1);
  Put32(r, job_at::Bare, s->device.headerFlags & kPdlHeaderBareStream);
  Put32(r, job_at::Copies, CopyCount(pdev, s));
  Put32(r, job_at::Flags, PDL_GeneralFlags(s) != 0 ? 1 : 0);
  const ModelGeneralBlock* general = PDL_General(s);
  Put32(r, job_at::RecordByte, general != nullptr ? general->jobInfoDefault : 0);
  // Both login fields stay 0 unless LoginApplies holds. The text goes through WideNumber, so a
  // user that does not start with a number is also sent as 0; LoginApplies at offset 32 tells the
  // two cases apart.
  Put32(r, job_at::LoginUser, login ? static_cast<DWORD>(WideNumber(s->identity.loginUser)) : 0);
  Put32(r, job_at::LoginPassword, login ? static_cast<DWORD>(WideNumber(s->identity.loginPassword)) : 0);
  Put32(r, job_at::LoginApplies, login ? 1 : 0);
  Put32(r, job_at::RecordWord, general != nullptr ? general->jobInfoKind : 0);
  const WORD destination = PDL_GetSettingWord(pdev, DMPROP_OutputMode_102);
  if ((destination & kDestSecure) != 0 && SecureValuesPresent(s)) {
    char user[kNameField] = {};
    WideText(s->identity.secureUser, user, sizeof(user));
    // At most 31 bytes are copied, so this field keeps a terminating zero.
    PutText(r, job_at::SecureUser, kNameField, user, kNameField - 1);
  }
  // One byte longer than the field: JobName reserves a terminator, so 33 bytes let a 32-character
  // name fill the record field completely, without a zero at its end.
  char name[kNameField + 1];
  JobName(pdev, name, sizeof(name));
  PutText(r, job_at::JobName, kNameField, name, kNameField);
}

bool HasEntry(const PdlModuleState* s, int entry) {
  const ModelOpsTable* ops = PDL_Ops(s);
  return ops != nullptr && ops->entry[entry] != nullptr;
}

// r must hold kRecJobBytes, as for the job record, and is likewise left for the caller to wipe,
// since it can carry both the login and the secure password.
void BuildExtendedRecord(PDEV* pdev, BYTE* r) {
  PdlModuleState* s = PDL_State(pdev);
  std::memset(r, 0, kRecJobBytes);
  Put32(r, ext_at::Type, 20);
  const WORD destination = PDL_GetSettingWord(pdev, DMPROP_OutputMode_102);
  // Only the exact words 4 and 0x40 pass through. With 0x14 the secure bit gives 0x8001 under the
  // form condition and 1 otherwise, yet the mailbox set below is still filled because bit 0x4 is
  // on.
  DWORD code = 1;
  if (destination == 4 || destination == 0x40) {
    code = destination;
  } else if ((destination == 1 || (destination & kDestSecure) != 0) && FormCondition(pdev)) {
    code = 0x8001;
  }
  Put32(r, ext_at::Destination, code);
  const bool fromState = PDL_PrivateValue(pdev, private_field::JobInfoSource) == 1;
  if (destination == 4) {
    Put32(r, ext_at::Mailbox, fromState ? s->job.jobMailboxNumber : PDL_GetSettingByte(pdev, DMPROP_StoredJobMode_332));
  }
  // Login values here depend only on the text being present, not on LoginApplies as in the job
  // record.
  if (s->identity.loginUser[0] != 0) Put32(r, ext_at::LoginUser, static_cast<DWORD>(WideNumber(s->identity.loginUser)));
  if (s->identity.loginPassword[0] != 0) {
    Put32(r, ext_at::LoginPassword, static_cast<DWORD>(WideNumber(s->identity.loginPassword)));
  }
  if ((destination & kDestMailbox) != 0) {
    DWORD count = 0;
    BYTE numbers[kPdlMailboxEntries] = {};
    if (fromState) {
      count = s->identity.mailboxCount;
      // Clamped before the copy, since numbers has room for kPdlMailboxEntries only; the settings
      // branch does the same before its loop.
      if (count > kPdlMailboxEntries) count = kPdlMailboxEntries;
      std::memcpy(numbers, s->identity.mailboxList, count);
    } else {
      count = PDL_SettingsValue(pdev, settings_field::MailboxCount) & 0xFFFF;
      if (count > kPdlMailboxEntries) count = kPdlMailboxEntries;
      for (DWORD i = 0; i < count; ++i)
        numbers[i] = static_cast<BYTE>(PDL_SettingsValue(pdev, settings_field::MailboxNumbers, i));
    }
    Put32(r, ext_at::MailboxCount, count);
    // The count is the length of the list, while the set has one bit per number, so a repeated
    // mailbox raises the count but sets no further bit.
    for (DWORD i = 0; i < count; ++i) PDL_SetMailboxBit(r + ext_at::MailboxSet, numbers[i]);
  }
  Put32(r, ext_at::Has45, HasEntry(s, MOPE_MOP_StrItem08) ? 1 : 0);
  Put32(r, ext_at::Has49, HasEntry(s, MOPE_MOP_StrItem11) ? 1 : 0);
  Put32(r, ext_at::Has31, HasEntry(s, MOPE_MOP_JobCopies) ? 1 : 0);
  if ((destination & kDestSecure) != 0 && SecureValuesPresent(s)) {
    char secret[kSecretField] = {};
    WideText(s->identity.securePassword, secret, sizeof(secret));
    PutText(r, ext_at::SecurePassword, kSecretField, secret, kSecretField - 1);
    PDL_WipeSecret(secret, sizeof(secret));
  }
}

// The order is job record, document name if there is one, the same job record again, then the
// extended record if the profile asks for it.
void WriteJobRecordSet(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  BYTE job[kRecJobBytes];
  BuildJobRecord(pdev, job);
  Emit(pdev, job, sizeof(job));
  if (s->job.documentNameA != nullptr) {
    BYTE* doc = static_cast<BYTE*>(PDL_Alloc(s, kRecDocumentNameBytes));
    // If the buffer can't be had, the job is flagged and the set ends here: the first job record
    // has already gone out, but the second and the extended record are not sent. The wipe is
    // repeated because this return skips the one below.
    if (doc == nullptr) {
      PDL_SetJobStateFlags(pdev, kJobAllocFailed);
      PDL_WipeSecret(job, sizeof(job));
      return;
    }
    std::memset(doc, 0, kRecDocumentNameBytes);
    Put32(doc, 0, 2);
    // Names are cut to 255 bytes so that the 256-byte field ends in a zero.
    PutText(doc, kDocumentNameAt, kDocumentNameField, s->job.documentNameA, kDocumentNameField - 1);
    Emit(pdev, doc, kRecDocumentNameBytes);
    PDL_Free(s, doc);
  }
  // Sends the same bytes a second time, so job must not be changed or wiped before this point.
  Emit(pdev, job, sizeof(job));
  // The login password went out as a number: no copy of it stays behind.
  PDL_WipeSecret(job, sizeof(job));
  if ((PDL_ProfileFlags(s) & kProfileExtendedRecord) != 0) {
    BYTE extended[kRecJobBytes];
    BuildExtendedRecord(pdev, extended);
    Emit(pdev, extended, sizeof(extended));
    PDL_WipeSecret(extended, sizeof(extended));
  }
}

void WritePageSetup(PDEV* pdev, DWORD special200, BYTE special319) {
  PdlModuleState* s = PDL_State(pdev);
  BYTE r[kRecAreaBytes] = {};
  // Before the first page there is nothing to describe: no record is written and the sheet counter
  // keeps its value.
  if (s->counters.pagesInJob == 0) return;
  Put32(r, page_at::Sides, (PDL_GetSettingDword(pdev, DMPROP_PageOptionFlags_110) & 1) != 0 ? 2 : 1);
  // The page's own media is the default. When special319 is 3, bit 0x2 of special200 selects the
  // first media word from the settings, and without that bit the code 4 is used.
  WORD media = s->pageFields.mediaId;
  if (special319 == 3 && (special200 & 0x2) != 0) {
    media = static_cast<WORD>(PDL_SettingsValue(pdev, settings_field::MediaWords, 0));
  } else if (special319 == 3) {
    media = 4;
  }
  Put32(r, page_at::Media, PDL_MapMediaCode(pdev, media));
  Put32(r, page_at::Paper, PDL_MapPaperCode(pdev, s->modes.paperSourceB));
  Put32(r, page_at::Colour, PDL_IsColourDevice(pdev) != 0 ? 4 : 3);
  Put32(r, page_at::Layout, PDL_LayoutCode(pdev));
  const LONG copyCount = PDL_GetCopyCount(pdev);
  // A zero or negative count is treated as one copy, both in the record and in the page count
  // below.
  const DWORD copies = copyCount > 0 ? static_cast<DWORD>(copyCount) : 1;
  Put32(r, page_at::Copies, copies);
  Put32(r, page_at::Images, PDL_CountPrintedPages(pdev, s->job.sheetCounterB, copies));
  DWORD entries = 0;
  // Stops at the first entry whose kind is 0, so entries after a gap are not sent. Each takes 12
  // bytes: the third word of the second entry lands at 36 + 12 + 8 = 56, and five entries end at
  // 96.
  for (DWORD i = 0; i < kPdlFinishingEntries && i < kFinishingEntries && s->output.finishing[i].kind != 0; ++i) {
    DWORD words[3];
    PDL_FinishingCodes(s->output.finishing[i], words);
    for (DWORD k = 0; k < 3; ++k) Put32(r, page_at::Entries + 12 * i + 4 * k, words[k]);
    ++entries;
  }
  Put32(r, page_at::Count, entries);
  Emit(pdev, r, kRecPageSetupBytes);
  // Cleared only after the record is written, so the next page setup counts just the sheets since
  // this one.
  s->job.sheetCounterB = 0;
}

void WriteDestination(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  BYTE r[kRecDestinationBytes] = {};
  const WORD destination = PDL_GetSettingWord(pdev, DMPROP_OutputMode_102);
  const bool login = LoginApplies(pdev, s);
  // No login is written as 0xFFFFFFFF here, unlike the 0 in the job record.
  Put32(r, dest_at::LoginUser, login ? static_cast<DWORD>(WideNumber(s->identity.loginUser)) : 0xFFFFFFFF);
  Put32(r, dest_at::Code, PDL_GetDestinationCode(pdev, destination));
  // An exact comparison: a word with the mailbox bit and others set gets neither a mailbox number
  // nor a name.
  if (destination == 4) {
    const bool extended = (PDL_ProfileFlags(s) & kProfileExtendedRecord) != 0;
    // The extended-record profile takes the first mailbox number from the settings, cut to one
    // byte; otherwise the number comes from the module state or the stored-job setting. If the
    // switch or flag below suppresses it, the field stays 0.
    const DWORD settingsNumber = PDL_SettingsValue(pdev, settings_field::MailboxNumbers, 0) & 0xFF;
    // The extra bytes leave room for a terminator beyond the 32 characters that the record field
    // can take.
    char name[kNameField + 2] = {};
    if (PDL_PrivateValue(pdev, private_field::JobInfoSource) == 1) {
      if (s->job.mailboxDestinationSwitch == 0)
        Put32(r, dest_at::Mailbox, extended ? settingsNumber : s->job.jobMailboxNumber);
      if (s->job.mailboxDocumentName == 1) {
        DocumentName(pdev, name, sizeof(name));
      } else {
        PutText(reinterpret_cast<BYTE*>(name), 0, kNameField, s->identity.mailboxName, sizeof(s->identity.mailboxName));
      }
    } else {
      const DWORD jobFlags = PDL_GetSettingDword(pdev, DMPROP_DeviceFlags_100);
      if ((jobFlags & kJobFlagNoMailboxNumber) == 0) {
        Put32(r, dest_at::Mailbox, extended ? settingsNumber : PDL_GetSettingByte(pdev, DMPROP_StoredJobMode_332));
      }
      if ((jobFlags & kJobFlagDocumentName) != 0) {
        DocumentName(pdev, name, sizeof(name));
      } else {
        SettingText(pdev, DMPROP_StoredJobName_262, name, sizeof(name));
      }
    }
    PutText(r, dest_at::Name, kNameField, name, kNameField);
  }
  Emit(pdev, r, kRecDestinationBytes);
}

void WriteOverlayName(PDEV* pdev, SHORT index) {
  JobFileInterface* o = PDL_State(pdev)->overlay.object;
  // The index is checked before it is widened to DWORD, where a negative value would turn into a
  // huge entry number.
  if (o == nullptr || index < 0 || index >= static_cast<SHORT>(kOverlayEntries)) return;
  // EntryName counts from 1 while the event and the record count from 0: index 0 asks for entry 1
  // and is sent as 0.
  const char* name = overlay_call::EntryName(o, static_cast<DWORD>(index) + 1);
  if (name == nullptr || name[0] == 0) return;
  BYTE r[kRecNameBytes] = {};
  Put32(r, 0, 10);
  Put32(r, 4, static_cast<DWORD>(static_cast<LONG>(index)));
  Put32(r, 8, static_cast<DWORD>(strnlen(name, 259)));
  PutText(r, kOverlayNameAt, kRecNameBytes - kOverlayNameAt, name, kRecNameBytes - kOverlayNameAt - 1);
  Emit(pdev, r, sizeof(r));
}

}  // namespace

// Reads an optional sign and then digits up to the first other character or size: "12a" gives 12,
// and " 5" gives 0 because blanks are not skipped. Out-of-range text saturates: "99999999999"
// gives 2147483647 and "-99999999999" gives -2147483648.
LONG PDL_ParseRecordNumber(const char* text, size_t size) {
  if (text == nullptr) return 0;
  size_t i = 0;
  bool negative = false;
  if (i < size && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < size && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // The limit is one above the largest LONG so that the most negative value can still be
    // reached; the positive side is trimmed after the sign is applied.
    if (value > 0x80000000LL) value = 0x80000000LL;  // held, never wrapped
  }
  if (negative) value = -value;
  if (value > 0x7FFFFFFFLL) value = 0x7FFFFFFFLL;
  return static_cast<LONG>(value);
}

// Number 10 sets bit 2 of byte 1. A BYTE number reaches up to byte 31, so set needs 32 bytes.
void PDL_SetMailboxBit(BYTE* set, BYTE number) { set[number / 8] |= static_cast<BYTE>(1u << (number & 7)); }

void PDL_WriteJobRecords(PDEV* pdev, DWORD event, LONG_PTR argument, va_list* arguments) {
  if (PDL_State(pdev) == nullptr) return;
  const DWORD special200 = PDL_GetSettingDword(pdev, DMPROP_SourceFlags_200);
  const BYTE special319 = PDL_GetSettingByte(pdev, DMPROP_SpecialPages_319);
  // Pending output goes first so that the record follows it in the stream. This happens for every
  // event once the state exists, even one that writes no record.
  XL_FlushOutput(pdev);
  PdlModuleState* s = PDL_State(pdev);
  switch (event) {
    // The argument is cut to 16 bits and sign-extended: 0xFFFF is sent as 0xFFFFFFFF, not as
    // 65535.
    case 7: Marker(pdev, 11, 32, static_cast<DWORD>(static_cast<LONG>(static_cast<SHORT>(argument)))); break;
    case 8: Marker(pdev, 12, 32, static_cast<DWORD>(static_cast<LONG>(static_cast<SHORT>(argument)))); break;
    case 9: WriteOverlayName(pdev, static_cast<SHORT>(argument)); break;
    case 301: {
      const BYTE low = static_cast<BYTE>(s->device.profileWord);
      // Swaps the two halves of the byte, so 0x12 is sent as 0x21; the cast drops the bits shifted
      // above the low eight.
      Marker(pdev, 1, 16, static_cast<BYTE>((low << 4) | (low >> 4)));
      break;
    }
    // Type numbers repeat across sizes: type 1 is sent with 8, 16 and 32 bytes. Type and size
    // therefore belong together and must be changed as a pair.
    case 302: Marker(pdev, 1, 16); break;
    case 303: Marker(pdev, 1, 8); break;
    case 304: Marker(pdev, 2, 8); break;
    case 306: Marker(pdev, 2, 16); break;
    case 307: Marker(pdev, 3, 16); break;
    case 308: Marker(pdev, 4, 16); break;
    case 309: Marker(pdev, 5, 16); break;
    case 310: Marker(pdev, 6, 16); break;
    case 311: WriteJobRecordSet(pdev); break;
    case 312: {
      BYTE zero = 0;
      Emit(pdev, &zero, 1);
      break;
    }
    case 314:
    case 315: {
      BYTE zeros[32] = {};
      Emit(pdev, zeros, sizeof(zeros));
      break;
    }
    case 321: Marker(pdev, 1, 32, PDL_PrivateValue(pdev, private_field::JobRecordValue)); break;
    case 322: Marker(pdev, 6, 32); break;
    case 323: Marker(pdev, 7, 32); break;
    case 324: Marker(pdev, 8, 32); break;
    case 325: Marker(pdev, 4, 32, static_cast<DWORD>(argument)); break;
    case 326: Marker(pdev, 5, 32, static_cast<DWORD>(argument)); break;
    case 327: Marker(pdev, 2, 32); break;
    case 328: Marker(pdev, 3, 32); break;
    case 331: WriteDestination(pdev); break;
    // Type 0 leaves the page total as the only possibly nonzero field; with a total of 0 the bytes
    // equal those of events 314 and 315.
    case 332: Marker(pdev, 0, 32, s->job.jobPagesTotal); break;
    case 333: WritePageSetup(pdev, special200, special319); break;
    case 334: Marker(pdev, 1, 32); break;
    case 336: Marker(pdev, 7, 16); break;
    case 337: Marker(pdev, 8, 16); break;
    case 340: Marker(pdev, 10, 16); break;
    default:
      // Events without a record of their own (the core's own events among them) write nothing.
      (void)arguments;
      break;
  }
}

void PDL_RaiseJobEvent(PDEV* pdev, DWORD event, LONG_PTR argument, ...) {
  va_list arguments;
  va_start(arguments, argument);
  // The list is valid only until va_end below, so the callee must not keep the pointer.
  PDL_WriteJobRecords(pdev, event, argument, &arguments);
  va_end(arguments);
}
