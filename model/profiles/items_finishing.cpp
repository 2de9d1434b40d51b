// Finishing parameter records (entries 1 to 10): one record per process, worked out from the
// devmode and the paper size, or its off form.
#include <initializer_list>

#include "contracts/config/devmode_items.h"
#include "model/profiles/items.h"
#include "model/profiles/items_fields.h"
#include "model/profiles/profile_device.h"
#include "model/profiles/jpk_output.h"

namespace {

// Works out one FinishingRecord per process: kind 1 for stapling, 2 saddle, 3 punch, 4 Z-fold and
// 5 trim. The punch, saddle and Z-fold builders write the off form through Fill first and set a
// value only when the settings and the paper code allow it, so an unmatched case needs no further
// handling. The staple path can first translate the requested position for mixed-size jobs. The
// Default functions write a fixed off record without reading the device.
constexpr USHORT kNoCount = 0xFFFF;
constexpr USHORT kOnWithoutPosition = 10;
constexpr USHORT kZFoldOn = 11;

void Fill(FinishingRecord* r, USHORT kind, USHORT count, USHORT value) {
  r->kind = kind;
  r->count = count;
  r->value = value;
}

bool MixedSize(PDEV* d) { return PRF_SettingsField(d, settings_field::MixedSizeMode) == 1; }
// Read only after MixedSize has returned true; on its own the value decides nothing.
DWORD MixedCriterion(PDEV* d) { return PRF_SettingsField(d, settings_field::MixedSizeCriterion); }

// The user-defined paper counts as Letter while the PDL state says so.
USHORT EffectivePaper(PDEV* device, USHORT paper) {
  // Punch and Saddle apply this before their paper lists, so 256 passes where 1 is listed. The
  // staple and Z-fold records compare the code as passed.
  return paper == 256 && JPK_Paper256Flag(device) != 0 ? USHORT{1} : paper;
}

bool OneOf(USHORT paper, std::initializer_list<USHORT> list) {
  for (USHORT p : list) {
    if (p == paper) return true;
  }
  return false;
}

// C10 uses the fixed paper list in Punch, WithExecutive also takes paper 7, and Every skips the
// paper test.
enum class PunchList { C10, WithExecutive, Every };

DWORD Punch(PDEV* device, USHORT paper, FinishingRecord* r, PunchList list, bool needsDeviceFlag) {
  Fill(r, 3, kNoCount, 0);
  DWORD p = PRF_DevmodeProperty(device, DMPROP_BindingEdge_301, 1);
  // With needsDeviceFlag, a job without accessory bit 0x08 falls through to the per-paper rule
  // below, even if it mixes sizes.
  bool mixed = MixedSize(device) && PRF_SettingsField(device, settings_field::MixedSizeBinding) == 1 &&
               (!needsDeviceFlag || ((PRF_PrivateField(device, private_field::AccessoryFlags) & 0xFF) & 0x08));
  if (mixed) {
    DWORD c = MixedCriterion(device);
    // For mixed sizes the paper code is ignored and the edge only decides on or off: edges 0 to 3
    // all give 3.
    if ((c == 1 || c == 4 || c == 8 || c == 16) && p <= 3) r->value = 3;
    return 1;
  }
  paper = EffectivePaper(device, paper);
  bool punchable = list == PunchList::Every || OneOf(paper, {1, 3, 4, 5, 8, 9, 12, 13, 17}) ||
                   (list == PunchList::WithExecutive && paper == 7);
  // The record counts edges from 1 because 0 means off: edge 2 becomes 3, and an edge above 3
  // leaves the record off.
  if (punchable && p <= 3) r->value = static_cast<USHORT>(p + 1);
  return 1;
}

DWORD Saddle(PDEV* device, USHORT paper, DWORD layoutFlags, FinishingRecord* r, bool legalWithFeature) {
  Fill(r, 2, kNoCount, 0);
  paper = EffectivePaper(device, paper);
  // Either layout bit switches to the second paper list. Papers 6, 11 and 13 pass only without the
  // bits; 3, 4, 8, 12 and 17 only with one of them.
  if (!(layoutFlags & 0x08) && !(layoutFlags & 0x80000)) {
    if (OneOf(paper, {1, 6, 9, 11, 13})) r->value = kOnWithoutPosition;
  } else {
    if (OneOf(paper, {1, 3, 4, 8, 9, 12, 17})) r->value = kOnWithoutPosition;
    if (legalWithFeature && paper == 5 && (PRF_PrivateField(device, private_field::CapabilityWord) & 0x400)) {
      r->value = kOnWithoutPosition;
    }
  }
  return 1;
}

}  // namespace

// Single staples (9, 11, 15, 17) work on every listed paper, while the two-staple positions depend
// on the size group. Position 12 on paper 9 gives count 2, value 1; on paper 8 the off form stays,
// with count 1 and value 0.
DWORD MOP_StapleRecord_C09(PDEV* device, USHORT paperSize, FinishingRecord* r) {
  Fill(r, 1, 1, 0);
  bool small = OneOf(paperSize, {1, 9, 13});
  bool large = OneOf(paperSize, {3, 4, 5, 8, 12, 17});
  if (!small && !large) return 1;
  switch (PRF_DevmodeProperty(device, DMPROP_StaplePosition_315, 1)) {
    case 9: r->value = 5; break;
    case 10:
      if (large && paperSize != 5) {
        r->value = 3;
        r->count = 2;
      }
      break;
    case 11: r->value = 7; break;
    case 12:
      if (small) {
        r->value = 1;
        r->count = 2;
      }
      break;
    case 14:
      if (small) {
        r->value = 2;
        r->count = 2;
      }
      break;
    case 15: r->value = 6; break;
    case 16:
      if (large && paperSize != 5) {
        r->value = 4;
        r->count = 2;
      }
      break;
    case 17: r->value = 8; break;
    default: break;
  }
  return 1;
}

DWORD MOP_StapleRecord_C25(PDEV*, USHORT, FinishingRecord* r) {
  Fill(r, 1, 1, kOnWithoutPosition);
  return 1;
}

// Translates a staple position for mixed-size jobs. It comes back unchanged when sizes are not
// mixed, when the criterion is 2, or when the chosen table has no row for it.
BYTE PDL_TurnStaplePosition(PDEV* device, BYTE position) {
  if (!MixedSize(device)) return position;
  DWORD criterion = MixedCriterion(device);
  if (criterion == 2) return position;
  bool turned = criterion == 16 || (PRF_SettingsField(device, settings_field::FoldMode) & 0x02) != 0;
  struct Turn {
    BYTE from, to;
  };
  static constexpr Turn kTopLeft[] = {{9, 11}, {12, 10}, {15, 9}};
  static constexpr Turn kTopLeftTurned[] = {{15, 11}, {16, 10}, {17, 9}};
  static constexpr Turn kOther[] = {{11, 9}, {15, 9}};
  // Stays null with count 0 when the binding setting is not 1 and the job is turned, so the loop
  // is skipped.
  const Turn* table = nullptr;
  size_t count = 0;
  if (PRF_SettingsField(device, settings_field::MixedSizeBinding) == 1) {
    table = turned ? kTopLeftTurned : kTopLeft;
    count = 3;
  } else if (!turned) {
    table = kOther;
    count = 2;
  }
  for (size_t i = 0; i < count; ++i) {
    // Returning on the first match keeps the mapping to a single step: in kTopLeft 15 becomes 9
    // and is not then turned into 11.
    if (table[i].from == position) return table[i].to;
  }
  return position;
}

DWORD PDL_BuildStapleRecord(PDEV* device, USHORT, FinishingRecord* r) {
  struct Position {
    BYTE code;
    USHORT count;
    USHORT value;
  };
  // These counts and values match the cases in MOP_StapleRecord_C09, but no paper test applies
  // here.
  static constexpr Position kPositions[] = {{9, 1, 5},  {10, 2, 3}, {11, 1, 7}, {12, 2, 1},
                                            {14, 2, 2}, {15, 1, 6}, {16, 2, 4}, {17, 1, 8}};
  BYTE position =
      PDL_TurnStaplePosition(device, static_cast<BYTE>(PRF_DevmodeProperty(device, DMPROP_StaplePosition_315, 1)));
  // A position without a row keeps this off form. For a mixed job with binding 1, not turned,
  // position 12 becomes 10 and gives count 2, value 3.
  Fill(r, 1, kNoCount, 0);
  for (const Position& p : kPositions) {
    if (p.code == position) Fill(r, 1, p.count, p.value);
  }
  return 1;
}

void MOP_StapleRecordDefault_C09(PDEV*, FinishingRecord* r) { Fill(r, 1, kNoCount, 0); }
void MOP_StapleRecordDefault_C25(PDEV*, FinishingRecord* r) { Fill(r, 1, 1, 0); }

DWORD MOP_PunchRecord_C10(PDEV* d, USHORT paper, FinishingRecord* r) {
  return Punch(d, paper, r, PunchList::C10, false);
}
DWORD MOP_PunchRecord_C16(PDEV* d, USHORT paper, FinishingRecord* r) {
  return Punch(d, paper, r, PunchList::WithExecutive, true);
}
DWORD MOP_PunchRecord_C38(PDEV* d, USHORT paper, FinishingRecord* r) {
  return Punch(d, paper, r, PunchList::WithExecutive, false);
}
DWORD MOP_PunchRecord_C60(PDEV* d, USHORT paper, FinishingRecord* r) {
  return Punch(d, paper, r, PunchList::Every, false);
}
void MOP_PunchRecordDefault_C10(PDEV*, FinishingRecord* r) { Fill(r, 3, kNoCount, 0); }

DWORD MOP_SaddleRecord_C10(PDEV* d, USHORT paper, DWORD layoutFlags, FinishingRecord* r) {
  return Saddle(d, paper, layoutFlags, r, false);
}
DWORD MOP_SaddleRecord_C17(PDEV* d, USHORT paper, DWORD layoutFlags, FinishingRecord* r) {
  return Saddle(d, paper, layoutFlags, r, true);
}
void MOP_SaddleRecordDefault_C10(PDEV*, FinishingRecord* r) { Fill(r, 2, kNoCount, 0); }

DWORD MOP_ZFoldRecord_C10(PDEV* device, USHORT paper, FinishingRecord* r) {
  Fill(r, 4, kNoCount, 0);
  // Mixed sizes are judged by the criterion alone, other jobs by the paper alone. Criterion 16,
  // accepted for punching, does not turn folding on.
  if (MixedSize(device)) {
    DWORD c = MixedCriterion(device);
    if (c == 1 || c == 4 || c == 8) r->value = kZFoldOn;
  } else if (OneOf(paper, {3, 4, 8, 12, 17})) {
    r->value = kZFoldOn;
  }
  return 1;
}
void MOP_ZFoldRecordDefault_C10(PDEV*, FinishingRecord* r) { Fill(r, 4, kNoCount, 0); }

DWORD MOP_TrimRecord_C17(PDEV* device, USHORT, FinishingRecord* r) {
  bool on = PRF_SettingsField(device, settings_field::TrimFlags) & 0x01;
  Fill(r, 5, kNoCount, on ? kOnWithoutPosition : 0);
  return 1;
}

DWORD MOP_TrimRecord_C35(PDEV* device, USHORT, FinishingRecord* r) {
  if (PRF_SettingsField(device, settings_field::TrimFlags) & 0x01) {
    Fill(r, 5, kNoCount, kOnWithoutPosition);
    return 1;
  }
  // Kind and count are left as the caller had them. This is the only builder here that returns 0,
  // so the result must be checked before the record is used.
  r->value = 0;
  return 0;
}

void MOP_TrimRecordDefault_C17(PDEV*, FinishingRecord* r) { Fill(r, 5, kNoCount, 0); }
