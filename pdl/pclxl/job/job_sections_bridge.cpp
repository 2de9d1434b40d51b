// The packet writers' two tables answered from this module's state and output stream.
#include "pdl/pclxl/job/job_sections_bridge.h"

#include <cstring>

#include "contracts/model/profile_tables.h"
#include "encoding/jobattr/jpk_output.h"
#include "encoding/jobattr/jpk_packet.h"
#include "encoding/jobattr/jpk_sections.h"
#include "pdl/pclxl/job/job_text.h"
#include "pdl/pclxl/job/job_values.h"
#include "pdl/pclxl/session/lifecycle_hooks.h"
#include "pdl/pclxl/job/media_code_map.h"
#include "pdl/pclxl/module/module_blocks.h"
#include "pdl/overlay/overlay.h"
#include "pdl/pclxl/module/pdl_core.h"
#include "pdl/pclxl/module/pdl_general.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/module/pdl_state.h"
#include "pdl/pclxl/job/ticket_bridge.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "plat/kernel.h"
#include "plat/sysinfo.h"

namespace {

// The device's packet buffer, made on first use; null when the module heap refuses it.
PdlJobPacketBuffer* BufferFor(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  PdlJobPacketBuffer& buffer = s->jobPacket;
  if (buffer.packet == nullptr) {
    buffer.packet = static_cast<JobAttributePacket*>(PDL_Alloc(s, sizeof(JobAttributePacket)));
    if (buffer.packet == nullptr) return nullptr;
    buffer.reportedSize = 0;
  }
  return &buffer;
}

LONG LoginCode(const WCHAR* wide) {
  char ansi[kPdlIdentityChars * 2 + 1];
  PDL_WideToAnsi(wide, ansi, sizeof(ansi));
  const LONG code = JPK_ParseLoginCode(ansi);
  PDL_WipeSecret(ansi, sizeof(ansi));
  return code;
}

// --- JpkOutput -------------------------------------------------------------------------------

void WriteData(PDEV* pdev, const BYTE* bytes, DWORD size) { XL_WriteData(pdev, bytes, size); }

BOOL SecurePassword(PDEV* pdev, WCHAR* buffer, DWORD chars) {
  if (buffer == nullptr || chars == 0) return FALSE;
  buffer[0] = 0;
  const WCHAR* stored = PDL_State(pdev)->identity.securePassword;
  if (stored[0] == 0) return FALSE;
  DWORD i = 0;
  for (; i + 1 < chars && i < kPdlIdentityChars && stored[i] != 0; ++i) buffer[i] = stored[i];
  buffer[i] = 0;
  return TRUE;
}

LONG Copies(PDEV* pdev) {
  const LONG copies = PDL_GetCopyCount(pdev);
  return copies < 1 ? 1 : copies;
}

DWORD OsMajorVersion(PDEV*) {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  return GetVersionExW(&info) ? info.dwMajorVersion : 0;
}

WORD SystemLanguage() { return GetSystemDefaultLangID(); }

void FlushBlock(PDEV* pdev, DWORD) { XL_FlushBlock(pdev); }

// The job cannot go out as the user asked: nothing more leaves the stream and the document end
// reports the job failed.
void FailJob(PDEV* pdev, const WCHAR* reason) {
  PdlModuleState* s = PDL_State(pdev);
  s->output.outFlags |= kPdlOutFailed;
  PDL_SetJobStateFlags(pdev, kJobOutputFailed);
  if (reason != nullptr) OutputDebugStringW(reason);
}

// The first pass of a job printed in two passes is the device reset's special job: its items
// and sections send their neutral values.
BYTE SpecialJob(PDEV* pdev) { return PDL_SpecialJobFlag(PDL_State(pdev)); }

DWORD Paper256(PDEV* pdev) { return PDL_Paper256Flag(PDL_State(pdev)); }

BOOL PaperDimensions(PDEV* pdev, USHORT paper, DWORD dims[2]) {
  PaperDims size{};
  PDL_GetPaperDims(pdev, paper, &size);
  dims[0] = size.width > 0 ? static_cast<DWORD>(size.width) : 0;
  dims[1] = size.height > 0 ? static_cast<DWORD>(size.height) : 0;
  return dims[0] != 0 || dims[1] != 0;
}

const JpkOutput kOutput = {
    &WriteData,
    &PDL_JobPacket,
    &SpecialJob,
    nullptr,  // pages carry no media of their own
    nullptr,
    &Paper256,
    &SecurePassword,
    [](PDEV* pdev) -> BYTE { return PDL_State(pdev)->job.jobMailboxNumber; },
    [](PDEV* pdev) -> const CHAR* { return PDL_State(pdev)->names.documentNameCopy; },
    [](PDEV* pdev) -> const CHAR* { return PDL_State(pdev)->job.shortJobName; },
    [](PDEV* pdev) -> DWORD { return PDL_State(pdev)->job.consumerValue; },
    [](PDEV* pdev) -> DWORD { return PDL_State(pdev)->job.identityReplyValue; },
    nullptr,
    &Copies,
    &PDL_SpoolerJobId,
    &PDL_JobMachineName,
    &GetComputerNameW,
    &OsMajorVersion,
    &SystemLanguage,
    &FlushBlock,
    &FailJob,
    nullptr,
    &PaperDimensions,
    [](PDEV* pdev) -> DWORD { return PDL_State(pdev)->job.sheetCounterB; },
    nullptr,
    nullptr,
    &SpecialJob,
};

// --- JpkSectionServices ----------------------------------------------------------------------

void GetSetting(PDEV* pdev, DWORD number, void* buffer, DWORD size) { PDL_GetSetting(pdev, number, buffer, size); }

int WideToAnsi(const WCHAR* wide, char* out, int limit) {
  if (out == nullptr || limit < 0) return 0;
  return static_cast<int>(PDL_WideToAnsi(wide, out, static_cast<size_t>(limit) + 1));
}

const CHAR* IdentityReplyText(PDEV* pdev) {
  const BYTE* reply = PDL_State(pdev)->job.identityReply;
  // A reply without its terminator is not a text.
  return std::memchr(reply, 0, kJobIdentityReplyBytes) != nullptr ? reinterpret_cast<const CHAR*>(reply) : "";
}

DWORD BytesSent(PDEV* pdev) {
  auto get = PDL_Svc(pdev).pfnGetBytesWritten;
  return get != nullptr ? get(pdev) : 0;
}

DWORD* ReportedSize(PDEV* pdev) {
  PdlJobPacketBuffer* buffer = BufferFor(pdev);
  return buffer != nullptr ? &buffer->reportedSize : nullptr;
}

BYTE StapleRemapMode(PDEV* pdev) { return static_cast<BYTE>(PDL_SettingsValue(pdev, settings_field::StapleRemapMode)); }

DWORD Mailboxes(PDEV* pdev, BYTE* boxes, DWORD most) {
  DWORD n = 0;
  if (PDL_PrivateValue(pdev, private_field::JobInfoSource) == 1) {
    const PdlJobIdentity& id = PDL_State(pdev)->identity;
    n = id.mailboxCount < kPdlMailboxEntries ? id.mailboxCount : kPdlMailboxEntries;
    if (n > most) n = most;
    for (DWORD i = 0; i < n; ++i) boxes[i] = id.mailboxList[i];
  } else {
    n = PDL_SettingsValue(pdev, settings_field::MailboxCount);
    if (n > kPdlMailboxEntries) n = kPdlMailboxEntries;
    if (n > most) n = most;
    for (DWORD i = 0; i < n; ++i) boxes[i] = static_cast<BYTE>(PDL_SettingsValue(pdev, settings_field::MailboxNumbers, i));
  }
  return n;
}

WORD Attribute2093Word(PDEV* pdev) { return static_cast<WORD>(PDL_SettingsValue(pdev, settings_field::Attribute2093Word)); }

// An N-up layout scales the pages; the layout-mode word says the scale is fixed.
DWORD LayoutScaling(PDEV* pdev) {
  const PdlPageFields& page = PDL_State(pdev)->pageFields;
  return (page.nupLayout != 0 ? kJpkLayoutScaling : 0) | (page.sizeModeFlag != 0 ? kJpkLayoutFixedScale : 0);
}

void ImageShifts(PDEV* pdev, SHORT shifts[4]) {
  for (DWORD i = 0; i < 4; ++i) shifts[i] = static_cast<SHORT>(PDL_SettingsValue(pdev, *settings_field::kImageShiftFields[i]));
}

BYTE SourceKind(PDEV* pdev, WORD sourceId) {
  const PdlModuleState* s = PDL_State(pdev);
  const PaperSourceEntry* table = s->profile.paperSourceMap;
  DWORD count = table != nullptr ? s->profile.paperSourceMapSize / sizeof(PaperSourceEntry) : 0;
  for (DWORD i = 0; i < count; ++i) {
    if (static_cast<SHORT>(table[i].BinId) == static_cast<SHORT>(sourceId)) return table[i].TrayCode;
  }
  return 11;
}

void SetFraming(PDEV* pdev, BOOL on) {
  WORD& flags = PDL_State(pdev)->device.headerFlags;
  flags = static_cast<WORD>(on ? (flags | kPdlHeaderBlockFraming) : (flags & ~kPdlHeaderBlockFraming));
}

const JpkSectionServices kSections = {
    &GetSetting,
    &PDL_GetPrivateBlock,
    &PDL_GetSettingsBlock,
    &PDL_Orientation,
    &WideToAnsi,
    [](PDEV* pdev) { return PDL_Ops(PDL_State(pdev)); },
    [](PDEV* pdev) -> const ModelGeneralBlock* { return PDL_General(PDL_State(pdev)); },
    [](PDEV* pdev) { return PDL_State(pdev)->device.headerFlags; },
    [](PDEV* pdev, WORD flags) { PDL_State(pdev)->device.headerFlags = flags; },
    &SpecialJob,
    [](PDEV* pdev) -> BOOL { return PDL_QueryPdevFlag(pdev, kPdevFlagCopiesForced) != 0; },
    &PDL_OverlayFormCopies,
    [](PDEV* pdev) { PDL_State(pdev)->job.sheetCounterB = 0; },
    [](PDEV* pdev) -> const CHAR* { return PDL_State(pdev)->job.shortJobName; },
    [](PDEV* pdev) -> const CHAR* { return PDL_State(pdev)->job.ownerName; },
    [](PDEV* pdev) -> const SYSTEMTIME* { return &PDL_State(pdev)->job.submitted; },
    &IdentityReplyText,
    [](PDEV* pdev) -> DWORD { return PDL_State(pdev)->job.identityReplyValue; },
    [](PDEV* pdev) -> DWORD { return PDL_State(pdev)->job.sheetCounterA; },
    &BytesSent,
    &ReportedSize,
    &StapleRemapMode,
    nullptr,  // the page layout's binding code is not kept by this module: the attribute's default
    &SetFraming,
    [](PDEV* pdev, SIZE_T bytes) { return PDL_Alloc(PDL_State(pdev), bytes); },
    [](PDEV* pdev, void* block) { PDL_Free(PDL_State(pdev), block); },
    &Mailboxes,
    // The job-identity consumer counts the job's pages for the printer's accounting; with it the
    // identity list says whether the user logs on at the device.
    [](PDEV* pdev) -> BOOL { return PDL_State(pdev)->job.consumer != nullptr; },
    [](PDEV* pdev) -> BYTE { return static_cast<BYTE>(PDL_PrivateValue(pdev, private_field::LoginOptionByte)); },
    &ImageShifts,
    &Attribute2093Word,
    &SourceKind,
    &LayoutScaling,
    [](PDEV* pdev) -> USHORT { return static_cast<USHORT>(PDL_State(pdev)->pageFields.paperSizeId); },
};

// The output buffer's reserve takes the template so that every framed block carries it.
void OpeningSections(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  if (s->output.outBuffer != nullptr) std::memcpy(s->output.outBuffer, s->counters.jobTemplate, kJpkBlockHeaderSize);
  if (PdlJobPacketBuffer* buffer = BufferFor(pdev)) buffer->reportedSize = 0;
  PDL_WriteJobSections(pdev);
}

void ClosingSections(PDEV* pdev) {
  PDL_WriteEndSections(pdev);
  // The buffer held the job's attributes, the secure password among them.
  if (JobAttributePacket* packet = PDL_JobPacket(pdev)) {
    PDL_WipeSecret(packet->bytes + kJpkHeaderSize, sizeof(packet->bytes) - kJpkHeaderSize);
  }
}

}  // namespace

void PDL_PrepareJobPacketTemplate(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  BYTE* header = s->counters.jobTemplate;
  std::memset(header, 0, kJpkBlockHeaderSize);
  // The codes go with the login the user accepted in its dialog; an id the settings happen to
  // hold is no login.
  if (PDL_LoginInForce(pdev) && s->identity.dialogAccepted[kDialogLogin] != 0) {
    JPK_InitHeader(header, 0, kJpkLoginMode, LoginCode(s->identity.loginUser), LoginCode(s->identity.loginPassword));
  } else {
    JPK_InitHeader(header, 0, 0, 0, 0);
  }
}

JobAttributePacket* PDL_JobPacket(PDEV* pdev) {
  PdlJobPacketBuffer* buffer = BufferFor(pdev);
  if (buffer == nullptr) return nullptr;
  // Every packet starts from the job's template; what a builder leaves behind it is its own.
  std::memcpy(buffer->packet->bytes, PDL_State(pdev)->counters.jobTemplate, kJpkHeaderSize);
  return buffer->packet;
}

void PDL_ReleaseJobPacket(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  PdlJobPacketBuffer& buffer = s->jobPacket;
  if (buffer.packet == nullptr) return;
  PDL_WipeSecret(buffer.packet->bytes, sizeof(buffer.packet->bytes));
  PDL_Free(s, buffer.packet);
  buffer = PdlJobPacketBuffer{};
}

void PDL_InstallJobSectionServices(PDEV* pdev) {
  JPK_SetOutput(pdev, &kOutput);
  JPK_SetSectionServices(pdev, &kSections);
  PDL_SetJobSectionWriters(pdev, &OpeningSections, &ClosingSections);
}
