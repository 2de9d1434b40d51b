// The job's packet buffer and header template, and the view and sink the section writers, the
// items they call and the job header's ticket writers are handed.
#include "pdl/pclxl/job/job_packets.h"

#include <cstring>

#include "contracts/config/devmode_items.h"
#include "contracts/model/profile_tables.h"
#include "model/profiles/jpk_output.h"
#include "encoding/jobattr/jpk_packet.h"
#include "pdl/pclxl/job/job_sections.h"
#include "pdl/pclxl/job/job_text.h"
#include "pdl/pclxl/job/job_values.h"
#include "pdl/pclxl/media/media_code_map.h"
#include "pdl/pclxl/state/module_blocks.h"
#include "pdl/overlay/overlay.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/state/pdl_general.h"
#include "pdl/pclxl/state/pdl_heap.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "pdl/pclxl/job/spooler_job.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "plat/kernel.h"
#include "plat/spooler.h"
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

LONG Copies(PDEV* pdev) {
  const LONG copies = PDL_GetCopyCount(pdev);
  return copies < 1 ? 1 : copies;
}

DWORD OsMajorVersion(PDEV*) {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  return GetVersionExW(&info) ? info.dwMajorVersion : 0;
}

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

// --- The sections' view and sink ------------------------------------------------------------

DWORD Setting(PDEV* pdev, DWORD number, DWORD width) {
  BYTE buffer[4] = {};
  PDL_GetSetting(pdev, number, buffer, width);
  return DWORD{buffer[0]} | (DWORD{buffer[1]} << 8) | (DWORD{buffer[2]} << 16) | (DWORD{buffer[3]} << 24);
}

JobSettings ReadSettings(PDEV* pdev) {
  JobSettings s{};
  s.jobFlags = Setting(pdev, DMPROP_DeviceFlags_100, 4);
  s.jobOutputMode = Setting(pdev, DMPROP_OutputMode_102, 2);
  s.layoutFlags = Setting(pdev, DMPROP_PageOptionFlags_110, 4);
  s.paperSize = Setting(pdev, DMPROP_OutputPaperKind_116, 2);
  s.finishingFlags = Setting(pdev, DMPROP_FinishingFlags_190, 4);
  s.specialFlags = Setting(pdev, DMPROP_SourceFlags_200, 4);
  s.interleaveSource = Setting(pdev, DMPROP_InterleaveSourceId_205, 2);
  s.bindingEdge = Setting(pdev, DMPROP_BindingEdge_301, 1);
  s.bindingMargin = Setting(pdev, DMPROP_BindingMargin_302, 1);
  s.pageLayout = Setting(pdev, DMPROP_PageArrangement_304, 1);
  s.nupSelector = Setting(pdev, DMPROP_NupSelector_305, 1);
  s.bookletOption = Setting(pdev, DMPROP_BookletOption_310, 1);
  s.jobFileMode = Setting(pdev, DMPROP_JobFileMode_312, 1);
  s.specialPages = Setting(pdev, DMPROP_SpecialPages_319, 1);
  s.loginException = Setting(pdev, DMPROP_ColourMode_321, 1);
  s.tonerReduction = Setting(pdev, DMPROP_QualityOption3_325, 1);
  return s;
}

// The page the sections are about to describe: its set-up is done, so what the items read of it
// holds for the whole run.
JobPageView ReadPageView(PDEV* pdev, const PdlModuleState* s) {
  JobPageView page{};
  const PdlPageGeometry& g = s->geometry[1];
  page.extentKnown = g.physicalWidth > 0 && g.physicalHeight > 0 ? TRUE : FALSE;
  if (page.extentKnown) {
    page.extentDots[0] = g.physicalWidth;
    page.extentDots[1] = g.physicalHeight;
  }
  page.headerCount = s->modes.pageHeaderMode;
  page.headerKind = static_cast<BYTE>(s->modes.pageHeaderState);
  page.sizeMatched = PDL_MatchPageSizeCode(pdev, s, &page.matchedSizeCode);
  if (const DEVMODEW* dm = PDL_GetPublicDevmode(pdev)) {
    page.icmMethod = dm->dmICMMethod;
    page.duplex = dm->dmDuplex;
  }
  page.sourceLocked = s->modes.sourceLockedFlag != 0 ? TRUE : FALSE;
  page.paperList = PDL_PaperList(pdev);
  return page;
}

const CHAR* IdentityReplyText(const PdlModuleState* s) {
  const BYTE* reply = s->job.identityReply;
  // A reply without its terminator is not a text.
  return std::memchr(reply, 0, kJobIdentityReplyBytes) != nullptr ? reinterpret_cast<const CHAR*>(reply) : "";
}

// The computer's name, wide and in ANSI; both empty when it does not fit.
void ReadComputerName(WCHAR (&wide)[kJobComputerNameChars], CHAR (&name)[kJobComputerNameBytes]) {
  std::memset(wide, 0, sizeof wide);
  std::memset(name, 0, sizeof name);
  DWORD chars = kJobComputerNameChars;
  if (!GetComputerNameW(wide, &chars)) {
    std::memset(wide, 0, sizeof wide);
    return;
  }
  wide[kJobComputerNameChars - 1] = 0;
  PDL_WideToAnsi(wide, name, sizeof name);
}

DWORD ReadMailboxes(PDEV* pdev, BYTE (&boxes)[kJobViewMailboxes]) {
  DWORD n = 0;
  if (PDL_PrivateValue(pdev, private_field::JobInfoSource) == 1) {
    const PdlJobIdentity& id = PDL_State(pdev)->identity;
    n = id.mailboxCount < kPdlMailboxEntries ? id.mailboxCount : kPdlMailboxEntries;
    if (n > kJobViewMailboxes) n = kJobViewMailboxes;
    for (DWORD i = 0; i < n; ++i) boxes[i] = id.mailboxList[i];
  } else {
    n = PDL_SettingsValue(pdev, settings_field::MailboxCount);
    if (n > kPdlMailboxEntries) n = kPdlMailboxEntries;
    if (n > kJobViewMailboxes) n = kJobViewMailboxes;
    for (DWORD i = 0; i < n; ++i)
      boxes[i] = static_cast<BYTE>(PDL_SettingsValue(pdev, settings_field::MailboxNumbers, i));
  }
  return n;
}

void* HeapAlloc(void* owner, SIZE_T bytes) { return PDL_Alloc(static_cast<PdlModuleState*>(owner), bytes); }
void HeapFree(void* owner, void* block) { PDL_Free(static_cast<PdlModuleState*>(owner), block); }

PDEV* StreamDevice(void* stream) { return static_cast<PDEV*>(stream); }
void SinkWrite(void* stream, const BYTE* bytes, DWORD size) { XL_WriteData(StreamDevice(stream), bytes, size); }
void SinkFlush(void* stream) { XL_FlushBlock(StreamDevice(stream)); }
void SinkSetFraming(void* stream, BOOL on) {
  WORD& flags = PDL_State(StreamDevice(stream))->device.headerFlags;
  flags = static_cast<WORD>(on ? (flags | kPdlHeaderBlockFraming) : (flags & ~kPdlHeaderBlockFraming));
}
void SinkFail(void* stream, const WCHAR* reason) { FailJob(StreamDevice(stream), reason); }
DWORD SinkBytesWritten(void* stream) {
  auto get = PDL_Svc(StreamDevice(stream)).pfnGetBytesWritten;
  return get != nullptr ? get(StreamDevice(stream)) : 0;
}

BOOL SinkWriteString(void* stream, const char* text) { return PJL_WriteString(StreamDevice(stream), text); }

static_assert(kJobLastFinishingBytes == kJobFinishingListBytes, "the module keeps the whole finishing list");

// The module's output stream; `buffer` is the packet buffer whose reported size the closing
// section keeps (null: none).
JobSink SinkOf(PDEV* pdev, PdlJobPacketBuffer* buffer) {
  PdlModuleState* s = PDL_State(pdev);
  return JobSink{pdev,
                 &SinkWrite,
                 &SinkSetFraming,
                 &SinkFlush,
                 &SinkBytesWritten,
                 &s->device.headerFlags,
                 buffer != nullptr ? &buffer->reportedSize : nullptr,
                 &s->job.sheetCounterB,
                 &SinkFail,
                 &SinkWriteString,
                 s->job.lastFinishingList};
}

// What the job-ticket writers read, and with them every run: the job's identity and copies, the
// special-job flag, the paper-256 flag and the sheet's brand-media id.
void ReadTicketValues(PDEV* pdev, JobView& view) {
  PdlModuleState* s = PDL_State(pdev);
  view.device = pdev;
  ReadComputerName(view.wideComputerName, view.computerName);
  view.spoolerJobId = PDL_SpoolerJobId(pdev);
  PDL_JobMachineName(pdev, view.jobMachineName, kJobMachineNameChars);
  view.jobIdentity = s->job.consumerValue;
  view.copies = Copies(pdev);
  view.specialJob = SpecialJob(pdev);
  view.paper256Flag = Paper256(pdev);
  view.brandMediaId = PDL_BrandMediaId(s);
}

// The output buffer's reserve takes the template so that every framed block carries it.
void OpeningSections(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  if (s->output.outBuffer != nullptr) std::memcpy(s->output.outBuffer, s->counters.jobTemplate, kJpkBlockHeaderSize);
  if (PdlJobPacketBuffer* buffer = BufferFor(pdev)) buffer->reportedSize = 0;
  PDL_RunJobSections(pdev, &PDL_WriteJobSections);
}

void ClosingSections(PDEV* pdev) {
  PDL_RunJobSections(pdev, &PDL_WriteEndSections);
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

void PDL_ReadJobView(PDEV* pdev, JobView& view) {
  PdlModuleState* s = PDL_State(pdev);
  view = JobView{};
  ReadTicketValues(pdev, view);
  view.settings = ReadSettings(pdev);
  view.settingsBlock = PDL_GetSettingsBlock(pdev);
  view.privateBlock = PDL_GetPrivateBlock(pdev);
  view.orientation = PDL_Orientation(pdev);
  view.ops = PDL_Ops(s);
  view.general = PDL_General(s);
  view.packet = PDL_JobPacket(pdev);
  view.packetTemplate = s->counters.jobTemplate;
  view.heap = JobHeap{s, &HeapAlloc, &HeapFree};

  view.osMajorVersion = OsMajorVersion(pdev);
  view.systemLanguage = GetSystemDefaultLangID();
  view.selectedMailbox = s->job.jobMailboxNumber;
  view.shortJobName = s->job.shortJobName;
  view.ownerName = s->job.ownerName;
  view.documentName = s->names.documentNameCopy;
  // The module's buffer itself: the view lives no longer than the run.
  view.securePassword = s->identity.securePassword;
  view.submitted = s->job.submitted;
  view.identityReplyText = IdentityReplyText(s);
  view.identityReplyValue = s->job.identityReplyValue;
  view.hasPageCounter = s->job.consumer != nullptr;
  view.loginOptionByte = static_cast<BYTE>(PDL_PrivateValue(pdev, private_field::LoginOptionByte));

  view.sendsCopies = PDL_QueryPdevFlag(pdev, kPdevFlagCopiesForced) != 0;
  view.overlayFormCopiesKnown = PDL_OverlayFormCopies(pdev, &view.overlayFormCopies);

  view.resetMode = view.specialJob;
  view.stapleRemapMode = static_cast<BYTE>(PDL_SettingsValue(pdev, settings_field::StapleRemapMode));
  view.refinementWord = static_cast<WORD>(PDL_SettingsValue(pdev, settings_field::Refine));
  for (DWORD i = 0; i < 4; ++i)
    view.imageShifts[i] = static_cast<SHORT>(PDL_SettingsValue(pdev, *settings_field::kImageShiftFields[i]));
  const PdlPageFields& page = s->pageFields;
  view.pageLayoutScales = page.nupLayout != 0;
  view.pageLayoutFixedScale = page.sizeModeFlag != 0;
  view.pagePaperSizeId = static_cast<USHORT>(page.paperSizeId);
  PaperDimensions(pdev, static_cast<USHORT>(PDL_SettingsValue(pdev, settings_field::FinishedPaperSize)),
                  view.finishedPaperDims);
  PaperDimensions(pdev, static_cast<USHORT>(PDL_SettingsValue(pdev, settings_field::BodyPaperSize)),
                  view.bodyPaperDims);
  view.paperSources = s->profile.paperSourceMap;
  view.paperSourceCount = view.paperSources != nullptr ? s->profile.paperSourceMapSize / sizeof(PaperSourceEntry) : 0;
  view.mailboxCount = ReadMailboxes(pdev, view.mailboxes);

  view.sheetCount = s->job.sheetCounterA;
  view.page = ReadPageView(pdev, s);
}

void PDL_RunJobSections(PDEV* pdev, void (*sections)(const JobView&, JobSink&)) {
  JobView view;
  PDL_ReadJobView(pdev, view);
  JobSink sink = SinkOf(pdev, BufferFor(pdev));
  // The model's items the sections call find the run through the device.
  const JobControl control{&view, &sink};
  const JobControl* outer = JPK_Control(pdev);
  JPK_SetControl(pdev, &control);
  sections(view, sink);
  JPK_SetControl(pdev, outer);
}

PdlJobHeaderRun::PdlJobHeaderRun(PDEV* pdev) : pdev_(pdev), outer_(JPK_Control(pdev)) {
  ReadTicketValues(pdev, view_);
  sink_ = SinkOf(pdev, nullptr);
  control_ = JobControl{&view_, &sink_};
  JPK_SetControl(pdev, &control_);
}

PdlJobHeaderRun::~PdlJobHeaderRun() { JPK_SetControl(pdev_, outer_); }

void PDL_WriteOpeningSections(PDEV* pdev) { OpeningSections(pdev); }
void PDL_WriteClosingSections(PDEV* pdev) { ClosingSections(pdev); }
