// Finishing, duplex and collation of a merged devmode against the printer's duplex unit, staple
// capability, finisher and papers, and section 4 of the settings against the model. The
// finishing word, the paper flags and the two-sided mode are worked on as values and written
// back once, only where a rule changed them.
#include "config/options/devmode_property.h"
#include "config/options/model_id_sets.h"
#include "contracts/config/devmode_items.h"
#include "model_data/model_id_set_data.h"
#include "config/options/printer_facts.h"
#include "config/options/settings_block_layout.h"
#include "config/options/settings_finishing_groups.h"
#include "config/options/settings_merge_access.h"

using namespace settings_field;
using namespace private_field;
using FG = FinishingGroup;

namespace {

inline constexpr DWORD kTwoSided = 2;
inline constexpr SHORT kDmDuplexSimplex = 1;
inline constexpr SHORT kPaperUnnamed = 256;

inline constexpr DWORD kFinCollate = 0x1;
inline constexpr DWORD kFinPairLow = 0x4;
inline constexpr DWORD kFinPairHigh = 0x8;
inline constexpr DWORD kFinStaple = 0x10;
inline constexpr DWORD kFinPunch = 0x20;
inline constexpr DWORD kFinFold = 0x40;
inline constexpr DWORD kFinBit80 = 0x80;
inline constexpr DWORD kFinNoCollation = 0x100;
inline constexpr DWORD kFinGroupedBit = 0x800;
inline constexpr DWORD kFinSortGroup = 0x3C00;  // 0x400, 0x800, 0x1000, 0x2000
inline constexpr DWORD kFlagDuplex = 0x1;
inline constexpr DWORD kFlagFinishingCollate = 0x20;  // F bit following the collate bit
inline constexpr DWORD kFlagPair = 0x80;
inline constexpr DWORD kStapleModeSaddle = 3;
inline constexpr DWORD kStapleModeDuplex = 4;
inline constexpr DWORD kFeatureDuplex = 6;
inline constexpr DWORD kStateDisabled = 0;  // a description state: DISABLE 0, OFF 1, ON 2
inline constexpr DWORD kStateOn = 2;
inline constexpr DWORD kFeatureHandling = 11;
inline constexpr DWORD kFeatureStaple = 14;
inline constexpr DWORD kDuplexNeedsUnit = 1;
inline constexpr DWORD kOptionDuplexUnit = 0x1;    // OptionWordB
inline constexpr DWORD kGutterKeepsDuplex = 0x83;  // GutterFlags bits that let two-sided paper stay

// Bits of the settings flag word that some rule below decides; every other bit is the user's and
// comes over from the source (the destination of a merge is a freshly built devmode, so a bit
// no rule names would otherwise fall back to its default at every merge).
inline constexpr DWORD kFlagsDecided =
    0x4000 | 0x100000 | 0x200000 | 0x400000 | 0x800000 | 0x1000000 | 0x2000000 | 0x4000000 | 0x10000000;

bool In(DWORD v, std::initializer_list<DWORD> set) {
  for (DWORD x : set)
    if (x == v) return true;
  return false;
}

// Finishers by code: those that staple, those that keep finishing bit 0x80, those that punch.
bool InListA(DWORD code) {
  return In(code, {2, 3, 5, 7, 8, 10, 11, 12, 13, 15, 16, 17, 18, 19, 21, 22, 23, 24, 25, 26, 27, 29, 30}) ||
         (code >= 33 && code <= 55);
}
bool InListB(DWORD code) { return In(code, {21, 27, 32, 33, 34, 35}); }
bool InListH(DWORD code) {
  return In(code, {11, 12, 13, 18, 19, 24, 25, 26, 30}) || (code >= 40 && code <= 47) || (code >= 49 && code <= 54);
}

class Finishing {
 public:
  explicit Finishing(SettingsMergeContext* c)
      : c_(c),
        h_(c->host),
        d_(c->destination),
        src_(c->sourceSettings),
        dst_(c->destinationSettings),
        model_(MergeModelOf(c->destination)),
        code_(MergePrivateWord(c, FinisherCode)),
        flags_(MergePrivateWord(c, AccessoryFlags)),
        wordA_(MergePrivateWord(c, OptionWordA)),
        wordB_(MergePrivateWord(c, OptionWordB)),
        capability_(MergePrivateWord(c, CapabilityWord)),
        feature_(MergePrivateWord(c, FeatureWord)) {}

  BOOL Run();

 private:
  // Settings access: S the source's, D the destination's.
  DWORD S(const SettingsField& f, std::size_t k = 0) const { return static_cast<DWORD>(GetSettingsField(src_, f, k)); }
  DWORD Dv(const SettingsField& f) const { return static_cast<DWORD>(GetSettingsField(dst_, f)); }
  void SetS(const SettingsField& f, DWORD v) { SetSettingsField(src_, f, static_cast<LONG>(v)); }
  void SetD(const SettingsField& f, DWORD v) { SetSettingsField(dst_, f, static_cast<LONG>(v)); }
  void Copy(const SettingsField& f) { SetD(f, S(f)); }
  // Bits `mask` of a destination flag field follow the source's.
  void Follow(const SettingsField& f, DWORD mask) { SetD(f, (Dv(f) & ~mask) | (S(f) & mask)); }

  DWORD Prop(DWORD id, DWORD size) const { return MDL_GetDevPropWord(h_, d_, id, size); }
  void SetProp(DWORD id, DWORD v, DWORD size) { MDL_SetDevPropWord(h_, d_, id, v, size); }
  SHORT OutputPaper() const { return static_cast<SHORT>(Prop(DM_Id(DevmodeItem::OutputPaperKind), 2)); }
  SHORT SourceOutputPaper() const {
    return static_cast<SHORT>(MDL_GetDevPropWord(h_, c_->source, DM_Id(DevmodeItem::OutputPaperKind), 2));
  }
  void Simplex() { SetDevmodeU16(d_, devmode_offset::kDuplex, static_cast<WORD>(kDmDuplexSimplex)); }

  void SetW(DWORD v) {
    if (v != w_) markW_ = true;
    w_ = v;
  }
  void DropPairFlag() {
    if (f_ & kFlagPair) {
      f_ &= ~kFlagPair;
      markF_ = true;
    }
  }
  // A staple the printer cannot set: collated sets instead (uncollated on models 5 and 8);
  // `thorough` also drops the opposite collation bit.
  void Unstaple(bool thorough) {
    if (ModelIn(model_, model_sets::kFinishingRule1))
      w_ = (w_ & ~(thorough ? 0x111u : 0x11u)) | kFinNoCollation;
    else
      w_ = (w_ & ~(thorough ? 0x110u : 0x10u)) | kFinCollate;
    markW_ = true;
    SetProp(DM_Id(DevmodeItem::StaplePosition), 0, 1);
  }
  SHORT PrivateSourcePaper(DWORD entry, DWORD field) const {
    const DWORD at = entry * PrivateSourceEntry::kBytes + field;
    return static_cast<SHORT>(MergePrivateWord(c_, SourceEntries, at) |
                              (MergePrivateWord(c_, SourceEntries, at + 1) << 8));
  }

  void DuplexUnit();
  void RestrictedDuplex();
  void PairBits();
  void SortGroup();
  void CollationDefault();
  void OffsetSetting();
  void PublicCollation();
  void InsertedSheetMedia();
  void FurtherCopies();
  void OutputBin();
  void SecureAndFlags();
  void SortGroupOfModels();
  void FinisherModes();
  void Stapling();
  void OtherFinishing();
  BOOL ModelRules();
  void WriteBack();
  void MixedSizes();
  void ResetMixedSizes();
  void Trimming();
  void InsertedSheets();
  void FlagWordByModel();
  void DuplexAgainstPaper();
  void FoldPaper();

  SettingsMergeContext* c_;
  HostInterface* h_;
  DEVMODEW* d_;
  BYTE* src_;
  BYTE* dst_;
  LONG model_;
  DWORD code_, flags_, wordA_, wordB_, capability_, feature_;
  DWORD w_ = 0, f_ = 0, l_ = 0;
  bool markW_ = false, markF_ = false, markL_ = false;
  bool optionTwo_ = false;
};

// Two-sided printing needs the optional duplex unit where the printer has it as an option.
void Finishing::DuplexUnit() {
  if (MergeDescriptionFeature(c_, kFeatureDuplex) != kDuplexNeedsUnit || (wordB_ & kOptionDuplexUnit)) return;
  if (l_ == kTwoSided) l_ = 0;
  f_ &= ~kFlagDuplex;
  Simplex();
  markF_ = markL_ = true;
}

void Finishing::RestrictedDuplex() {
  if (l_ != kTwoSided || !optionTwo_) return;
  const bool restricted =
      InFinishingGroup(model_, FG::S1) ||
      (In(static_cast<DWORD>(SourceOutputPaper()), {5, 7, 8, 12, 17, 4446}) && !(S(GutterFlags) & kGutterKeepsDuplex));
  if (!restricted) return;
  Simplex();
  f_ &= ~kFlagDuplex;
  l_ = 0;
  markF_ = markL_ = true;
}

void Finishing::PairBits() {
  if (MergeDescriptionValue1(c_) == 2) {
    markW_ = true;
    if (!(wordB_ & 0x3)) {
      w_ |= kFinPairLow | kFinPairHigh;
    } else if (w_ & kFinPairHigh) {
      w_ |= kFinPairLow;
    } else {
      w_ &= ~kFinPairLow;
      DropPairFlag();
      return;
    }
    if (!(f_ & kFlagPair)) {
      f_ |= kFlagPair;
      markF_ = true;
    }
    if (ModelIn(model_, model_sets::kFinishingRule12)) {
      w_ &= ~kFinPairLow;
      DropPairFlag();
    }
    return;
  }
  if ((w_ & kFinPairHigh) && MergeSecondBinGroupState(c_) != kStateOn) SetW(w_ & ~kFinPairHigh);
  const ModelIdSet pairModels = model_sets::kFinishingPairModels;
  if (ModelIn(model_, pairModels)) {
    if (!ModelIn(MergeModelOf(c_->source), pairModels)) {
      if (!(w_ & kFinPairLow)) SetW(w_ | kFinPairLow | kFinPairHigh);
      if (!(f_ & kFlagPair)) {
        f_ |= kFlagPair;
        markF_ = true;
      }
    } else if (!(w_ & kFinPairLow)) {
      DropPairFlag();
    } else {
      if (!(f_ & kFlagPair)) {
        f_ |= kFlagPair;
        markF_ = true;
      }
      w_ |= kFinPairHigh;
      markW_ = true;
    }
  } else if (!ModelIn(model_, model_sets::kFinishingRule2)) {
    if (w_ & kFinPairLow) SetW(w_ & ~kFinPairLow);
    DropPairFlag();
  }
}

// The sort group: models 3, 5 and 8 always name one, others none.
void Finishing::SortGroup() {
  if (ModelIn(model_, model_sets::kSortGroup)) {
    if (!(w_ & kFinSortGroup)) SetW(w_ | 0x400);
  } else if (w_ & kFinSortGroup) {
    SetW(w_ & ~kFinSortGroup);
  }
}

void Finishing::CollationDefault() {
  const bool uncollatedModels = ModelIn(model_, model_sets::kFinishingRule3);
  if (!(w_ & (kFinCollate | kFinStaple | kFinNoCollation))) {
    if (uncollatedModels) {
      w_ |= kFinNoCollation;
      SetS(SettingsFlags, S(SettingsFlags) | 0x4000);
    } else {
      w_ |= MergeDescriptionFeature(c_, kFeatureHandling) > 1 ? kFinCollate : kFinNoCollation;
    }
    markW_ = true;
  } else if (uncollatedModels && In(static_cast<DWORD>(OutputPaper()), {20, 27, 28, 34, 37})) {
    w_ = (w_ & ~(kFinCollate | kFinStaple)) | kFinNoCollation;
    SetS(SettingsFlags, S(SettingsFlags) | 0x4000);
    markW_ = true;
  }
}

void Finishing::OffsetSetting() {
  if (MergeOffsetStackingState(c_) == kStateDisabled ||
      (ModelIn(model_, model_sets::kFinishingRule4) && code_ != 0x1B)) {
    if (S(OffsetOn) == 1) SetD(OffsetOn, 0);
  } else if (S(OffsetOn) == 0) {
    SetD(OffsetOn, 1);
  }
}

void Finishing::PublicCollation() {
  DWORD fields = DevmodeU32(d_, devmode_offset::kFields);
  SHORT collate = 0;
  bool named = true;
  if (w_ & kFinCollate)
    collate = 1;
  else if (w_ & kFinNoCollation)
    collate = 0;
  else if (w_ & (kFinStaple | kFinGroupedBit))
    collate = 1;
  else
    named = false;
  fields = named ? (fields | kDmFieldCollate) : (fields & ~kDmFieldCollate);
  SetDevmodeU32(d_, devmode_offset::kFields, fields);
  SetDevmodeU16(d_, devmode_offset::kCollate, static_cast<WORD>(collate));
}

inline constexpr DWORD kFlagsInsertMedia = 0x100000;
inline constexpr DWORD kFlagsInsertSecond = 0x200000;
inline constexpr DWORD kFlagsInsertAlt = 0x800000;
inline constexpr DWORD kFlagsJobOffset = 0x400000;

void Finishing::InsertedSheetMedia() {
  const bool s4 = InFinishingGroup(model_, FG::S4);
  if (!s4 && !ModelIn(model_, model_sets::kOutputBinRow13)) {
    SetD(SettingsFlags, Dv(SettingsFlags) & ~(kFlagsInsertMedia | kFlagsInsertSecond));
    return;
  }
  const DWORD from = S(SettingsFlags);
  Follow(SettingsFlags, kFlagsInsertMedia);
  if (from & kFlagsInsertMedia) {
    if (from & kFlagsInsertAlt) {
      SetD(SettingsFlags, Dv(SettingsFlags) | kFlagsInsertAlt);
      Copy(MediaType0);
    } else {
      SetD(SettingsFlags, Dv(SettingsFlags) & ~kFlagsInsertAlt);
      Copy(Sec4Field6);
    }
  } else {
    Follow(SettingsFlags, kFlagsInsertAlt);
    Copy(Sec4Field6);
    Copy(MediaType0);
  }
  Follow(SettingsFlags, kFlagsInsertSecond);
  const DWORD media = Dv(Sec4Field6);
  constexpr DWORD kPlain = 7;
  if (s4) {
    if ((media == 265 && !(wordA_ & 0x2)) || (media == 266 && !(wordA_ & 0x40))) SetD(Sec4Field6, kPlain);
  } else {
    const bool neither = !(wordA_ & 0x200000) && !(wordA_ & 0x40);
    if ((media == 269 && !(wordA_ & 0x2)) || (In(media, {2, 264, 265}) && neither) ||
        (In(media, {266, 267, 268}) && !(wordA_ & 0x40)))
      SetD(Sec4Field6, kPlain);
  }
}

void Finishing::FurtherCopies() {
  SetD(Sec4Field15, ModelIn(model_, model_sets::kFinishingRule1) ? S(Sec4Field15) : 0);
  if (ModelIn(model_, model_sets::kFinishingRule5)) Copy(PageOrder);
  if (ModelIn(model_, model_sets::kFinishingRule6)) {
    for (const SettingsField& f : {Sec4Field46, PlainPaperMode, CoatedPaperMode}) Copy(f);
  } else if (ModelIn(model_, model_sets::kFinishingRule13)) {
    Copy(Sec4Field46);
    Copy(CoatedPaperMode);
  }
  const DWORD sets = S(SetCount);
  SetD(SetCount, sets >= 1 && sets <= 9999 ? sets : 1);
  Copy(GutterFlags);
  Copy(GutterValue);
  Follow(SettingsFlags, 0x4000000);
  Copy(Sec4Field18);
  Copy(Sec4Field26);
}

void Finishing::OutputBin() {
  DWORD bin = S(settings_field::OutputBin);
  const bool exempt = ModelIn(model_, model_sets::kOutputBinRow6);
  const bool noFinisher = (code_ == 0 && flags_ == 0) || code_ == 0x14 ||
                          ((code_ == 0x17 || code_ == 0x30) && !(flags_ & 0x10)) ||
                          (code_ == 0x1A && !(flags_ & 0x30)) ||
                          ((flags_ & 0x100) && !(flags_ & 0x800) && !(flags_ & 0x80) && code_ != 0x28 && code_ != 0x29);
  if (!(capability_ & 0x2000) || (!exempt && noFinisher)) bin = 0;
  SetD(settings_field::OutputBin, AllowedOutputBin(model_, code_, flags_, bin));
}

inline constexpr DWORD kFlagsSecure = 0x2000000;
inline constexpr DWORD kFlagsTrim = 0x1000000;

void Finishing::SecureAndFlags() {
  Follow(SettingsFlags, kFlagsSecure);
  const DWORD number = S(SecureNumber);
  SetD(SecureNumber, (S(SettingsFlags) & kFlagsSecure) && number != 0 ? number : 1);
  Copy(Sec4Field49);
  const bool trim = (feature_ & 0x10) && (S(SettingsFlags) & kFlagsTrim);
  SetD(SettingsFlags, trim ? (Dv(SettingsFlags) | kFlagsTrim) : (Dv(SettingsFlags) & ~kFlagsTrim));
  Follow(FoldMode, 0x4);
}

void Finishing::SortGroupOfModels() {
  const bool oneSlot = code_ < 2;
  if (ModelIn(model_, model_sets::kFinishingRule12)) {
    if (oneSlot)
      SetW((w_ & ~0x3800u) | 0x400);
    else if ((w_ & kFinStaple) && (w_ & 0x400))
      SetW((w_ & ~0x3400u) | 0x800);
  } else if (ModelIn(model_, model_sets::kFinishingRule1)) {
    if (oneSlot) {
      if (optionTwo_ && (w_ & kFinCollate))
        SetW((w_ & ~(0x3800u | kFinCollate)) | 0x500);
      else
        SetW((w_ & ~0x3800u) | 0x400);
    } else if (!optionTwo_) {
      if ((w_ & kFinStaple) && (w_ & 0x400)) SetW((w_ & ~0x3400u) | 0x800);
    } else if ((w_ & (kFinCollate | kFinStaple)) && (w_ & 0x2400)) {
      SetW((w_ & ~0x3400u) | 0x800);
    }
  }
}

// The mailbox modes of models 2007 and 2008 against their finisher; the finishing word changes
// with them but is written back only where another rule marks it.
void Finishing::FinisherModes() {
  if (!ModelIn(model_, model_sets::kFinishingRule7)) return;
  DWORD flags = S(SettingsFlags);
  bool collated = false;
  if (code_ == 0) {
    if ((flags & 0x78000) || (w_ & kFinStaple)) {
      flags &= ~0xF8000u;
      w_ = (w_ & ~0x110u) | kFinCollate;
      collated = true;
    } else if (flags & 0x80000) {
      flags &= ~0x80000u;
      w_ = (w_ & ~kFinNoCollation) | kFinCollate;
      collated = true;
    }
  } else if (code_ == 8) {
    if ((flags & 0x78000) || !(flags & 0x80000)) {
      flags = (flags & ~0x78000u) | 0x80000;
      w_ = (w_ & ~0x110u) | kFinCollate;
      collated = true;
    }
  } else if (code_ == 9) {
    if (!(flags & 0x78000)) {
      flags = (flags & ~0x80000u) | 0x8000;
      w_ = (w_ & ~0x110u) | kFinCollate;
      collated = true;
    }
  }
  SetS(SettingsFlags, flags);
  if (collated) SetS(Sec4Field17, 1);
}

void Finishing::Stapling() {
  if (InListA(code_) || (ModelIn(model_, model_sets::kFinishingRule14) && code_ == 0x14) || (flags_ & 0x8)) {
    const DWORD paper = static_cast<DWORD>(SourceOutputPaper());
    if (w_ & kFinStaple) {
      if (InFinishingGroup(model_, FG::G1) && In(paper, {6, 11})) {
        w_ = (w_ & ~0x110u) | kFinCollate;
        markW_ = true;
        SetProp(DM_Id(DevmodeItem::StaplePosition), 0, 1);
      } else if (InFinishingGroup(model_, FG::G3) && In(paper, {6, 7, 11})) {
        Unstaple(false);
      }
    }
  } else if (w_ & kFinStaple) {
    Unstaple(true);
  }
  const SHORT paper = OutputPaper();
  if (paper != kPaperUnnamed && (w_ & kFinStaple)) {
    const PaperCapability cap = MergePaperCapability(c_, paper);
    if (cap.present && cap.staple == 0) Unstaple(true);
  }
}

void Finishing::OtherFinishing() {
  if ((w_ & kFinBit80) && code_ != 0 && !InListB(code_)) SetW(w_ & ~kFinBit80);
  if (w_ & kFinPunch) {
    bool keep = InListH(code_) || (flags_ & 0x8);
    if (keep && code_ != 0x1E) {
      const DWORD k = MergePrivateWord(c_, DeviceVariant);
      const DWORD p = static_cast<DWORD>(SourceOutputPaper());
      const DWORD e = Prop(DM_Id(DevmodeItem::BindingEdge), 1);
      if (!(flags_ & 0x4) && !(k >= 1 && k <= 4)) {
        keep = k == 5 && In(p, {1, 9}) && e == 0;
      } else {
        const bool twoOrThree = k == 2 || k == 3;
        if ((p == 1 && k == 3) || (In(p, {5, 17}) && e == 3 && k == 3) ||
            (twoOrThree && ((p == 7 && code_ == 8) || (In(p, {9, 12}) && e == 3) || p == 13)))
          keep = false;
        const DWORD mixed = S(MixedSizeMode);
        const DWORD binding = S(MixedSizeBinding);
        if ((mixed == 1 && (binding == 2 || binding == 8)) || (mixed != 1 && In(p, {5, 8, 12, 17}) && e == 0))
          keep = false;
      }
    }
    if (!keep) SetW(w_ & ~kFinPunch);
  }
  const SHORT paper = OutputPaper();
  const PaperCapability cap = MergePaperCapability(c_, paper);
  if ((w_ & kFinPunch) && paper != kPaperUnnamed && cap.present && cap.punch == 0) SetW(w_ & ~kFinPunch);
  const bool folder = In(code_, {0x1E, 0x2E, 0x2F, 0x28, 0x29, 0x0C, 0x0D}) && (flags_ & (0x2 | 0x1000));
  if ((w_ & kFinFold) && !folder) SetW(w_ & ~kFinFold);
  const bool cFolder = In(code_, {0x2E, 0x2F}) && (flags_ & (0x2 | 0x1000));
  if ((S(FoldMode) & 0x1) && !cFolder) SetD(FoldMode, Dv(FoldMode) & ~0x1u);
  if ((w_ & kFinFold) && cap.present && cap.fold == 0 &&
      (S(MixedSizeMode) == 0 || ModelIn(model_, model_sets::kFinishingRule15)))
    SetW(w_ & ~kFinFold);
}

// Per-model limits of duplex and collation with the device setting; FALSE when it cannot be read.
BOOL Finishing::ModelRules() {
  auto settingIsTwo = [&](bool* two) {
    bool readable = false;
    *two = MergeOutputPaperIsTwo(c_, nullptr, &readable);
    return readable;
  };
  auto uncollate = [&](DWORD cleared) {
    w_ = (w_ & ~cleared) | kFinNoCollation;
    markW_ = true;
  };
  auto followCollate = [&](bool on) {
    f_ = on ? (f_ | kFlagFinishingCollate) : (f_ & ~kFlagFinishingCollate);
    markF_ = true;
  };
  auto stapleMode = [&] { return Prop(DM_Id(DevmodeItem::SpecialPages), 1) & 0xFF; };
  bool two = false;
  if (ModelIn(model_, model_sets::kCollationStapleDuplex)) {
    if (!(wordB_ & kOptionDuplexUnit) && stapleMode() == kStapleModeDuplex)
      SetProp(DM_Id(DevmodeItem::SpecialPages), 0, 1);
    if (!settingIsTwo(&two)) return FALSE;
    if (two) uncollate(kFinCollate);
  } else if (ModelIn(model_, model_sets::kCollationUncollate5)) {
    if (!settingIsTwo(&two)) return FALSE;
    if (two) uncollate(kFinCollate | kFinPairLow);
  } else if (ModelIn(model_, model_sets::kCollationNoCollation)) {
    if (!settingIsTwo(&two)) return FALSE;
    if (two) {
      w_ &= ~kFinPairLow;
      if (!(wordB_ & 0x8)) w_ = (w_ & ~0x11u) | kFinNoCollation;
      markW_ = true;
    }
  } else if (ModelIn(model_, model_sets::kCollationByMemory)) {
    if (!settingIsTwo(&two)) return FALSE;
    if (two && MergePrivateWord(c_, MemorySize) < 0x00FA0000) uncollate(0x11);
  } else if (ModelIn(model_, model_sets::kCollationFollows)) {
    followCollate((w_ & kFinCollate) != 0);
  } else if (ModelIn(model_, model_sets::kCollationFollowsUnless8)) {
    followCollate(!(wordB_ & 0x8) && (w_ & kFinCollate));
  } else if (ModelIn(model_, model_sets::kCollationDuplexStapleNeedsUnit)) {
    if (!settingIsTwo(&two)) return FALSE;
    if (stapleMode() == kStapleModeDuplex && (!(wordB_ & kOptionDuplexUnit) || two))
      SetProp(DM_Id(DevmodeItem::SpecialPages), 0, 1);
  }
  return TRUE;
}

void Finishing::WriteBack() {
  if (markW_) SetProp(DM_Id(DevmodeItem::FinishingFlags), w_, 4);
  if (markF_) SetProp(DM_Id(DevmodeItem::PageOptionFlags), f_, 4);
  if (markL_) SetProp(DM_Id(DevmodeItem::PageArrangement), l_, 1);
}

void Finishing::ResetMixedSizes() {
  for (const SettingsField& f : {MixedSizeMode, MixedSizeCriterion, MixedSizeBinding}) SetS(f, 0);
  SetS(FoldMode, S(FoldMode) & ~0x1u);
  for (const SettingsField& f : {MixedSizeMode, MixedSizeCriterion, MixedSizeBinding, FoldMode}) Copy(f);
  SetProp(DM_Id(DevmodeItem::FinishingFlags), (Prop(DM_Id(DevmodeItem::FinishingFlags), 4) & ~0x1F0u) | kFinCollate, 4);
  SetProp(DM_Id(DevmodeItem::StaplePosition), 9, 1);
  SetProp(DM_Id(DevmodeItem::BindingMargin), 0, 1);
  SetProp(DM_Id(DevmodeItem::BindingEdge), 0, 1);
}

// Mixed paper sizes go only with the output papers that can carry the criterion they name.
void Finishing::MixedSizes() {
  auto copy = [&] {
    for (const SettingsField& f : {MixedSizeMode, MixedSizeCriterion, MixedSizeBinding}) Copy(f);
  };
  if (S(MixedSizeMode) != 1) {
    copy();
    return;
  }
  const DWORD criterion = S(MixedSizeCriterion);
  auto force = [&](DWORD bit, bool rotate) {
    SetS(MixedSizeCriterion, bit);
    SetS(MixedSizeBinding, 1);
    SetD(FoldMode, rotate ? (Dv(FoldMode) | 0x2) : (Dv(FoldMode) & ~0x2u));
  };
  switch (OutputPaper()) {
    case 12:
    case 17: {
      const DWORD bit = OutputPaper() == 12 ? 0x4 : 0x8;
      if (!(criterion & bit)) force(bit, true);
      copy();
      break;
    }
    case 13:
      if (!(criterion & 0x4)) force(0x4, false);
      copy();
      break;
    case 1:
      if (!(criterion & 0x18)) force(0x8, false);
      copy();
      break;
    case 5:
      if (!(criterion & 0x10)) force(0x10, true);
      copy();
      break;
    case 8:
      if (!(criterion & 0x1)) force(0x1, true);
      copy();
      break;
    case 9:
      if (!(criterion & 0x3)) {
        force(0x1, false);
        copy();
      } else if (InFinishingGroup(model_, FG::Y1)) {
        if (criterion & 0x2)
          ResetMixedSizes();
        else
          copy();
      } else if (InFinishingGroup(model_, FG::Y2)) {
        copy();
      }
      break;
    case 11:
      if (!(criterion & 0x2)) {
        if (ModelIn(model_, model_sets::kFinishingRule8)) {
          force(0x2, true);
          copy();
        } else {
          ResetMixedSizes();
        }
      } else if (InFinishingGroup(model_, FG::Z1)) {
        copy();
      } else if (InFinishingGroup(model_, FG::Z2)) {
        ResetMixedSizes();
      }
      break;
    default: break;
  }
}

void Finishing::Trimming() {
  Copy(Sec4Field11);
  Copy(Sec4Field25);
  if (InFinishingGroup(model_, FG::P1)) {
    Copy(TrimFlags);
    Copy(TrimPosition);
  } else if (ModelIn(model_, model_sets::kFinishingRule9)) {
    const DWORD position = S(TrimPosition);
    if (position >= 20 && position <= 200) {
      Copy(TrimFlags);
      Copy(TrimPosition);
    } else {
      SetD(TrimFlags, S(TrimFlags) | 0x4);
      SetD(TrimPosition, 20);
    }
  } else {
    SetD(TrimFlags, 0);
    SetD(TrimPosition, 0);
  }
}

void Finishing::FlagWordByModel() {
  if (ModelIn(model_, model_sets::kFinishingRule7)) {
    Copy(SettingsFlags);
    Copy(Sec4Field17);
  } else if (ModelIn(model_, model_sets::kFinishingRule10)) {
    Follow(SettingsFlags, 0x4000);
  } else {
    SetD(SettingsFlags, Dv(SettingsFlags) & ~0x4000u);
  }
  Copy(Sec4Field8);
  Follow(SettingsFlags, 0x10000000);
  const bool banded = (S(SettingsFlags) & 0x10000000) != 0;
  for (const SettingsField& f : {Sec4Field21, Sec4Field22, Sec4Field23, Sec4Field24}) SetD(f, banded ? S(f) : 0);
}

bool MediaTypeAllowed(DWORD media, DWORD flags) {
  if (media == 266 && !(flags & 0x40)) return false;
  if (media == 404 && !(flags & 0x80)) return false;
  return true;
}

void Finishing::InsertedSheets() {
  if (!(capability_ & 0x8000000) || !(flags_ & 0x100)) {
    if (S(PerfectBinding) == 1) {
      SetProp(DM_Id(DevmodeItem::PageOptionFlags), Prop(DM_Id(DevmodeItem::PageOptionFlags), 4) & ~kFlagDuplex, 4);
      SetProp(DM_Id(DevmodeItem::PageArrangement), 0, 1);
      Simplex();
    }
    SetD(PerfectBinding, 0);
    const bool letter = MergeLocaleWord(c_) == kLocaleEnglishUs;
    SetD(CoverSheetSize, letter ? 17 : 8);
    SetD(FinishedPaperSize, letter ? 1 : 9);
    SetD(BodyPaperSize, letter ? 1 : 9);
    SetD(Sec4Field36, Dv(Sec4Field36) & ~0xAu);
    for (const SettingsField& f : {CoverLaidOut, Sec4Field30, CoverSpine, TrimAngleSide, TrimAngleTop, TrimAngleBottom,
                                   PrintPositionAdjust, CoverHeightAdjust, CoverWidthAdjust, TrimPositionAdjust})
      SetD(f, 0);
    SetD(CoverSheetSource, 404);
    return;
  }
  for (const SettingsField& f : {PerfectBinding, CoverLaidOut, Sec4Field30, CoverSpine, CoverSheetSize,
                                 FinishedPaperSize, BodyPaperSize, TrimAngleSide, TrimAngleTop, TrimAngleBottom,
                                 PrintPositionAdjust, CoverHeightAdjust, CoverWidthAdjust, TrimPositionAdjust})
    Copy(f);
  Follow(Sec4Field36, 0x4 | 0x8);
  const DWORD media = S(CoverSheetSource);
  if (MediaTypeAllowed(media, media == 265 || media == 266 ? wordA_ : flags_)) {
    Copy(CoverSheetSource);
  } else {
    SetD(CoverSpine, 0);
    SetD(CoverSheetSource, 404);
  }
}

void Finishing::DuplexAgainstPaper() {
  const SHORT paper = OutputPaper();
  if (paper == kPaperUnnamed) {
    // A custom page that a paper source feeds under a named size keeps its two-sided setting.
    for (DWORD i = 0; i < PrivateSourceEntry::kCount && PrivateSourcePaper(i, PrivateSourceEntry::kSourceId) != 0;
         ++i) {
      const SHORT entryPaper = PrivateSourcePaper(i, PrivateSourceEntry::kPaperId);
      if (entryPaper == -3 || entryPaper == 4327 || entryPaper == 4328) return;
    }
  }
  const PaperCapability cap = MergePaperCapability(c_, paper);
  if (!cap.present) return;
  const DWORD gutter = S(GutterFlags);
  const bool wide = paper == 6 || paper == 11;
  const DWORD l = Prop(DM_Id(DevmodeItem::PageArrangement), 1) & 0xFF;
  if (cap.duplex == 0 && (Prop(DM_Id(DevmodeItem::PageOptionFlags), 4) & kFlagDuplex) && l != kTwoSided &&
      S(PerfectBinding) == 0 && (!wide || !(gutter & 0x2))) {
    SetProp(DM_Id(DevmodeItem::PageOptionFlags), Prop(DM_Id(DevmodeItem::PageOptionFlags), 4) & ~kFlagDuplex, 4);
    Simplex();
  }
  if ((cap.twoSided == 0 && l == kTwoSided && !((gutter & 0x2) && wide)) ||
      (cap.twoSided == 1 && l == kTwoSided && optionTwo_ && !(gutter & kGutterKeepsDuplex))) {
    SetProp(DM_Id(DevmodeItem::PageOptionFlags), Prop(DM_Id(DevmodeItem::PageOptionFlags), 4) & ~kFlagDuplex, 4);
    SetProp(DM_Id(DevmodeItem::PageArrangement), 0, 1);
    Simplex();
  }
}

// Folding stays on the papers large enough to fold when the job has no mixed sizes.
void Finishing::FoldPaper() {
  if (Dv(MixedSizeMode) != 0) return;
  const DWORD paper = static_cast<DWORD>(OutputPaper());
  const bool foldable = ModelIn(model_, model_sets::kOutputBinRow8) ? In(paper, {1, 3, 4, 5, 8, 9, 12, 17})
                                                                    : In(paper, {3, 4, 8, 12, 17});
  if (!foldable)
    SetProp(DM_Id(DevmodeItem::FinishingFlags), Prop(DM_Id(DevmodeItem::FinishingFlags), 4) & ~kFinFold, 4);
}

BOOL Finishing::Run() {
  w_ = Prop(DM_Id(DevmodeItem::FinishingFlags), 4);
  f_ = Prop(DM_Id(DevmodeItem::PageOptionFlags), 4);
  l_ = Prop(DM_Id(DevmodeItem::PageArrangement), 1) & 0xFF;
  bool readable = false;
  optionTwo_ = MergeOutputPaperIsTwo(c_, nullptr, &readable);
  if (!readable) return FALSE;
  const bool settings = src_ != nullptr && dst_ != nullptr;
  if (settings) {
    Copy(FoldKind);
    Copy(FoldMode);
    SetD(SettingsFlags, (Dv(SettingsFlags) & kFlagsDecided) | (S(SettingsFlags) & ~kFlagsDecided));
  }
  DuplexUnit();
  if (settings) {
    RestrictedDuplex();
    for (const SettingsField& f : {Refine, PrintSpLevel, PrintSpeedLevel, PrintSpeedLevel2}) Copy(f);
  }
  PairBits();
  SortGroup();
  if (settings) CollationDefault();
  if (MergeDescriptionFeature(c_, kFeatureStaple) == 0 && (w_ & kFinStaple)) SetW((w_ & ~kFinStaple) | kFinNoCollation);
  if (settings) OffsetSetting();
  PublicCollation();
  if (settings) {
    SetD(LineControl, InFinishingGroup(model_, FG::S2) ? S(LineControl) : 0);
    if (InFinishingGroup(model_, FG::S3)) Copy(PrintFace);
    InsertedSheetMedia();
    FurtherCopies();
    OutputBin();
    SecureAndFlags();
  }
  SortGroupOfModels();
  if (settings) FinisherModes();
  Stapling();
  if (settings) OtherFinishing();
  if (!ModelRules()) return FALSE;
  WriteBack();
  if (settings) {
    MixedSizes();
    Trimming();
    FlagWordByModel();
    InsertedSheets();
    // The inserted-sheet bits of the flag word by model.
    if (InFinishingGroup(model_, FG::T1)) {
      Copy(SettingsFlags);
      if (!(capability_ & 0x1) && (Dv(SettingsFlags) & kFlagsInsertMedia))
        SetD(SettingsFlags, Dv(SettingsFlags) & ~(kFlagsInsertMedia | kFlagsInsertSecond | kFlagsInsertAlt));
    } else if (ModelIn(model_, model_sets::kFinishingRule11)) {
      Copy(SettingsFlags);
      if (!(Dv(SettingsFlags) & kFlagsInsertMedia))
        SetD(SettingsFlags, Dv(SettingsFlags) & ~(kFlagsInsertMedia | kFlagsInsertSecond | kFlagsInsertAlt));
    }
    // The job offset stays the user's choice: the printer's defaults set it on models without a
    // finisher too, and a devmode must print the same job before and after a merge.
    Follow(SettingsFlags, kFlagsJobOffset);
    DuplexAgainstPaper();
  }
  if ((Prop(DM_Id(DevmodeItem::SpecialPages), 1) & 0xFF) == kStapleModeSaddle) Simplex();
  if (settings) {
    FoldPaper();
    if ((S(FoldMode) & 0x1) && !In(static_cast<DWORD>(OutputPaper()), {1, 9})) SetD(FoldMode, Dv(FoldMode) & ~0x1u);
    Copy(Sec4Field45);
  }
  return TRUE;
}

}  // namespace

BOOL MDL_ReconcileFinishing(SettingsMergeContext* c) {
  Finishing finishing(c);
  return finishing.Run();
}
