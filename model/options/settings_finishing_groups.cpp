#include "model/options/settings_finishing_groups.h"

#include <initializer_list>

namespace {

using Values = std::initializer_list<DWORD>;

constexpr ModelIdSet kS1 = {1018, 1019, 1023, 1025, {1027, 1030}, 2015, 2016, 2020, 2021, 2028, 2029, {2034, 2036},
                            {2041, 2045}, {2061, 2063}, {2086, 2090}};
constexpr ModelIdSet kS2 = {1003, {1006, 1012}, {1015, 1017}, 1021, 1026, {2010, 2012}, 2014, 2017, 2019, {2024, 2031},
                            2034, 2044, 2047, 2048, 2060, 2064, 2071, 2072, {2076, 2079}, {2081, 2083}, 2091, 2092};
constexpr ModelIdSet kS3 = {2012, 2014, 2017, 2019, {2024, 2027}, 2030, 2031, 2047, 2048, 2060, 2064, 2071, 2072,
                            2078, 2079, 2081, 2082, 2091, 2092};
constexpr ModelIdSet kS4 = {1003, {1005, 1007}, 1011, 1018, {1021, 1023}, 1025, 1026, 1030, {2010, 2012},
                            {2014, 2016}, 2024, {2026, 2031}, {2034, 2037}, 2039, {2042, 2045}, 2047, 2053, 2055,
                            2060, 2063, 2065, 2066, 2069, 2072, 2073, {2076, 2079}, {2082, 2084}, {2087, 2095}, 2098,
                            2099};
constexpr ModelIdSet kG1 = {1005, 1022, 2010, 2011, {2028, 2031}, {2034, 2036}, {2042, 2044}, 2047, 2048, 2060, 2072,
                            {2076, 2079}, {2081, 2083}, {2088, 2092}};
constexpr ModelIdSet kG2 = {1018, 1019, 1023, 1025, {1027, 1030}, 2015, 2016, 2020, 2021, {2037, 2040}, {2053, 2058},
                            2061, 2062, {2065, 2069}, 2071, 2073, 2074, 2080, 2084, 2085, {2093, 2095}, 2098, 2099};
constexpr ModelIdSet kY1 = {1003, {1006, 1012}, {1015, 1019}, 1021, 1023, {1025, 1030}, 2012, {2014, 2017},
                            {2019, 2021}, {2024, 2027}, 2030, 2031, {2037, 2040}, 2047, 2048, {2053, 2058},
                            {2060, 2062}, {2064, 2069}, {2071, 2074}, {2076, 2085}, {2091, 2095}, 2098, 2099};
constexpr ModelIdSet kY2 = {1005, 1022, 2010, 2011, 2028, 2029, {2034, 2036}, {2042, 2044}, {2088, 2090}};
constexpr ModelIdSet kZ2 = {1003, {1006, 1012}, {1015, 1019}, 1021, 1023, {1025, 1030}, 2012, {2014, 2017},
                            {2019, 2021}, {2024, 2027}, {2037, 2040}, 2047, 2048, 2054, {2056, 2058}, 2061, 2062,
                            2064, 2067, 2068, 2071, 2072, 2074, {2076, 2079}, {2081, 2083}, 2085, 2091, 2092};
constexpr ModelIdSet kP1 = {1006, 1007, {1009, 1012}, {1015, 1017}, 2012, 2014, 2017, 2019, {2024, 2027}, 2064};
constexpr ModelIdSet kT1 = {{1005, 1007}, 1011, 1022, {2010, 2012}, 2014, 2024, {2026, 2029}, {2034, 2036},
                            {2042, 2045}, 2047, 2063, 2071, 2072, {2076, 2079}, 2082, 2083, {2087, 2092}};

bool In(DWORD v, Values set) {
  for (DWORD x : set)
    if (x == v) return true;
  return false;
}
bool InRange(DWORD v, DWORD first, DWORD last) { return v >= first && v <= last; }

// What a model row decides for one value: allowed, not allowed, or left as it is.
enum class Verdict { Allowed, Refused, Kept };

Verdict Check(bool allowed) { return allowed ? Verdict::Allowed : Verdict::Refused; }

// The staple-and-punch sets most finishers share.
Verdict StapleFive(DWORD v, DWORD flags) { return Check(In(v, {0, 5, 7}) || (v == 12 && (flags & 0x10))); }
Verdict PunchTwoOrThree(DWORD v, DWORD flags) {
  return Check((flags & 0x20) ? In(v, {0, 4, 10, 11}) : In(v, {0, 4, 9}));
}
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

Verdict Judge(LONG m, DWORD code, DWORD flags, DWORD v) {
  if (ModelIn(m, {2010, 2011, 2028, 2029, 2034, 2044})) {
    if (code == 0x15) return StapleFive(v, flags);
    if (code == 0x1A) return SaddleSet(v, code, flags);
    if (code == 0x12 || code == 0x13) return Check(In(v, {0, 4, 9, 15}));
    if (code == 0 && (flags & 0x10)) return Check(In(v, {0, 6, 8}));
    if (code == 0x27 && (flags & 0x20)) return Check(In(v, {0, 5, 7}));
    return Verdict::Refused;
  }
  if (ModelIn(m, {2035, 2036, 2043, 2088, 2089})) {
    if (code == 0x15 || (code == 0x27 && (flags & 0x20))) return Check(In(v, {0, 5, 7}));
    return Verdict::Refused;
  }
  if (ModelIn(m, {1025, 1028, {2037, 2040}, 2057, 2058})) {
    if (code == 0x15) return StapleFive(v, flags);
    if (code == 0x17 && (flags & 0x10)) return Check(In(v, {0, 6, 8}));
    if (code == 0x18 || code == 0x19) return PunchTwoOrThree(v, flags);
    return Verdict::Refused;
  }
  if (ModelIn(m, {1023, 1027, 2016, 2021, {2053, 2056}})) {
    if (code == 0x18 || code == 0x19) return PunchTwoOrThree(v, flags);
    return Verdict::Refused;
  }
  if (ModelIn(m, {1029, 1030, 2015, 2020, 2061, 2062})) {
    if (code == 0x10 || code == 0x11) return Check(In(v, {0, 4, 9, 15}));
    if (code == 0x0F) return Check(In(v, {0, 13, 14}));
    return Verdict::Refused;
  }
  if (ModelIn(m, {{2065, 2068}, 2084, 2085})) {
    if ((code == 0x2A || code == 0x2B) && (flags & 0x200)) return Check(In(v, {0, 16, 17, 18}));
    if ((code == 0x2A || code == 0x2B) && (flags & 0x400)) return Check(In(v, {0, 15, 16, 17}));
    if (code == 0x12) return Check(In(v, {0, 13, 14}));
    return Check(In(v, {0, 6, 9, 18}));
  }
  if (ModelIn(m, {2069, 2080})) {
    if (code == 0x2C || code == 0x2D) return Check(In(v, {0, 1, 2, 3}));
    return Verdict::Refused;
  }
  if (m == 2071) {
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
  if (ModelIn(m, {2072, 2078, 2079, 2082, 2091, 2092})) {
    if (code == 0x2E || code == 0x2F) return Check(In(v, {0, 4, 10, 11}));
    return Verdict::Kept;
  }
  if (ModelIn(m, {2073, 2074, 2098, 2099})) {
    if (code == 0x31 || code == 0x32) return Check(In(v, {0, 4, 9, 15}));
    if (code == 0x30 && (flags & 0x10)) return Check(In(v, {0, 6, 8}));
    if (code == 0x15) return StapleFive(v, flags);
    return Verdict::Refused;
  }
  if (ModelIn(m, {2076, 2077, 2083})) {
    if (code == 0x15) return StapleFive(v, flags);
    if (code == 0x1A) return SaddleSet(v, code, flags);
    if (In(code, {0x33, 0x34, 0x12, 0x13})) return Check(In(v, {0, 4, 9, 15}));
    if (code == 0 && (flags & 0x10)) return Check(In(v, {0, 6, 8}));
    return Verdict::Refused;
  }
  if (ModelIn(m, {2047, 2048, 2081})) {
    if (code == 0 && flags == 0x80) return Check(In(v, {0, 4, 19}));
    if ((code == 0x28 || code == 0x29) && !(flags & 0x80)) return Check(In(v, {0, 4, 9}));
    if (code == 0x28 || code == 0x29) return Check(v == 0 || InRange(v, 16, 19));
    if ((flags & 0x80) && (flags & 0x100)) return Check(In(v, {0, 7, 13, 19}));
    return Verdict::Refused;
  }
  if (m == 2093) {
    if (code == 0x18 || code == 0x19) return PunchTwoOrThree(v, flags);
    if (code == 0x35 || code == 0x36) return Check(In(v, {0, 4, 10, 11}));
    return Verdict::Refused;
  }
  if (ModelIn(m, {2094, 2095})) {
    if (code == 0x15) return StapleFive(v, flags);
    if (code == 0x17 && (flags & 0x10)) return Check(In(v, {0, 6, 8}));
    if (In(code, {0x12, 0x13, 0x33, 0x34})) return PunchTwoOrThree(v, flags);
    return Verdict::Kept;
  }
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

DWORD AllowedOutputBin(LONG model, DWORD finisherCode, DWORD accessoryFlags, DWORD value) {
  return Judge(model, finisherCode, accessoryFlags, value) == Verdict::Refused ? 0 : value;
}
