// Paper sources and media types of a merged devmode (section 6 of the settings) against the
// sources the printer has installed, narrowed by what duplex and finishing leave usable, and the
// media each model's options can take.
#include <cstdint>
#include <cstring>

#include "config/options/brand_media_list.h"
#include "config/options/devmode_property.h"
#include "config/options/model_id_sets.h"
#include "contracts/config/devmode_items.h"
#include "model_data/model_id_set_data.h"
#include "config/options/printer_facts.h"
#include "config/options/settings_block_layout.h"
#include "config/options/settings_merge_access.h"
#include "config/options/paper_class.h"
#include "config/options/settings_source_masks.h"
#include "plat/heap.h"

using namespace private_field;

namespace {

inline constexpr DWORD kHandlePrinter = 1;
inline constexpr SHORT kNoSource = -1;
// Written when even a job stripped of duplex and finishing finds no usable source.
inline constexpr SHORT kFallbackSource = 2;
inline constexpr SHORT kSourceByMedia = 500;  // the printer picks the tray that holds the medium
inline constexpr SHORT kSourceAuto = 7;
inline constexpr SHORT kSourceManual = 270;
// Bit of field 1 that marks the source as chosen by medium; Run sets or clears it and later steps
// test it.
inline constexpr DWORD kMediaFlagsByMedia = 0x2;
inline constexpr DWORD kMediaFlagsTabLines = 0x300;
inline constexpr DWORD kFeatureTabs = 10;
inline constexpr DWORD kFeatureMedia = 17;

// The id has to exist in section 6, because the lookup result is dereferenced directly.
const SettingsField& F6(BYTE id) { return *FindSettingsField(6, id); }

bool In(LONG v, std::initializer_list<LONG> set) {
  for (LONG x : set)
    if (x == v) return true;
  return false;
}

// Holds one merge's state. The option words are read once in the constructor, while devmode items
// and settings fields are read afresh on each use, so a step sees what earlier steps wrote.
class Sources {
 public:
  explicit Sources(SettingsMergeContext* c)
      : c_(c),
        h_(c->host),
        d_(c->destination),
        src_(c->sourceSettings),
        dst_(c->destinationSettings),
        model_(MergeModelOf(c->destination)),
        wordA_(MergePrivateWord(c, OptionWordA)),
        flags_(MergePrivateWord(c, AccessoryFlags)),
        capability_(MergePrivateWord(c, CapabilityWord)) {
    // model_ comes from the destination devmode and printerModel_ from the printer description, 0
    // without one. The rules test one or the other on purpose of their sets, so the two are not
    // interchangeable.
    const PrinterDescription* desc = MergeDescription(c);
    printerModel_ = desc != nullptr ? desc->general.printerModelId : 0;
  }

  void Run();
  DWORD Restrict(DWORD mask) const;
  SHORT FirstUsable() const;

 private:
  DWORD Prop(DWORD id, DWORD size) const { return MDL_GetDevPropWord(h_, d_, id, size); }
  void SetProp(DWORD id, DWORD v, DWORD size) { MDL_SetDevPropWord(h_, d_, id, v, size); }
  SHORT DefaultSource() const { return DevmodeI16(d_, devmode_offset::kDefaultSource); }
  LONG S(BYTE id, std::size_t k = 0) const { return GetSettingsField(src_, F6(id), k); }
  LONG D(BYTE id, std::size_t k = 0) const { return GetSettingsField(dst_, F6(id), k); }
  // Writes into the source settings. BrandMedia uses it so that the copies that follow carry its
  // values to the destination.
  void SetS(BYTE id, LONG v) { SetSettingsField(src_, F6(id), v); }
  void SetD(BYTE id, LONG v, std::size_t k = 0) { SetSettingsField(dst_, F6(id), v, k); }
  // Copies every element, so array fields such as 30 go across whole.
  void Copy(BYTE id) {
    const SettingsField& f = F6(id);
    for (std::size_t k = 0; k < f.count; ++k) SetSettingsField(dst_, f, GetSettingsField(src_, f, k), k);
  }
  // Works the mask out again on each call, so clearing a duplex or finishing setting changes the
  // next answer.
  bool Usable(LONG source) const {
    return (MDL_SourceIdToBit(static_cast<SHORT>(source)) & Restrict(MergePrivateWord(c_, DeviceClassWord))) != 0;
  }

  void OutputMediaOfModel();
  bool BrandMedia(BYTE wordAt, std::initializer_list<BYTE> fields);
  void UsableSources();
  void SectionMedia(LONG paperClass);
  void OutputMediaByPrinter();

  SettingsMergeContext* c_;
  HostInterface* h_;
  DEVMODEW* d_;
  // Either block may be null; Run then stops after the devmode-only step.
  BYTE* src_;
  BYTE* dst_;
  LONG model_;
  LONG printerModel_ = 0;
  DWORD wordA_, flags_, capability_;
};

// Touches devmode items only, which is why Run can call it before checking the settings blocks.
void Sources::OutputMediaOfModel() {
  auto feedRule = [&] {
    const LONG v = static_cast<SHORT>(Prop(DM_Id(DevmodeItem::InterleaveSourceId), 2));
    // Accepts 1, 2, 3 and 264; anything else, negative values included, becomes 1.
    if (v < 1 || (v > 3 && v != 264)) SetProp(DM_Id(DevmodeItem::InterleaveSourceId), 1, 2);
  };
  if (ModelIn(printerModel_, model_sets::kOutputMediaManual)) {
    // Special pages 3 keeps its media type; other modes are forced to manual.
    if ((Prop(DM_Id(DevmodeItem::SpecialPages), 1) & 0xFF) != 3)
      SetProp(DM_Id(DevmodeItem::MediaType), static_cast<DWORD>(kSourceManual), 2);
    feedRule();
  } else if (ModelIn(printerModel_, model_sets::kOutputMediaFeedRule)) {
    feedRule();
  } else if (!ModelIn(printerModel_, model_sets::kSourceRule6)) {
    const DWORD options = Prop(DM_Id(DevmodeItem::SourceFlags), 4);
    // Drops option 0x1 when the accessory it depends on is absent. Models under kSourceRule6 reach
    // none of these branches and keep the bit.
    if (MergeDescriptionValue3(c_) != 0 && (options & 0x1) && !(flags_ & 0x1))
      SetProp(DM_Id(DevmodeItem::SourceFlags), options & ~0x1u, 4);
  }
}

// The media of a brand-media record chosen by the devmode's source: `wordAt` selects the
// record's 16-bit word that goes into each of `fields` of the source settings. The chosen number
// comes from the application; it is taken as an unsigned index, checked against the count, and
// the records are read only when all of them fit a buffer of checked size.
bool Sources::BrandMedia(BYTE wordAt, std::initializer_list<BYTE> fields) {
  const SHORT chosen = DefaultSource();
  if (!(chosen & kBrandMediaSourceBit)) return false;
  HANDLE printer = HostGetHandle(h_, kHandlePrinter);
  const PrinterDescription* desc = MergeDescription(c_);
  if (printer == nullptr || desc == nullptr) return false;
  PCWSTR name = HostGetPrinterName(h_);
  const WORD pdlKind = static_cast<WORD>(desc->general.languages[0].kind);
  // Going through WORD keeps a negative SHORT from being sign-extended; the mask then leaves the
  // low 14 bits as the index.
  const DWORD index = static_cast<DWORD>(static_cast<WORD>(chosen)) & 0x3FFF;
  const DWORD count = MDL_ReadBrandMediaCount(printer, name, pdlKind);
  if (count == 0 || count > kBrandMediaMaxCount || index >= count) return false;
  // The product is formed in 64 bits, so the test below sees the true size before it is narrowed
  // to a DWORD for the read.
  const std::uint64_t bytes = static_cast<std::uint64_t>(count) * kBrandMediaRecordBytes;
  if (bytes > 0xFFFFFFFFu) return false;
  auto* records = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, static_cast<SIZE_T>(bytes)));
  if (records == nullptr) return false;
  const BOOL read = MDL_ReadBrandMediaParams(printer, name, records, pdlKind, static_cast<DWORD>(bytes));
  const BYTE* record = records + static_cast<std::size_t>(index) * kBrandMediaRecordBytes;
  // The word is little-endian and has to be taken before the buffer is freed. If the read failed,
  // it is thrown away two lines further on.
  const LONG word = record[wordAt] | (record[wordAt + 1] << 8);
  HeapFree(GetProcessHeap(), 0, records);
  if (!read) return false;
  // False at any earlier point leaves the source settings as they were, so the caller can go on
  // without checking the result.
  for (BYTE id : fields) SetS(id, word);
  return true;
}

// Checks the source fields that the special-pages mode uses and replaces the ones that can't feed
// the job. It works on the destination, so Run has to copy the fields first.
void Sources::UsableSources() {
  const DWORD classWord = MergePrivateWord(c_, DeviceClassWord);
  const DWORD k = Prop(DM_Id(DevmodeItem::SpecialPages), 1) & 0xFF;
  static constexpr BYTE kSeven[] = {7};
  static constexpr BYTE kOne[] = {2, 4, 7};
  static constexpr BYTE kTwo[] = {2, 3, 4, 7};
  static constexpr BYTE kFour[] = {2, 7};
  const BYTE* fields = nullptr;
  std::size_t n = 0;
  switch (k) {
    case 0:
    case 5:
      fields = kSeven;
      n = 1;
      break;
    case 1:
      fields = kOne;
      n = 3;
      break;
    case 2:
      fields = kTwo;
      n = 4;
      break;
    case 4:
      fields = kFour;
      n = 2;
      break;
    case 3: {
      // The mode is reset before FirstUsable is asked, because Restrict applies the saddle-stitch
      // mask while the item is 3 and would hide sources that are usable again.
      auto noSaddleFeed = [&] {
        SetProp(DM_Id(DevmodeItem::SpecialPages), 0, 1);
        const SHORT first = FirstUsable();
        SetD(7, first == kNoSource ? kFallbackSource : first);
      };
      // Without class bit 0x8 the mode is given up at once; with it, only field 6 has to be
      // usable, and the mode is given up only if no source can replace it.
      if (!(classWord & 0x8)) {
        noSaddleFeed();
      } else if (!Usable(D(6))) {
        const SHORT first = FirstUsable();
        if (first == kNoSource)
          noSaddleFeed();
        else
          SetD(6, first);
      }
      return;
    }
    default: return;
  }
  bool unusable[4] = {};
  bool any = false;
  // Records each field's result and gathers them in `any`. Every field is tested, since the final
  // loop needs all the answers.
  for (std::size_t i = 0; i < n; ++i) any |= unusable[i] = !Usable(D(fields[i]));
  if (!any) return;
  SHORT replacement = FirstUsable();
  if (replacement == kNoSource) {
    // Nothing can feed this job as it is: drop two-sided printing and finishing, then look again.
    if (k == 4) SetProp(DM_Id(DevmodeItem::SpecialPages), 0, 1);
    // Duplex 1 is one-sided. The flags and items reset here are ones that Restrict tests, so
    // clearing them widens its mask for the second search. FinishingFlags 0xB0, for example, ends
    // as 0x1.
    SetDevmodeU16(d_, devmode_offset::kDuplex, 1);
    SetProp(DM_Id(DevmodeItem::PageOptionFlags), Prop(DM_Id(DevmodeItem::PageOptionFlags), 4) & ~0x1u, 4);
    SetProp(DM_Id(DevmodeItem::PageArrangement), 0, 1);
    SetProp(DM_Id(DevmodeItem::FinishingFlags),
            (Prop(DM_Id(DevmodeItem::FinishingFlags), 4) & ~(0x10u | 0x20u | 0x80u | 0x100u)) | 0x1, 4);
    SetSettingsField(src_, settings_field::PerfectBinding, 0);
    replacement = FirstUsable();
    if (replacement == kNoSource) replacement = kFallbackSource;
  }
  // Fields that were usable keep their own source; the rest share one replacement.
  for (std::size_t i = 0; i < n; ++i)
    if (unusable[i]) SetD(fields[i], replacement);
}

// Media codes a model's installed options cannot take become the class of the output paper.
void Sources::SectionMedia(LONG paperClass) {
  static constexpr BYTE kFour[] = {25, 26, 17, 18};
  // Swaps the listed codes in four fields for `to`. Field 24 is handled only on request and gets
  // its own replacement, `tabTo`.
  auto replace = [&](std::initializer_list<LONG> from, LONG to, bool withTabs, LONG tabTo) {
    for (BYTE id : kFour)
      if (In(D(id), from)) SetD(id, to);
    if (withTabs && In(D(24), from)) SetD(24, tabTo);
  };
  if (!(wordA_ & 0x1) && ModelIn(model_, model_sets::kSourceRule1)) replace({2, 264}, paperClass, false, 0);
  if (ModelIn(model_, model_sets::kOutputBinRow13)) {
    const bool large = (wordA_ & 0x200000) != 0;
    const bool tray = (wordA_ & 0x40) != 0;
    // With neither option, 264 in field 25 becomes the paper class and in field 24 becomes 4. With
    // either one, it is code 4 that gets replaced, by the paper class or, in field 24, by 1.
    if (!large && !tray)
      replace({2, 264, 265}, paperClass, true, 4);
    else
      replace({4}, paperClass, true, 1);
    if (!tray)
      replace({266, 267, 268}, paperClass, true, large ? 1 : 4);
    else
      replace({4}, paperClass, true, 1);
    if (!(wordA_ & 0x2)) {
      replace({269}, paperClass, true, paperClass);
      const LONG paper = static_cast<SHORT>(Prop(DM_Id(DevmodeItem::OutputPaperKind), 2));
      // Papers 6 and 11 turn a remaining 4 into 1, provided some option bit is set; field 24 is
      // left out.
      if (wordA_ != 0 && (paper == 6 || paper == 11)) replace({4}, 1, false, 0);
    }
  } else {
    if (!(wordA_ & 0x2)) replace({265}, paperClass, false, 0);
    if (!(wordA_ & 0x40)) replace({266}, paperClass, false, 0);
  }
  // Field 25 and fields 17 and 18 depend on different bits: accessory 0x1 alone keeps these codes
  // in 17 and 18 but not in 25.
  if (!(capability_ & 0x2) && !(flags_ & 0x100) && In(D(25), {402, 403, 404})) SetD(25, paperClass);
  if (!(flags_ & (0x1 | 0x40 | 0x100 | 0x1000))) {
    for (BYTE id : {BYTE{17}, BYTE{18}})
      if (In(D(id), {402, 403, 404})) SetD(id, paperClass);
  }
}

// Does for the devmode's media type what SectionMedia does for the settings fields, but picks its
// rules by printerModel_. Each test looks at the original `v`, so one replacement can't trigger
// another.
void Sources::OutputMediaByPrinter() {
  const LONG v = static_cast<SHORT>(Prop(DM_Id(DevmodeItem::MediaType), 2));
  LONG out = v;
  const bool large = (wordA_ & 0x200000) != 0;
  const bool tray = (wordA_ & 0x40) != 0;
  if (ModelIn(printerModel_, model_sets::kOutputMedia266ToUpper)) {
    if (v == 266 && !tray) out = 4;
  } else if (ModelIn(printerModel_, model_sets::kOutputBinRow13)) {
    if (v == 4 && (tray || large)) out = 1;
    if (In(v, {2, 264, 265}) && !large && !tray) out = 4;
    if (In(v, {266, 267, 268}) && !tray) out = large ? 1 : 4;
    if (v == 269 && !(wordA_ & 0x2)) out = !large && !tray ? 4 : 1;
  } else if (ModelIn(printerModel_, model_sets::kSourceRule2)) {
    if (In(v, {2, 264}) && !(wordA_ & 0x1)) out = 4;
  }
  if (out != v) SetProp(DM_Id(DevmodeItem::MediaType), static_cast<DWORD>(out), 2);
}

// Copies section 6 to the destination and then corrects it there. The order carries meaning: brand
// media go into the source before the copies, and corrections to the destination come after them,
// or the copies would undo them.
void Sources::Run() {
  bool readable = false;
  const bool optionTwo = MergeOutputPaperIsTwo(c_, nullptr, &readable);
  OutputMediaOfModel();
  if (src_ == nullptr || dst_ == nullptr) return;
  // Field 1 is copied apart from the loop below because its flag bits are adjusted on the way.
  SetD(1, S(1));
  BrandMedia(kBrandMediaTypeAt, {7, 2, 3, 4, 8});
  for (BYTE id = 2; id <= 31; ++id) Copy(id);  // the 100 page entries of field 30 with them
  Copy(34);
  Copy(33);
  const bool mediaFeature = MergeDescriptionFeature(c_, kFeatureMedia) != 0;
  const SHORT chosen = DefaultSource();
  if (mediaFeature) {
    // Source 500 and a brand-media choice both count as chosen by medium; any other source clears
    // the bit, even if the source settings had it.
    const bool byMedia = chosen == kSourceByMedia || (chosen & kBrandMediaSourceBit);
    SetD(1, byMedia ? (D(1) | kMediaFlagsByMedia) : (D(1) & ~static_cast<LONG>(kMediaFlagsByMedia)));
  }
  if (mediaFeature && (D(1) & kMediaFlagsByMedia) && !ModelIn(printerModel_, model_sets::kSourceRule3)) UsableSources();
  const SHORT paper = static_cast<SHORT>(Prop(DM_Id(DevmodeItem::OutputPaperKind), 2));
  const LONG paperClass =
      static_cast<LONG>(MDL_GetPaperClass(h_, c_->deviceOptions, MergeDescription(c_), static_cast<WORD>(paper)));
  SectionMedia(paperClass);
  // Waits until UsableSources has run, since that may have replaced field 7.
  if (optionTwo) SetD(8, D(7));
  OutputMediaByPrinter();
  // The item is read again here because UsableSources may have reset it to 0.
  if ((Prop(DM_Id(DevmodeItem::SpecialPages), 1) & 0xFF) == 0) SetD(8, D(7));
  // Manual feed with two-sided printing changes to automatic on these models. UsableSources may
  // have switched duplex off, in which case manual stays.
  if (ModelIn(printerModel_, model_sets::kSourceRule6) && DefaultSource() == kSourceManual &&
      DevmodeI16(d_, devmode_offset::kDuplex) != 1)
    SetDevmodeU16(d_, devmode_offset::kDefaultSource, static_cast<WORD>(kSourceAuto));
  const DWORD finishing = Prop(DM_Id(DevmodeItem::FinishingFlags), 4);
  // Looks at the source after the change above, so a job just moved to automatic keeps finishing
  // bit 0x80.
  if (MergeDescriptionFeature(c_, kFeatureTabs) == 2 && DefaultSource() != kSourceAuto && (finishing & 0x80) &&
      !(D(1) & kMediaFlagsByMedia))
    SetProp(DM_Id(DevmodeItem::FinishingFlags), finishing & ~0x80u, 4);
  // The second pass takes the record's word at offset 0 and has to precede the copies of fields 35
  // to 42 and 45, which carry it over.
  BrandMedia(0, {38, 35, 36, 37, 42, 45});
  for (BYTE id = 35; id <= 42; ++id) Copy(id);
  Copy(45);
  // Bits 0x40 and 0x80 each replace two fields copied earlier with the source's fields 38 and 7.
  // They read the source, so a replacement made by UsableSources does not show up in them.
  if (S(1) & 0x40) {
    SetD(40, S(38));
    SetD(19, S(7));
  }
  if (S(1) & 0x80) {
    SetD(41, S(38));
    SetD(20, S(7));
  }
  if (!(MergePrivateWord(c_, FeatureWord) & 0x400)) {
    SetD(1, D(1) | kMediaFlagsTabLines);
    // Paper 1 is Letter and 9 is A4 in the Windows numbering; this default applies where the
    // printer lacks feature bit 0x400.
    const LONG tabPaper = MergeLocaleWord(c_) == kLocaleEnglishUs ? 1 : 9;
    SetD(43, tabPaper);
    SetD(44, tabPaper);
  } else {
    // Takes just the two tab-line bits from the source and keeps the other flags: 0x102 with a
    // source of 0x200 gives 0x202.
    SetD(1, (D(1) & ~static_cast<LONG>(kMediaFlagsTabLines)) | (S(1) & static_cast<LONG>(kMediaFlagsTabLines)));
    Copy(43);
    Copy(44);
  }
}

// The masks of the duplex and finishing settings of the destination, then the model's own.
DWORD Sources::Restrict(DWORD mask) const {
  const DWORD l = Prop(DM_Id(DevmodeItem::PageArrangement), 1) & 0xFF;
  const DWORD f = Prop(DM_Id(DevmodeItem::PageOptionFlags), 4);
  const DWORD w = Prop(DM_Id(DevmodeItem::FinishingFlags), 4);
  const DWORD k = Prop(DM_Id(DevmodeItem::SpecialPages), 1) & 0xFF;
  const SHORT s = DefaultSource();
  auto clear = [&](std::initializer_list<SHORT> ids) {
    for (SHORT id : ids) mask &= ~MDL_SourceIdToBit(id);
  };
  if (l == 2) mask &= SourceMaskOf(SourceCondition::TwoSided, model_);
  if (f & 0x1) mask &= SourceMaskOf(SourceCondition::Duplex, model_);
  if (w & 0x80) mask &= SourceMaskOf(SourceCondition::Finishing80, model_);
  if (w & 0x10) mask &= SourceMaskOf(SourceCondition::Staple, model_);
  if (w & 0x20) mask &= SourceMaskOf(SourceCondition::Punch, model_);
  if (w & 0x100) clear({22, 43});
  if (k == 3) mask &= SourceMaskOf(SourceCondition::SaddleStitch, model_);
  if (ModelIn(model_, model_sets::kSourceRule7)) {
    const LONG bins = GetSettingsField(dst_, settings_field::Sec4Field17);
    const bool mailbox =
        MergePrivateWord(c_, FinisherCode) == 9 && (GetSettingsField(dst_, settings_field::SettingsFlags) & 0x8000);
    // Finisher 9 with settings flag 0x8000 is tested against one set of bin values, any other
    // combination against 512 and 2048; a match removes sources 4, 12 and 13.
    if (mailbox ? In(bins, {4, 8, 16, 32, 64, 128, 256}) : In(bins, {512, 2048})) clear({4, 12, 13});
  }
  // The first matching branch wins. A kSourceRule7 model with source 7 or 270 loses nothing here
  // and skips the later rules, whereas with source 4 it goes on to them.
  if (ModelIn(model_, model_sets::kSourceRule7) && s != 4) {
    if (s == 5)
      clear({4, 9, 10, 11, 12, 13, 17, 18});
    else if (s != 7 && s != kSourceManual)
      clear({4, 12, 13});
  } else if (ModelIn(model_, model_sets::kSourceRule4) && In(s, {1, 3, 5, 7})) {
    clear({4});
  } else if ((ModelIn(model_, model_sets::kSourceRule8) && In(s, {1, 2, 3})) ||
             (ModelIn(model_, model_sets::kSourceRule9) && In(s, {1, 3})) ||
             (ModelIn(model_, model_sets::kSourceRule10) && In(s, {1, 2, 3}))) {
    clear({1, 2, 4, 5, 6});
  } else if (ModelIn(model_, model_sets::kSourceRule5) && In(s, {1, 2, 3, 264})) {
    clear({3, 4, 12, 15});
  }
  if ((Prop(DM_Id(DevmodeItem::OutputMode), 2) & 0xFFFF) == 4 && !(capability_ & 0x200)) clear({22, 43});
  return mask;
}

// The printer's own list order sets the preference: the first entry whose bit survives Restrict is
// returned.
SHORT Sources::FirstUsable() const {
  const PrinterDescription* desc = MergeDescription(c_);
  if (desc == nullptr || desc->device.sources.items == nullptr) return kNoSource;
  const DWORD usable = Restrict(MergePrivateWord(c_, DeviceClassWord));
  for (WORD i = 0; i < desc->device.sources.count; ++i) {
    const SHORT id = static_cast<SHORT>(desc->device.sources.items[i].bin);
    // An entry of -1 is passed over, since returning it would read as no source found.
    if (id == kNoSource) continue;
    if (MDL_SourceIdToBit(id) & usable) return id;
  }
  return kNoSource;
}

}  // namespace

BOOL MDL_ReconcileSourcesAndMedia(SettingsMergeContext* c) {
  Sources sources(c);
  sources.Run();
  return TRUE;
}

BOOL MDL_RestrictSourceMask(SettingsMergeContext* c, DWORD* mask) {
  // The mask is both input and output; without one there is nothing to narrow.
  if (mask == nullptr) return FALSE;
  Sources sources(c);
  *mask = sources.Restrict(*mask);
  return TRUE;
}

SHORT MDL_FirstUsableSource(SettingsMergeContext* c) {
  // A new object per call picks up the current option words instead of those of an earlier
  // reconcile.
  Sources sources(c);
  return sources.FirstUsable();
}
