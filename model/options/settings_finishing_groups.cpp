/*
 * Decides, per printer model, whether a requested value may stay with the given finisher code and
 * accessory flags, and tells whether a model belongs to a named group. AllowedOutputBin hands the
 * request to Judge, which tries the model sets from top to bottom; the first set that holds the
 * model decides alone. Within that row, code and flags select a short list of permitted values.
 * Nothing is stored between calls, so the answer rests on the arguments and the constant model
 * sets.
 */
#include "model/options/settings_finishing_groups.h"
#include "model/options/model_id_sets.h"
#include "model_data/model_id_set_data.h"

#include <initializer_list>

namespace {

using Values = std::initializer_list<DWORD>;

// G3 and Z1 have no set here, because InFinishingGroup derives them from the others.
constexpr ModelIdSet kS1 = model_sets::kFinishingGroupS1;
constexpr ModelIdSet kS2 = model_sets::kFinishingGroupS2;
constexpr ModelIdSet kS3 = model_sets::kFinishingGroupS3;
constexpr ModelIdSet kS4 = model_sets::kFinishingGroupS4;
constexpr ModelIdSet kG1 = model_sets::kFinishingGroupG1;
constexpr ModelIdSet kG2 = model_sets::kFinishingGroupG2;
constexpr ModelIdSet kY1 = model_sets::kFinishingGroupY1;
constexpr ModelIdSet kY2 = model_sets::kFinishingGroupY2;
constexpr ModelIdSet kZ2 = model_sets::kFinishingGroupZ2;
constexpr ModelIdSet kP1 = model_sets::kFinishingGroupP1;
constexpr ModelIdSet kT1 = model_sets::kFinishingGroupT1;

// The braced list behind `set` lives only until the calling expression ends, so it may be read
// here but not kept.
bool In(DWORD v, Values set) {
  for (DWORD x : set)
    if (x == v) return true;
  return false;
}
// Both ends count: 25 to 30 accepts 25 and 30.
bool InRange(DWORD v, DWORD first, DWORD last) { return v >= first && v <= last; }

// What a model row decides for one value: allowed, not allowed, or left as it is.
enum class Verdict { Allowed, Refused, Kept };

// Never gives Kept; a row returns that itself for combinations it has no list for.
Verdict Check(bool allowed) { return allowed ? Verdict::Allowed : Verdict::Refused; }

// The staple-and-punch sets most finishers share.
Verdict StapleFive(DWORD v, DWORD flags) { return Check(In(v, {0, 5, 7}) || (v == 12 && (flags & 0x10))); }
// Flag 0x20 swaps 9 for 10 and 11, while 0 and 4 stand in both lists. Value 9 passes with flags 0
// and is refused with 0x20.
Verdict PunchTwoOrThree(DWORD v, DWORD flags) {
  return Check((flags & 0x20) ? In(v, {0, 4, 10, 11}) : In(v, {0, 4, 9}));
}
Verdict SaddleSet(DWORD v, DWORD code, DWORD flags) {
  const bool side = (flags & 0x10) != 0;
  const bool wide = (flags & 0x20) != 0;
  if (code == 0x1A) {
    // Both flags together have to be tested before either alone: with flags 0x30, value 5 belongs
    // to this list, but the next one would refuse it.
    if (side && wide) return Check(In(v, {0, 5, 7, 12}));
    if (side) return Check(In(v, {0, 6, 8}));
    if (wide) return Check(In(v, {0, 5, 7}));
  }
  return Verdict::Refused;
}

// A row that matches the model returns in every branch, so the order of rows matters wherever two
// sets share a model.
Verdict Judge(LONG m, DWORD code, DWORD flags, DWORD v) {
  if (ModelIn(m, model_sets::kOutputBinRow1)) {
    if (code == 0x15) return StapleFive(v, flags);
    if (code == 0x1A) return SaddleSet(v, code, flags);
    if (code == 0x12 || code == 0x13) return Check(In(v, {0, 4, 9, 15}));
    if (code == 0 && (flags & 0x10)) return Check(In(v, {0, 6, 8}));
    if (code == 0x27 && (flags & 0x20)) return Check(In(v, {0, 5, 7}));
    return Verdict::Refused;
  }
  if (ModelIn(m, model_sets::kOutputBinRow2)) {
    if (code == 0x15 || (code == 0x27 && (flags & 0x20))) return Check(In(v, {0, 5, 7}));
    return Verdict::Refused;
  }
  if (ModelIn(m, model_sets::kOutputBinRow3)) {
    if (code == 0x15) return StapleFive(v, flags);
    if (code == 0x17 && (flags & 0x10)) return Check(In(v, {0, 6, 8}));
    if (code == 0x18 || code == 0x19) return PunchTwoOrThree(v, flags);
    return Verdict::Refused;
  }
  if (ModelIn(m, model_sets::kOutputBinRow4)) {
    if (code == 0x18 || code == 0x19) return PunchTwoOrThree(v, flags);
    return Verdict::Refused;
  }
  if (ModelIn(m, model_sets::kOutputBinRow5)) {
    if (code == 0x10 || code == 0x11) return Check(In(v, {0, 4, 9, 15}));
    if (code == 0x0F) return Check(In(v, {0, 13, 14}));
    return Verdict::Refused;
  }
  if (ModelIn(m, model_sets::kOutputBinRow6)) {
    // With both 0x200 and 0x400 set this line wins: 18 stays and 15 is refused. With neither,
    // codes 0x2A and 0x2B fall through to the general list at the end of the row.
    if ((code == 0x2A || code == 0x2B) && (flags & 0x200)) return Check(In(v, {0, 16, 17, 18}));
    if ((code == 0x2A || code == 0x2B) && (flags & 0x400)) return Check(In(v, {0, 15, 16, 17}));
    if (code == 0x12) return Check(In(v, {0, 13, 14}));
    return Check(In(v, {0, 6, 9, 18}));
  }
  if (ModelIn(m, model_sets::kOutputBinRow7)) {
    if (code == 0x2C || code == 0x2D) return Check(In(v, {0, 1, 2, 3}));
    return Verdict::Refused;
  }
  if (ModelIn(m, model_sets::kOutputBinRow13)) {
    // The two flags exclude each other in this row: with both set, no inner test matches and the
    // value is refused for any code.
    const bool a = (flags & 0x80) != 0;
    const bool b = (flags & 0x800) != 0;
    if (code == 0 && a && !b) return Check(In(v, {0, 23, 24}));
    if (code == 0 && b && !a) return Check(v == 0 || InRange(v, 25, 30));
    if (code == 0x28 || code == 0x29) {
      if (!a && !b) return Check(In(v, {0, 21, 22}));
      if (a && !b) return Check(v == 0 || InRange(v, 21, 24));
      if (b && !a) return Check(In(v, {0, 21, 22}) || InRange(v, 25, 30));
    }
    return Verdict::Refused;
  }
  if (ModelIn(m, model_sets::kOutputBinRow8)) {
    if (code == 0x2E || code == 0x2F) return Check(In(v, {0, 4, 10, 11}));
    // Unlike most rows, other codes leave the value untouched here instead of refusing it.
    return Verdict::Kept;
  }
  if (ModelIn(m, model_sets::kOutputBinRow9)) {
    if (code == 0x31 || code == 0x32) return Check(In(v, {0, 4, 9, 15}));
    if (code == 0x30 && (flags & 0x10)) return Check(In(v, {0, 6, 8}));
    if (code == 0x15) return StapleFive(v, flags);
    return Verdict::Refused;
  }
  if (ModelIn(m, model_sets::kOutputBinRow10)) {
    if (code == 0x15) return StapleFive(v, flags);
    if (code == 0x1A) return SaddleSet(v, code, flags);
    if (In(code, {0x33, 0x34, 0x12, 0x13})) return Check(In(v, {0, 4, 9, 15}));
    if (code == 0 && (flags & 0x10)) return Check(In(v, {0, 6, 8}));
    return Verdict::Refused;
  }
  if (ModelIn(m, model_sets::kOutputBinRow11)) {
    // Compares the whole flag word, not one bit: value 4 passes with flags 0x80 but is refused
    // with 0x81. Flags 0x180 skip this line and reach the 0x80 and 0x100 test below.
    if (code == 0 && flags == 0x80) return Check(In(v, {0, 4, 19}));
    if ((code == 0x28 || code == 0x29) && !(flags & 0x80)) return Check(In(v, {0, 4, 9}));
    if (code == 0x28 || code == 0x29) return Check(v == 0 || InRange(v, 16, 19));
    if ((flags & 0x80) && (flags & 0x100)) return Check(In(v, {0, 7, 13, 19}));
    return Verdict::Refused;
  }
  if (ModelIn(m, model_sets::kOutputBinRow14)) {
    if (code == 0x18 || code == 0x19) return PunchTwoOrThree(v, flags);
    if (code == 0x35 || code == 0x36) return Check(In(v, {0, 4, 10, 11}));
    return Verdict::Refused;
  }
  if (ModelIn(m, model_sets::kOutputBinRow12)) {
    if (code == 0x15) return StapleFive(v, flags);
    if (code == 0x17 && (flags & 0x10)) return Check(In(v, {0, 6, 8}));
    if (In(code, {0x12, 0x13, 0x33, 0x34})) return PunchTwoOrThree(v, flags);
    // Also reached by code 0x17 without flag 0x10, so any value then passes unchanged.
    return Verdict::Kept;
  }
  // A model that no row lists keeps its value, whatever the code and flags.
  return Verdict::Kept;
}

}  // namespace

bool InFinishingGroup(LONG m, FinishingGroup group) {
  switch (group) {
    case FinishingGroup::S1: return ModelIn(m, kS1);
    case FinishingGroup::S2: return ModelIn(m, kS2);
    case FinishingGroup::S3: return ModelIn(m, kS3);
    case FinishingGroup::S4: return ModelIn(m, kS4);
    case FinishingGroup::G1: return ModelIn(m, kG1);
    case FinishingGroup::G2: return ModelIn(m, kG2);
    // G3 is whatever G1 and G2 leave over, so a model found in no set at all belongs to it.
    case FinishingGroup::G3: return !ModelIn(m, kG1) && !ModelIn(m, kG2);
    case FinishingGroup::Y1: return ModelIn(m, kY1);
    case FinishingGroup::Y2: return ModelIn(m, kY2);
    case FinishingGroup::Z1: return ModelIn(m, kY2);  // the same models as Y2
    case FinishingGroup::Z2: return ModelIn(m, kZ2);
    case FinishingGroup::P1: return ModelIn(m, kP1);
    case FinishingGroup::T1: return ModelIn(m, kT1);
  }
  // Answers for a group value outside the listed cases.
  return false;
}

// Allowed and Kept both return the value; only Refused turns it into 0. Since 0 comes back as 0
// under every verdict, rows can refuse outright without testing for it.
DWORD AllowedOutputBin(LONG model, DWORD finisherCode, DWORD accessoryFlags, DWORD value) {
  return Judge(model, finisherCode, accessoryFlags, value) == Verdict::Refused ? 0 : value;
}
