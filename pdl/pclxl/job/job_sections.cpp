// The job-attribute sections and their small writers.
#include "pdl/pclxl/job/job_sections.h"

#include <cstdio>
#include <cstring>

#include "config/options/block_field_read.h"
#include "encoding/jobattr/jpk_attributes.h"
#include "encoding/jobattr/jpk_items.h"

namespace {

// Fields of the model option module's blocks, read through its layout tables.
DWORD PrivateValue(const JobView& view, const PrivateField& field) {
  return ReadPrivateValue(view.privateBlock, kPrivateBlockSize, field);
}
DWORD SettingsValue(const JobView& view, const SettingsField& field) {
  return ReadSettingsValue(view.settingsBlock, kSettingsBlockSize, field);
}

// Bits of the private capability word (the job-control code's feature word).
constexpr DWORD kFeaturePerfectBinding = 1u << 27;
// Tested in the list form of the finishing section alone; without this bit the image shift
// attributes are not sent there.
constexpr DWORD kFeatureImageShifts = 1u << 25;
constexpr DWORD kFeatureBlankList = 1u << 26;
// Gates the trimming slot in the plain page section. The list form calls that slot whatever this
// bit says.
constexpr DWORD kFeatureTrimming = 0x10;

// The page layout's binding code is not kept by this module: the attribute's default.
constexpr BYTE kLayoutBindingDefault = 6;

// A view without a general block reads as flags 0, which selects the plain sections in
// PDL_WriteJobSections rather than the list forms.
DWORD ProfileFlags(const JobView& view) { return view.general != nullptr ? view.general->flags : 0; }
WORD StringCode(const JobView& view) { return view.general != nullptr ? view.general->jobInfoKind : WORD{17}; }
// Under reset mode many writers still send their attribute, but with a neutral value: zero shifts,
// one copy, zero gutter. SendRefinement differs and leaves its attribute out.
bool ResetMode(const JobView& view) { return view.resetMode == 1; }

// Adds bits without disturbing those raised by earlier sections. A null headerFlags means the sink
// keeps no such word, and the call does nothing. The cast brings the promoted int back to 16 bits.
void OrFlags(JobSink& sink, WORD bits) {
  if (sink.headerFlags != nullptr) *sink.headerFlags = static_cast<WORD>(*sink.headerFlags | bits);
}
void ClearFlags(JobSink& sink, WORD bits) {
  if (sink.headerFlags != nullptr) *sink.headerFlags = static_cast<WORD>(*sink.headerFlags & ~bits);
}
// Replaces the whole word, unlike the two helpers above; PDL_WriteJobTotals uses it to drop
// whatever the sections left set.
void SetFlags(JobSink& sink, WORD flags) {
  if (sink.headerFlags != nullptr) *sink.headerFlags = flags;
}
void SetFraming(JobSink& sink, BOOL on) {
  if (sink.setFraming != nullptr) sink.setFraming(sink.stream, on);
}
void Flush(JobSink& sink) {
  if (sink.flush != nullptr) sink.flush(sink.stream);
}

const char* Text(const CHAR* text) { return text != nullptr ? text : ""; }

// Sends `size` bytes of the packet when `size` is not 0.
void Send(JobSink& sink, const JobAttributePacket* packet, DWORD size) {
  // A packet is sent whole or not at all: a size beyond the buffer is refused, not cut short, so
  // no read runs past the packet's bytes.
  if (size == 0 || packet == nullptr || size > sizeof(packet->bytes)) return;
  if (sink.write != nullptr) sink.write(sink.stream, packet->bytes, size);
}

// Encode and write at once; inside an open list, append only.
void SendA(JobSink& sink, JobAttributePacket* p, DWORD item, const void* in, const void* ex = nullptr,
           const void* rec = nullptr) {
  Send(sink, p, JPK_EncodeAttributeA(p, item, in, ex, rec));
}
void SendB(JobSink& sink, JobAttributePacket* p, DWORD item, const void* in, const void* ex = nullptr,
           const void* rec = nullptr) {
  Send(sink, p, JPK_EncodeAttributeB(p, item, in, ex, rec));
}
void SendC(JobSink& sink, JobAttributePacket* p, DWORD item, const void* in, const void* ex = nullptr,
           const void* rec = nullptr) {
  // The list state is read before encoding, so the choice rests on how the packet stood when the
  // call came in. Inside an open list the bytes wait for JPK_FinishList, which
  // PDL_WriteIdentityList sends; sending here as well would put partial lists in the stream.
  bool list = JPK_IsListUnderConstruction(p);
  DWORD size = JPK_EncodeAttributeC(p, item, in, ex, rec);
  if (!list) Send(sink, p, size);
}

// Slot N of the operations table, when filled.
template <int N, typename... Args>
void Slot(const JobView& view, Args... args) {
  // A missing table or an empty slot means the model has nothing to add, so the call is silently
  // skipped. The device always goes first. Argument types are deduced at the call site, which is
  // why callers spell out DWORD{0} or a USHORT cast.
  if (view.ops == nullptr) return;
  auto fn = MOP_Get<N>(view.ops);
  if (fn != nullptr) fn(view.device, args...);
}

template <int N>
bool Filled(const JobView& view) {
  // Lets a caller choose a fallback when the slot is empty, which Slot itself does not report.
  return view.ops != nullptr && MOP_Get<N>(view.ops) != nullptr;
}

// The job's packet buffer; every packet starts from the job's template.
JobAttributePacket* Packet(const JobView& view) {
  // Restores the header only; bytes after it keep what the previous packet left. Many writers call
  // this on the same shared buffer, so a packet must be sent before the next writer runs. The
  // result can be null when the view carries no buffer.
  if (view.packet != nullptr && view.packetTemplate != nullptr) {
    std::memcpy(view.packet->bytes, view.packetTemplate, kJpkHeaderSize);
  }
  return view.packet;
}

// An unknown version (0) counts as 6, so PDL_WriteIdentitySection then builds its identity text
// locally instead of using the reply.
DWORD MajorVersion(const JobView& view) { return view.osMajorVersion == 0 ? 6 : view.osMajorVersion; }

WORD LanguageCode(const JobView& view) {
  // Compares the full language identifier, so another regional variant of the same language falls
  // to 3. The list form uses this code for its strings; the plain identity section uses
  // StringCode.
  switch (view.systemLanguage) {
    case 0x412: return 34;
    case 0x804: return 33;
    case 0x404: return 2026;
    default: return 3;
  }
}

// Bits count from 0 at the low end: Bit(0x100, 8) is true. Keep n within 0 to 31, as a larger
// shift is undefined.
bool Bit(DWORD value, int n) { return (value >> n) & 1; }

DWORD FeatureWord(const JobView& view) { return PrivateValue(view, private_field::CapabilityWord); }
bool PerfectBinding(const JobView& view) { return SettingsValue(view, settings_field::PerfectBinding) == 1; }
// The nupSelector values for which PDL_WriteGutter may apply its extra sign flips; 1 is left out.
bool OneOf023(DWORD v) { return v == 0 || v == 2 || v == 3; }

// The finished book's height and width of a perfect-bound job.
void SendFinishedSize(const JobView& view, JobSink& sink, JobAttributePacket* p) {
  USHORT paper = static_cast<USHORT>(SettingsValue(view, settings_field::FinishedPaperSize));
  DWORD dims[2] = {view.finishedPaperDims[0], view.finishedPaperDims[1]};  // width, height
  // Paper 256 takes its dimensions from the custom settings instead of the view. Each is cut to 16
  // bits and sign-extended, so a stored 0xFFFF becomes 0xFFFFFFFF, not 65535.
  if (paper == 256) {
    dims[0] = static_cast<DWORD>(
        static_cast<LONG>(static_cast<SHORT>(SettingsValue(view, settings_field::FinishedCustomWidth))));
    dims[1] = static_cast<DWORD>(
        static_cast<LONG>(static_cast<SHORT>(SettingsValue(view, settings_field::FinishedCustomHeight))));
  }
  // The record wants height before width, the reverse of dims: a width of 2100 and a height of
  // 2970 go out as {19, 2970, 2100, 2}.
  JpkFinishedSizeValue value{19, dims[1], dims[0], 2};
  SendA(sink, p, jpk_item::FinishedBookSize, &value);
}

// The image shifts, negated as the printer counts them.
void SendImageShifts(const JobView& view, JobSink& sink, JobAttributePacket* p) {
  SHORT shifts[4] = {};
  // Entries 0 and 1 are the front x and y, 2 and 3 the back ones. Reset mode keeps the zeros, so
  // the attributes are still sent and state no shift.
  if (!ResetMode(view)) std::memcpy(shifts, view.imageShifts, sizeof shifts);
  // Widening to LONG before negating keeps the extreme value right: -32768 becomes 32768, which a
  // SHORT could not hold.
  LONG frontX = -LONG{shifts[0]};
  LONG frontY = -LONG{shifts[1]};
  SendB(sink, p, jpk_item::FrontImageShiftX, &frontX);
  SendB(sink, p, jpk_item::FrontImageShiftY, &frontY);
  struct {
    DWORD on;
    LONG x;
    LONG y;
  } back{1, -LONG{shifts[2]}, -LONG{shifts[3]}};
  SendB(sink, p, jpk_item::BackImageShift, &back);
}

// The refinement from the settings block's word: 1 sends 2 and 2 sends 1; other values nothing.
void SendRefinement(const JobView& view, JobSink& sink, JobAttributePacket* p) {
  if (ResetMode(view)) return;
  WORD word = view.refinementWord;
  if (word != 1 && word != 2) return;
  BYTE value = word == 1 ? 2 : 1;
  SendB(sink, p, jpk_item::Refinement, &value);
}

// The page section and the finishing section each send a Copies attribute, and this decides which
// one carries the count. With 5 copies and only finishing bit 8 set, the page section sends 5 and
// the finishing section 1; with bits 0, 4 and 8 all clear, it is 1 and then 5. Both carrying 5
// would state the count twice.
void SendCopies(const JobView& view, JobSink& sink, JobAttributePacket* p, bool finishing, bool list) {
  if (!view.sendsCopies) return;
  LONG formCopies = view.overlayFormCopies;
  bool formKind2 = view.overlayFormCopiesKnown != FALSE;
  LONG copies = view.copies;
  DWORD s100 = view.settings.jobFlags;
  DWORD s190 = view.settings.finishingFlags;
  bool sortOrStaple = Bit(s190, 0) || Bit(s190, 4);
  bool anyOf048 = sortOrStaple || Bit(s190, 8);
  if (!finishing) {
    // When the overlay form's copies are known, the page section sends no Copies attribute; the
    // finishing section then carries the form's count, unless one of its conditions forces 1.
    if (formKind2) return;
    if (ResetMode(view) || Bit(s100, 17)) {
      copies = 1;
    } else {
      // The count drops to 1 only if the model has this test and it answers 0; a model without the
      // slot keeps the count.
      auto hasOption = view.ops != nullptr ? MOP_Get<MOPE_MOP_HasDeviceOption>(view.ops) : nullptr;
      if (sortOrStaple && hasOption != nullptr && hasOption(view.device) == 0) copies = 1;
      if (list && (ProfileFlags(view) & 0x0002) && Bit(s190, 0)) copies = 1;
      if (!anyOf048) copies = 1;
    }
  } else if (ResetMode(view) || Bit(s100, 17) || anyOf048) {
    copies = 1;
  } else if (formKind2) {
    copies = formCopies;
  }
  // The attribute holds 16 bits, so the count has to fit in a WORD.
  WORD value = static_cast<WORD>(copies);
  if (finishing) {
    SendB(sink, p, jpk_item::Copies, &value);
  } else {
    SendA(sink, p, jpk_item::Copies, &value);
  }
}

// The destinations of the identity list: the mailboxes of a mailbox job (12-byte entries, the box
// in word 2), one fixed entry for destination 0x100, else an empty list.
void SendDestinations(const JobView& view, JobSink& sink, JobAttributePacket* list, WORD s102, WORD mode) {
  // This case comes first because PDL_WriteIdentityList gives 0x100 mode 4 as well; tested later,
  // it would be taken for a mailbox job.
  if (s102 == 0x100) {
    DWORD entry[3] = {4041, 0, 0};
    BYTE kind = 2;
    WORD count = 1;
    SendC(sink, list, jpk_item::Destinations, &kind, entry, &count);
    return;
  }
  BYTE kind = 3;
  WORD count = 0;
  DWORD* entries = nullptr;
  if (mode == 4) {
    // The count is clamped to the size of the view's mailbox array, so the loop below cannot read
    // past it.
    DWORD n = view.mailboxCount < kJobViewMailboxes ? view.mailboxCount : kJobViewMailboxes;
    if (n != 0 && view.heap.alloc != nullptr) {
      entries = static_cast<DWORD*>(view.heap.alloc(view.heap.owner, SIZE_T{12} * n));
    }
    // If the allocation failed, count stays 0 and an empty destination list is sent instead of
    // none.
    if (entries != nullptr) {
      std::memset(entries, 0, SIZE_T{12} * n);
      for (DWORD i = 0; i < n; ++i) {
        const WORD box = view.mailboxes[i];
        // Entries are 12 bytes apart with the box at offset 4: box 1 lands at bytes 16 and 17. The
        // memset above leaves the rest of each entry zero.
        std::memcpy(reinterpret_cast<BYTE*>(entries) + 12 * i + 4, &box, sizeof box);
      }
      count = static_cast<WORD>(n);
    }
  }
  SendC(sink, list, jpk_item::Destinations, &kind, entries, &count);
  // The array is released after the encode call that reads it and through the same heap it came
  // from.
  if (entries != nullptr && view.heap.free != nullptr) view.heap.free(view.heap.owner, entries);
}

void PageSection(const JobView& view, JobSink& sink, JobAttributePacket* p, bool list) {
  // Raised before the first packet of the section and cleared again by PDL_WriteSheetEnd, so the
  // two must stay paired.
  OrFlags(sink, kJpkHeaderPageOpen);
  USHORT paper = static_cast<USHORT>(view.settings.paperSize);
  if (sink.sectionPages != nullptr) *sink.sectionPages = 0;
  Send(sink, p, JPK_EncodeOp20(p));
  Slot<MOPE_MOP_JobNameItems>(view);
  SendCopies(view, sink, p, false, list);
  // This writer fetches the buffer through Packet, which rewrites the header p points at. Nothing
  // may be left half built in p across such calls.
  PDL_WriteCollation(view, sink);
  Slot<MOPE_MOP_OutputBin>(view);
  Slot<MOPE_MOP_SortOffset>(view);
  Slot<MOPE_MOP_PrintFace>(view);
  Slot<MOPE_MOP_FinishingList>(view);
  Slot<MOPE_MOP_Pkt2D>(view);
  auto omitLayout = view.ops != nullptr ? MOP_Get<MOPE_MOP_OmitLayoutItem>(view.ops) : nullptr;
  // The layout item is written by default; it is left out only when the model fills the slot and
  // answers nonzero.
  bool writeLayout = omitLayout == nullptr || omitLayout(view.device) == 0;
  // Both branches share most slots but in a different order, and that order is the order of
  // attributes in the stream. Do not merge them into one sequence.
  if (!list) {
    if (FeatureWord(view) & kFeatureTrimming) Slot<MOPE_MOP_Trimming>(view, paper);
    Slot<MOPE_MOP_StoredJob>(view);
    Slot<MOPE_MOP_SheetInsertion>(view);
    Slot<MOPE_MOP_TabInsertion>(view);
    if (writeLayout) PDL_WriteBindingMode(view, sink);
    Slot<MOPE_MOP_Covers>(view);
    Slot<MOPE_MOP_MixedSizePage>(view);
  } else {
    Slot<MOPE_MOP_Trimming>(view, paper);
    Slot<MOPE_MOP_SheetInsertion>(view);
    Slot<MOPE_MOP_TabInsertion>(view);
    if (writeLayout) PDL_WriteBindingMode(view, sink);
    Slot<MOPE_MOP_MixedSizePage>(view);
    Slot<MOPE_MOP_StoredJob>(view);
    Slot<MOPE_MOP_Covers>(view);
    Slot<MOPE_MOP_GutterShift>(view);
    // The finished size needs both the capability bit and the setting; the setting alone does not
    // send it.
    if ((FeatureWord(view) & kFeaturePerfectBinding) && PerfectBinding(view)) {
      SendFinishedSize(view, sink, p);
      Slot<MOPE_MOP_Pkt3B>(view);
    }
    Slot<MOPE_MOP_Pkt37>(view);
    Slot<MOPE_MOP_Pkt38>(view);
    Slot<MOPE_MOP_Pkt3D>(view);
    Slot<MOPE_MOP_Pkt3A>(view);
    Slot<MOPE_MOP_PerfectBindingAdjust>(view);
    Slot<MOPE_MOP_Pkt36>(view);
  }
}

void FinishingSection(const JobView& view, JobSink& sink, JobAttributePacket* p, bool list) {
  OrFlags(sink, kJpkHeaderFinishing);
  Send(sink, p, JPK_EncodeOp23(p));
  PDL_WriteLanguageName(view, sink);
  // The plain form sends the resolution here; the list form sends it later, after the Pkt4C slot.
  if (!list) Slot<MOPE_MOP_Resolution>(view);
  Slot<MOPE_MOP_LayoutKind>(view);
  Slot<MOPE_MOP_Pkt41>(view);
  Slot<MOPE_MOP_JobMediaDescriptor>(view);
  Slot<MOPE_MOP_BoxStore>(view);
  SendCopies(view, sink, p, true, list);
  if (!list) {
    PDL_WritePaperSource(view, sink);
    Slot<MOPE_MOP_TabStockPage>(view);
    PDL_WriteDuplexMode(view, sink);
    PDL_WriteBindingEdge(view, sink);
    PDL_WriteGutter(view, sink);
    Slot<MOPE_MOP_Pkt4A>(view);
    SendRefinement(view, sink, p);
    Slot<MOPE_MOP_LineControl>(view);
    // Only tonerReduction 2 turns saving on. Other values send an explicit 0 rather than leaving
    // the attribute out.
    BYTE toner = view.settings.tonerReduction == 2 ? 1 : 0;
    SendB(sink, p, jpk_item::TonerSaving, &toner);
    Slot<MOPE_MOP_DeviceKeywords>(view, p);
  } else {
    Slot<MOPE_MOP_InterleaveSheets>(view);
    Slot<MOPE_MOP_TabStockPage>(view);
    PDL_WriteDuplexMode(view, sink);
    PDL_WriteBindingEdge(view, sink);
    PDL_WriteGutter(view, sink);
    Slot<MOPE_MOP_Pkt4B>(view, p);
    Slot<MOPE_MOP_LineControl>(view);
    Slot<MOPE_MOP_Pkt8D>(view, p);
    Slot<MOPE_MOP_Pkt4C>(view, p);
    Slot<MOPE_MOP_Resolution>(view);
    Slot<MOPE_MOP_Pkt6B>(view);
    Slot<MOPE_MOP_Pkt6B_b>(view);
    Slot<MOPE_MOP_Pkt4F>(view);
    Slot<MOPE_MOP_Pkt50>(view, p);
    Slot<MOPE_MOP_Pkt65>(view, p);
    Slot<MOPE_MOP_Pkt6F>(view, p);
    Slot<MOPE_MOP_Pkt6D>(view, p);
    if (FeatureWord(view) & kFeatureImageShifts) SendImageShifts(view, sink, p);
    Slot<MOPE_MOP_Pkt3E>(view);
    Slot<MOPE_MOP_Pkt83>(view);
    Slot<MOPE_MOP_Pkt85>(view);
    Slot<MOPE_MOP_Pkt81>(view);
    Slot<MOPE_MOP_Pkt78>(view);
    Slot<MOPE_MOP_Pkt90>(view, p);
    Slot<MOPE_MOP_Pkt7A>(view);
    Slot<MOPE_MOP_DeviceKeywords>(view, p);
  }
  // The section's packets are flushed before the framing bit joins the header flags. The stream
  // itself is switched later, by PDL_StartFraming.
  Flush(sink);
  OrFlags(sink, kJpkHeaderFraming);
}

// Stands in for a missing allocator so that JPK_BuildModeList is handed a callable function, one
// that reports no memory.
void* NoHeap(void*, SIZE_T) { return nullptr; }

}  // namespace

// Fills 40 characters at fixed columns: 0 to 15 the constant part, 16 to 31 the computer name
// padded with spaces, 32 to 39 the job id in hex. Job id 255 gives 000000ff. The array reference
// makes the compiler hold callers to exactly 41 bytes.
void PDL_BuildIdentityText(const char* computerName, DWORD jobId, char (&text)[41]) {
  std::memset(text, ' ', 40);
  text[40] = '\0';
  std::memcpy(text, "PAU     00000000", 16);
  size_t n = computerName != nullptr ? std::strlen(computerName) : 0;
  // Stopping at 15 characters leaves column 31 a space, so a long name never touches the job id.
  if (n > 15) n = 15;
  std::memcpy(text + 16, computerName, n);
  char hex[9];
  std::snprintf(hex, sizeof hex, "%.8lx", static_cast<unsigned long>(jobId));
  // Copies the eight digits without their terminator; text[40] already ends the string.
  std::memcpy(text + 32, hex, 8);
}

void PDL_WriteJobSections(const JobView& view, JobSink& sink) {
  JobAttributePacket* p = Packet(view);
  // Without a buffer nothing is written and framing is not started either.
  if (p == nullptr) return;
  // Profile bit 0 picks the form for the whole run. PDL_WriteJobTotals and PDL_WriteGutter test
  // the same bit, so the opening and closing parts of a job agree.
  if (!(ProfileFlags(view) & 0x0001)) {
    PDL_WriteIdentitySection(view, sink, p);
    PDL_WritePageSection(view, sink, p);
    PDL_WriteFinishingSection(view, sink, p);
  } else {
    PDL_WriteIdentityList(view, sink, p);
    PDL_WritePageSectionList(view, sink, p);
    PDL_WriteFinishingSectionList(view, sink, p);
  }
  // Framing starts after the three sections, so their packets go out unframed.
  PDL_StartFraming(view, sink);
}

void PDL_WriteIdentitySection(const JobView& view, JobSink& sink, JobAttributePacket* p) {
  DWORD major = MajorVersion(view);
  OrFlags(sink, kJpkHeaderIdentity);
  Slot<MOPE_MOP_JobDestination>(view, p);
  Slot<MOPE_MOP_SecureJobKind>(view, p, DWORD{0});
  // Tests for exactly 6, which includes an unknown version. Any other major version, higher ones
  // too, sends the identity text and value taken from the reply.
  if (major == 6) {
    char computer[kJobComputerNameBytes] = {};
    // Copying one byte less than the zeroed array holds keeps the name terminated even if the
    // source fills its field.
    std::memcpy(computer, view.computerName, sizeof computer - 1);
    char text[41];
    PDL_BuildIdentityText(computer, view.spoolerJobId, text);
    SendC(sink, p, jpk_item::IdentityText, text);
    Flush(sink);
    DWORD zero = 0;
    SendC(sink, p, jpk_item::IdentityValue, &zero);
  } else {
    SendC(sink, p, jpk_item::IdentityText, Text(view.identityReplyText));
    Flush(sink);
    DWORD value = view.identityReplyValue;
    SendC(sink, p, jpk_item::IdentityValue, &value);
  }
  Slot<MOPE_MOP_SecureJobKind>(view, p, DWORD{1});
  Slot<MOPE_MOP_StrItem10>(view, p);
  WORD code = StringCode(view);
  SendC(sink, p, jpk_item::ShortJobName, Text(view.shortJobName), &code);
  SendC(sink, p, jpk_item::OwnerName, Text(view.ownerName), &code);
  SendC(sink, p, jpk_item::SubmissionTime, &view.submitted);
  Slot<MOPE_MOP_SecureJobKind>(view, p, DWORD{2});
  Slot<MOPE_MOP_JobIdentity>(view, p);
  Slot<MOPE_MOP_DocumentName>(view, p);
  Slot<MOPE_MOP_JobCopies>(view);
  Flush(sink);
}

void PDL_WriteIdentityList(const JobView& view, JobSink& sink, JobAttributePacket* p) {
  OrFlags(sink, kJpkHeaderIdentity);
  DWORD s312 = view.settings.jobFileMode;
  WORD s102 = static_cast<WORD>(view.settings.jobOutputMode);
  WORD mode;
  // Examples: output mode 2 gives list mode 2, and 4 or 0x100 gives 4. Mode 1, or one with bit
  // 0x10, gives 0x8001 if jobFileMode and DocNameMode are both 1. The rest give 1.
  if (s102 == 2) {
    mode = 2;
  } else if (s102 == 4 || s102 == 0x100) {
    mode = 4;
  } else {
    mode = 1;
    if ((s102 == 1 || (s102 & 0x10)) && s312 == 1 && SettingsValue(view, settings_field::DocNameMode) == 1) {
      mode = 0x8001;
    }
  }
  JpkListHeap heap{view.heap.alloc != nullptr ? view.heap.alloc : &NoHeap, view.heap.owner};
  // The list starts from the header already prepared in p but is a separate packet from the view's
  // heap. If it cannot be built, its items are skipped and the job copies and later slots still
  // run.
  JobAttributePacket* list = JPK_BuildModeList(p->bytes, mode, nullptr, heap);
  if (list != nullptr) {
    SendDestinations(view, sink, list, s102, mode);
    WORD code = LanguageCode(view);
    SendC(sink, list, jpk_item::ShortJobName, Text(view.shortJobName), &code);
    Slot<MOPE_MOP_DocumentName>(view, list);
    SendC(sink, list, jpk_item::OwnerName, Text(view.ownerName), &code);
    Slot<MOPE_MOP_SecureJobKind>(view, list, DWORD{2});
    // The two slots are alternatives here, with JobIdentity preferred; the plain identity section
    // calls both.
    if (Filled<MOPE_MOP_JobIdentity>(view)) {
      Slot<MOPE_MOP_JobIdentity>(view, list);
    } else {
      Slot<MOPE_MOP_StrItem10>(view, list);
    }
    Slot<MOPE_MOP_StrItem11>(view, list, static_cast<USHORT>(s102));
    SendC(sink, list, jpk_item::SubmissionTime, &view.submitted);
    if ((ProfileFlags(view) & 0x0400) && view.hasPageCounter) {
      BYTE login = PDL_TestLoginOption(view) ? 1 : 0;
      SendC(sink, list, jpk_item::LoginOption, &login);
    }
    Slot<MOPE_MOP_StrItem82>(view, list);
    // The items above were only appended; this is the point where they are sent, as one packet.
    // The list must be finished before it is freed.
    Send(sink, list, JPK_FinishList(list));
    if (view.heap.free != nullptr) view.heap.free(view.heap.owner, list);
  }
  Slot<MOPE_MOP_JobCopies>(view);
  // The slot takes a writable pointer, so it gets a local copy and the const view stays as it was.
  DWORD replyValue = view.identityReplyValue;
  Slot<MOPE_MOP_StrItem08>(view, p, static_cast<void*>(&replyValue));
  if (FeatureWord(view) & kFeatureBlankList) Slot<MOPE_MOP_StrItem1E>(view);
  Flush(sink);
}

void PDL_WritePageSection(const JobView& view, JobSink& sink, JobAttributePacket* p) {
  PageSection(view, sink, p, false);
}
void PDL_WritePageSectionList(const JobView& view, JobSink& sink, JobAttributePacket* p) {
  PageSection(view, sink, p, true);
}
void PDL_WriteFinishingSection(const JobView& view, JobSink& sink, JobAttributePacket* p) {
  FinishingSection(view, sink, p, false);
}
void PDL_WriteFinishingSectionList(const JobView& view, JobSink& sink, JobAttributePacket* p) {
  FinishingSection(view, sink, p, true);
}

void PDL_StartFraming(const JobView&, JobSink& sink) {
  // Flushing first lets packets buffered so far leave before the framing state changes;
  // PDL_WriteEmptyBlock keeps the same order when it turns framing off.
  Flush(sink);
  SetFraming(sink, TRUE);
}

void PDL_WriteEmptyBlock(const JobView& view, JobSink& sink) {
  Flush(sink);
  // Framing goes off before the buffer is checked, so it ends even when no block can be sent.
  SetFraming(sink, FALSE);
  JobAttributePacket* p = Packet(view);
  if (p == nullptr) return;
  // A block packet with no data and more to come: kind byte 1 alone, the last-block flag clear.
  std::memset(p->bytes + kJpkHeaderSize, 0, sizeof(p->bytes) - kJpkHeaderSize);
  p->bytes[3] = static_cast<BYTE>(p->bytes[3] & ~kJpkFlagLastBlock);
  JPK_PutWord(p->bytes + 4, kJpkOpcodeBlock);
  // The data length is 1, which covers just the kind byte set on the next line.
  JPK_PutWord(p->bytes + 8, 1);
  p->bytes[kJpkHeaderSize] = 1;
  Send(sink, p, kJpkBlockHeaderSize);
  Flush(sink);
}

void PDL_WritePageEnd(const JobView& view, JobSink& sink) {
  JobAttributePacket* p = Packet(view);
  if (p != nullptr) Send(sink, p, JPK_EncodeOp25(p));
  // Runs even without a packet buffer, so the page-end state of the header flags does not depend
  // on the packet having been sent.
  ClearFlags(sink, 0x7000);
  Flush(sink);
}

void PDL_WriteSheetEnd(const JobView& view, JobSink& sink) {
  // The slot runs before Packet, so the header is fresh for the closing packet even if the slot
  // used the shared buffer.
  Slot<MOPE_MOP_SheetCount>(view);
  JobAttributePacket* p = Packet(view);
  if (p != nullptr) Send(sink, p, JPK_EncodeOp22(p));
  Flush(sink);
  // Cleared last, so the bit still stands while the sheet's closing packet is sent and flushed.
  ClearFlags(sink, kJpkHeaderPageOpen);
}

void PDL_WriteJobTotals(const JobView& view, JobSink& sink) {
  JobAttributePacket* p = Packet(view);
  if (p == nullptr) return;
  DWORD sheets = view.sheetCount;
  if (ProfileFlags(view) & 0x0001) {
    SendC(sink, p, jpk_item::SheetCountLong, &sheets);
  } else {
    WORD word = static_cast<WORD>(sheets);
    SendC(sink, p, jpk_item::SheetCount, &word);
  }
  // Flushes before bytesWritten is asked, so the sheet count attribute just sent is part of the
  // total.
  Flush(sink);
  DWORD sent = sink.bytesWritten != nullptr ? sink.bytesWritten(sink.stream) : 0;
  DWORD* reported = sink.reportedSize;
  // The size counts this attribute (26 bytes) and the closing packet (21 bytes) as well.
  DWORD size = sent + 47 - (reported != nullptr ? *reported : 0);
  SendC(sink, p, jpk_item::JobSize, &size);
  // Keeps the running total for the next call. With 1000 bytes sent and 200 reported, the size is
  // 1000 + 47 - 200 = 847 and the total becomes 1047, so a later call reports just what was added
  // since.
  if (reported != nullptr) *reported += size;
  Send(sink, p, JPK_EncodeOp19(p));
  Flush(sink);
  SetFlags(sink, 1);
}

void PDL_WriteEndSections(const JobView& view, JobSink& sink) {
  // The order matters: the empty block ends framing, the page and the sheet are then closed, and
  // the totals come last because they measure the bytes sent before them.
  PDL_WriteEmptyBlock(view, sink);
  PDL_WritePageEnd(view, sink);
  PDL_WriteSheetEnd(view, sink);
  PDL_WriteJobTotals(view, sink);
}

void PDL_WriteCollation(const JobView& view, JobSink& sink) {
  DWORD s190 = view.settings.finishingFlags;
  // Finishing bit 0 overrides bit 8: flags 0x100 send 1, while 0x101 send 0.
  BYTE value = (!ResetMode(view) && !Bit(s190, 0)) ? static_cast<BYTE>(Bit(s190, 8)) : 0;
  SendA(sink, Packet(view), jpk_item::Collation, &value);
}

void PDL_WriteBindingMode(const JobView& view, JobSink& sink) {
  BYTE first = 1, second = 0;
  if (!ResetMode(view)) {
    DWORD booklet = view.settings.bookletOption;
    // Perfect binding wins over the page layout. Booklet option 0 gives 6 here but 2 under layout
    // 2, and option 1 gives 7 or 3; other options fall back to 1. The second value can be 1 only
    // under layout 2.
    if (SettingsValue(view, settings_field::PerfectBinding) == 1) {
      first = booklet == 0 ? 6 : booklet == 1 ? 7 : 1;
    } else if (view.settings.pageLayout == 2) {
      first = booklet == 0 ? 2 : booklet == 1 ? 3 : 1;
      second = view.settings.specialPages == 4 ? 1 : 0;
    }
  }
  SendA(sink, Packet(view), jpk_item::BindingMode, &first, &second);
}

void PDL_WriteLanguageName(const JobView& view, JobSink& sink) {
  BYTE three = 3;
  SendB(sink, Packet(view), jpk_item::LanguageName, &three, "XL");
}

void PDL_WriteDuplexMode(const JobView& view, JobSink& sink) {
  BYTE value = (!ResetMode(view) && Bit(view.settings.layoutFlags, 0)) ? 4 : 1;
  SendB(sink, Packet(view), jpk_item::DuplexMode, &value);
}

BOOL PDL_IsBookletWithoutFold(const JobView& view) {
  return view.settings.pageLayout == 2 && !Bit(view.settings.layoutFlags, 3);
}

void PDL_WriteBindingEdge(const JobView& view, JobSink& sink) {
  BYTE remap = view.stapleRemapMode;
  BYTE value;
  // The tests run from strongest to weakest: staple remap 1, then layout 2 with or without its
  // flag bit 3, and the edge setting last. Under layout 2 the edge setting is therefore ignored.
  if (remap == 1) {
    value = kLayoutBindingDefault;
  } else if (PDL_IsBookletWithoutFold(view)) {
    value = 4;
  } else if (view.settings.pageLayout == 2) {
    value = 3;
  } else {
    DWORD edge = view.settings.bindingEdge;
    // An edge above 3 has no binding of its own: the attribute's default.
    value = edge <= 1 ? 4 : edge <= 3 ? 3 : 6;
  }
  SendB(sink, Packet(view), jpk_item::BindingEdge, &value);
}

BOOL PDL_TestLoginOption(const JobView& view) {
  // Both bits of 0x50 must be set: 0x40 alone fails, 0x70 passes. Any nonzero login exception
  // turns the option off.
  return (view.loginOptionByte & 0x50) == 0x50 && view.settings.loginException == 0;
}

BYTE PDL_SourceKind(const JobView& view, WORD sourceId) {
  for (DWORD i = 0; view.paperSources != nullptr && i < view.paperSourceCount; ++i) {
    // Both ids are compared as signed 16-bit values, so 0xFFFF matches a bin id of -1. The first
    // match wins; a null table or an unknown id gives the absent kind.
    if (static_cast<SHORT>(view.paperSources[i].BinId) == static_cast<SHORT>(sourceId))
      return view.paperSources[i].TrayCode;
  }
  return kJobSourceKindAbsent;
}

void PDL_WritePaperSource(const JobView& view, JobSink& sink) {
  const ModelGeneralBlock* g = view.general;
  // Only models with interleave style 1 send this attribute; for others the function leaves the
  // stream untouched.
  if (g == nullptr || g->interleaveStyle != 1) return;
  BYTE first = 1;
  BYTE second = 0;
  JpkMediaRecord record{{kJobSourceKindAbsent, 0, nullptr}, 0, 0, 0, 0, 0, 3};
  if (ResetMode(view)) {
    record.size = 0xFFFF;
    record.closing = 0;
  } else {
    if (view.settings.specialPages == 3) {
      // Special pages 3 gives 2, or 3 when bit 1 of the special flags is set.
      first = static_cast<BYTE>(2 + Bit(view.settings.specialFlags, 1));
      second = 5;
    }
    // With the back cover on, the source is not named.
    if (!(SettingsValue(view, settings_field::InsertFlags) & 0x02)) {
      record.name.kind = PDL_SourceKind(view, static_cast<WORD>(view.settings.interleaveSource));
    }
    // The model's media descriptor of the page's paper: media code, second byte, size code and
    // the two dimensions. A model without one keeps the record's zeros.
    BYTE descriptor[4] = {record.code, record.qualifier, static_cast<BYTE>(record.size),
                          static_cast<BYTE>(record.size >> 8)};
    DWORD dims[2] = {record.width, record.length};
    Slot<MOPE_MOP_MediaDescriptor>(view, reinterpret_cast<MediaCode*>(descriptor), reinterpret_cast<CustomSize*>(dims),
                                   static_cast<USHORT>(0), view.pagePaperSizeId);
    record.code = descriptor[0];
    record.qualifier = descriptor[1];
    // Joins the size code low byte first, matching how it was split above: bytes 0x34 and 0x12
    // give 0x1234.
    record.size = static_cast<WORD>(descriptor[2] | (descriptor[3] << 8));
    record.width = dims[0];
    record.length = dims[1];
  }
  SendB(sink, Packet(view), jpk_item::PaperSource, &first, &second, &record);
}

void PDL_WriteGutter(const JobView& view, JobSink& sink) {
  JobAttributePacket* p = Packet(view);
  LONG g = static_cast<BYTE>(view.settings.bindingMargin);
  BYTE remap = view.stapleRemapMode;
  DWORD layout = view.settings.pageLayout;
  // The margin counts in two cases: staple remap 1 with a nonzero margin outside layout 2, or
  // layout flag bit 11 set. Otherwise the gutter is 0. Only the low byte of the setting is used,
  // so the scaled value stays within 2550.
  if (!((layout != 2 && g != 0 && remap == 1) || Bit(view.settings.layoutFlags, 11))) g = 0;
  LONG value = g * 10;
  if (remap != 1) {
    DWORD edge = view.settings.bindingEdge;
    DWORD scaling = view.settings.nupSelector;
    SHORT orientation = view.orientation;
    // The sign changes below build on each other. Margin 10 at edge 2 with orientation 2 gives
    // -100 here, and a scaled layout that passes the next test turns it back to 100. Keep the
    // tests separate, since each one flips the current sign.
    if (edge == 1 || ((edge == 2 || edge == 3) && orientation == 2)) value = -value;
    // A scaled layout (not by a fixed factor) bound at edge 2 or 3 flips the sign once more.
    if (view.pageLayoutScales && !view.pageLayoutFixedScale && OneOf023(scaling) && (edge == 2 || edge == 3)) {
      value = -value;
    }
    // So does a front cover in layout 3 bound at edge 3 in portrait.
    if ((SettingsValue(view, settings_field::InsertFlags) & 0x01) &&
        SettingsValue(view, settings_field::FrontCoverMode) != 0 && layout == 3 && OneOf023(scaling) && edge == 3 &&
        orientation == 1) {
      value = -value;
    }
  }
  // Placed after the sign logic so that reset mode overrides it; the attribute is still sent, with
  // 0.
  if (ResetMode(view)) value = 0;
  if (!(ProfileFlags(view) & 0x0001)) {
    BYTE three = 3;
    SendB(sink, p, jpk_item::GutterForm, &three);
  }
  // A model with its own shift slot replaces the standard attribute and receives the final signed
  // value, so the shift is not sent twice.
  if (Filled<MOPE_MOP_BindingShift>(view)) {
    Slot<MOPE_MOP_BindingShift>(view, value);
  } else {
    SendB(sink, p, jpk_item::BindingShift, &value);
  }
}
