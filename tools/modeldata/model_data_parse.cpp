// The reader of the model data files and the checks across them.
#include <algorithm>
#include <cctype>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>

#include "contracts/model/model_classes.h"
#include "contracts/model/model_ops_table.h"
#include "contracts/model/profile_tables.h"
#include "tools/modeldata/model_data.h"

namespace modeldata {
namespace {

// One column of a numeric table: its name and the range its stored field holds.
struct Column {
  // Used in messages; the values of a row are matched to columns by position.
  const char* name;
  std::int64_t min;
  std::int64_t max;
};
// The widest values that unsigned fields of 8, 16 and 32 bits hold; both ends of a range are
// allowed.
constexpr std::int64_t kU8 = 0xFF, kU16 = 0xFFFF, kU32 = 0xFFFFFFFFll;
constexpr std::int64_t kS32Min = -0x80000000ll, kS32Max = 0x7FFFFFFFll;
constexpr std::int64_t kTextFieldLimit = 0x1000;  // the largest text field a row or list may give

struct TableKind {
  const char* kind;
  std::vector<Column> columns;  // empty: the operations table
  // A table that only operation rows refer to (a "NAME:KIND" column), looked up by its first
  // column: a key given twice would never be reached the second time.
  bool rowTable = false;
  // Non-zero: each row ends in `textColumns` quoted texts, each held in a field of this many
  // UTF-16 units, its terminating zero among them.
  std::int64_t textSize = 0;
  // Counts only where textSize is not zero.
  size_t textColumns = 1;
};

// Built on the first call and kept for the whole run, so the pointers FindKind hands out stay
// valid. A new kind needs a row here before a data file can use it; one with no columns would be
// read as an operations table.
const std::vector<TableKind>& TableKinds() {
  static const std::vector<TableKind> kinds = {
      {"PaperSizeMap", {{"PaperId", 0, kU32}, {"MediaSizeCode", 0, kU32}, {"DevicePaperCode", 0, kU16}}},
      {"PaperSourceMap", {{"BinId", 0, kU32}, {"MediaSourceCode", 0, kU32}, {"TrayCode", 0, kU8}}},
      {"PrintableAreaTable",
       {{"PaperId", 0, kU32},
        {"TopMargin", kS32Min, kS32Max},
        {"LeftMargin", kS32Min, kS32Max},
        {"BottomMargin", kS32Min, kS32Max},
        {"RightMargin", kS32Min, kS32Max},
        {"PrintableLength", kS32Min, kS32Max},
        {"PrintableWidth", kS32Min, kS32Max}}},
      {"FormTable", {{"MediaSizeCode", 0, kU16}, {"DevicePaperCode", 0, kU16}, {"Width", 0, kU32}, {"Length", 0, kU32}}},
      {"MediaTypeMap", {{"MediaTypeId", 0, kU16}, {"MediumCode", 0, kU16}}},
      {"ModelOpsTable", {}},
      {"FeederGroups", {{"OptionBit", 0, kU32}, {"TextId", 0, kU32}}},
      {"AccessoryFlags", {{"MaskBit", 0, kU32}, {"Flag", 0, kU32}}},
      {"AccessoryCodes", {{"MaskBit", 0, kU32}, {"FinisherCode", 0, kU8}}},
      {"MediaCodeTable", {{"MediaTypeId", 0, kU16}, {"MediaCode", 0, kU8}}, true},
      {"MediaWordTable", {{"MediaTypeId", 0, kU16}}, true, 16},
      // A source's name, and its name while perfect binding is on (inserters renamed then).
      {"SourceNameTable", {{"SourceWord", -0x8000, 0x7FFF}}, true, 16, 2},
  };
  return kinds;
}

// Gives null for an unknown kind, which callers turn into an error at the data line.
const TableKind* FindKind(const std::string& kind) {
  for (const TableKind& k : TableKinds())
    if (kind == k.kind) return &k;
  return nullptr;
}

// The general block's fields, in their stored order, with their element count and range.
struct GeneralField {
  // The word that opens the field's line in a "general" block, and its key in ClassEntry::general.
  const char* name;
  int count;
  std::int64_t min;
  std::int64_t max;
};
// A "general" block must give all of these. When some are missing, the first one in this order is
// reported.
const std::vector<GeneralField>& GeneralFields() {
  static const std::vector<GeneralField> fields = {
      {"profileNumber", 1, 0, kU32}, {"jobFraming", 1, 0, kU8},     {"packetVersion", 1, 0, kU32},
      {"jobInfoDefault", 1, 0, kU8}, {"mediaTypeMode", 1, 0, kU8},  {"screenId", kScreenIdCount, kS32Min, kS32Max},
      {"fontSet", 1, 0, kU8},        {"modelKind", 1, 0, kU8},      {"headerStyle", 1, 0, kU8},
      {"interleaveStyle", 1, 0, kU8}, {"offsetKind", 1, 0, kU8},    {"skipNoOpPaint", 1, 0, kU8},
      {"lineJoinReset", 1, 0, kU8},  {"jobInfoKind", 1, 0, kU16},   {"glyphMode", 1, 0, kU32},
      {"flags", 1, 0, kU32},
  };
  return fields;
}

// The private block fields a model's rules may set or test; refresh steps set only the three
// recomputed words.
const std::set<std::string> kInitialTargets = {"AccessoryFlags", "OptionWordB", "DeviceClassWord", "MemorySize",
                                               "OptionCount",    "CapabilityWord", "FeatureWord", "ExtraWord"};
// A subset of the initial targets, so a field added for refresh steps belongs in both sets if it
// can also be set at initialisation.
const std::set<std::string> kRefreshTargets = {"CapabilityWord", "FeatureWord", "ExtraWord"};
const std::set<std::string> kConditionFields = {"AccountSwitch", "OptionCount", "PdlKind"};
const std::set<std::string> kCompares = {"=", "!=", "<", "<=", ">", ">="};

// Words that open a directive of their own: inside a block they mean its "end" is missing.
const std::set<std::string> kBlockOpeners = {"allowed-values", "class", "function", "general", "model", "set", "set-list", "table",
                                             "text-list"};

// Each word is both the directive in a class file and the table kind it refers to. CheckData
// demands four of them; FormTable and MediaTypeMap may be left out.
const char* const kClassTableKinds[] = {"PaperSizeMap", "PaperSourceMap", "PrintableAreaTable",
                                        "FormTable",    "MediaTypeMap",   "ModelOpsTable"};

// The parameter list of an entry, as written in the operations table.
std::string EntryParameters(int entry) {
// Expands to one test per entry and returns the parameter list as text, parentheses included.
// Stringizing keeps the spacing of the source, so the caller's test for "(PDEV*" would not match a
// list written "(PDEV *".
#define XL_MD_PARAMS(n, entryName, result, params) \
  if (entry == n) return #params;
  XL_MODEL_OPS_ENTRIES(XL_MD_PARAMS)
#undef XL_MD_PARAMS
  return "";
}

// The tables a model section refers to, by its directive.
const std::map<std::string, std::string> kModelTableDirectives = {
    {"feeder-groups", "FeederGroups"}, {"accessory-flags", "AccessoryFlags"}, {"accessory-codes", "AccessoryCodes"}};

// Compares the name with each entry of the operations table, so a new entry there is known here
// after a rebuild. Gives -1 for an unknown name, which callers test as below zero.
int EntryNumber(const std::string& name) {
#define XL_MD_ENTRY(n, entryName, result, params) \
  if (name == #entryName) return n;
  XL_MODEL_OPS_ENTRIES(XL_MD_ENTRY)
#undef XL_MD_ENTRY
  return -1;
}

bool ValidName(const std::string& s) {
  if (s.empty()) return false;
  // The cast matters: the character tests of the C library are undefined for a negative char,
  // which a UTF-8 byte can be.
  for (char c : s)
    if (!(std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '-'))
      return false;
  return true;
}

// Variant and function names must have the form of a C++ name: letters, digits and '_', not
// starting with a digit.
bool ValidIdentifier(const std::string& s) {
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}


std::string Quote(const std::string& s) { return "'" + s + "'"; }

// A line's words up to a '#' comment. A word opened by '"' is a text: it runs to the next '"'
// that no backslash escapes, spaces and '#' included (to the line's end when none closes it,
// which the text's reader then refuses).
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < line.size()) {
    const char c = line[at];
    // A '#' ends the line even inside a plain word: "abc#def" gives the word "abc".
    if (c == '#') break;
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++at;
      continue;
    }
    const size_t start = at;
    // A quote opens a text at the start of a word and nowhere else; inside a plain word it is an
    // ordinary character.
    if (c == '"') {
      // A backslash takes the next character with it, so an escaped quote does not close the text
      // and an escaped backslash does not escape the quote after it.
      for (++at; at < line.size() && line[at] != '"'; ++at)
        if (line[at] == '\\' && at + 1 < line.size()) ++at;
      if (at < line.size()) ++at;
    }
    while (at < line.size() && !std::isspace(static_cast<unsigned char>(line[at])) && line[at] != '#') ++at;
    // Characters that directly follow a closing quote stay in the same word, so the text's reader
    // sees them too.
    words.push_back(line.substr(start, at - start));
  }
  return words;
}

// Reads one file in one pass. index_ is the single cursor: the main loop, Block and the block
// handlers all move it, and Fail takes its line number from it. A handler therefore sets index_ to
// the line to blame before it fails, and leaves it on the block's "end" when it succeeds.
class Reader {
 public:
  Reader(const std::string& path, const std::string& text, ModelData* data) : path_(path), data_(data) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      // Blank and comment lines keep an empty entry, so that an index plus one is still the line
      // number. A carriage return before the line feed counts as space and disappears.
      lines_.push_back(Words(line));
    }
  }

  // The error pointer must be set before the first directive, since Fail writes through it. After
  // a failure the blocks already read stay in the shared data.
  bool Run(std::string* error) {
    error_ = error;
    for (index_ = 0; index_ < lines_.size(); ++index_) {
      const std::vector<std::string>& w = lines_[index_];
      if (w.empty()) continue;
      // A block handler returns with the cursor on its "end" line, and the loop's step then moves
      // past it.
      if (!Directive(w)) return false;
    }
    // The class is stored last because its fields, tables and models gather over the whole file.
    if (class_) data_->classes.push_back(*class_);
    return true;
  }

 private:
  int Line() const { return static_cast<int>(index_) + 1; }
  Where Here() const { return {path_, Line()}; }

  // Writes the message with the cursor's present line and returns false, so a check can end in one
  // return statement.
  bool Fail(const std::string& what) {
    *error_ = path_ + ":" + std::to_string(Line()) + ": " + what;
    return false;
  }

  // Both limits are allowed values. *v is written before the range is tested, so after a failure
  // it may hold a number out of range.
  bool Number(const std::string& s, std::int64_t min, std::int64_t max, const std::string& what, std::int64_t* v) {
    if (!ParseNumber(s, v)) return Fail(what + ": " + Quote(s) + " is not a number");
    if (*v < min || *v > max)
      return Fail(what + ": " + s + " is out of range " + std::to_string(min) + ".." + std::to_string(max));
    return true;
  }

  // n counts the directive word itself: a line with one value has n = 2.
  bool Arity(const std::vector<std::string>& w, size_t n) {
    if (w.size() != n) return Fail(Quote(w[0]) + " takes " + std::to_string(n - 1) + " value(s)");
    return true;
  }

  // The lines up to the closing "end" of a block opened on the current line.
  bool Block(std::vector<std::pair<int, std::vector<std::string>>>* body) {
    // Collects the lines that hold words, with their line numbers, and stops on the "end" line. If
    // that line is missing, the cursor goes back to the opening line, because that is where the
    // block to mend begins.
    const size_t open = index_;
    for (++index_; index_ < lines_.size(); ++index_) {
      const std::vector<std::string>& w = lines_[index_];
      if (w.empty()) continue;
      if (w[0] == "end") {
        if (w.size() != 1) return Fail("'end' takes no value");
        return true;
      }
      // Without this test a forgotten "end" would swallow the next block, and the fault would show
      // up far from its cause.
      if (kBlockOpeners.count(w[0])) {
        const int next = Line();
        index_ = open;
        return Fail(Quote(lines_[open][0]) + " block has no 'end' before line " + std::to_string(next));
      }
      body->push_back({Line(), w});
    }
    index_ = open;
    return Fail(Quote(lines_[open][0]) + " block has no 'end'");
  }

  // Callers test this before they touch class_, which is empty in a file without a class; the
  // order of the two in an || expression must stay.
  bool NeedClass(const std::string& directive) {
    if (!class_) return Fail(Quote(directive) + " outside a class file (no 'class' line before it)");
    return true;
  }

  // Handles the one-line directives itself and passes those that open a block to their handlers.
  // Words inside a block do not come through here, as Block has consumed them.
  bool Directive(const std::vector<std::string>& w) {
    const std::string& d = w[0];
    if (d == "class") {
      if (!Arity(w, 2)) return false;
      if (class_) return Fail("a second 'class' line: one class a file");
      // A model takes the class known when its block is read, so a later "class" line would leave
      // earlier models without one.
      if (seenOther_) return Fail("'class' must come before every other directive of the file");
      std::int64_t n;
      // Class numbers start at 1, as 0 stands for a model without a class.
      if (!Number(w[1], 1, kHighestModelClass, "class number", &n)) return false;
      class_ = ClassEntry{};
      class_->number = static_cast<std::uint32_t>(n);
      class_->where = Here();
      return true;
    }
    seenOther_ = true;
    if (d == "resolution") {
      if (!NeedClass(d) || !Arity(w, 2)) return false;
      // The resolution starts at -1 and a valid one is at least 1, so a value from 0 up means the
      // line was already read.
      if (class_->resolution >= 0) return Fail("a second 'resolution' line");
      return Number(w[1], 1, kU32, "resolution", &class_->resolution);
    }
    if (d == "general") return General(w);
    if (d == "table") return TableBlock(w);
    if (d == "model") return ModelBlock(w);
    if (d == "set") return SetLine(w);
    if (d == "set-list") return SetListBlock(w);
    if (d == "allowed-values") return AllowedValuesBlock(w);
    if (d == "function") return FunctionBlock(w);
    if (d == "text-list") return TextListBlock(w);
    if (d == "level") {
      if (!NeedClass(d) || !Arity(w, 3)) return false;
      if (!class_->levelRule.empty()) return Fail("a second 'level' line");
      if (w[1] != "older-ops-at-or-below" && w[1] != "variant-at-or-above")
        return Fail("level rule " + Quote(w[1]) + " is neither older-ops-at-or-below nor variant-at-or-above");
      class_->levelRule = w[1];
      // The level must fit a signed 16-bit number.
      return Number(w[2], -0x8000, 0x7FFF, "device level", &class_->level);
    }
    if (d == "level-media-types" || d == "level-ops") {
      if (!NeedClass(d) || !Arity(w, 2)) return false;
      // Both directives share the checks below and differ in the field they fill. Whether the
      // table exists, and whether a "level" rule goes with it, is for CheckData to decide.
      std::string& slot = d == "level-ops" ? class_->levelOps : class_->levelMediaTypes;
      if (!slot.empty()) return Fail("a second " + Quote(d) + " line");
      if (!ValidName(w[1])) return Fail("table name " + Quote(w[1]) + " is not lower case letters, digits and '-'");
      slot = w[1];
      return true;
    }
    for (const char* kind : kClassTableKinds) {
      if (d != kind) continue;
      if (!NeedClass(d) || !Arity(w, 2)) return false;
      if (class_->tables.count(d)) return Fail("a second " + Quote(d) + " line");
      if (!ValidName(w[1])) return Fail("table name " + Quote(w[1]) + " is not lower case letters, digits and '-'");
      class_->tables[d] = w[1];
      return true;
    }
    if (d == "end") return Fail("'end' without an open block");
    return Fail("unknown directive " + Quote(d));
  }

  bool General(const std::vector<std::string>& w) {
    if (!NeedClass(w[0]) || !Arity(w, 1)) return false;
    // A block read to its end has filled the map, so a filled map means an earlier block.
    if (!class_->general.empty()) return Fail("a second 'general' block");
    std::vector<std::pair<int, std::vector<std::string>>> body;
    const size_t open = index_;
    if (!Block(&body)) return false;
    const size_t close = index_;
    for (auto& [line, fw] : body) {
      // Puts the cursor on the row's own line, so that a failure below names that line and not the
      // "end".
      index_ = static_cast<size_t>(line - 1);
      const GeneralField* field = nullptr;
      for (const GeneralField& f : GeneralFields())
        if (fw[0] == f.name) field = &f;
      if (!field) return Fail("unknown general block field " + Quote(fw[0]));
      if (class_->general.count(fw[0])) return Fail("general block field " + Quote(fw[0]) + " given twice");
      // The count excludes the field's name, hence the one more: a field with one value has two
      // words.
      if (fw.size() != static_cast<size_t>(field->count) + 1)
        return Fail("general block field " + Quote(fw[0]) + " takes " + std::to_string(field->count) + " value(s)");
      std::vector<std::int64_t> values;
      for (size_t i = 1; i < fw.size(); ++i) {
        std::int64_t v;
        if (!Number(fw[i], field->min, field->max, fw[0], &v)) return false;
        values.push_back(v);
      }
      class_->general[fw[0]] = values;
    }
    for (const GeneralField& f : GeneralFields()) {
      if (class_->general.count(f.name)) continue;
      // A missing field has no line of its own, so the block's opening line is blamed.
      index_ = open;
      return Fail(std::string("general block lacks field ") + Quote(f.name));
    }
    // Back to the "end" line, or the main loop would read the rows of the block again as
    // directives.
    index_ = close;
    return true;
  }

  bool TableBlock(const std::vector<std::string>& w) {
    if (!Arity(w, 3)) return false;
    const TableKind* kind = FindKind(w[1]);
    if (!kind) return Fail("unknown table kind " + Quote(w[1]));
    if (!ValidName(w[2])) return Fail("table name " + Quote(w[2]) + " is not lower case letters, digits and '-'");
    // The kind is part of the key, so tables of different kinds may share a name. The map is
    // common to the files read so far, which is how a name taken in another file is found.
    const std::string key = w[1] + " " + w[2];
    if (data_->tables.count(key)) {
      const Where& first = data_->tables[key].where;
      return Fail(w[1] + " " + Quote(w[2]) + " is already named at " + first.file + ":" + std::to_string(first.line));
    }
    Table t;
    t.kind = w[1];
    t.name = w[2];
    t.where = Here();
    std::vector<std::pair<int, std::vector<std::string>>> body;
    const size_t open = index_;
    if (!Block(&body)) return false;
    const size_t close = index_;
    // Entries already given in this operations table; it stays empty for the other kinds.
    std::set<int> entries;
    for (auto& [line, rw] : body) {
      index_ = static_cast<size_t>(line - 1);
      if (kind->columns.empty()) {
        if (rw.size() != 2) return Fail("an operations row is an entry name and a variant name (or '-')");
        const int entry = EntryNumber(rw[0]);
        if (entry < 0) return Fail("unknown operations entry " + Quote(rw[0]));
        if (!entries.insert(entry).second) return Fail("operations entry " + Quote(rw[0]) + " given twice");
        if (rw[1] != "-" && !ValidIdentifier(rw[1])) return Fail("variant name " + Quote(rw[1]) + " is not a name");
        // "-" becomes an empty variant name, which is how an emptied entry is told from one the
        // table does not mention.
        t.installs.push_back({entry, rw[1] == "-" ? "" : rw[1]});
        continue;
      }
      // A row's width is its numbers plus its texts: a SourceNameTable row has one number and two
      // texts, so three words.
      const size_t texts = kind->textSize ? kind->textColumns : 0;
      const size_t width = kind->columns.size() + texts;
      if (rw.size() != width) {
        std::string names;
        for (const Column& c : kind->columns) names += std::string(names.empty() ? "" : " ") + c.name;
        for (size_t i = 0; i < texts; ++i) names += " TEXT";
        return Fail("a " + t.kind + " row has " + std::to_string(width) + " values (" + names + "), not " +
                    std::to_string(rw.size()));
      }
      std::vector<std::int64_t> row;
      for (size_t i = 0; i < kind->columns.size(); ++i) {
        std::int64_t v;
        if (!Number(rw[i], kind->columns[i].min, kind->columns[i].max, kind->columns[i].name, &v)) return false;
        row.push_back(v);
      }
      if (t.kind == "FormTable" && std::all_of(row.begin(), row.end(), [](std::int64_t v) { return v == 0; }))
        return Fail("an all-zero FormTable row: the closing entry is added, and no row before it may be zero");
      if (kind->rowTable)
        for (const std::vector<std::int64_t>& before : t.rows)
          if (before[0] == row[0])
            return Fail("a " + t.kind + " row for " + kind->columns[0].name + " " + std::to_string(row[0]) +
                        " is given twice: the first one is found");
      // The texts of the rows follow one another in a single list: with two text columns, those of
      // row r are at 2r and 2r + 1.
      for (size_t i = kind->columns.size(); i < rw.size(); ++i) {
        std::u16string text;
        if (!Text(rw[i], kind->textSize, &text)) return false;
        if (text.empty()) return Fail("a " + t.kind + " row's text is empty");
        t.texts.push_back(text);
      }
      t.rows.push_back(row);
    }
    // An empty or overlong table is a fault of the whole block, so its opening line is blamed.
    index_ = open;
    const size_t count = kind->columns.empty() ? t.installs.size() : t.rows.size();
    if (count == 0) return Fail(t.kind + " " + Quote(t.name) + " has no rows");
    // A FormTable may have one row fewer, which leaves room for its closing entry. Operations
    // tables are not counted against the limit; there the test for repeated entries bounds the
    // rows.
    const size_t limit = t.kind == "FormTable" ? kMaxTableEntries - 1 : kMaxTableEntries;
    if (!kind->columns.empty() && count > limit)
      return Fail(t.kind + " " + Quote(t.name) + " has " + std::to_string(count) + " rows, more than the readers count (" +
                  std::to_string(limit) + ")");
    index_ = close;
    // Stored after the last check, so a table that failed does not reach the shared data.
    data_->tables[key] = t;
    return true;
  }

  // Reads three words from *i and moves *i past them, which lets StepLine call it again after an
  // "and". On failure *i stays where it was.
  bool Condition(const std::vector<std::string>& w, size_t* i, modeldata::Condition* c) {
    if (*i + 3 > w.size()) return Fail("a condition is OPERAND OP VALUE");
    c->operand = w[*i];
    c->compare = w[*i + 1];
    if (!kConditionFields.count(c->operand)) return Fail("a condition cannot test " + Quote(c->operand));
    if (!kCompares.count(c->compare)) return Fail("unknown comparison " + Quote(c->compare));
    // The three names stand for fixed numbers, and for PdlKind alone; other operands, and a
    // PdlKind given as a number, go through the range check.
    const std::string& v = w[*i + 2];
    if (c->operand == "PdlKind" && v == "PCLXL") c->value = 0x200;
    else if (c->operand == "PdlKind" && v == "PCL5e") c->value = 0x100;
    else if (c->operand == "PdlKind" && v == "PCL5c") c->value = 0x110;
    else if (!Number(v, kS32Min, kU32, "condition value", &c->value)) return false;
    *i += 3;
    return true;
  }

  // Reads an "initial" or a "refresh" line, which share one form. Steps are kept in the order of
  // the file, in a list of their own for each of the two.
  bool StepLine(const std::vector<std::string>& w, Model* m) {
    const bool refresh = w[0] == "refresh";
    if (w.size() < 4) return Fail(Quote(w[0]) + " is FIELD = VALUE [if CONDITION [and CONDITION]...]");
    Step s;
    s.where = Here();
    s.target = w[1];
    const std::set<std::string>& targets = refresh ? kRefreshTargets : kInitialTargets;
    if (!targets.count(s.target)) return Fail(Quote(w[0]) + " cannot set " + Quote(s.target));
    if (w[2] == "|=") s.addBits = true;
    else if (w[2] != "=") return Fail("a step sets with '=' or adds bits with '|=', not " + Quote(w[2]));
    std::int64_t v;
    if (!Number(w[3], 0, kU32, s.target, &v)) return false;
    s.value = static_cast<std::uint32_t>(v);
    size_t i = 4;
    if (i < w.size()) {
      if (w[i] != "if") return Fail("after the value comes 'if', not " + Quote(w[i]));
      ++i;
      // In "refresh FeatureWord |= 0x4 if OptionCount > 1" the "if" is word 4, the condition takes
      // words 5 to 7, and i becomes 8, the number of words, which ends the loop. A trailing "and"
      // leaves no words, and the next condition fails.
      for (;;) {
        // The member function of the same name hides the struct here, so the type needs its
        // namespace.
        modeldata::Condition c;
        if (!Condition(w, &i, &c)) return false;
        s.conditions.push_back(c);
        if (i == w.size()) break;
        if (w[i] != "and") return Fail("conditions are joined by 'and', not " + Quote(w[i]));
        ++i;
      }
    }
    (refresh ? m->refresh : m->initial).push_back(s);
    return true;
  }

  bool OptionLevels(const std::vector<std::string>& w, Model* m) {
    if (!m->optionLevels.empty()) return Fail("a second 'option-levels' line");
    if (w.size() < 4 || w[w.size() - 2] != "else") return Fail("'option-levels' is LEVEL... else LEVEL");
    // Stops before the last two words, "else" and its level. "option-levels 1 2 else 2" has five
    // words, so the loop takes words 1 and 2.
    for (size_t i = 1; i + 2 < w.size(); ++i) {
      std::int64_t v;
      if (!Number(w[i], 0, 0x7FFF, "option level", &v)) return false;
      m->optionLevels.push_back(v);
    }
    if (!Number(w.back(), 0, 0x7FFF, "option level", &m->optionLevelElse)) return false;
    // A replaced level must itself be kept, or a second conversion would change it again.
    if (std::find(m->optionLevels.begin(), m->optionLevels.end(), m->optionLevelElse) == m->optionLevels.end())
      return Fail("the level after 'else' is not among the levels kept");
    return true;
  }

  bool ModelBlock(const std::vector<std::string>& w) {
    if (!Arity(w, 2)) return false;
    Model m;
    m.where = Here();
    // Ids run from 1 to 0xFFFF. Whether the id is used twice shows in CheckData, since the other
    // block may be in another file.
    std::int64_t id;
    if (!Number(w[1], 1, kU16, "model id", &id)) return false;
    m.id = static_cast<std::uint32_t>(id);
    // Taken from the "class" line if the file has one; 0 marks a model without a class.
    m.modelClass = class_ ? class_->number : 0;
    std::vector<std::pair<int, std::vector<std::string>>> body;
    if (!Block(&body)) return false;
    const size_t close = index_;
    for (auto& [line, sw] : body) {
      index_ = static_cast<size_t>(line - 1);
      if (sw[0] == "in") {
        if (sw.size() < 2) return Fail("'in' names at least one set");
        // The names are stored unchecked, with their place, because a set may be named later or in
        // another file; CheckData then blames this line for an unknown or repeated one.
        for (size_t i = 1; i < sw.size(); ++i) m.sets.push_back({sw[i], Here()});
        continue;
      }
      if (auto kind = kModelTableDirectives.find(sw[0]); kind != kModelTableDirectives.end()) {
        if (sw.size() != 2) return Fail(Quote(sw[0]) + " takes 1 value(s)");
        if (m.tables.count(kind->second)) return Fail("a second " + Quote(sw[0]) + " line");
        if (!ValidName(sw[1])) return Fail("table name " + Quote(sw[1]) + " is not lower case letters, digits and '-'");
        // Stored under the table's kind, not under the directive word, so that CheckData can build
        // the "kind name" key from it.
        m.tables[kind->second] = {sw[1], Here()};
        continue;
      }
      if (sw[0] == "option-levels") {
        if (!OptionLevels(sw, &m)) return false;
        continue;
      }
      if (sw[0] != "initial" && sw[0] != "refresh")
        return Fail("a model holds 'in', 'option-levels', 'initial' and 'refresh' lines, not " + Quote(sw[0]));
      if (!StepLine(sw, &m)) return false;
    }
    index_ = close;
    // A class must end up with at least one model, which CheckData tests on this list.
    if (class_) class_->models.push_back(m.id);
    data_->models.push_back(m);
    return true;
  }

  // Reads the column names first and works out what each one takes, then reads the rows against
  // that. Numbers, table names and texts of a row go to three separate lists, each in column
  // order.
  bool FunctionBlock(const std::vector<std::string>& w) {
    if (w.size() < 4) return Fail("'function' is ENTRY FUNCTION COLUMN...");
    RowFunction f;
    f.where = Here();
    f.entry = EntryNumber(w[1]);
    if (f.entry < 0) return Fail("unknown operations entry " + Quote(w[1]));
    // The generated entry point hands the row function the device, the row, then the entry's
    // further arguments as they come.
    if (EntryParameters(f.entry).rfind("(PDEV*", 0) != 0)
      return Fail("entry " + Quote(w[1]) + " does not take the device first; its variants cannot share a row function");
    // Compares with the functions read so far, those of earlier files included, so an entry has at
    // most one row function.
    for (const RowFunction& other : data_->functions)
      if (other.entry == f.entry) return Fail("entry " + Quote(w[1]) + " already has a row function");
    if (!ValidIdentifier(w[2])) return Fail("function name " + Quote(w[2]) + " is not a name");
    f.function = w[2];
    f.columns.assign(w.begin() + 3, w.end());
    // A bare "..." has no name in front and is not taken as an open column.
    auto isOpen = [](const std::string& c) { return c.size() > 3 && c.compare(c.size() - 3, 3, "...") == 0; };
    std::vector<std::string> columnKinds;  // "" a number, else the kind of table the column names
    for (size_t i = 0; i < f.columns.size(); ++i) {
      const std::string& c = f.columns[i];
      if (isOpen(c) && i + 1 != f.columns.size()) return Fail("only the last column may take any number of values");
      // The part after the colon has to be exact, so an open column cannot carry a kind: in
      // "NAME:MediaCodeTable..." the dots belong to the kind and it is unknown. An open column
      // therefore holds numbers, and a row has as many tables and texts as its columns give.
      const size_t colon = c.find(':');
      if (colon == std::string::npos) {
        columnKinds.push_back("");
        continue;
      }
      const std::string kind = c.substr(colon + 1);
      if (kind.rfind("text", 0) == 0) {
        std::int64_t size;
        if (!TextSize(kind.substr(4), &size)) return Fail("column " + Quote(c) + ": a text column is NAME:textN, N its field's size (2.." +
                                                   std::to_string(kTextFieldLimit) + ")");
        columnKinds.push_back("text");
        f.textSizes.push_back(size);
        continue;
      }
      // A kind without the row-table mark is refused, as row tables are the ones whose repeated
      // keys TableBlock rejects.
      const TableKind* k = FindKind(kind);
      if (k == nullptr || !k->rowTable) return Fail("column " + Quote(c) + " names no kind of table a row may refer to");
      columnKinds.push_back(kind);
      f.tableKinds.push_back(kind);
    }
    const bool open = isOpen(f.columns.back());
    std::vector<std::pair<int, std::vector<std::string>>> body;
    const size_t start = index_;
    if (!Block(&body)) return false;
    const size_t close = index_;
    for (auto& [line, rw] : body) {
      index_ = static_cast<size_t>(line - 1);
      if (!ValidIdentifier(rw[0])) return Fail("variant name " + Quote(rw[0]) + " is not a name");
      // The variant's name is not a value. With the columns A, B and C... a row needs at least two
      // values, as the open column may take none; without an open column the numbers must match
      // exactly.
      const size_t values = rw.size() - 1;
      if (open ? values < f.columns.size() - 1 : values != f.columns.size())
        return Fail("variant " + Quote(rw[0]) + " has " + std::to_string(values) + " value(s) for " +
                    std::to_string(f.columns.size()) + " column(s)" + (open ? " (the last any number)" : ""));
      // A variant has one row in all the data read so far; the rows of the present block are not
      // in the shared data yet and are searched separately below.
      for (const RowFunction& other : data_->functions)
        for (const modeldata::VariantRow& r : other.rows)
          if (r.variant == rw[0]) return Fail("variant " + Quote(rw[0]) + " already has a row");
      for (const modeldata::VariantRow& r : f.rows)
        if (r.variant == rw[0]) return Fail("variant " + Quote(rw[0]) + " already has a row");
      modeldata::VariantRow row;
      row.variant = rw[0];
      row.where = Here();
      for (size_t i = 1; i < rw.size(); ++i) {
        // Values beyond the last column take that column's kind. With three columns, the fifth
        // value has i = 5 and min(4, 2) gives column 2.
        const size_t column = std::min(i - 1, columnKinds.size() - 1);
        if (columnKinds[column] == "text") {
          std::u16string text;
          // The number of texts already read from this row is the index of the present text
          // column, so its size is found without counting columns.
          if (!Text(rw[i], f.textSizes[row.texts.size()], &text)) return false;
          row.texts.push_back(text);
          continue;
        }
        // The name is checked for its form here; whether such a table exists is tested once all
        // files are read.
        if (!columnKinds[column].empty()) {
          if (!ValidName(rw[i])) return Fail("table name " + Quote(rw[i]) + " is not lower case letters, digits and '-'");
          row.tables.push_back(rw[i]);
          continue;
        }
        std::int64_t v;
        if (!Number(rw[i], kS32Min, kS32Max, "row value", &v)) return false;
        row.values.push_back(v);
      }
      f.rows.push_back(row);
    }
    index_ = start;
    if (f.rows.empty()) return Fail("function " + Quote(f.function) + " serves no variant");
    index_ = close;
    data_->functions.push_back(f);
    return true;
  }

  bool SetLine(const std::vector<std::string>& w) {
    // A line of three words ending in "same-as" counts as derived too, so the message says that no
    // set is named and not that the line has too many words.
    const bool derived = w.size() > 2 && (w[2] == "same-as" || w[2] == "outside");
    if (!derived && !Arity(w, 2)) return false;
    if (!ValidName(w[1])) return Fail("set name " + Quote(w[1]) + " is not lower case letters, digits and '-'");
    IdSet s;
    s.name = w[1];
    s.where = Here();
    std::string why;
    if (derived && !ParseDerivedSet(w, &s, &why)) return Fail(why);
    // A name used twice is caught in CheckData, which sees the sets of all files.
    data_->sets.push_back(s);
    return true;
  }

  // A field's size in UTF-16 units, its terminating zero among them.
  static bool TextSize(const std::string& s, std::int64_t* size) {
    // The smallest field, 2, holds one unit and the terminating zero.
    return ParseNumber(s, size) && *size >= 2 && *size <= kTextFieldLimit;
  }

  // A quoted text that a field of `size` units must hold with its terminating zero.
  bool Text(const std::string& word, std::int64_t size, std::u16string* text) {
    std::string why;
    if (!ReadText(word, text, &why)) return Fail(why);
    // The terminating zero needs a unit, so a field of 16 holds at most 15. A character outside
    // the basic plane counts as two units in UTF-16.
    if (static_cast<std::int64_t>(text->size()) >= size)
      return Fail("text " + word + " takes " + std::to_string(text->size()) + " UTF-16 units; its field holds " +
                  std::to_string(size - 1) + " besides the terminating zero");
    return true;
  }

  // The name is checked against the lists of the files read so far, and the field size is known
  // before the rows, as each text is measured against it.
  bool TextListBlock(const std::vector<std::string>& w) {
    if (!Arity(w, 3)) return false;
    if (!ValidName(w[1])) return Fail("text list name " + Quote(w[1]) + " is not lower case letters, digits and '-'");
    for (const TextList& other : data_->textLists)
      if (other.name == w[1]) return Fail("text list " + Quote(w[1]) + " is already named at " + other.where.file + ":" +
                                          std::to_string(other.where.line));
    TextList list;
    list.name = w[1];
    list.where = Here();
    if (!TextSize(w[2], &list.size))
      return Fail("text list " + Quote(w[1]) + ": field size " + Quote(w[2]) + " is not a number 2.." + std::to_string(kTextFieldLimit));
    std::vector<std::pair<int, std::vector<std::string>>> body;
    const size_t open = index_;
    if (!Block(&body)) return false;
    const size_t close = index_;
    for (auto& [line, rw] : body) {
      index_ = static_cast<size_t>(line - 1);
      if (rw.size() != 1) return Fail("a text list row is one quoted text");
      std::u16string text;
      if (!Text(rw[0], list.size, &text)) return false;
      // A text given twice says nothing the first did not.
      for (const std::u16string& t : list.texts)
        if (t == text) return Fail("text " + rw[0] + " is listed twice");
      list.texts.push_back(text);
    }
    index_ = open;
    if (list.texts.empty()) return Fail("text list " + Quote(list.name) + " has no texts");
    index_ = close;
    data_->textLists.push_back(list);
    return true;
  }

  // The rows keep their order, since the first set that holds a model decides. Whether the sets
  // exist, and whether the list's name is free, is for CheckData.
  bool SetListBlock(const std::vector<std::string>& w) {
    if (!Arity(w, 2)) return false;
    if (!ValidName(w[1])) return Fail("set list name " + Quote(w[1]) + " is not lower case letters, digits and '-'");
    SetList list;
    list.name = w[1];
    list.where = Here();
    std::vector<std::pair<int, std::vector<std::string>>> body;
    const size_t open = index_;
    if (!Block(&body)) return false;
    const size_t close = index_;
    std::set<std::string> seen;
    for (auto& [line, rw] : body) {
      index_ = static_cast<size_t>(line - 1);
      if (rw.size() != 2) return Fail("a set list row is a set name and a value");
      if (!ValidName(rw[0])) return Fail("set name " + Quote(rw[0]) + " is not lower case letters, digits and '-'");
      // A set listed twice could never decide the second time: the first row already took its models.
      if (!seen.insert(rw[0]).second) return Fail("set " + Quote(rw[0]) + " is listed twice");
      std::int64_t v;
      if (!Number(rw[1], 0, kU32, "value", &v)) return false;
      list.rows.push_back({rw[0], static_cast<std::uint32_t>(v), Here()});
    }
    index_ = open;
    if (list.rows.empty()) return Fail("set list " + Quote(list.name) + " has no rows");
    index_ = close;
    data_->setLists.push_back(list);
    return true;
  }

  // Reads the rows one by one. What concerns the list as a whole, such as an empty list, the order
  // of rows or a missing "else", is left to CheckAllowedValues.
  bool AllowedValuesBlock(const std::vector<std::string>& w) {
    if (!Arity(w, 2)) return false;
    if (!ValidName(w[1])) return Fail("list name " + Quote(w[1]) + " is not lower case letters, digits and '-'");
    AllowedValueList list;
    list.name = w[1];
    list.where = Here();
    std::vector<std::pair<int, std::vector<std::string>>> body;
    if (!Block(&body)) return false;
    const size_t close = index_;
    for (auto& [line, rw] : body) {
      index_ = static_cast<size_t>(line - 1);
      AllowedValueRow row;
      std::string why;
      if (rw[0] != "else" && !ValidName(rw[0])) return Fail("set name " + Quote(rw[0]) + " is not lower case letters, digits and '-'");
      if (!ParseAllowedValueRow(rw, &row, &why)) return Fail(why);
      // Has to follow the parsing, which resets the whole row and would wipe the place out.
      row.where = Here();
      list.rows.push_back(row);
    }
    index_ = close;
    data_->allowedValues.push_back(list);
    return true;
  }

  std::string path_;
  // Not owned, and shared by the readers of all files, which is why names can be compared across
  // files.
  ModelData* data_;
  // The words of each line, comments removed, with an empty entry for a blank line.
  std::vector<std::vector<std::string>> lines_;
  // Counts from 0, while the line numbers in messages count from 1.
  size_t index_ = 0;
  // Empty until a "class" line is read, and for good in a file without one.
  std::optional<ClassEntry> class_;
  // Set by the first directive that is not "class"; after that a "class" line comes too late.
  bool seenOther_ = false;
  std::string* error_ = nullptr;
};

std::string At(const Where& w) { return w.file + ":" + std::to_string(w.line); }

// The tables the operation rows name: each must be named by some file, with the column's kind.
bool CountRowTableReferences(ModelData* data, std::string* error) {
  for (const RowFunction& f : data->functions) {
    for (const VariantRow& r : f.rows) {
      for (size_t i = 0; i < r.tables.size(); ++i) {
        // The table names of a row and the kinds of the table columns both leave out the other
        // columns, so the same index fits both.
        auto it = data->tables.find(f.tableKinds[i] + " " + r.tables[i]);
        if (it == data->tables.end()) {
          *error = At(r.where) + ": variant '" + r.variant + "' refers to " + f.tableKinds[i] + " '" + r.tables[i] +
                   "', which no file names";
          return false;
        }
        ++it->second.references;
      }
    }
  }
  return true;
}

}  // namespace

// Reads an optional '-', then 0x and hexadecimal digits, or decimal digits. Leading zeros have no
// meaning: "010" is 10. *value is written on success and left alone otherwise.
bool ParseNumber(const std::string& s, std::int64_t* value) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && s[i] == '-') {
    negative = true;
    ++i;
  }
  int base = 10;
  // At least one character must follow the prefix. "0x" alone is tried as decimal and fails at the
  // 'x'.
  if (s.size() - i > 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Refuses an empty string and a lone "-".
  if (i >= s.size()) return false;
  std::int64_t v = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v * base + d;
    // Tested after each digit, so v is at most 0xFFFFFFFF before the next step and the 64-bit
    // product cannot overflow, however long the number is.
    if (v > 0xFFFFFFFFll) return false;
  }
  *value = negative ? -v : v;
  return true;
}

// An unknown kind gives false, the same as a known kind that is no row table.
bool IsRowTableKind(const std::string& kind) {
  const TableKind* k = FindKind(kind);
  return k != nullptr && k->rowTable;
}

// Call once per file with the same data. When it fails, the data may hold part of the file and
// should not go on to CheckData.
bool ParseFile(const std::string& path, const std::string& text, ModelData* data, std::string* error) {
  Reader reader(path, text, data);
  return reader.Run(error);
}

// Runs after all files are read, since references may point from one file to another. It also
// finishes the data: it counts the references to tables, fills the sets' runs and sorts classes
// and models. The steps build on each other: plain sets before derived sets, and both before the
// allowed-values lists.
bool CheckData(ModelData* data, std::string* error) {
  auto fail = [error](const Where& w, const std::string& what) {
    *error = At(w) + ": " + what;
    return false;
  };
  std::map<std::uint32_t, const ClassEntry*> classes;
  for (const ClassEntry& c : data->classes) {
    // A refused insert leaves the first class in the map, so the lookup in the message finds the
    // earlier description.
    if (!classes.insert({c.number, &c}).second)
      return fail(c.where, "class " + std::to_string(c.number) + " is already described at " + At(classes[c.number]->where));
    if (c.resolution < 0) return fail(c.where, "class " + std::to_string(c.number) + " has no 'resolution'");
    if (c.general.empty()) return fail(c.where, "class " + std::to_string(c.number) + " has no 'general' block");
    for (const char* kind : {"PaperSizeMap", "PaperSourceMap", "PrintableAreaTable", "ModelOpsTable"})
      if (!c.tables.count(kind)) return fail(c.where, "class " + std::to_string(c.number) + " names no " + kind);
    if (c.models.empty()) return fail(c.where, "class " + std::to_string(c.number) + " has no model");
    if (!c.levelRule.empty() && c.levelOps.empty())
      return fail(c.where, "class " + std::to_string(c.number) + " has a 'level' rule but no 'level-ops'");
    if (c.levelRule.empty() && (!c.levelOps.empty() || !c.levelMediaTypes.empty()))
      return fail(c.where, "class " + std::to_string(c.number) + " has level tables but no 'level' rule");
    // The class's own tables and those of its level rule are resolved and counted in one loop.
    std::vector<std::pair<std::string, std::string>> refs(c.tables.begin(), c.tables.end());
    if (!c.levelMediaTypes.empty()) refs.push_back({"MediaTypeMap", c.levelMediaTypes});
    if (!c.levelOps.empty()) refs.push_back({"ModelOpsTable", c.levelOps});
    for (auto& [kind, name] : refs) {
      auto it = data->tables.find(kind + " " + name);
      if (it == data->tables.end())
        return fail(c.where, "class " + std::to_string(c.number) + " refers to " + kind + " '" + name + "', which no file names");
      // A shared table is counted once per mention; what matters later is whether the count is
      // still zero.
      ++it->second.references;
    }
  }
  for (const Model& m : data->models) {
    for (auto& [kind, ref] : m.tables) {
      auto it = data->tables.find(kind + " " + ref.first);
      if (it == data->tables.end())
        return fail(ref.second, "model " + std::to_string(m.id) + " refers to " + kind + " '" + ref.first + "', which no file names");
      ++it->second.references;
    }
  }
  // All references must be counted before the next loop, or a table named by a variant's row alone
  // would be reported as not referred to.
  if (!CountRowTableReferences(data, error)) return false;
  for (auto it = data->tables.begin(); it != data->tables.end(); ++it) {
    const Table& t = it->second;
    if (t.references == 0) return fail(t.where, t.kind + " '" + t.name + "' is named but nothing refers to it");
    // The map is ordered by "kind name", so of two equal tables the later one in that order is
    // blamed, whichever file was read first.
    for (auto other = std::next(it); other != data->tables.end(); ++other) {
      const Table& o = other->second;
      // A kind fills some of the three lists and leaves the others empty, so comparing all of them
      // serves any kind.
      if (o.kind != t.kind || o.rows != t.rows || o.texts != t.texts || o.installs != t.installs) continue;
      return fail(o.where, t.kind + " '" + o.name + "' holds the same rows as '" + t.name + "' (" + At(t.where) +
                               "): name a shared table once and refer to it");
    }
  }
  std::map<std::uint32_t, const Model*> models;
  for (const Model& m : data->models)
    if (!models.insert({m.id, &m}).second)
      return fail(m.where, "model " + std::to_string(m.id) + " is already described at " + At(models[m.id]->where));
  std::map<std::string, IdSet*> sets;
  for (IdSet& s : data->sets) {
    if (sets.count(s.name)) return fail(s.where, "set '" + s.name + "' is already named at " + At(sets[s.name]->where));
    sets[s.name] = &s;
    // CheckData makes the runs itself, so it starts from empty ones.
    s.ranges.clear();
  }
  // An ordered set of ids per name: it finds a model that names a set twice, and it gives the ids
  // in rising order for the runs below.
  std::map<std::string, std::set<std::uint32_t>> members;
  for (const Model& m : data->models) {
    for (auto& [name, where] : m.sets) {
      if (!sets.count(name)) return fail(where, "model " + std::to_string(m.id) + " is in set '" + name + "', which no file names");
      // A derived set's members follow from its bases, so a model cannot also join it by an "in"
      // line.
      if (!sets[name]->derivation.empty())
        return fail(where, "model " + std::to_string(m.id) + " is in set '" + name + "', which is made from other sets");
      if (!members[name].insert(m.id).second)
        return fail(where, "model " + std::to_string(m.id) + " is in set '" + name + "' twice");
    }
  }
  for (IdSet& s : data->sets) {
    if (!s.derivation.empty()) continue;
    if (members[s.name].empty()) return fail(s.where, "set '" + s.name + "' has no model in it");
    // Joins neighbouring ids into runs: 5, 6, 7 and 9 become 5..7 and 9..9. This works because the
    // ids come in rising order.
    for (std::uint32_t id : members[s.name]) {
      if (!s.ranges.empty() && s.ranges.back().second + 1 == id) s.ranges.back().second = id;
      else s.ranges.push_back({id, id});
    }
  }
  // Needs the runs of all plain sets, which the loop above has just finished.
  if (!DeriveSets(data, error)) return false;
  std::set<std::string> listNames;
  for (const SetList& l : data->setLists) {
    if (!listNames.insert(l.name).second) return fail(l.where, "set list '" + l.name + "' is named twice");
    // Set lists are checked for unknown sets here; unlike the allowed-values lists, they are not
    // checked for sets that earlier ones cover.
    for (const SetValueRow& r : l.rows)
      if (!sets.count(r.set)) return fail(r.where, "set list '" + l.name + "' names set '" + r.set + "', which no file names");
  }
  if (!CheckAllowedValues(data, error)) return false;
  // Sorting comes last because the maps above point into these vectors, and moving the elements
  // would make those pointers lead to other classes and models. The numbers and ids are unique by
  // now, so the order does not depend on the order in which files were read.
  std::sort(data->classes.begin(), data->classes.end(),
            [](const ClassEntry& a, const ClassEntry& b) { return a.number < b.number; });
  std::sort(data->models.begin(), data->models.end(), [](const Model& a, const Model& b) { return a.id < b.id; });
  return true;
}

}  // namespace modeldata
