// The output-bin values and finishing groups compiled from the model data, against the rules as
// they were written by hand before they became data.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "model/options/model_id_sets.h"
#include "model/options/settings_finishing_groups.h"
#include "model_data/model_id_set_data.h"

namespace {

using Values = std::initializer_list<DWORD>;

// HandWrittenGroup reads these sets, which come from the compiled model data. The group test
// therefore checks which set stands behind each group, not the model numbers inside a set.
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

bool In(DWORD v, Values set) {
  for (DWORD x : set)
    if (x == v) return true;
  return false;
}
// Both ends count, so InRange(v, 25, 30) takes six values.
bool InRange(DWORD v, DWORD first, DWORD last) { return v >= first && v <= last; }

// What a model row decides for one value: allowed, not allowed, or left as it is.
enum class Verdict { Allowed, Refused, Kept };

Verdict Check(bool allowed) { return allowed ? Verdict::Allowed : Verdict::Refused; }

// The staple-and-punch sets most finishers share.
Verdict StapleFive(DWORD v, DWORD flags) { return Check(In(v, {0, 5, 7}) || (v == 12 && (flags & 0x10))); }
// Flag 0x20 swaps the set instead of widening it: 9 passes without the flag and is refused with
// it, while 10 and 11 need it.
Verdict PunchTwoOrThree(DWORD v, DWORD flags) {
  return Check((flags & 0x20) ? In(v, {0, 4, 10, 11}) : In(v, {0, 4, 9}));
}
// Both flags together have a set of their own, so that test must come first. With flags 0x30 the
// value 12 is allowed and 6 is refused; with 0x10 alone it is the other way round. Neither flag,
// or another code, gives Refused.
Verdict SaddleSet(DWORD v, DWORD code, DWORD flags) {
  const bool side = (flags & 0x10) != 0;
  const bool wide = (flags & 0x20) != 0;
  if (code == 0x1A) {
    if (side && wide) return Check(In(v, {0, 5, 7, 12}));
    if (side) return Check(In(v, {0, 6, 8}));
    if (wide) return Check(In(v, {0, 5, 7}));
  }
  return Verdict::Refused;
}

// The first row set that holds the model decides, and within it the first rule that fits code and
// flags. Each row's block ends in a return, so later rows are not consulted for that model. The
// tests are not in number order (Row13 comes before Row8, Row14 before Row12), and moving a block
// could change the answer for a model that is in two sets. A model in no set gets Kept.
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
  // Flag 0x200 is tested before 0x400, so with both set 18 is allowed and 15 is refused. Codes
  // 0x2A and 0x2B with neither flag fall through to the last set, as does any code without a rule;
  // this row has no plain refusal at its end.
  if (ModelIn(m, model_sets::kOutputBinRow6)) {
    if ((code == 0x2A || code == 0x2B) && (flags & 0x200)) return Check(In(v, {0, 16, 17, 18}));
    if ((code == 0x2A || code == 0x2B) && (flags & 0x400)) return Check(In(v, {0, 15, 16, 17}));
    if (code == 0x12) return Check(In(v, {0, 13, 14}));
    return Check(In(v, {0, 6, 9, 18}));
  }
  if (ModelIn(m, model_sets::kOutputBinRow7)) {
    if (code == 0x2C || code == 0x2D) return Check(In(v, {0, 1, 2, 3}));
    return Verdict::Refused;
  }
  // The two flags exclude each other: with both set, each code is refused. For codes 0x28 and 0x29
  // the base values 21 and 22 stay, flag 0x80 adds 23 and 24, and flag 0x800 adds 25 to 30. Code 0
  // needs exactly one of the flags.
  if (ModelIn(m, model_sets::kOutputBinRow13)) {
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
  // A code without a rule leaves the value alone here, so code 0x40 with value 30 stays 30, where
  // Row7 would turn it into 0.
  if (ModelIn(m, model_sets::kOutputBinRow8)) {
    if (code == 0x2E || code == 0x2F) return Check(In(v, {0, 4, 10, 11}));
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
  // Code 0 needs flags equal to 0x80, not merely that bit. With flags 0x180 it passes on to the
  // last rule, which allows 7 and 13 but no longer 4. Codes 0x28 and 0x29 are settled by the two
  // middle rules, so that last rule does not see them.
  if (ModelIn(m, model_sets::kOutputBinRow11)) {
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
  // The end of this row is Kept, so code 0x17 without flag 0x10 leaves the value unchanged; in
  // Row3 the same code and flags are refused.
  if (ModelIn(m, model_sets::kOutputBinRow12)) {
    if (code == 0x15) return StapleFive(v, flags);
    if (code == 0x17 && (flags & 0x10)) return Check(In(v, {0, 6, 8}));
    if (In(code, {0x12, 0x13, 0x33, 0x34})) return PunchTwoOrThree(v, flags);
    return Verdict::Kept;
  }
  return Verdict::Kept;
}


// G3 is defined by exclusion, so it also holds for negative and very large model numbers that no
// set lists. A number outside the enumerators leaves the switch and gives false.
bool HandWrittenGroup(LONG m, FinishingGroup group) {
  switch (group) {
    case FinishingGroup::S1: return ModelIn(m, kS1);
    case FinishingGroup::S2: return ModelIn(m, kS2);
    case FinishingGroup::S3: return ModelIn(m, kS3);
    case FinishingGroup::S4: return ModelIn(m, kS4);
    case FinishingGroup::G1: return ModelIn(m, kG1);
    case FinishingGroup::G2: return ModelIn(m, kG2);
    case FinishingGroup::G3: return !ModelIn(m, kG1) && !ModelIn(m, kG2);
    case FinishingGroup::Y1: return ModelIn(m, kY1);
    case FinishingGroup::Y2: return ModelIn(m, kY2);
    case FinishingGroup::Z1: return ModelIn(m, kY2);  // the same models as Y2
    case FinishingGroup::Z2: return ModelIn(m, kZ2);
    case FinishingGroup::P1: return ModelIn(m, kP1);
    case FinishingGroup::T1: return ModelIn(m, kT1);
  }
  return false;
}


// Allowed and Kept both return the value, so only a refusal shows in the result. Value 0 comes
// back as 0 under any verdict, which is why it proves nothing about a rule.
DWORD HandWrittenBin(LONG model, DWORD code, DWORD flags, DWORD value) {
  return Judge(model, code, flags, value) == Verdict::Refused ? 0 : value;
}

// The range passes 0xFFFF, so a model number cut to 16 bits would show up: 65537 would be taken
// for 1.
constexpr LONG kLastModel = 70000;
// Negative numbers and both ends of the 32-bit range. 0xFFFF and 0x10000 also lie in the scanned
// range; testing them twice does no harm.
const LONG kFarModels[] = {-1, -70000, INT32_MIN, 70001, 0xFFFF, 0x10000, INT32_MAX};

const ModelIdSet kRowSets[] = {
    model_sets::kOutputBinRow1,  model_sets::kOutputBinRow2,  model_sets::kOutputBinRow3,  model_sets::kOutputBinRow4,
    model_sets::kOutputBinRow5,  model_sets::kOutputBinRow6,  model_sets::kOutputBinRow7,  model_sets::kOutputBinRow8,
    model_sets::kOutputBinRow9,  model_sets::kOutputBinRow10, model_sets::kOutputBinRow11, model_sets::kOutputBinRow12,
    model_sets::kOutputBinRow13, model_sets::kOutputBinRow14,
};

// Which of the output-bin sets a model is in: the hand-written rules asked nothing else of it.
unsigned Signature(LONG model) {
  unsigned s = 0;
  // Row n sets bit n - 1: a model in Row1 and Row3 gives 5, a model in no row gives 0.
  for (size_t i = 0; i < std::size(kRowSets); ++i)
    if (ModelIn(model, kRowSets[i])) s |= 1u << i;
  return s;
}

// Every finisher code a byte holds and two it does not; every combination of the accessory flags
// a rule names, bits no rule names, and flags with every bit; every value the allowed sets
// can hold and some they cannot.
std::vector<DWORD> Codes() {
  std::vector<DWORD> codes;
  for (DWORD c = 0; c <= 0xFF; ++c) codes.push_back(c);
  // The low byte is 0x15, a code with rules, so a lookup that looked at one byte would wrongly
  // apply them.
  codes.push_back(0x115);
  codes.push_back(0xFFFFFFFF);
  return codes;
}
std::vector<DWORD> Flags() {
  const DWORD bits[] = {0x10, 0x20, 0x80, 0x100, 0x200, 0x400, 0x800};
  std::vector<DWORD> flags;
  // Each number from 0 to 127 picks a subset of the seven bits; 5 picks the first and third, which
  // gives 0x90.
  for (unsigned combination = 0; combination < 1u << std::size(bits); ++combination) {
    DWORD f = 0;
    for (size_t b = 0; b < std::size(bits); ++b)
      if (combination & (1u << b)) f |= bits[b];
    flags.push_back(f);
  }
  flags.push_back(0x1);
  // This has bit 0x80 but is not equal to 0x80, which tells the exact comparison in Row11 from a
  // bit test.
  flags.push_back(0x80 | 0x1000);
  flags.push_back(0xFFFFFFFF);
  return flags;
}
std::vector<DWORD> BinValues() {
  std::vector<DWORD> values;
  for (DWORD v = 0; v <= 33; ++v) values.push_back(v);
  // 261 is 0x105, so cut to a byte it would pass for the allowed value 5.
  for (DWORD v : {255u, 261u, 0xFFFFFFFFu}) values.push_back(v);
  return values;
}

// The first case where the compiled rows and the hand-written rules part, or "".
struct Comparison {
  size_t cases = 0;
  std::string first;
  void Check(LONG model, DWORD code, DWORD flags, DWORD value) {
    ++cases;
    const DWORD compiled = AllowedOutputBin(model, code, flags, value), hand = HandWrittenBin(model, code, flags, value);
    // The count goes up before this return, so it covers the cases after a mismatch too. The text
    // is built once, for the first mismatch, which keeps string work out of the loops.
    if (compiled == hand || !first.empty()) return;
    std::ostringstream o;
    o << "model " << model << " code 0x" << std::hex << code << " flags 0x" << flags << std::dec << " value " << value
      << ": compiled " << compiled << ", hand-written " << hand;
    first = o.str();
  }
};

TEST(AllowedOutputBinRows, GiveEveryModelTheHandWrittenValues) {
  Comparison full, probe;
  const std::vector<DWORD> codes = Codes(), flags = Flags(), values = BinValues();
  // Each kind of model in full: every code, flag combination and value.
  std::map<unsigned, LONG> kinds;
  std::vector<LONG> models;
  for (LONG m = 0; m <= kLastModel; ++m) models.push_back(m);
  for (LONG m : kFarModels) models.push_back(m);
  // emplace keeps the model already stored, so the first model with a signature stands for its
  // kind.
  for (LONG m : models) kinds.emplace(Signature(m), m);
  // Fourteen row sets and the models in none of them call for at least 15 kinds. With fewer, the
  // full comparison would pass over some rules, so the test stops here.
  ASSERT_GE(kinds.size(), std::size(kRowSets) + 1);
  // Judge looks at a model only through its row sets, so one model speaks for its kind on the
  // hand-written side. That keeps the full run to 258 codes, 131 flag words and 37 values a kind,
  // about 1.25 million cases.
  for (auto [signature, model] : kinds)
    for (DWORD c : codes)
      for (DWORD f : flags)
        for (DWORD v : values) full.Check(model, c, f, v);
  EXPECT_EQ(full.first, "") << "of " << full.cases << " cases in full";
  // Every model on a case each hand-written line decides.
  const DWORD probes[][3] = {
      {0x15, 0x10, 12}, {0x1A, 0x10, 6}, {0x1A, 0x30, 12}, {0x12, 0, 15},    {0, 0x10, 6},     {0x27, 0x20, 7},
      {0x17, 0x10, 8},  {0x18, 0x20, 10}, {0x18, 0, 9},    {0x10, 0, 15},    {0x0F, 0, 14},    {0x2A, 0x200, 18},
      {0x2A, 0x400, 15}, {0x12, 0, 13},   {0x40, 0, 18},   {0x2C, 0, 3},     {0, 0x80, 24},    {0, 0x800, 27},
      {0x28, 0, 21},    {0x28, 0x80, 23}, {0x2E, 0, 11},   {0x31, 0, 15},    {0x30, 0x10, 8},  {0x33, 0, 15},
      {0, 0x80, 19},    {0x28, 0x80, 17}, {0, 0x180, 13},  {0x35, 0, 11},    {0x33, 0x20, 10}, {0x40, 0, 30},
  };
  // This covers the compiled side for the models that the full run left out. The probe values are
  // not 0, so a refusal always differs from a value let through.
  for (LONG m : models)
    for (const DWORD* p : probes) probe.Check(m, p[0], p[1], p[2]);
  EXPECT_EQ(probe.first, "") << "of " << probe.cases << " cases over every model";
}

TEST(FinishingGroupSets, HoldTheHandWrittenGroups) {
  std::vector<LONG> models;
  for (LONG m = 0; m <= kLastModel; ++m) models.push_back(m);
  for (LONG m : kFarModels) models.push_back(m);
  // The loop relies on the enumerators from S1 to T1 being consecutive; a group placed after T1
  // would not be tested. ASSERT ends the test at the first difference instead of reporting
  // thousands of models.
  for (int g = static_cast<int>(FinishingGroup::S1); g <= static_cast<int>(FinishingGroup::T1); ++g)
    for (LONG m : models)
      ASSERT_EQ(InFinishingGroup(m, static_cast<FinishingGroup>(g)), HandWrittenGroup(m, static_cast<FinishingGroup>(g)))
          << "group " << g << " model " << m;
}

}  // namespace
