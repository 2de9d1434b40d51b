// Page-setup job items: the job-name items (entry 32) and the finishing list (entry 36), which
// gathers the records of entries 1 to 10.
#include <cstring>

#include "contracts/config/devmode_items.h"
#include "model/profiles/items.h"
#include "model/profiles/items_fields.h"
#include "model/profiles/profile_device.h"
#include "model/profiles/variant_rows.h"
#include "encoding/jobattr/jpk_attributes.h"
#include "model/profiles/job_view.h"
#include "model/profiles/jpk_output.h"

namespace {

// Gathers settings of the running job into job-attribute items and sends them: finishing list, job
// kind and name, sheet count and stored job. The entry functions read devmode, settings and
// private fields together with the view of the current run, fill a local value and pass it to
// SendA, which encodes it into the run's one packet and writes it out at once. The finishing list
// is built record by record, partly by the model's own operations, and is also kept in the sink
// before it goes out. Outside a run there is no packet, so nothing is sent.
constexpr int kMaxFinishingRecords = kJobFinishingRecords;
constexpr int kJobNameChars = 32;

// Fetching the packet also resets its header from the job's template, so each item must be encoded
// and sent before the next one is begun. An encoded size of 0 makes JPK_Send drop the item.
void SendA(PDEV* device, DWORD item, const void* input, const void* extra, const void* record) {
  JobAttributePacket* packet = JPK_Packet(device);
  if (packet == nullptr) return;
  JPK_Send(device, packet, JPK_EncodeAttributeA(packet, item, input, extra, record));
}

enum class ListVariant { C09, C35, C55, C60 };

// A fixed list that drops records once full. next() lends the free slot without claiming it, so a
// slot that was written but not counted is simply overwritten by the next record. The fullest case
// is C55: staple, punch, saddle, Z-fold, trim and the two perfect-binding records make exactly 7.
struct RecordList {
  FinishingRecord records[kMaxFinishingRecords] = {};
  int count = 0;
  FinishingRecord* next() { return count < kMaxFinishingRecords ? &records[count] : nullptr; }
  void add(FinishingRecord r) {
    if (count < kMaxFinishingRecords) records[count++] = r;
  }
};

// Lets the model fill the next free slot. A computed record counts only if the operation returns
// 1, while a default record counts whenever its operation exists. A computing operation that
// declines does not fall back to the default. Extra arguments go between the paper and the slot,
// in the order the operation's signature expects.
template <int Computing, int Default, typename... Extra>
void Ask(PDEV* device, const ModelOpsTable* ops, RecordList& list, bool on, bool askDefault, USHORT paper,
         Extra... extra) {
  FinishingRecord* slot = list.next();
  if (slot == nullptr || ops == nullptr) return;
  if (on) {
    auto compute = MOP_Get<Computing>(ops);
    if (compute != nullptr && compute(device, paper, extra..., slot) == 1) ++list.count;
  } else if (askDefault) {
    auto fill = MOP_Get<Default>(ops);
    if (fill != nullptr) {
      fill(device, slot);
      ++list.count;
    }
  }
}

// The two dimensions of a perfect-binding paper: the user-defined pair (height first) when both
// are set, else the paper's own as the view carries it (`paperDims`).
void PaperPair(PDEV* device, const SettingsField& paperField, const SettingsField& heightField,
               const SettingsField& widthField, const DWORD (&paperDims)[2], DWORD (&dims)[2]) {
  dims[0] = dims[1] = 0;
  USHORT paper = static_cast<USHORT>(PRF_SettingsField(device, paperField));
  LONG height = static_cast<SHORT>(PRF_SettingsField(device, heightField));
  LONG width = static_cast<SHORT>(PRF_SettingsField(device, widthField));
  if (paper == 256 && height != 0 && width != 0) {
    dims[0] = static_cast<DWORD>(height);
    dims[1] = static_cast<DWORD>(width);
    return;
  }
  dims[0] = paperDims[0];
  dims[1] = paperDims[1];
}

void FinishingList(PDEV* device, ListVariant variant) {
  ModelProfile* profile = PRF_Profile(device);
  const ModelOpsTable* ops = profile != nullptr ? profile->ops : nullptr;
  DWORD finishing = PRF_DevmodeProperty(device, DMPROP_FinishingFlags_190, 4);
  USHORT paper = static_cast<USHORT>(PRF_DevmodeProperty(device, DMPROP_OutputPaperKind_116, 2));
  DWORD layout = PRF_DevmodeProperty(device, DMPROP_PageOptionFlags_110, 4);
  DWORD saddle = PRF_DevmodeProperty(device, DMPROP_LayoutFlags_130, 4);
  bool special = JPK_SpecialJob(device) == 1;
  // Clearing these bits turns the staple, punch, Z-fold and saddle requests off, so a finishing
  // value of 0x30 ends as 0 and C09 asks for default records instead. Trim and perfect binding
  // don't depend on these bits and can still add records, whose values are zeroed further down.
  if (special) {
    finishing &= ~DWORD{0x70};
    saddle &= ~DWORD{0x01};
  }
  // Only C09 reports a feature that is off, through its default record; the other variants leave
  // it out of the list.
  bool defaults = variant == ListVariant::C09;
  RecordList list;
  Ask<MOPE_MOP_StapleRecord, MOPE_MOP_StapleRecordDefault>(device, ops, list, finishing & 0x10, defaults, paper);
  Ask<MOPE_MOP_PunchRecord, MOPE_MOP_PunchRecordDefault>(device, ops, list, finishing & 0x20, defaults, paper);
  Ask<MOPE_MOP_SaddleRecord, MOPE_MOP_SaddleRecordDefault>(device, ops, list, saddle & 0x01, defaults, paper, layout);
  // C60 takes a fixed record for this bit instead of asking the model, and never asks for trim.
  if (variant == ListVariant::C60) {
    if (finishing & 0x40) list.add({4, 0xFFFF, 11});
  } else {
    Ask<MOPE_MOP_ZFoldRecord, MOPE_MOP_ZFoldRecordDefault>(device, ops, list, finishing & 0x40, defaults, paper);
    if (PRF_PrivateField(device, private_field::CapabilityWord) & 0x10) {
      // Trim has no on/off bit here: the computing operation is asked whenever the model has one.
      // The default is left for C09 models without it, so the two never both add a record.
      bool hasComputing = ops != nullptr && MOP_Get<MOPE_MOP_TrimRecord>(ops) != nullptr;
      Ask<MOPE_MOP_TrimRecord, MOPE_MOP_TrimRecordDefault>(device, ops, list, hasComputing, defaults && !hasComputing,
                                                           paper);
    }
  }
  if (variant == ListVariant::C55 && PRF_SettingsField(device, settings_field::PerfectBinding) == 1) {
    list.add({7, 0xFFFF, 10});
    DWORD finished[2], body[2];
    const JobView& view = JPK_View(device);
    PaperPair(device, settings_field::FinishedPaperSize, settings_field::FinishedCustomHeight,
              settings_field::FinishedCustomWidth, view.finishedPaperDims, finished);
    PaperPair(device, settings_field::BodyPaperSize, settings_field::BodyCustomHeight, settings_field::BodyCustomWidth,
              view.bodyPaperDims, body);
    // Equal pairs need no record. If the second dimension differs the record carries 3, even when
    // the first differs too; if only the first differs it carries 1. For example, 2970 x 2100
    // against 2970 x 2200 gives 3.
    if (finished[0] != body[0] || finished[1] != body[1]) {
      list.add({5, static_cast<USHORT>(finished[1] != body[1] ? 3 : 1), 10});
    }
  }
  // The fold setting is not covered by the bits cleared above, so the special job is excluded here
  // explicitly. Without feature bit 0x1000 the value stays 13 whatever the fold kind is.
  if (variant == ListVariant::C60 && PRF_SettingsField(device, settings_field::FoldMode) == 1 && !special) {
    USHORT v = 13;
    if (PRF_PrivateField(device, private_field::FeatureWord) & 0x1000) {
      switch (PRF_SettingsField(device, settings_field::FoldKind)) {
        case 2: v = 16; break;
        case 4: v = 18; break;
        case 8: v = 17; break;
        default: v = 15; break;
      }
    }
    list.add({4, 0xFFFF, v});
  }
  // The special job keeps the kinds and counts of its records but sends every value as 0. This has
  // to come after the last add and before the copy below, so that the stored and the sent list
  // agree.
  if (special) {
    for (int i = 0; i < list.count; ++i) list.records[i].value = 0;
  }
  // Four bytes a record: kind, count, then the value in memory order, so record 2 starts at byte
  // 8. A count of 0xFFFF is kept as 0xFF. Unused records stay zero, and since the whole block is
  // stored, a shorter list leaves nothing of the previous one.
  BYTE stored[kJobFinishingListBytes] = {};
  for (int i = 0; i < list.count; ++i) {
    stored[4 * i] = static_cast<BYTE>(list.records[i].kind);
    stored[4 * i + 1] = static_cast<BYTE>(list.records[i].count);
    std::memcpy(stored + 4 * i + 2, &list.records[i].value, 2);
  }
  JPK_StoreFinishingList(device, stored);
  BYTE count = static_cast<BYTE>(list.count);
  SendA(device, jpk_item::FinishingList, list.records, &count, nullptr);
}

}  // namespace

void MOP_FinishingList_C09(PDEV* device) { FinishingList(device, ListVariant::C09); }
void MOP_FinishingList_C35(PDEV* device) { FinishingList(device, ListVariant::C35); }
void MOP_FinishingList_C55(PDEV* device) { FinishingList(device, ListVariant::C55); }
void MOP_FinishingList_C60(PDEV* device) { FinishingList(device, ListVariant::C60); }

// The special job announces kind 1 and stops there; any other job sends kind 2 and then its name,
// in that order.
void MOP_JobNameItems_C10(PDEV* device) {
  bool special = JPK_SpecialJob(device) == 1;
  BYTE kind = special ? 1 : 2;
  SendA(device, jpk_item::JobKind, &kind, nullptr, nullptr);
  if (special) return;
  const CHAR* name = JPK_View(device).shortJobName;
  // One byte more than is ever copied and zero-filled, because strncpy adds no terminator to a
  // name of 32 characters or more. A null name goes out as empty text.
  char text[kJobNameChars + 1] = {};
  if (name != nullptr) std::strncpy(text, name, kJobNameChars);
  ModelProfile* profile = PRF_Profile(device);
  WORD code = profile != nullptr && profile->general != nullptr ? profile->general->jobInfoKind : 0;
  SendA(device, jpk_item::JobName, text, &code, nullptr);
}

// Rounds the pages up to whole sheets, then multiplies by the factor and the stored-job copies. A
// 0 in either means no multiplication rather than a count of 0. Ten pages at four per sheet give
// 3, and a factor of 2 makes that 6.
DWORD PRF_CopyCount(PDEV* device, DWORD pages, DWORD factor) {
  DWORD perSheet;
  switch (PRF_DevmodeProperty(device, DMPROP_PagesPerSheet_303, 1)) {
    case 4: perSheet = 2; break;
    case 5: perSheet = 4; break;
    case 6: perSheet = 6; break;
    case 7: perSheet = 8; break;
    case 8: perSheet = 9; break;
    case 9: perSheet = 16; break;
    default: perSheet = 1; break;
  }
  // 64-bit products, held to the 16-bit field below.
  unsigned long long count = (pages + perSheet - 1) / perSheet;
  // This arrangement replaces the pages-per-sheet result: every started group of four pages counts
  // 2, so 5 pages give 4. Counts of 0 and 1 stay as they are.
  if (PRF_DevmodeProperty(device, DMPROP_PageArrangement_304, 1) == 2 &&
      !(PRF_DevmodeProperty(device, DMPROP_PageOptionFlags_110, 4) & 0x08)) {
    count = pages <= 1 ? pages : ((pages + 3) / 4) * 2;
  }
  if (factor != 0) count *= factor;
  DWORD stored = JPK_View(device).storedJobCopies;
  if (stored != 0) count *= stored;
  if (PRF_DevmodeProperty(device, DMPROP_SpecialPages_319, 1) == 3 &&
      (PRF_DevmodeProperty(device, DMPROP_SourceFlags_200, 4) & 0x02))
    count *= 2;
  ModelProfile* profile = PRF_Profile(device);
  bool wide =
      profile != nullptr && profile->general != nullptr && (profile->general->flags & kGeneralFlagExtendedPackets);
  // Without the extended-packets flag the result must fit 16 bits, so 300 sheets times 300 copies,
  // 90000, is held to 65535. With the flag only the 32-bit limit applies.
  if (!wide && count > 0xFFFF) count = 0xFFFF;
  if (count > 0xFFFFFFFFull) count = 0xFFFFFFFFull;
  return static_cast<DWORD>(count);
}

namespace {

// Special job 2 counts as one sheet whatever was printed. Copies multiply the count only while
// device flag 0x20000 and the copy mode are both off; otherwise the factor stays 1. Copies of 0 or
// less are taken as 1.
DWORD SheetCount(PDEV* device) {
  if (JPK_SpecialJob(device) == 2) return 1;
  DWORD factor = 1;
  bool copyMode = JPK_View(device).copyModeSet != FALSE;
  if (!(PRF_DevmodeProperty(device, DMPROP_DeviceFlags_100, 4) & 0x20000) && !copyMode) {
    LONG copies = JPK_Control(device) != nullptr ? JPK_View(device).copies : 1;
    factor = copies > 0 ? static_cast<DWORD>(copies) : 1;
  }
  DWORD pages = JPK_PagesSinceSetup(device);
  return PRF_CopyCount(device, pages, factor);
}

constexpr DWORD kSecurePrintOn = 0x2000000;

// The numbered entry is always passed, but it counts only when count is 1, which goes together
// with mode 2. With secure print on, the special job still reads the number yet sends mode 1 and
// count 0.
void StoredJob(PDEV* device, DWORD item, WORD first, WORD second, WORD fifth, BYTE eighth) {
  JpkStoredJobValue value{};
  value.mode = 1;
  value.one = 1;
  value.first = first;
  value.second = second;
  value.fifth = fifth;
  value.seventh = 0x0E;
  value.eighth = eighth;
  BYTE count = 0;
  JpkNumberedEntry entry{3, 0};
  if (PRF_SettingsField(device, settings_field::SettingsFlags) & kSecurePrintOn) {
    entry.number = static_cast<SHORT>(PRF_SettingsField(device, settings_field::SecureNumber));
    if (JPK_SpecialJob(device) != 1) {
      value.mode = 2;
      count = 1;
    }
  }
  SendA(device, item, &value, &count, &entry);
}

}  // namespace

// Sends the 16-bit item, and only for models whose capability word has bit 0x40.
void MOP_SheetCount_C10(PDEV* device) {
  if (!(PRF_PrivateField(device, private_field::CapabilityWord) & 0x40)) return;
  WORD count = static_cast<WORD>(SheetCount(device));
  SendA(device, jpk_item::SheetCount, &count, nullptr, nullptr);
}

// Sends the count as a 32-bit item without looking at the capability word.
void MOP_SheetCount_C35(PDEV* device) {
  DWORD count = SheetCount(device);
  SendA(device, jpk_item::SheetCountLong, &count, nullptr, nullptr);
}

// Column 0 only selects the item; columns 1 to 4 become the first, second, fifth and eighth
// values, cut to the width of their fields.
void PRF_WriteStoredJobByRow(PDEV* device, VariantRow row) {
  StoredJob(device, row.At(0) != 0 ? jpk_item::StoredJobExtended : jpk_item::StoredJob, static_cast<WORD>(row.At(1)),
            static_cast<WORD>(row.At(2)), static_cast<WORD>(row.At(3)), static_cast<BYTE>(row.At(4)));
}
