// The model data files: the readable rows of what differs between printer models (the class
// catalogue, the model-to-class pairs, the private block's per-model rules and the named model id
// sets), their reader and checks, and the C++ tables the driver links, written from them.
//
// Syntax, one directive a line, '#' to the end of a line is a comment:
//   class N                          this file describes model class N (once, first)
//   resolution DPI                   the dots per inch of its printable-area records
//   general ... end                  the general block: one "field value..." line per field
//   PaperSizeMap NAME                the class's tables, by name (PaperSourceMap,
//                                    PrintableAreaTable, FormTable, MediaTypeMap, ModelOpsTable)
//   level RULE LEVEL                 older-ops-at-or-below | variant-at-or-above, device level
//   level-media-types NAME           the level variant's media-type map
//   level-ops NAME                   the level variant's operations patch
//   model ID ... end                 a printer model (of the file's class, if any) and its rules:
//     initial FIELD = VALUE [if COND [and COND]...]      private block at initialisation
//     refresh FIELD = | |= VALUE [if COND [and COND]...] capability words at every refresh
//     in SET...                                         the model belongs to these sets
//     feeder-groups NAME                                its own feeder groups (a FeederGroups table)
//     accessory-flags NAME, accessory-codes NAME        its second accessory mask's flag and code
//                                                       tables (AccessoryFlags, AccessoryCodes)
//     option-levels LEVEL... else LEVEL                 the option levels a converted block may
//                                                       keep, and the level any other becomes
//     where COND is OPERAND OP VALUE, OPERAND OptionCount, PdlKind or a private block field,
//     OP one of = != < <= > >=, and a PdlKind VALUE PCLXL, PCL5e, PCL5c or a number
//   table KIND NAME ... end          a named table: one row a line (ModelOpsTable: entry variant,
//                                    variant "-" empties the entry; MediaWordTable: a media type
//                                    id and its quoted word, held in 16 UTF-16 units;
//                                    SourceNameTable: a paper-source word, its quoted name and its
//                                    name while perfect binding is on, each held in 16 units)
//   set NAME                         a named set of model ids, its members by their "in" lines
//   set-list NAME ... end            an ordered list of "SET VALUE" rows: the first set that
//                                    holds a model gives its value (one list a condition)
//   set NAME same-as SET             a set of the same models as another
//   set NAME outside SET...          a set of every model id in none of the sets named
//   allowed-values NAME ... end      an ordered list of rows, the first matching one deciding
//                                    which values of a setting stand:
//                                      SET [code CODE...] [flags BITS] [without BITS] VERDICT
//                                    a model of SET, its finisher code one of CODE (no "code":
//                                    any), its accessory flags with every BITS of "flags" set and
//                                    every BITS of "without" clear; VERDICT "allow VALUE..."
//                                    (values 0..31, FIRST..LAST a run; any other becomes 0),
//                                    "keep" (any value stands) or "refuse" (none); a set's rows
//                                    stand together and end with one for any code and flags, and
//                                    the list ends with "else VERDICT" for every other model
//   function ENTRY FUNCTION COLUMN... end
//                                    an entry whose variants differ only in constants: the one
//                                    function that serves them all, the names of its row's
//                                    columns (a last name ending in "..." takes any number; a
//                                    name "NAME:KIND" takes the name of a table of that kind,
//                                    e.g. MediaCodeTable), and one "VARIANT value..." row a
//                                    variant. The function is called with the device, the
//                                    variant's row and the entry's further arguments, and
//                                    returns the entry's result; a name "NAME:textN" takes a
//                                    quoted text (below) held in a field of N UTF-16 units, its
//                                    terminating zero among them
//   text-list NAME N ... end         a named list of texts, one quoted text a line, each held in
//                                    a field of N UTF-16 units, its terminating zero among them
// A text is written in double quotes, UTF-8, with the escapes \\, \" and \uXXXX; '#' inside
// it is part of the text. The compiler writes it as UTF-16 and refuses one its field cannot hold.
// Names are lower case letters, digits and '-'. Every table is referenced and no two tables of
// one kind hold the same rows: a table several classes share is named once.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace modeldata {

struct Where {
  std::string file;
  int line = 0;
};

struct Table {
  std::string kind;
  std::string name;
  Where where;
  std::vector<std::vector<std::int64_t>> rows;           // numeric tables
  std::vector<std::u16string> texts;                     // a row table's text columns, row by row
  std::vector<std::pair<int, std::string>> installs;     // ModelOpsTable: entry, variant ("" empties)
  int references = 0;
};

struct Condition {
  std::string operand;  // OptionCount, PdlKind or a field name
  std::string compare;  // = != < <= > >=
  std::int64_t value = 0;
};

struct Step {
  std::string target;
  bool addBits = false;  // |= rather than =
  std::uint32_t value = 0;
  std::vector<Condition> conditions;
  Where where;
};

struct Model {
  std::uint32_t id = 0;
  std::uint32_t modelClass = 0;  // 0: the model has no class
  std::vector<Step> initial;
  std::vector<Step> refresh;
  std::vector<std::pair<std::string, Where>> sets;  // the sets the model is in
  std::map<std::string, std::pair<std::string, Where>> tables;  // kind -> table name
  std::vector<std::int64_t> optionLevels;           // empty: any level is kept
  std::int64_t optionLevelElse = 0;
  Where where;
};

struct ClassEntry {
  std::uint32_t number = 0;
  Where where;
  std::int64_t resolution = -1;
  std::map<std::string, std::vector<std::int64_t>> general;
  std::map<std::string, std::string> tables;  // kind -> table name
  std::string levelRule;                      // "" none
  std::int64_t level = 0;
  std::string levelMediaTypes;
  std::string levelOps;
  std::vector<std::uint32_t> models;
};

struct IdSet {
  std::string name;
  Where where;
  std::string derivation;          // "" its members by "in" lines; "same-as" or "outside"
  std::vector<std::string> bases;  // the sets it is made from
  std::vector<std::pair<std::int64_t, std::int64_t>> ranges;  // its members as runs, made by CheckData
};

struct VariantRow {
  std::string variant;
  std::vector<std::int64_t> values;  // the numeric columns, in order
  std::vector<std::string> tables;   // the table columns' table names, in order
  std::vector<std::u16string> texts;  // the text columns' texts, in order
  Where where;
};

// A named list of texts, each to fit a field of `size` UTF-16 units with its terminating zero.
struct TextList {
  std::string name;
  Where where;
  std::int64_t size = 0;
  std::vector<std::u16string> texts;
};

// An ordered list of sets, each with the value a model in it takes; the first set holding a model
// decides.
struct SetValueRow {
  std::string set;
  std::uint32_t value = 0;
  Where where;
};

struct SetList {
  std::string name;
  Where where;
  std::vector<SetValueRow> rows;
};

// A row of an allowed-values list.
struct AllowedValueRow {
  std::string set;                  // "" the closing "else" row: every model no set took
  std::vector<std::int64_t> codes;  // empty: any finisher code
  std::uint32_t flagsSet = 0;       // accessory flag bits that must all be set
  std::uint32_t flagsClear = 0;     // and those that must all be clear
  bool keep = false;                // any value stands
  std::uint32_t allowed = 0;        // else bit v: value v stands (0: "refuse")
  Where where;
};

struct AllowedValueList {
  std::string name;
  Where where;
  std::vector<AllowedValueRow> rows;
};

// An operations entry served by one function reading a row of constants per variant.
struct RowFunction {
  int entry = 0;
  std::string function;
  std::vector<std::string> columns;
  std::vector<std::string> tableKinds;  // the kind of each table column, in order
  std::vector<std::int64_t> textSizes;  // the field size of each text column, in order
  std::vector<VariantRow> rows;
  Where where;
};

struct ModelData {
  std::vector<RowFunction> functions;
  std::vector<ClassEntry> classes;
  std::map<std::string, Table> tables;  // by "kind name"
  std::vector<Model> models;
  std::vector<IdSet> sets;
  std::vector<SetList> setLists;
  std::vector<AllowedValueList> allowedValues;
  std::vector<TextList> textLists;
};

// A quoted word of a data file as UTF-16 (model_data_text.cpp); FALSE with the cause in *why.
bool ReadText(const std::string& word, std::u16string* out, std::string* why);
// UTF-16 units as the initialiser of a char16_t array, its terminating zero last.
std::string Utf16Array(const std::u16string& text);

// A number of the data: decimal or 0x hexadecimal, with an optional minus sign, no octal, at most
// 0xFFFFFFFF in magnitude.
bool ParseNumber(const std::string& s, std::int64_t* value);
// The C++ name of a set or list of the data: "quality-group-a" -> "kQualityGroupA".
std::string SetSymbol(const std::string& name);

// Reads one data file into *data. FALSE with "file:line: what" in *error on the first fault.
bool ParseFile(const std::string& path, const std::string& text, ModelData* data, std::string* error);

// The checks across files: every reference resolves, every table is referenced once named,
// no two tables alike, each class and model once, every class complete. FALSE with the fault.
bool CheckData(ModelData* data, std::string* error);

// Whether tables of this kind are named only by operation rows (a "NAME:KIND" column).
bool IsRowTableKind(const std::string& kind);

// Allowed-value lists and sets made from sets (model_data_allowed_values.cpp): one row of a list
// (its words; FALSE with the cause in *why), a set line's "same-as"/"outside" form, the sets'
// members once the plain sets have theirs, the lists' checks, and their C++ rows.
bool ParseAllowedValueRow(const std::vector<std::string>& words, AllowedValueRow* row, std::string* why);
bool ParseDerivedSet(const std::vector<std::string>& words, IdSet* set, std::string* why);
bool DeriveSets(ModelData* data, std::string* error);
bool CheckAllowedValues(ModelData* data, std::string* error);
std::string EmitAllowedValues(const ModelData& data);

// The C++ sources: the catalogue and the pairs; the private block rules; the model id sets; the
// operation variants served by one function and a row.
// With a namespace the catalogue's symbols are defined in it.
std::string EmitCatalogue(const ModelData& data, const std::string& nameSpace);
std::string EmitRules(const ModelData& data);
std::string EmitSets(const ModelData& data);
std::string EmitVariants(const ModelData& data);

}  // namespace modeldata
