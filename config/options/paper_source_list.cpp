// The paper sources a printer offers with its installed options: the description's own sources,
// the feeder groups the installed options switch on, and the settings the user gave each source
// (kept in the module private block).
#include <cstring>
#include <initializer_list>

#include "config/util/config_heap.h"
#include "contracts/config/paper_records.h"
#include "config/qmd/qmd_description.h"
#include "config/options/host_calls.h"
#include "config/options/little_endian.h"
#include "config/options/module_functions.h"
#include "config/options/model_id_sets.h"
#include "config/options/model_rules.h"
#include "config/options/private_block_layout.h"
#include "model_data/model_id_set_data.h"
#include "plat/kernel.h"
using namespace private_field;

namespace {

constexpr int kTextCapacity = 200;
constexpr DWORD kNameChars = 34;  // 33 characters and the terminator
constexpr DWORD kShortNameBytes = 18;
constexpr SHORT kUpperSource = 1;
constexpr SHORT kManualSource = 4;
constexpr SHORT kAutoSource = 7;
constexpr SHORT kExtraSource = 500;
constexpr UINT kExtraSourceText = 10727;
constexpr UINT kEnvelopeFeederText = 10070;

// One used entry of the private block's source settings.
constexpr DWORD kPrivateSourceCount = PrivateSourceEntry::kCount;
constexpr DWORD kPrivateSourceBytes = PrivateSourceEntry::kBytes;
constexpr DWORD kPrivateSourceId = PrivateSourceEntry::kSourceId;
constexpr DWORD kPrivateSourcePaper = PrivateSourceEntry::kPaperId;
constexpr DWORD kPrivateSourceValue3 = PrivateSourceEntry::kSourceValue3;
constexpr DWORD kPrivateSourceValue5 = PrivateSourceEntry::kSourceValue5;
constexpr DWORD kPrivateSourceShortName = PrivateSourceEntry::kShortName;
constexpr DWORD kPrivateSourceValue4 = PrivateSourceEntry::kSourceValue4;
static_assert(SourceEntries.offset + kPrivateSourceCount * kPrivateSourceBytes <= kPrivateBlockSize);

struct OptionGroup {
  DWORD bit;
  UINT text;
};

// Groups every model adds before its own, in this order.
constexpr OptionGroup kCommonGroups[] = {{0x1, 10075}, {0x8, 10146}, {0x10, 10090}, {0x4, 10070}};
constexpr OptionGroup kLastGroup{0x2, 10066};

bool SameWide(const WCHAR* a, const WCHAR* b, DWORD capacity) {
  for (DWORD i = 0; i < capacity; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  return true;
}

void CopyName(WCHAR* target, const WCHAR* source, DWORD sourceCapacity) {
  DWORD i = 0;
  for (; i + 1 < kNameChars && i < sourceCapacity && source[i] != 0; ++i) target[i] = source[i];
  target[i] = 0;
}

class SourceListBuilder {
 public:
  SourceListBuilder(HostInterface* host, const PrinterDescription* d, WCHAR* text, PaperSourceRecord* list,
                    DWORD capacity)
      : host_(host), d_(d), text_(text), list_(list), capacity_(capacity) {}

  DWORD used() const { return used_; }

  PaperSourceRecord* list() const { return list_; }
  DWORD capacity() const { return capacity_; }
  bool failed() const { return failed_; }

  // The last record stays empty: it ends the list. A model can switch the same group on twice,
  // so a full list grows rather than being written past its end.
  void Append(const WCHAR* name, DWORD nameCapacity, SHORT sourceId) {
    if (failed_) return;
    if (used_ + 1 >= capacity_ && !Grow()) {
      failed_ = true;
      return;
    }
    PaperSourceRecord& r = list_[used_++];
    CopyName(r.name, name, nameCapacity);
    r.sourceId = sourceId;
  }

  // The feeder group named by a text of the resource library; nothing when none has the name.
  const FeederUnit* FindGroup(UINT textId) {
    for (int i = 0; i < kTextCapacity; ++i) text_[i] = 0;
    if (HostLoadString(host_, textId, text_, kTextCapacity) <= 0) return nullptr;
    const QmdList<FeederUnit>& groups = d_->device.units.feederUnits;
    if (groups.items == nullptr) return nullptr;
    for (WORD i = 0; i < groups.count; ++i)
      if (SameWide(groups.items[i].name, text_, 64)) return &groups.items[i];
    return nullptr;
  }

  void AddGroup(UINT textId) {
    const FeederUnit* group = FindGroup(textId);
    if (group == nullptr || group->sources.items == nullptr) return;
    for (WORD i = 0; i < group->sources.count; ++i)
      Append(group->sources.items[i].name, 64, static_cast<SHORT>(group->sources.items[i].bin));
  }

  void AddGroupIf(DWORD optionWordA, const OptionGroup& group) {
    if ((optionWordA & group.bit) != 0) AddGroup(group.text);
  }

  // With the envelope feeder installed, the upper tray takes the name of the feeder's source.
  void RenameEnvelopeSource() {
    const FeederUnit* group = FindGroup(kEnvelopeFeederText);
    if (group == nullptr || group->sources.items == nullptr || group->sources.count == 0) return;
    for (DWORD i = 0; i < used_; ++i) {
      if (list_[i].sourceId == kUpperSource) {
        CopyName(list_[i].name, group->sources.items[0].name, 64);
        return;
      }
    }
  }

 private:
  bool Grow() {
    const DWORD grown = capacity_ + kGrowRecords;
    auto* bigger = static_cast<PaperSourceRecord*>(CFG_Alloc(static_cast<SIZE_T>(grown) * sizeof(PaperSourceRecord)));
    if (bigger == nullptr) return false;
    std::memcpy(bigger, list_, static_cast<SIZE_T>(capacity_) * sizeof(PaperSourceRecord));
    CFG_HeapFree(list_);
    list_ = bigger;
    capacity_ = grown;
    return true;
  }

  static constexpr DWORD kGrowRecords = 8;
  HostInterface* host_;
  const PrinterDescription* d_;
  WCHAR* text_;
  PaperSourceRecord* list_;
  DWORD capacity_;
  DWORD used_ = 0;
  bool failed_ = false;
};

// The user's settings of a source, from the first private entry of the same name and number.
void FillSettings(PaperSourceRecord& r, const BYTE* privateBlock, WORD model, WORD defaultPaper, DWORD locale,
                  DWORD optionWordB) {
  const BYTE* found = nullptr;
  for (DWORD i = 0; privateBlock != nullptr && i < kPrivateSourceCount && found == nullptr; ++i) {
    const BYTE* entry = privateBlock + SourceEntries.offset + i * kPrivateSourceBytes;
    if (LoadLe16(entry) == 0) break;
    bool same = static_cast<SHORT>(LoadLe16(entry + kPrivateSourceId)) == r.sourceId;
    for (DWORD c = 0; same && c < kNameChars; ++c) {
      const WCHAR ch = LoadLe16(entry + 2 * c);
      if (ch != r.name[c]) same = false;
      if (ch == 0) break;
    }
    if (same) found = entry;
  }
  if (found != nullptr) {
    r.value2 = static_cast<SHORT>(LoadLe16(found + kPrivateSourcePaper));
    r.value3 = static_cast<SHORT>(LoadLe16(found + kPrivateSourceValue3));
    r.value5 = static_cast<SHORT>(LoadLe16(found + kPrivateSourceValue5));
    DWORD n = 0;
    for (; n + 1 < kShortNameBytes && found[kPrivateSourceShortName + n] != 0; ++n)
      r.shortName[n] = static_cast<CHAR>(found[kPrivateSourceShortName + n]);
    r.shortName[n] = 0;
    r.value4 = static_cast<SHORT>(LoadLe16(found + kPrivateSourceValue4));
  } else {
    r.value2 = static_cast<SHORT>(defaultPaper);
    if (r.sourceId == kUpperSource && (optionWordB & 0x4) != 0) r.value2 = locale == 1041 ? 91 : 20;
    r.value3 = 4;
    r.value5 = static_cast<SHORT>(0xFFFE);
    r.shortName[0] = 0;
    r.value4 = static_cast<SHORT>(0xFFFE);
  }
  const bool manualFlagged = r.sourceId == kManualSource && ModelIn(model, model_sets::kManualSourceFlagged);
  r.value = (r.sourceId == kAutoSource || r.sourceId == kExtraSource || manualFlagged) ? 1 : 0;
}

bool HasExtraSource(const PrinterDescription* d) { return d->device.module.extraSourceState != QMD_STATE_DISABLE; }

}  // namespace

// The list goes to the configuration library, which frees it to its own heap: it is allocated
// there, and so is the scratch, so one heap serves the whole call.
PaperSourceRecord* MDL_GetPaperSourceList(HostInterface* host, DWORD* size) {
  auto* text = static_cast<WCHAR*>(CFG_Alloc(kTextCapacity * sizeof(WCHAR)));
  if (text == nullptr) return nullptr;
  const auto* d = static_cast<const PrinterDescription*>(HostGetObject(host, HOSTOBJ_PrinterDescription, nullptr));
  const QmdList<SourceEntry>* base = d != nullptr ? &d->device.sources : nullptr;
  if (base == nullptr || base->count == 0 || base->items == nullptr) {
    CFG_HeapFree(text);
    return nullptr;
  }
  const WORD model = d->general.printerModelId;
  const BYTE* privateBlock = static_cast<const BYTE*>(HostGetObject(host, HOSTOBJ_ModulePrivateBlock, nullptr));
  const DWORD optionWordA = privateBlock != nullptr ? GetPrivateField(privateBlock, OptionWordA) : 0;
  const DWORD optionWordB = privateBlock != nullptr ? GetPrivateField(privateBlock, OptionWordB) : 0;

  // Room for every source of every group, the extra source and the end record.
  DWORD capacity = base->count + 2;
  const QmdList<FeederUnit>& groups = d->device.units.feederUnits;
  for (WORD i = 0; groups.items != nullptr && i < groups.count; ++i) capacity += groups.items[i].sources.count;
  auto* list = static_cast<PaperSourceRecord*>(CFG_Alloc(capacity * sizeof(PaperSourceRecord)));
  if (list == nullptr) {
    CFG_HeapFree(text);
    return nullptr;
  }

  SourceListBuilder builder(host, d, text, list, capacity);
  bool autoTaken = false;
  for (WORD i = 0; i < base->count; ++i) {
    const SourceEntry& s = base->items[i];
    const SHORT id = static_cast<SHORT>(s.bin);
    if (ModelIn(model, model_sets::kManualSourceHiddenByOptions) && id == kManualSource &&
        (optionWordA & (0x200000 | 0x40)) != 0)
      continue;
    if (ModelIn(model, model_sets::kSourcesAutoOnly)) {
      if (id != kAutoSource || autoTaken) continue;
      autoTaken = true;
    }
    builder.Append(s.name, 64, id);
  }
  for (const OptionGroup& g : kCommonGroups) builder.AddGroupIf(optionWordA, g);
  // The model's own feeder groups (the model data), in the order it lists them.
  if (const ModelRules* own = MDL_FindModelRules(model); own != nullptr && own->feederGroups != nullptr) {
    for (DWORD i = 0; i < own->feederGroupCount; ++i)
      builder.AddGroupIf(optionWordA, {own->feederGroups[i].bit, static_cast<UINT>(own->feederGroups[i].value)});
    if (ModelIn(model, model_sets::kFeederEnvelopeRename) && (optionWordB & 0x4) != 0) builder.RenameEnvelopeSource();
  }
  builder.AddGroupIf(optionWordA, kLastGroup);
  if (HasExtraSource(d) && !ModelIn(model, model_sets::kNoExtraSource)) {
    for (int i = 0; i < kTextCapacity; ++i) text[i] = 0;
    HostLoadString(host, kExtraSourceText, text, kTextCapacity);
    builder.Append(text, kTextCapacity, kExtraSource);
  }
  CFG_HeapFree(text);
  list = builder.list();
  if (builder.failed()) {
    CFG_HeapFree(list);
    return nullptr;
  }
  for (DWORD i = 0; i < builder.used(); ++i)
    FillSettings(list[i], privateBlock, model, d->device.defaultPaper, d->general.languageId, optionWordB);

  if (size != nullptr) *size = builder.capacity() * static_cast<DWORD>(sizeof(PaperSourceRecord));
  return list;
}
