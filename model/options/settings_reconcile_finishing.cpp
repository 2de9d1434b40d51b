// Finishing, duplex and collation of a merged devmode against the printer's duplex unit, staple
// capability and finisher. Section 4 of the settings comes over from the source first; the
// rules below then remove what this printer cannot do.
#include "model/options/devmode_property.h"
#include "model/options/model_id_sets.h"
#include "model_data/model_id_set_data.h"
#include "model/options/settings_block_layout.h"
#include "model/options/settings_merge_access.h"

using namespace settings_field;
using namespace private_field;

namespace {

inline constexpr DWORD kPropPaperFlags = 0x20010;   // F, 32-bit: 0x1 duplex
inline constexpr DWORD kPropScalingMode = 0x20012;  // L, 8-bit: 2 two-sided
inline constexpr DWORD kPropFinishing = 0x60001;    // W, 32-bit
inline constexpr DWORD kPropStapleMode = 0x90002;   // 8-bit
inline constexpr BYTE kSection4 = 4;
inline constexpr DWORD kTwoSided = 2;
inline constexpr SHORT kDmDuplexSimplex = 1;

inline constexpr DWORD kFinCollate = 0x1;
inline constexpr DWORD kFinStaple = 0x10;
inline constexpr DWORD kFinNoCollation = 0x100;
inline constexpr DWORD kFinGroupedBit = 0x800;
inline constexpr DWORD kFinSortGroup = 0x3C00;  // 0x400, 0x800, 0x1000, 0x2000
inline constexpr DWORD kFlagFinishingCollate = 0x20;  // F bit following the collate bit
inline constexpr DWORD kStapleModeSaddle = 3;
inline constexpr DWORD kStapleModeDuplex = 4;
inline constexpr DWORD kFeatureDuplex = 6;
inline constexpr DWORD kFeatureStaple = 14;
inline constexpr DWORD kDuplexNeedsUnit = 1;
inline constexpr DWORD kOptionDuplexUnit = 0x1;  // OptionWordB

void CopySection(SettingsMergeContext* c, BYTE tag) {
  const SettingsSectionRange range = SettingsSection(tag);
  for (std::size_t i = range.first; i < range.first + range.count; ++i) {
    const SettingsField& f = kSettingsFields[i];
    for (std::size_t k = 0; k < f.count; ++k)
      SetSettingsField(c->destinationSettings, f, GetSettingsField(c->sourceSettings, f, k), k);
  }
}

// Working values of the destination, written back only when a rule changed them.
struct FinishingState {
  DWORD w, f, l;
  bool markW, markF, markL;
};

void SetPublicCollation(DEVMODEW* d, DWORD w) {
  DWORD fields = DevmodeU32(d, devmode_offset::kFields);
  SHORT collate = 0;
  if (w & kFinCollate) collate = 1;
  else if (w & kFinNoCollation) collate = 0;
  else if (w & (kFinStaple | kFinGroupedBit)) collate = 1;
  const bool named = (w & (kFinCollate | kFinNoCollation | kFinStaple | kFinGroupedBit)) != 0;
  fields = named ? (fields | kDmFieldCollate) : (fields & ~kDmFieldCollate);
  SetDevmodeU32(d, devmode_offset::kFields, fields);
  SetDevmodeU16(d, devmode_offset::kCollate, static_cast<WORD>(collate));
}

// The sort group: some models always name one, others none.
void SortGroupRule(FinishingState& s, LONG model) {
  if (ModelIn(model, model_sets::kSortGroup)) {
    if (!(s.w & kFinSortGroup)) {
      s.w |= 0x400;
      s.markW = true;
    }
  } else if (s.w & kFinSortGroup) {
    s.w &= ~kFinSortGroup;
    s.markW = true;
  }
}

// Per-model limits of duplex and collation with the device setting; FALSE when it cannot be read.
BOOL ModelFinishingRules(SettingsMergeContext* c, FinishingState& s, LONG model) {
  HostInterface* h = c->host;
  DEVMODEW* d = c->destination;
  const DWORD wordB = MergePrivateWord(c, OptionWordB);
  auto settingIsTwo = [&](bool* two) {
    bool readable = false;
    *two = MergeOutputPaperIsTwo(c, nullptr, &readable);
    return readable;
  };
  auto uncollate = [&](DWORD cleared) {
    s.w = (s.w & ~cleared) | kFinNoCollation;
    s.markW = true;
  };
  auto followCollate = [&](bool on) {
    s.f = on ? (s.f | kFlagFinishingCollate) : (s.f & ~kFlagFinishingCollate);
    s.markF = true;
  };
  bool two = false;
  if (ModelIn(model, model_sets::kCollationStapleDuplex)) {
    if (!(wordB & kOptionDuplexUnit) && (MDL_GetDevPropWord(h, d, kPropStapleMode, 1) & 0xFF) == kStapleModeDuplex)
      MDL_SetDevPropWord(h, d, kPropStapleMode, 0, 1);
    if (!settingIsTwo(&two)) return FALSE;
    if (two) uncollate(0x1);
  } else if (ModelIn(model, model_sets::kCollationUncollate5)) {
    if (!settingIsTwo(&two)) return FALSE;
    if (two) uncollate(0x1 | 0x4);
  } else if (ModelIn(model, model_sets::kCollationNoCollation)) {
    if (!settingIsTwo(&two)) return FALSE;
    if (two) {
      s.w &= ~0x4u;
      if (!(wordB & 0x8)) s.w = (s.w & ~0x11u) | kFinNoCollation;
      s.markW = true;
    }
  } else if (ModelIn(model, model_sets::kCollationByMemory)) {
    if (!settingIsTwo(&two)) return FALSE;
    if (two && MergePrivateWord(c, InitialWord44) < 0x00FA0000) uncollate(0x11);
  } else if (ModelIn(model, model_sets::kCollationFollows)) {
    followCollate((s.w & kFinCollate) != 0);
  } else if (ModelIn(model, model_sets::kCollationFollowsUnless8)) {
    followCollate(!(wordB & 0x8) && (s.w & kFinCollate));
  } else if (ModelIn(model, model_sets::kCollationDuplexStapleNeedsUnit)) {
    if (!settingIsTwo(&two)) return FALSE;
    if ((MDL_GetDevPropWord(h, d, kPropStapleMode, 1) & 0xFF) == kStapleModeDuplex && (!(wordB & kOptionDuplexUnit) || two))
      MDL_SetDevPropWord(h, d, kPropStapleMode, 0, 1);
  }
  return TRUE;
}

}  // namespace

BOOL MDL_ReconcileFinishing(SettingsMergeContext* c) {
  DEVMODEW* d = c->destination;
  HostInterface* h = c->host;
  FinishingState s{MDL_GetDevPropWord(h, d, kPropFinishing, 4), MDL_GetDevPropWord(h, d, kPropPaperFlags, 4),
                   MDL_GetDevPropWord(h, d, kPropScalingMode, 1) & 0xFF, false, false, false};
  bool readable = false;
  MergeOutputPaperIsTwo(c, nullptr, &readable);
  if (!readable) return FALSE;
  const bool settings = c->sourceSettings != nullptr && c->destinationSettings != nullptr;
  if (settings) CopySection(c, kSection4);

  // Two-sided printing needs the optional duplex unit where the printer has it as an option.
  if (MergeDescriptionFeature(c, kFeatureDuplex) == kDuplexNeedsUnit &&
      !(MergePrivateWord(c, OptionWordB) & kOptionDuplexUnit)) {
    if (s.l == kTwoSided) s.l = 0;
    s.f &= ~0x1u;
    SetDevmodeU16(d, devmode_offset::kDuplex, kDmDuplexSimplex);
    s.markF = s.markL = true;
  }
  const LONG model = MergeModelOf(d);
  SortGroupRule(s, model);
  // No stapling on a printer without the capability: the set stays collated instead.
  if (MergeDescriptionFeature(c, kFeatureStaple) == 0 && (s.w & kFinStaple)) {
    s.w = (s.w & ~kFinStaple) | kFinNoCollation;
    s.markW = true;
  }
  SetPublicCollation(d, s.w);
  if (!ModelFinishingRules(c, s, model)) return FALSE;

  if (s.markW) MDL_SetDevPropWord(h, d, kPropFinishing, s.w, 4);
  if (s.markF) MDL_SetDevPropWord(h, d, kPropPaperFlags, s.f, 4);
  if (s.markL) MDL_SetDevPropWord(h, d, kPropScalingMode, s.l, 1);
  // Staple mode 3 is printed one-sided.
  if ((MDL_GetDevPropWord(h, d, kPropStapleMode, 1) & 0xFF) == kStapleModeSaddle)
    SetDevmodeU16(d, devmode_offset::kDuplex, kDmDuplexSimplex);
  return TRUE;
}
