// Allowed-value lists of the model data: the rows that say, by a model's set, its finisher code
// and its accessory flags, which values of a setting may stand; their reading, their checks and
// their C++ rows. Also the sets made from other sets (the same models as one, or every model id
// outside some).
#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>

#include "tools/modeldata/model_data.h"

namespace modeldata {
namespace {

// A value's bit in the allowed-set word.
constexpr std::int64_t kHighestAllowedValue = 31;
constexpr std::int64_t kHighestFinisherCode = 0xFF;
// The ends of a signed 32-bit id, held in 64 bits so that one past a run's end, such as 0x7FFFFFFF
// + 1, does not overflow while a set is turned inside out.
constexpr std::int64_t kLowestModelId = -0x80000000ll, kHighestModelId = 0x7FFFFFFFll;

std::string At(const Where& w) { return w.file + ":" + std::to_string(w.line); }

// Decimal or 0x hexadecimal, no sign, at most max.
bool Unsigned(const std::string& s, std::int64_t max, std::int64_t* v) {
  std::int64_t value = 0;
  // The sign is refused before parsing, so "-0" fails too; *v is written on success and left alone
  // otherwise.
  if (s.empty() || s[0] == '-' || !ParseNumber(s, &value) || value > max) return false;
  *v = value;
  return true;
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Stores the cause and returns false, so that a failed check can be written as one return
// statement.
bool Why(std::string* why, const std::string& what) {
  *why = what;
  return false;
}

// "VALUE" or "FIRST..LAST" into the allowed-set word.
bool AllowedValue(const std::string& word, std::uint32_t* allowed, std::string* why) {
  // "3..7" splits into 3 and 7 and sets bits 3 to 7, which is 0xF8; a single "3" is handled as the
  // run 3..3.
  const size_t dots = word.find("..");
  std::int64_t first, last;
  const std::string range = " (0.." + std::to_string(kHighestAllowedValue) + ", or FIRST..LAST)";
  if (dots == std::string::npos) {
    if (!Unsigned(word, kHighestAllowedValue, &first)) return Why(why, "allowed value " + Quote(word) + " is not a value" + range);
    last = first;
  } else if (!Unsigned(word.substr(0, dots), kHighestAllowedValue, &first) ||
             !Unsigned(word.substr(dots + 2), kHighestAllowedValue, &last) || last <= first) {
    // "4..4" and "7..3" both end here, since a run must hold at least two values.
    return Why(why, "allowed values " + Quote(word) + " are not a rising range" + range);
  }
  for (std::int64_t v = first; v <= last; ++v) {
    const std::uint32_t bit = 1u << v;
    // The word gathers the values of the whole row, so in "1..4 3" the second mention of 3 is
    // refused.
    if (*allowed & bit) return Why(why, "allowed value " + std::to_string(v) + " given twice");
    *allowed |= bit;
  }
  return true;
}

// A row that an earlier row of its set always decides first: every code of it is the earlier
// row's, and the earlier row asks no flag it does not ask.
bool Covers(const AllowedValueRow& earlier, const AllowedValueRow& later) {
  if (!earlier.codes.empty()) {
    // The later row takes any code, and a list of codes cannot promise to match them all.
    if (later.codes.empty()) return false;
    for (std::int64_t c : later.codes)
      if (std::find(earlier.codes.begin(), earlier.codes.end(), c) == earlier.codes.end()) return false;
  }
  // Fewer flag demands match more models. An earlier row asking 0x1 covers a later one asking 0x3,
  // as 0x1 & ~0x3 is 0; the other way round, 0x3 & ~0x1 leaves 0x2 and the later row can still
  // decide.
  return (earlier.flagsSet & ~later.flagsSet) == 0 && (earlier.flagsClear & ~later.flagsClear) == 0;
}

using Runs = std::vector<std::pair<std::int64_t, std::int64_t>>;

// Whether some id of the runs lies in none of the taken runs.
bool HoldsAnyOutside(const Runs& runs, Runs taken) {
  // Sorted by start, the taken runs can be walked in one pass, with next as the lowest id not yet
  // found covered. For 5..9 against 1..6 and 8..8, next goes from 5 to 7 and the run at 8 stops
  // the walk, so id 7 lies outside.
  std::sort(taken.begin(), taken.end());
  for (auto [first, last] : runs) {
    std::int64_t next = first;
    for (auto [f, l] : taken) {
      // The runs after this one start no lower, so none of them can hold next either.
      if (f > next) break;
      next = std::max(next, l + 1);
    }
    if (next <= last) return true;
  }
  return false;
}

bool AnyCodeAndFlags(const AllowedValueRow& row) { return row.codes.empty() && row.flagsSet == 0 && row.flagsClear == 0; }


std::string Hex(std::uint32_t v) {
  // The longest result, 0xFFFFFFFFu, takes 11 characters and a terminating zero.
  char text[16];
  std::snprintf(text, sizeof text, "0x%Xu", v);
  return text;
}

}  // namespace

// Works from left to right: the set or "else", then the filters in any order, then the verdict.
// There must be at least one word, since w[0] is read at once. *row is reset first, its place in
// the file included, so the caller sets that afterwards; after a failure the row may be partly
// filled.
bool ParseAllowedValueRow(const std::vector<std::string>& w, AllowedValueRow* row, std::string* why) {
  *row = AllowedValueRow{};
  const std::string form = "a row is SET [code CODE...] [flags BITS] [without BITS] allow VALUE... | keep | refuse";
  size_t i = 1;
  // From here on an empty set name is what marks the "else" row.
  if (w[0] != "else") row->set = w[0];
  bool sawFlags = false, sawWithout = false;
  while (i < w.size() && (w[i] == "code" || w[i] == "flags" || w[i] == "without")) {
    if (row->set.empty()) return Why(why, "the 'else' row decides for every other model: it takes no " + Quote(w[i]));
    const std::string key = w[i++];
    if (key == "code") {
      // A filled list is mark enough of an earlier "code", because a "code" that names no code is
      // refused below.
      if (!row->codes.empty()) return Why(why, "a second 'code'");
      // The codes end at the first word that does not begin with a digit; that word is then taken
      // as the next filter or as the verdict.
      for (; i < w.size() && !w[i].empty() && w[i][0] >= '0' && w[i][0] <= '9'; ++i) {
        std::int64_t c;
        if (!Unsigned(w[i], kHighestFinisherCode, &c)) return Why(why, "finisher code " + Quote(w[i]) + " is not a code (0..0xFF)");
        if (std::find(row->codes.begin(), row->codes.end(), c) != row->codes.end())
          return Why(why, "finisher code " + w[i] + " given twice");
        row->codes.push_back(c);
      }
      if (row->codes.empty()) return Why(why, "'code' names no finisher code");
      continue;
    }
    bool& seen = key == "flags" ? sawFlags : sawWithout;
    if (seen) return Why(why, "a second " + Quote(key));
    seen = true;
    std::int64_t bits;
    // Zero bits would ask nothing, and the row would match as if the filter were not there.
    if (i >= w.size() || !Unsigned(w[i], 0xFFFFFFFFll, &bits) || bits == 0)
      return Why(why, Quote(key) + " takes the bits, a number other than 0");
    (key == "flags" ? row->flagsSet : row->flagsClear) = static_cast<std::uint32_t>(bits);
    ++i;
  }
  // With "flags 0x3 without 0x2" bit 0x2 would have to be set and clear at once.
  if (row->flagsSet & row->flagsClear) return Why(why, "flag bits both set and clear: the row can never match");
  if (i >= w.size()) return Why(why, form);
  const std::string verdict = w[i++];
  if (verdict == "keep" || verdict == "refuse") {
    if (i != w.size()) return Why(why, Quote(verdict) + " takes no value");
    // "refuse" leaves keep false and the allowed word 0, so no value has its bit set.
    row->keep = verdict == "keep";
    return true;
  }
  if (verdict != "allow") return Why(why, form + ", not " + Quote(verdict));
  if (i == w.size()) return Why(why, "'allow' names no value ('refuse' lets none stand)");
  for (; i < w.size(); ++i)
    if (!AllowedValue(w[i], &row->allowed, why)) return false;
  return true;
}

// Checks one list by itself, without looking at which models the sets hold. It keeps the names of
// the sets whose run of rows is over, and refuses a row that returns to one of them.
static bool CheckAllowedValueList(const AllowedValueList& list, std::string* why, Where* where) {
  auto fail = [why, where](const Where& at, const std::string& what) {
    *where = at;
    *why = what;
    return false;
  };
  if (list.rows.empty()) return fail(list.where, "allowed-values list " + Quote(list.name) + " has no rows");
  std::set<std::string> ended;
  for (size_t r = 0; r < list.rows.size(); ++r) {
    const AllowedValueRow& row = list.rows[r];
    if (row.set.empty()) {
      if (r + 1 != list.rows.size()) return fail(row.where, "the 'else' row must be the list's last");
      break;
    }
    if (ended.count(row.set))
      return fail(row.where, "set " + Quote(row.set) + " has rows already: a set's rows stand together");
    // The walk back stays within the rows of the same set and compares this row with them one at a
    // time, nearest first.
    const bool first = r == 0 || list.rows[r - 1].set != row.set;
    for (size_t e = r; !first && e-- > 0 && list.rows[e].set == row.set;)
      if (Covers(list.rows[e], row))
        return fail(row.where, "the row at " + At(list.rows[e].where) + " always decides before this one");
    const bool last = r + 1 == list.rows.size() || list.rows[r + 1].set != row.set;
    if (last) {
      // Without a row for any code and flags a model of the set would fall to another set's rows.
      if (!AnyCodeAndFlags(row))
        return fail(row.where, "the rows of set " + Quote(row.set) + " end without a row for any code and flags");
      ended.insert(row.set);
    }
  }
  // The loop accepts an "else" row in last place but does not demand one, so its absence shows
  // here.
  if (!list.rows.back().set.empty())
    return fail(list.rows.back().where, "allowed-values list " + Quote(list.name) + " ends without its 'else' row");
  return true;
}

// Needs the members of the sets as runs, those of derived sets too, so CheckData calls DeriveSets
// before this.
bool CheckAllowedValues(ModelData* data, std::string* error) {
  std::map<std::string, const IdSet*> sets;
  for (const IdSet& s : data->sets) sets[s.name] = &s;
  std::set<std::string> names;
  for (const AllowedValueList& list : data->allowedValues) {
    std::string why;
    Where where;
    if (!names.insert(list.name).second) {
      *error = At(list.where) + ": allowed-values list " + Quote(list.name) + " is named twice";
      return false;
    }
    if (!CheckAllowedValueList(list, &why, &where)) {
      *error = At(where) + ": " + why;
      return false;
    }
    // A set whose every model an earlier set of the list holds never decides.
    std::vector<const IdSet*> earlier;
    for (const AllowedValueRow& row : list.rows) {
      // A set's rows are known to stand together by now, so comparing with the set taken last is
      // enough to visit each set once.
      if (row.set.empty() || (!earlier.empty() && earlier.back()->name == row.set)) continue;
      auto it = sets.find(row.set);
      if (it == sets.end()) {
        *error = At(row.where) + ": allowed-values list " + Quote(list.name) + " names set " + Quote(row.set) +
                 ", which no file names";
        return false;
      }
      // The earlier sets count together: one holding 5..7 and one holding 8..9 leave nothing for a
      // later set holding 6..8.
      std::vector<std::pair<std::int64_t, std::int64_t>> taken;
      for (const IdSet* e : earlier) taken.insert(taken.end(), e->ranges.begin(), e->ranges.end());
      if (!HoldsAnyOutside(it->second->ranges, taken)) {
        *error = At(row.where) + ": every model of set " + Quote(row.set) + " is in a set listed before it";
        return false;
      }
      earlier.push_back(it->second);
    }
  }
  return true;
}

// Expects at least three words, as w[2] is read at once; SetLine sees to that. Whether the bases
// exist is left to DeriveSets, since they may be named further on or in another file.
bool ParseDerivedSet(const std::vector<std::string>& w, IdSet* set, std::string* why) {
  if (w[2] != "same-as" && w[2] != "outside")
    return Why(why, "a set made from others is 'set NAME same-as SET' or 'set NAME outside SET...'");
  set->derivation = w[2];
  set->bases.assign(w.begin() + 3, w.end());
  if (set->bases.empty()) return Why(why, Quote(w[2]) + " names no set");
  if (set->derivation == "same-as" && set->bases.size() != 1) return Why(why, "'same-as' names one set");
  return true;
}

// A base must be a plain set, whose runs CheckData has filled by now. The order in which derived
// sets are worked out therefore does not matter, and sets cannot be made from each other in a
// circle.
bool DeriveSets(ModelData* data, std::string* error) {
  std::map<std::string, const IdSet*> sets;
  for (const IdSet& s : data->sets) sets[s.name] = &s;
  for (IdSet& s : data->sets) {
    if (s.derivation.empty()) continue;
    std::vector<std::pair<std::int64_t, std::int64_t>> runs;
    for (const std::string& base : s.bases) {
      auto it = sets.find(base);
      if (it == sets.end() || !it->second->derivation.empty()) {
        *error = At(s.where) + ": set " + Quote(s.name) + " is made from " + Quote(base) +
                 (it == sets.end() ? ", which no file names" : ", itself made from other sets");
        return false;
      }
      runs.insert(runs.end(), it->second->ranges.begin(), it->second->ranges.end());
    }
    s.ranges.clear();
    if (s.derivation == "same-as") {
      s.ranges = runs;
      continue;
    }
    std::sort(runs.begin(), runs.end());
    // Stores the gaps between the sorted runs. Bases holding 5..7 and 9..9 give kLowestModelId..4,
    // 8..8 and 10..kHighestModelId. Overlapping or touching runs leave no gap, because next stays
    // past the furthest end met so far.
    std::int64_t next = kLowestModelId;
    for (auto [first, last] : runs) {
      if (first > next) s.ranges.push_back({next, first - 1});
      next = std::max(next, last + 1);
    }
    if (next <= kHighestModelId) s.ranges.push_back({next, kHighestModelId});
  }
  return true;
}

// Writes the row struct once, then for a list its code arrays followed by its rows, since the rows
// refer to the arrays by name. The text uses ModelIdSet, DWORD, std::span and the sets' symbols,
// so their declarations must come ahead of it.
std::string EmitAllowedValues(const ModelData& data) {
  std::ostringstream o;
  o << "\n// A row of an allowed-values list: the models, finisher codes and accessory flags it\n"
       "// matches, and the values it lets stand; the first matching row decides.\n";
  o << "struct AllowedValueRow {\n"
       "  ModelIdSet models;              // empty: every model (the closing row)\n"
       "  std::span<const DWORD> codes;   // empty: any finisher code\n"
       "  DWORD flagsSet;                 // accessory flag bits that must all be set\n"
       "  DWORD flagsClear;               // and those that must all be clear\n"
       "  bool keep;                      // any value stands\n"
       "  DWORD allowed;                  // else bit v: value v stands; any other value becomes 0\n"
       "};\n";
  for (const AllowedValueList& list : data.allowedValues) {
    const std::string symbol = SetSymbol(list.name);
    o << "\n// " << At(list.where) << "\n";
    for (size_t r = 0; r < list.rows.size(); ++r) {
      const AllowedValueRow& row = list.rows[r];
      if (row.codes.empty()) continue;
      // The row's index is part of the array's name, so rows without codes leave gaps: codes on
      // rows 0 and 2 give names ending in Codes0 and Codes2, and the row text below builds the
      // same names.
      o << "inline constexpr DWORD " << symbol << "Codes" << r << "[] = {";
      for (size_t i = 0; i < row.codes.size(); ++i) o << (i ? ", " : "") << Hex(static_cast<std::uint32_t>(row.codes[i]));
      o << "};\n";
    }
    o << "inline constexpr AllowedValueRow " << symbol << "[] = {\n";
    for (size_t r = 0; r < list.rows.size(); ++r) {
      const AllowedValueRow& row = list.rows[r];
      o << "    {" << (row.set.empty() ? "{}" : SetSymbol(row.set)) << ", ";
      if (row.codes.empty()) o << "{}";
      else o << symbol << "Codes" << r;
      o << ", " << Hex(row.flagsSet) << ", " << Hex(row.flagsClear) << ", " << (row.keep ? "true" : "false") << ", "
        << Hex(row.allowed) << "},  // " << At(row.where) << "\n";
    }
    o << "};\n";
  }
  return o.str();
}

}  // namespace modeldata
