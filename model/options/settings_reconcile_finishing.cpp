// Finishing, duplex and collation of a merged devmode against the printer's duplex unit, staple
// capability and finisher. Section 4 of the settings comes over from the source first; the
// rules below then remove what this printer cannot do.
#include "model/options/devmode_property.h"
#include "model/options/settings_block_layout.h"
#include "model/options/settings_merge_access.h"

using namespace settings_field;
using namespace private_field;

namespace {

inline constexpr DWORD kPropPaperFlags = 0x20010;   // F, 32-bit: 0x1 duplex
inline constexpr DWORD kPropScalingMode = 0x20012;  // L, 8-bit: 2 two-sided
inline constexpr DWORD kPropFinishing = 0x60001;    // W, 32-bit
inline constexpr BYTE kSection4 = 4;
inline constexpr DWORD kTwoSided = 2;
inline constexpr SHORT kDmDuplexSimplex = 1;

inline constexpr DWORD kFinCollate = 0x1;
inline constexpr DWORD kFinStaple = 0x10;
inline constexpr DWORD kFinNoCollation = 0x100;
inline constexpr DWORD kFinGroupedBit = 0x800;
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
  // No stapling on a printer without the capability: the set stays collated instead.
  if (MergeDescriptionFeature(c, kFeatureStaple) == 0 && (s.w & kFinStaple)) {
    s.w = (s.w & ~kFinStaple) | kFinNoCollation;
    s.markW = true;
  }
  SetPublicCollation(d, s.w);

  if (s.markW) MDL_SetDevPropWord(h, d, kPropFinishing, s.w, 4);
  if (s.markF) MDL_SetDevPropWord(h, d, kPropPaperFlags, s.f, 4);
  if (s.markL) MDL_SetDevPropWord(h, d, kPropScalingMode, s.l, 1);
  return TRUE;
}
