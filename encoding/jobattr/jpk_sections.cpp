// The job-attribute sections and their small writers.
#include "encoding/jobattr/jpk_sections.h"

#include <cstdio>
#include <cstring>

#include "contracts/device/pdev.h"
#include "contracts/model/profile_tables.h"
#include "config/options/block_field_read.h"
#include "encoding/jobattr/jpk_attributes.h"
#include "encoding/jobattr/jpk_output.h"

namespace {

// Writes the attribute packets that open a print job and those that end its pages, sheets and the
// job itself. Settings come from the device's service table and model-specific items from its
// operations table; a missing service gives a default and an empty slot is skipped.
// PDL_WriteJobSections sends identity, page and finishing sections in that order, in one of two
// forms chosen by profile flag 0x0001, and then turns framing on. The sections share the device's
// one packet buffer, so an attribute is encoded and sent before the next is built; only the
// identity list has a buffer of its own. PDL_WriteEndSections turns framing off and closes the
// job.
const JpkSectionServices kNone{};
// Gives a reference in any case: a null device or one without services gets the empty table, so
// callers test the single function pointer and not the table.
const JpkSectionServices& Svc(PDEV* device) {
  const JpkSectionServices* services = device != nullptr ? device->Bridges.jobSections : nullptr;
  return services != nullptr ? *services : kNone;
}

// Settings by number, as wide as asked, zero-extended.
DWORD Setting(PDEV* device, DWORD number, DWORD width) {
  // Zeroed first, so a one-byte setting of 0xFF reads as 255 and a missing service reads as 0. The
  // width must not exceed these four bytes.
  BYTE buffer[4] = {};
  if (Svc(device).GetSetting != nullptr) Svc(device).GetSetting(device, number, buffer, width);
  return DWORD{buffer[0]} | (DWORD{buffer[1]} << 8) | (DWORD{buffer[2]} << 16) | (DWORD{buffer[3]} << 24);
}

// Fields of the model option module's blocks, read through its layout tables.
DWORD PrivateValue(PDEV* device, const PrivateField& field) {
  return ReadPrivateValue(Svc(device).GetPrivateBlock != nullptr ? Svc(device).GetPrivateBlock(device) : nullptr, kPrivateBlockSize,
                          field);
}
DWORD SettingsValue(PDEV* device, const SettingsField& field) {
  return ReadSettingsValue(Svc(device).GetSettingsBlock != nullptr ? Svc(device).GetSettingsBlock(device) : nullptr,
                           kSettingsBlockSize, field);
}

// Bits of the private capability word (the job-control code's feature word).
constexpr DWORD kFeaturePerfectBinding = 1u << 27;
constexpr DWORD kFeatureImageShifts = 1u << 25;
constexpr DWORD kFeatureBlankList = 1u << 26;
constexpr DWORD kFeatureTrimming = 0x10;

// Bounds both the byte array on the stack and the allocation in SendDestinations, at most 100 * 12
// = 1200 bytes.
constexpr DWORD kMaxMailboxes = 100;
constexpr BYTE kSourceKindAbsent = 11;

const ModelOpsTable* Ops(PDEV* device) { return Svc(device).GetOps != nullptr ? Svc(device).GetOps(device) : nullptr; }
// Without a general block the flags are 0, which selects the packet form of the sections and not
// the list form.
DWORD ProfileFlags(PDEV* device) {
  const ModelGeneralBlock* g = Svc(device).GetGeneral != nullptr ? Svc(device).GetGeneral(device) : nullptr;
  return g != nullptr ? g->flags : 0;
}
// The code sent with job and owner name in the packet form, 17 by default. The list form takes
// LanguageCode instead.
WORD StringCode(PDEV* device) {
  const ModelGeneralBlock* g = Svc(device).GetGeneral != nullptr ? Svc(device).GetGeneral(device) : nullptr;
  return g != nullptr ? g->jobInfoKind : WORD{17};
}
// In reset mode the writers mostly still send their attribute, but with a neutral value such as
// one copy or a gutter of 0. A missing service counts as not being in reset mode.
bool ResetMode(PDEV* device) { return Svc(device).GetResetMode != nullptr && Svc(device).GetResetMode(device) == 1; }

// Reads the flag word, adds the bits and stores it, so both services are needed; with either one
// missing nothing changes.
void OrFlags(PDEV* device, WORD bits) {
  if (Svc(device).GetHeaderFlags != nullptr && Svc(device).SetHeaderFlags != nullptr) {
    Svc(device).SetHeaderFlags(device, static_cast<WORD>(Svc(device).GetHeaderFlags(device) | bits));
  }
}
void ClearFlags(PDEV* device, WORD bits) {
  if (Svc(device).GetHeaderFlags != nullptr && Svc(device).SetHeaderFlags != nullptr) {
    Svc(device).SetHeaderFlags(device, static_cast<WORD>(Svc(device).GetHeaderFlags(device) & ~bits));
  }
}
// Replaces the whole word, unlike OrFlags and ClearFlags, which keep the other bits.
void SetFlags(PDEV* device, WORD flags) {
  if (Svc(device).SetHeaderFlags != nullptr) Svc(device).SetHeaderFlags(device, flags);
}

void Flush(PDEV* device) {
  const JpkOutput* out = JPK_Output(device);
  if (out != nullptr && out->FlushBlock != nullptr) out->FlushBlock(device, 0);
}

// A missing getter or a null result becomes the empty string, so the encoders are handed a real
// pointer.
const char* Text(const CHAR* (*get)(PDEV*), PDEV* device) {
  const CHAR* t = get != nullptr ? get(device) : nullptr;
  return t != nullptr ? t : "";
}

// Encode and write at once; inside an open list, append only.
void SendA(PDEV* device, JobAttributePacket* p, DWORD item, const void* in, const void* ex = nullptr,
           const void* rec = nullptr) {
  JPK_Send(device, p, JPK_EncodeAttributeA(p, item, in, ex, rec));
}
void SendB(PDEV* device, JobAttributePacket* p, DWORD item, const void* in, const void* ex = nullptr,
           const void* rec = nullptr) {
  JPK_Send(device, p, JPK_EncodeAttributeB(p, item, in, ex, rec));
}
void SendC(PDEV* device, JobAttributePacket* p, DWORD item, const void* in, const void* ex = nullptr,
           const void* rec = nullptr) {
  // An open list only grows here; PDL_WriteIdentityList finishes it and sends it whole. Sending at
  // this point would put out a packet whose first word is a size and not the magic. SendA and
  // SendB have no such test and are used with the job packet.
  bool list = JPK_IsListUnderConstruction(p);
  DWORD size = JPK_EncodeAttributeC(p, item, in, ex, rec);
  if (!list) JPK_Send(device, p, size);
}

// Slot N of the operations table, when filled.
template <int N, typename... Args>
void Slot(PDEV* device, Args... args) {
  // No table or an unfilled slot means that the model does not have the item: nothing is sent and
  // the caller is not told. Where a substitute is needed, Filled is asked first.
  const ModelOpsTable* ops = Ops(device);
  if (ops == nullptr) return;
  auto fn = MOP_Get<N>(ops);
  if (fn != nullptr) fn(device, args...);
}

template <int N>
bool Filled(PDEV* device) {
  const ModelOpsTable* ops = Ops(device);
  return ops != nullptr && MOP_Get<N>(ops) != nullptr;
}

JobAttributePacket* Packet(PDEV* device) { return JPK_Packet(device); }

DWORD MajorVersion(PDEV* device) {
  const JpkOutput* out = JPK_Output(device);
  DWORD major = out != nullptr && out->GetOsMajorVersion != nullptr ? out->GetOsMajorVersion(device) : 0;
  // An unknown version counts as 6, which makes PDL_WriteIdentitySection compose its own identity
  // text.
  return major == 0 ? 6 : major;
}

WORD LanguageCode(PDEV* device) {
  const JpkOutput* out = JPK_Output(device);
  WORD lang = out != nullptr && out->GetSystemDefaultLangID != nullptr ? out->GetSystemDefaultLangID() : 0x409;
  // Whole language ids are compared, not primary languages: 0x412 is Korean, 0x804 and 0x404 are
  // Chinese for China and Taiwan. Another Chinese id such as 0xC04 gets 3 like the rest.
  switch (lang) {
    case 0x412: return 34;
    case 0x804: return 33;
    case 0x404: return 2026;
    default: return 3;
  }
}

// Bits count from 0 at the low end, so Bit(0x100, 8) is true.
bool Bit(DWORD value, int n) { return (value >> n) & 1; }

DWORD FeatureWord(PDEV* device) { return PrivateValue(device, private_field::CapabilityWord); }
bool PerfectBinding(PDEV* device) { return SettingsValue(device, settings_field::PerfectBinding) == 1; }
BYTE StapleRemapMode(PDEV* device) {
  return Svc(device).GetStapleRemapMode != nullptr ? Svc(device).GetStapleRemapMode(device) : 0;
}
bool OneOf023(DWORD v) { return v == 0 || v == 2 || v == 3; }

// Attribute 2336 of a perfect-bound job: the finished book's height and width.
void SendFinishedSize(PDEV* device, JobAttributePacket* p) {
  // Size 256 stands for a custom format, whose two dimensions come from the settings block; other
  // sizes are looked up by GetPaperDims.
  USHORT paper = static_cast<USHORT>(SettingsValue(device, settings_field::FinishedPaperSize));
  DWORD dims[2] = {};  // width, height
  if (paper == 256) {
    dims[0] = static_cast<DWORD>(static_cast<LONG>(static_cast<SHORT>(SettingsValue(device, settings_field::FinishedCustomWidth))));
    dims[1] = static_cast<DWORD>(static_cast<LONG>(static_cast<SHORT>(SettingsValue(device, settings_field::FinishedCustomHeight))));
  } else {
    const JpkOutput* out = JPK_Output(device);
    // A failed lookup may have left one dimension filled, so both go back to 0; the attribute is
    // sent all the same.
    if (out != nullptr && out->GetPaperDims != nullptr && !out->GetPaperDims(device, paper, dims)) dims[0] = dims[1] = 0;
  }
  // The array holds width first but the value takes height first, hence the swapped indexes.
  JpkFinishedSizeValue value{19, dims[1], dims[0], 2};
  SendA(device, p, 60, &value);
}

// Attributes 2040, 2041 and 2313: the image shifts, negated as the printer counts them.
void SendImageShifts(PDEV* device, JobAttributePacket* p) {
  // The zeros stand in reset mode and without the service, so the three attributes are sent either
  // way.
  SHORT shifts[4] = {};
  if (!ResetMode(device) && Svc(device).GetImageShifts != nullptr) Svc(device).GetImageShifts(device, shifts);
  // Widened before the negation, so -32768 becomes 32768. Shifts of 5, -3, 0 and 2 go out as -5,
  // 3, 0 and -2.
  LONG frontX = -LONG{shifts[0]};
  LONG frontY = -LONG{shifts[1]};
  SendB(device, p, 91, &frontX);
  SendB(device, p, 92, &frontY);
  // The encoder gets this as an untyped pointer, so the order and width of the three fields are
  // part of the agreement with item 126.
  struct {
    DWORD on;
    LONG x;
    LONG y;
  } back{1, -LONG{shifts[2]}, -LONG{shifts[3]}};
  SendB(device, p, 126, &back);
}

// Attribute 2093 from the settings block's word: 1 sends 2 and 2 sends 1; other values nothing.
void Send2093(PDEV* device, JobAttributePacket* p) {
  // Reset mode sends nothing here, where other writers send a neutral value.
  if (ResetMode(device) || Svc(device).GetSettings2093Word == nullptr) return;
  WORD word = Svc(device).GetSettings2093Word(device);
  if (word != 1 && word != 2) return;
  BYTE value = word == 1 ? 2 : 1;
  SendB(device, p, 75, &value);
}

// Runs once in the page section and once in the finishing section, and at most one of them carries
// the job's real count. With 5 copies and setting 190 at 0x001 the page section normally sends 5
// and the finishing section 1; with setting 190 at 0 it is 1 and 5.
void SendCopies(PDEV* device, JobAttributePacket* p, bool finishing, bool list) {
  if (Svc(device).SendsCopies == nullptr || !Svc(device).SendsCopies(device)) return;
  LONG formCopies = 0;
  bool formKind2 = Svc(device).GetOverlayFormCopies != nullptr && Svc(device).GetOverlayFormCopies(device, &formCopies);
  const JpkOutput* out = JPK_Output(device);
  LONG copies = out != nullptr && out->GetCopies != nullptr ? out->GetCopies(device) : 1;
  DWORD s100 = Setting(device, 100, 4);
  DWORD s190 = Setting(device, 190, 4);
  bool sortOrStaple = Bit(s190, 0) || Bit(s190, 4);
  bool anyOf048 = sortOrStaple || Bit(s190, 8);
  if (!finishing) {
    // The copies of an overlay form belong to the finishing section alone, so the page section
    // leaves the attribute out.
    if (formKind2) return;
    if (ResetMode(device) || Bit(s100, 17)) {
      copies = 1;
    } else {
      const ModelOpsTable* ops = Ops(device);
      auto hasOption = ops != nullptr ? MOP_Get<MOPE_MOP_HasDeviceOption>(ops) : nullptr;
      // Only a filled slot that answers 0 forces a single copy; a model without the slot keeps the
      // count.
      if (sortOrStaple && hasOption != nullptr && hasOption(device) == 0) copies = 1;
      if (list && (ProfileFlags(device) & 0x0002) && Bit(s190, 0)) copies = 1;
      // With bits 0, 4 and 8 all clear the count is left to the finishing section, whose own test
      // is the exact opposite.
      if (!anyOf048) copies = 1;
    }
  } else if (ResetMode(device) || Bit(s100, 17) || anyOf048) {
    copies = 1;
  } else if (formKind2) {
    // The form's count takes the place of the job's, but only when none of the conditions above
    // has already forced 1.
    copies = formCopies;
  }
  WORD value = static_cast<WORD>(copies);
  if (finishing) {
    SendB(device, p, 35, &value);
  } else {
    SendA(device, p, 35, &value);
  }
}

// Attribute 304 of the identity list: the mailboxes of a mailbox job (12-byte entries, the box
// in word 2), one fixed entry for destination 0x100, else an empty list.
void SendDestinations(PDEV* device, JobAttributePacket* list, WORD s102, WORD mode) {
  // Tested before the mailboxes, because PDL_WriteIdentityList gives destination 0x100 mode 4 as
  // well.
  if (s102 == 0x100) {
    DWORD entry[3] = {4041, 0, 0};
    BYTE kind = 2;
    WORD count = 1;
    SendC(device, list, 29, &kind, entry, &count);
    return;
  }
  BYTE kind = 3;
  WORD count = 0;
  DWORD* entries = nullptr;
  if (mode == 4 && Svc(device).GetMailboxes != nullptr) {
    BYTE boxes[kMaxMailboxes] = {};
    DWORD n = Svc(device).GetMailboxes(device, boxes, kMaxMailboxes);
    // The service may report more boxes than it had room to store; only the stored ones may be
    // read.
    if (n > kMaxMailboxes) n = kMaxMailboxes;
    if (n != 0 && Svc(device).HeapAlloc != nullptr) {
      entries = static_cast<DWORD*>(Svc(device).HeapAlloc(device, SIZE_T{12} * n));
    }
    if (entries != nullptr) {
      std::memset(entries, 0, SIZE_T{12} * n);
      for (DWORD i = 0; i < n; ++i) {
        const WORD box = boxes[i];
        // Entry i starts at 12 * i and its box number lies 4 bytes in, low byte first: the second
        // entry's box is at offset 16.
        std::memcpy(reinterpret_cast<BYTE*>(entries) + 12 * i + 4, &box, sizeof box);
      }
      count = static_cast<WORD>(n);
    }
  }
  // With no boxes, another mode or a failed allocation the count is still 0, so an empty list is
  // sent instead of no attribute.
  SendC(device, list, 29, &kind, entries, &count);
  if (entries != nullptr && Svc(device).HeapFree != nullptr) Svc(device).HeapFree(device, entries);
}

// Here `list` picks the item set and order of the list form. The packet is the ordinary job packet
// in both cases, so its attributes go out one by one.
void PageSection(PDEV* device, JobAttributePacket* p, bool list) {
  // Stays set until PDL_WriteSheetEnd clears it.
  OrFlags(device, kJpkHeaderPageOpen);
  USHORT paper = static_cast<USHORT>(Setting(device, 116, 2));
  if (Svc(device).ResetPageCounter != nullptr) Svc(device).ResetPageCounter(device);
  JPK_Send(device, p, JPK_EncodeOp20(p));
  Slot<MOPE_MOP_JobNameItems>(device);
  SendCopies(device, p, false, list);
  PDL_WriteCollation(device);
  Slot<MOPE_MOP_OutputBin>(device);
  Slot<MOPE_MOP_SortOffset>(device);
  Slot<MOPE_MOP_PrintFace>(device);
  Slot<MOPE_MOP_FinishingList>(device);
  Slot<MOPE_MOP_Pkt2D>(device);
  const ModelOpsTable* ops = Ops(device);
  auto omitLayout = ops != nullptr ? MOP_Get<MOPE_MOP_OmitLayoutItem>(ops) : nullptr;
  // The layout item is written unless the model fills the slot and answers nonzero.
  bool writeLayout = omitLayout == nullptr || omitLayout(device) == 0;
  if (!list) {
    // The feature bit is needed only in this form; the list form below calls the slot without
    // asking.
    if (FeatureWord(device) & kFeatureTrimming) Slot<MOPE_MOP_Trimming>(device, paper);
    Slot<MOPE_MOP_StoredJob>(device);
    Slot<MOPE_MOP_SheetInsertion>(device);
    Slot<MOPE_MOP_TabInsertion>(device);
    if (writeLayout) PDL_WriteBindingMode(device);
    Slot<MOPE_MOP_Covers>(device);
    Slot<MOPE_MOP_MixedSizePage>(device);
  } else {
    // The same items as above partly come in another order, with stored job and covers after the
    // mixed-size item, so the two branches cannot simply be merged.
    Slot<MOPE_MOP_Trimming>(device, paper);
    Slot<MOPE_MOP_SheetInsertion>(device);
    Slot<MOPE_MOP_TabInsertion>(device);
    if (writeLayout) PDL_WriteBindingMode(device);
    Slot<MOPE_MOP_MixedSizePage>(device);
    Slot<MOPE_MOP_StoredJob>(device);
    Slot<MOPE_MOP_Covers>(device);
    Slot<MOPE_MOP_GutterShift>(device);
    // The model must support perfect binding and the job must ask for it; otherwise the finished
    // size is not sent.
    if ((FeatureWord(device) & kFeaturePerfectBinding) && PerfectBinding(device)) {
      SendFinishedSize(device, p);
      Slot<MOPE_MOP_Pkt3B>(device);
    }
    Slot<MOPE_MOP_Pkt37>(device);
    Slot<MOPE_MOP_Pkt38>(device);
    Slot<MOPE_MOP_Pkt3D>(device);
    Slot<MOPE_MOP_Pkt3A>(device);
    Slot<MOPE_MOP_PerfectBindingAdjust>(device);
    Slot<MOPE_MOP_Pkt36>(device);
  }
}

void FinishingSection(PDEV* device, JobAttributePacket* p, bool list) {
  OrFlags(device, kJpkHeaderFinishing);
  JPK_Send(device, p, JPK_EncodeOp23(p));
  PDL_WriteLanguageName(device);
  // The list form sends the resolution too, but only after the line control and several model
  // items.
  if (!list) Slot<MOPE_MOP_Resolution>(device);
  Slot<MOPE_MOP_LayoutKind>(device);
  Slot<MOPE_MOP_Pkt41>(device);
  Slot<MOPE_MOP_JobMediaDescriptor>(device);
  Slot<MOPE_MOP_BoxStore>(device);
  SendCopies(device, p, true, list);
  if (!list) {
    PDL_WritePaperSource(device);
    Slot<MOPE_MOP_TabStockPage>(device);
    PDL_WriteDuplexMode(device);
    PDL_WriteBindingEdge(device);
    PDL_WriteGutter(device);
    Slot<MOPE_MOP_Pkt4A>(device);
    Send2093(device, p);
    Slot<MOPE_MOP_LineControl>(device);
    // Only a setting of exactly 2 gives 1; the item is sent in the other cases too, with 0.
    BYTE toner = Setting(device, 325, 1) == 2 ? 1 : 0;
    SendB(device, p, 76, &toner);
    Slot<MOPE_MOP_DeviceKeywords>(device, p);
  } else {
    Slot<MOPE_MOP_InterleaveSheets>(device);
    Slot<MOPE_MOP_TabStockPage>(device);
    PDL_WriteDuplexMode(device);
    PDL_WriteBindingEdge(device);
    PDL_WriteGutter(device);
    Slot<MOPE_MOP_Pkt4B>(device, p);
    Slot<MOPE_MOP_LineControl>(device);
    Slot<MOPE_MOP_Pkt8D>(device, p);
    Slot<MOPE_MOP_Pkt4C>(device, p);
    Slot<MOPE_MOP_Resolution>(device);
    Slot<MOPE_MOP_Pkt6B>(device);
    Slot<MOPE_MOP_Pkt6B_b>(device);
    Slot<MOPE_MOP_Pkt4F>(device);
    Slot<MOPE_MOP_Pkt50>(device, p);
    Slot<MOPE_MOP_Pkt65>(device, p);
    Slot<MOPE_MOP_Pkt6F>(device, p);
    Slot<MOPE_MOP_Pkt6D>(device, p);
    if (FeatureWord(device) & kFeatureImageShifts) SendImageShifts(device, p);
    Slot<MOPE_MOP_Pkt3E>(device);
    Slot<MOPE_MOP_Pkt83>(device);
    Slot<MOPE_MOP_Pkt85>(device);
    Slot<MOPE_MOP_Pkt81>(device);
    Slot<MOPE_MOP_Pkt78>(device);
    Slot<MOPE_MOP_Pkt90>(device, p);
    Slot<MOPE_MOP_Pkt7A>(device);
    Slot<MOPE_MOP_DeviceKeywords>(device, p);
  }
  // Pushes out the buffered attributes before the framing flag goes up.
  Flush(device);
  OrFlags(device, kJpkHeaderFraming);
}

}  // namespace

// Only the pointer is stored, so the table must live as long as the device uses it. Null brings
// back the defaults of the empty table.
void JPK_SetSectionServices(PDEV* device, const JpkSectionServices* services) {
  if (device != nullptr) device->Bridges.jobSections = services;
}

// Fixed columns: a constant prefix in 0 to 15, the computer name in 16 to 31, the job number in 32
// to 39 and the terminator at 40.
void PDL_BuildIdentityText(const char* computerName, DWORD jobId, char (&text)[41]) {
  std::memset(text, ' ', 40);
  text[40] = '\0';
  std::memcpy(text, "PAU     00000000", 16);
  size_t n = computerName != nullptr ? std::strlen(computerName) : 0;
  // At most 15 characters leave column 31 blank as a gap before the job number; a shorter name
  // keeps the spaces filled in above.
  if (n > 15) n = 15;
  std::memcpy(text + 16, computerName, n);
  char hex[9];
  // Padded to eight lower-case digits, so job 0x1A2B becomes 00001a2b. The ninth byte is
  // snprintf's terminator and is not copied.
  std::snprintf(hex, sizeof hex, "%.8lx", static_cast<unsigned long>(jobId));
  std::memcpy(text + 32, hex, 8);
}

void PDL_WriteJobSections(PDEV* device) {
  JobAttributePacket* p = Packet(device);
  // Without a packet buffer nothing is sent and framing is not turned on either.
  if (p == nullptr) return;
  if (!(ProfileFlags(device) & 0x0001)) {
    PDL_WriteIdentitySection(device, p);
    PDL_WritePageSection(device, p);
    PDL_WriteFinishingSection(device, p);
  } else {
    PDL_WriteIdentityList(device, p);
    PDL_WritePageSectionList(device, p);
    PDL_WriteFinishingSectionList(device, p);
  }
  PDL_StartFraming(device);
}

void PDL_WriteIdentitySection(PDEV* device, JobAttributePacket* p) {
  DWORD major = MajorVersion(device);
  OrFlags(device, kJpkHeaderIdentity);
  Slot<MOPE_MOP_JobDestination>(device, p);
  // This slot is called three times, with 0, 1 and 2, to let the model add items at three points
  // of the section. The list form calls it only with 2.
  Slot<MOPE_MOP_SecureJobKind>(device, p, DWORD{0});
  const JpkOutput* out = JPK_Output(device);
  // For version 6 the text is built here from computer name and job number and item 8 is zero; for
  // other versions both come from the identity reply services.
  if (major == 6) {
    char computer[16] = {};
    WCHAR wide[17] = {};
    DWORD chars = 16;
    if (out != nullptr && out->GetComputerNameW != nullptr && out->GetComputerNameW(wide, &chars) &&
        Svc(device).WideToAnsi != nullptr) {
      // Cuts the name to 15 characters. Together with the limit of 15 in the conversion this
      // leaves the last byte of `computer` as its terminator.
      wide[15] = 0;
      Svc(device).WideToAnsi(wide, computer, 15);
    }
    DWORD jobId = out != nullptr && out->GetJobId != nullptr ? out->GetJobId(device) : 0;
    char text[41];
    PDL_BuildIdentityText(computer, jobId, text);
    SendC(device, p, 2, text);
    Flush(device);
    DWORD zero = 0;
    SendC(device, p, 8, &zero);
  } else {
    SendC(device, p, 2, Text(Svc(device).GetIdentityReplyText, device));
    Flush(device);
    DWORD value = Svc(device).GetIdentityReplyValue != nullptr ? Svc(device).GetIdentityReplyValue(device) : 0;
    SendC(device, p, 8, &value);
  }
  Slot<MOPE_MOP_SecureJobKind>(device, p, DWORD{1});
  Slot<MOPE_MOP_StrItem10>(device, p);
  WORD code = StringCode(device);
  SendC(device, p, 0, Text(Svc(device).GetShortJobName, device), &code);
  SendC(device, p, 1, Text(Svc(device).GetOwnerName, device), &code);
  const SYSTEMTIME* time = Svc(device).GetSubmissionTime != nullptr ? Svc(device).GetSubmissionTime(device) : nullptr;
  // A job without a submission time gets no time attribute at all.
  if (time != nullptr) SendC(device, p, 3, time);
  Slot<MOPE_MOP_SecureJobKind>(device, p, DWORD{2});
  Slot<MOPE_MOP_JobIdentity>(device, p);
  Slot<MOPE_MOP_DocumentName>(device, p);
  Slot<MOPE_MOP_JobCopies>(device);
  Flush(device);
}

void PDL_WriteIdentityList(PDEV* device, JobAttributePacket* p) {
  OrFlags(device, kJpkHeaderIdentity);
  DWORD s312 = Setting(device, 312, 1);
  WORD s102 = static_cast<WORD>(Setting(device, 102, 2));
  WORD mode;
  // Destination 2 gives mode 2, destinations 4 and 0x100 give mode 4, and the rest mode 1 or
  // 0x8001. JPK_ModeByte turns these into 9, 3, 1 and 0x11.
  if (s102 == 2) {
    mode = 2;
  } else if (s102 == 4 || s102 == 0x100) {
    mode = 4;
  } else {
    mode = 1;
    if ((s102 == 1 || (s102 & 0x10)) && s312 == 1 && SettingsValue(device, settings_field::DocNameMode) == 1) {
      mode = 0x8001;
    }
  }
  // A lambda without captures converts to the plain function pointer that JpkListHeap wants, so
  // the device has to travel as the owner.
  JpkListHeap heap{[](void* owner, SIZE_T size) -> void* {
                     PDEV* d = static_cast<PDEV*>(owner);
                     return Svc(d).HeapAlloc != nullptr ? Svc(d).HeapAlloc(d, size) : nullptr;
                   },
                   device};
  // Only the 20 header bytes of the job packet are copied, and the packet itself stays usable.
  // With a null record the list starts with the mode entry alone, even in mode 4.
  JobAttributePacket* list = JPK_BuildModeList(p->bytes, mode, nullptr, heap);
  // If the allocation fails the whole list is dropped, but the separate items after it are still
  // sent.
  if (list != nullptr) {
    SendDestinations(device, list, s102, mode);
    WORD code = LanguageCode(device);
    SendC(device, list, 0, Text(Svc(device).GetShortJobName, device), &code);
    Slot<MOPE_MOP_DocumentName>(device, list);
    SendC(device, list, 1, Text(Svc(device).GetOwnerName, device), &code);
    Slot<MOPE_MOP_SecureJobKind>(device, list, DWORD{2});
    // The identity item takes the place of item 10; a model without it gets the plain one.
    if (Filled<MOPE_MOP_JobIdentity>(device)) {
      Slot<MOPE_MOP_JobIdentity>(device, list);
    } else {
      Slot<MOPE_MOP_StrItem10>(device, list);
    }
    Slot<MOPE_MOP_StrItem11>(device, list, static_cast<USHORT>(s102));
    const SYSTEMTIME* time = Svc(device).GetSubmissionTime != nullptr ? Svc(device).GetSubmissionTime(device) : nullptr;
    if (time != nullptr) SendC(device, list, 3, time);
    if ((ProfileFlags(device) & 0x0400) && Svc(device).HasPageCounter != nullptr && Svc(device).HasPageCounter(device)) {
      BYTE login = PDL_TestLoginOption(device) ? 1 : 0;
      SendC(device, list, 27, &login);
    }
    Slot<MOPE_MOP_StrItem82>(device, list);
    // JPK_FinishList puts back the magic and sets opcode and length, so items cannot be appended
    // after this. The list is then sent as one packet and freed, as it belongs to this method.
    JPK_Send(device, list, JPK_FinishList(list));
    if (Svc(device).HeapFree != nullptr) Svc(device).HeapFree(device, list);
  }
  Slot<MOPE_MOP_JobCopies>(device);
  DWORD replyValue = Svc(device).GetIdentityReplyValue != nullptr ? Svc(device).GetIdentityReplyValue(device) : 0;
  // The slot gets the address of a local variable, which is valid only during the call.
  Slot<MOPE_MOP_StrItem08>(device, p, static_cast<void*>(&replyValue));
  if (FeatureWord(device) & kFeatureBlankList) Slot<MOPE_MOP_StrItem1E>(device);
  Flush(device);
}

void PDL_WritePageSection(PDEV* device, JobAttributePacket* p) { PageSection(device, p, false); }
void PDL_WritePageSectionList(PDEV* device, JobAttributePacket* p) { PageSection(device, p, true); }
void PDL_WriteFinishingSection(PDEV* device, JobAttributePacket* p) { FinishingSection(device, p, false); }
void PDL_WriteFinishingSectionList(PDEV* device, JobAttributePacket* p) { FinishingSection(device, p, true); }

void PDL_StartFraming(PDEV* device) {
  // What is still buffered was written unframed, so it is pushed out before the switch.
  Flush(device);
  if (Svc(device).SetFraming != nullptr) Svc(device).SetFraming(device, TRUE);
}

void PDL_WriteEmptyBlock(PDEV* device) {
  Flush(device);
  // Framing goes off before the block packet is built by hand, so that it is not framed a second
  // time. This happens even when there is no packet buffer.
  if (Svc(device).SetFraming != nullptr) Svc(device).SetFraming(device, FALSE);
  JobAttributePacket* p = Packet(device);
  if (p == nullptr) return;
  // A block packet with no data and more to come: kind byte 1 alone, the last-block flag clear.
  std::memset(p->bytes + kJpkHeaderSize, 0, sizeof(p->bytes) - kJpkHeaderSize);
  // Clears a single bit, so the other flags of the job's template, such as the tag flag, survive.
  p->bytes[3] = static_cast<BYTE>(p->bytes[3] & ~kJpkFlagLastBlock);
  JPK_PutWord(p->bytes + 4, kJpkOpcodeBlock);
  JPK_PutWord(p->bytes + 8, 1);
  p->bytes[kJpkHeaderSize] = 1;
  JPK_Send(device, p, kJpkBlockHeaderSize);
  Flush(device);
}

void PDL_WritePageEnd(PDEV* device) {
  JobAttributePacket* p = Packet(device);
  if (p != nullptr) JPK_Send(device, p, JPK_EncodeOp25(p));
  // The flags are cleared and the output flushed even without a packet buffer.
  ClearFlags(device, 0x7000);
  Flush(device);
}

void PDL_WriteSheetEnd(PDEV* device) {
  // The model's sheet item has to come before the opcode 22 packet that closes the sheet.
  Slot<MOPE_MOP_SheetCount>(device);
  JobAttributePacket* p = Packet(device);
  if (p != nullptr) JPK_Send(device, p, JPK_EncodeOp22(p));
  Flush(device);
  ClearFlags(device, kJpkHeaderPageOpen);
}

void PDL_WriteJobTotals(PDEV* device) {
  JobAttributePacket* p = Packet(device);
  if (p == nullptr) return;
  DWORD sheets = Svc(device).GetSheetCount != nullptr ? Svc(device).GetSheetCount(device) : 0;
  // The list form sends the count as a 32-bit value in item 22, the packet form as a 16-bit value
  // in item 9.
  if (ProfileFlags(device) & 0x0001) {
    SendC(device, p, 22, &sheets);
  } else {
    WORD word = static_cast<WORD>(sheets);
    SendC(device, p, 9, &word);
  }
  // Flushed before GetBytesSent is read, so that the sheet count just written is part of the sum.
  Flush(device);
  DWORD sent = Svc(device).GetBytesSent != nullptr ? Svc(device).GetBytesSent(device) : 0;
  DWORD* reported = Svc(device).GetReportedSize != nullptr ? Svc(device).GetReportedSize(device) : nullptr;
  // The size counts this attribute (26 bytes) and the closing packet (21 bytes) as well.
  DWORD size = sent + 47 - (reported != nullptr ? *reported : 0);
  SendC(device, p, 10, &size);
  // Keeps the running total, so the next job reports only its own bytes: 1000 sent gives 1047, and
  // if the counter later stands at 3000 the next size is 3047 - 1047 = 2000.
  if (reported != nullptr) *reported += size;
  JPK_Send(device, p, JPK_EncodeOp19(p));
  Flush(device);
  // Drops the section, page and framing bits in one step, leaving the flag word at 1 after the
  // job.
  SetFlags(device, 1);
}

// The order matters: the empty block turns framing off for the packets after it, and the totals
// come last because their size covers what was sent before.
void PDL_WriteEndSections(PDEV* device) {
  PDL_WriteEmptyBlock(device);
  PDL_WritePageEnd(device);
  PDL_WriteSheetEnd(device);
  PDL_WriteJobTotals(device);
}

void PDL_WriteCollation(PDEV* device) {
  DWORD s190 = Setting(device, 190, 4);
  // Bit 0 of setting 190 overrules bit 8: 0x100 gives 1, but 0x101 gives 0.
  BYTE value = (!ResetMode(device) && !Bit(s190, 0)) ? static_cast<BYTE>(Bit(s190, 8)) : 0;
  SendA(device, Packet(device), 36, &value);
}

void PDL_WriteBindingMode(PDEV* device) {
  BYTE first = 1, second = 0;
  if (!ResetMode(device)) {
    DWORD booklet = Setting(device, 310, 1);
    if (SettingsValue(device, settings_field::PerfectBinding) == 1) {
      // Perfect binding goes before the booklet layout and leaves the second value at 0. Setting
      // 310 chooses 6 or 7 here and 2 or 3 in the booklet case; beyond 1 both fall back to 1.
      first = booklet == 0 ? 6 : booklet == 1 ? 7 : 1;
    } else if (Setting(device, 304, 1) == 2) {
      first = booklet == 0 ? 2 : booklet == 1 ? 3 : 1;
      second = Setting(device, 319, 1) == 4 ? 1 : 0;
    }
  }
  SendA(device, Packet(device), 41, &first, &second);
}

void PDL_WriteLanguageName(PDEV* device) {
  BYTE three = 3;
  SendB(device, Packet(device), 63, &three, "XL");
}

void PDL_WriteDuplexMode(PDEV* device) {
  // Bit 0 of setting 110 selects 4; without it, or in reset mode, 1 is sent.
  BYTE value = (!ResetMode(device) && Bit(Setting(device, 110, 4), 0)) ? 4 : 1;
  SendB(device, Packet(device), 69, &value);
}

BOOL PDL_IsBookletWithoutFold(PDEV* device) {
  return Setting(device, 304, 1) == 2 && !Bit(Setting(device, 110, 4), 3);
}

void PDL_WriteBindingEdge(PDEV* device) {
  BYTE remap = StapleRemapMode(device);
  BYTE value;
  // The tests run by priority: the remap mode overrules the layout, and the layout overrules the
  // edge setting.
  if (remap == 1) {
    value = Svc(device).GetLayoutBindingCode != nullptr ? Svc(device).GetLayoutBindingCode(device) : 6;
  } else if (PDL_IsBookletWithoutFold(device)) {
    value = 4;
  } else if (Setting(device, 304, 1) == 2) {
    // Reached only by a booklet with bit 3 of setting 110 set, since the test above has taken the
    // others.
    value = 3;
  } else {
    DWORD edge = Setting(device, 301, 1);
    // An edge above 3 has no binding of its own: the attribute's default.
    value = edge <= 1 ? 4 : edge <= 3 ? 3 : 6;
  }
  SendB(device, Packet(device), 70, &value);
}

BOOL PDL_TestLoginOption(PDEV* device) {
  BYTE option = Svc(device).GetLoginOptionByte != nullptr ? Svc(device).GetLoginOptionByte(device) : 0;
  // Both bits of 0x50 are needed, so 0x40 alone fails, and setting 321 must be 0. Without the
  // service the option is 0 and the answer is no.
  return (option & 0x50) == 0x50 && Setting(device, 321, 1) == 0;
}

void PDL_WritePaperSource(PDEV* device) {
  const ModelGeneralBlock* g = Svc(device).GetGeneral != nullptr ? Svc(device).GetGeneral(device) : nullptr;
  // Only models with interleave style 1 get this item; a missing general block counts as not
  // having it.
  if (g == nullptr || g->interleaveStyle != 1) return;
  BYTE first = 1;
  BYTE second = 0;
  JpkMediaRecord record{{kSourceKindAbsent, 0, nullptr}, 0, 0, 0, 0, 0, 3};
  if (ResetMode(device)) {
    // Reset mode sends a fixed record, without asking for the page's paper or its source.
    record.size = 0xFFFF;
    record.closing = 0;
  } else {
    if (Setting(device, 319, 1) == 3) {
      // Gives 2, or 3 when bit 1 of setting 200 is set.
      first = static_cast<BYTE>(2 + Bit(Setting(device, 200, 4), 1));
      second = 5;
    }
    // With the back cover on, the source is not named.
    if (!(SettingsValue(device, settings_field::InsertFlags) & 0x02) && Svc(device).GetSourceKind != nullptr) {
      record.name.kind = Svc(device).GetSourceKind(device, static_cast<WORD>(Setting(device, 205, 2)));
    }
    // The model's media descriptor of the page's paper: media code, second byte, size code and
    // the two dimensions. A model without one keeps the record's zeros.
    BYTE descriptor[4] = {record.code, record.qualifier, static_cast<BYTE>(record.size),
                          static_cast<BYTE>(record.size >> 8)};
    DWORD dims[2] = {record.width, record.length};
    const USHORT paper = Svc(device).GetPaperSizeId != nullptr ? Svc(device).GetPaperSizeId(device) : 0;
    // The slot fills the two local arrays through the casts, so their sizes and byte order must
    // match MediaCode and CustomSize. If it is unfilled, the values copied in above go back
    // unchanged.
    Slot<MOPE_MOP_MediaDescriptor>(device, reinterpret_cast<MediaCode*>(descriptor), reinterpret_cast<CustomSize*>(dims),
                                   static_cast<USHORT>(0), paper);
    record.code = descriptor[0];
    record.qualifier = descriptor[1];
    // The size code lies low byte first: 0x34, 0x12 gives 0x1234.
    record.size = static_cast<WORD>(descriptor[2] | (descriptor[3] << 8));
    record.width = dims[0];
    record.length = dims[1];
  }
  SendB(device, Packet(device), 68, &first, &second, &record);
}

void PDL_WriteGutter(PDEV* device) {
  JobAttributePacket* p = Packet(device);
  LONG g = static_cast<BYTE>(Setting(device, 302, 1));
  BYTE remap = StapleRemapMode(device);
  DWORD layout = Setting(device, 304, 1);
  // The gutter survives in two cases: a non-booklet layout with remap mode 1, or bit 11 of setting
  // 110 in any layout. Otherwise it is 0 and the sign rules below have no effect.
  if (!((layout != 2 && g != 0 && remap == 1) || Bit(Setting(device, 110, 4), 11))) g = 0;
  LONG value = g * 10;
  if (remap != 1) {
    DWORD edge = Setting(device, 301, 1);
    DWORD scaling = Setting(device, 305, 1);
    SHORT orientation = Svc(device).GetOrientation != nullptr ? Svc(device).GetOrientation(device) : 1;
    DWORD layoutScaling = Svc(device).GetLayoutScaling != nullptr ? Svc(device).GetLayoutScaling(device) : 0;
    // Three independent tests may each flip the sign, so two flips cancel out. A gutter of 5 at
    // edge 2 with orientation 2 becomes -50, and a scaled layout that meets the next test turns it
    // back to 50.
    if (edge == 1 || ((edge == 2 || edge == 3) && orientation == 2)) value = -value;
    // A scaled layout (not by a fixed factor) bound at edge 2 or 3 flips the sign once more.
    if ((layoutScaling & kJpkLayoutScaling) && !(layoutScaling & kJpkLayoutFixedScale) && OneOf023(scaling) &&
        (edge == 2 || edge == 3)) {
      value = -value;
    }
    // So does a front cover in layout 3 bound at edge 3 in portrait.
    if ((SettingsValue(device, settings_field::InsertFlags) & 0x01) && SettingsValue(device, settings_field::FrontCoverMode) != 0 &&
        layout == 3 && OneOf023(scaling) && edge == 3 && orientation == 1) {
      value = -value;
    }
  }
  // Comes after the sign rules and overrules them; the shift is still sent, as 0.
  if (ResetMode(device)) value = 0;
  if (!(ProfileFlags(device) & 0x0001)) {
    BYTE three = 3;
    SendB(device, p, 72, &three);
  }
  // A model with its own binding shift gets the signed value through the slot, and item 71 is then
  // not sent.
  if (Filled<MOPE_MOP_BindingShift>(device)) {
    Slot<MOPE_MOP_BindingShift>(device, value);
  } else {
    SendB(device, p, 71, &value);
  }
}
