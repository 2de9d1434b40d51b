// The model data reader: a sound set of files compiles, and every kind of fault is refused with
// the file and line it is on.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tools/modeldata/model_data.h"

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

const char* const kGeneral =
    "general\n"
    "  profileNumber 9\n  jobFraming 2\n  packetVersion 1\n  jobInfoDefault 1\n  mediaTypeMode 0x1\n"
    "  screenId 1014 1012 -1 -1 -1 -1 -1 -1\n  fontSet 1\n  modelKind 2\n  headerStyle 3\n  interleaveStyle 0\n"
    "  offsetKind 1\n  skipNoOpPaint 1\n  lineJoinReset 1\n  jobInfoKind 3\n  glyphMode 0\n  flags 0x0\n"
    "end\n";

std::string ClassFile(int number, const std::string& sizes, int model, const std::string& sets = "") {
  return "class " + std::to_string(number) + "\nresolution 600\n" + kGeneral + "PaperSizeMap " + sizes +
         "\nPaperSourceMap sources\nPrintableAreaTable areas\nModelOpsTable ops\n"
         "model " + std::to_string(model) + "\n" + sets + "  refresh CapabilityWord = 0x20 if OptionCount > 1 and PdlKind = PCLXL\nend\n";
}

const char* const kShared =
    "table PaperSizeMap sizes\n  9 2 2\n  1 0 13\nend\n"
    "table PaperSourceMap sources\n  7 1 11\nend\n"
    "table PrintableAreaTable areas\n  9 90 83 83 133 6841 4746\nend\n"
    "table ModelOpsTable ops\n  MOP_XLPageSetup MOP_XLPageSetup_C09\n  MOP_XLPageOrigin MOP_XLPageOrigin_C09\nend\n";

const char* const kRows =
    "function MOP_XLPageOrigin PRF_WritePageOriginByRow shift trim\n  MOP_XLPageOrigin_C07 1 0\nend\n"
    "function MOP_IsFormMatchSource PRF_IsFormMatchSourceByRow sources...\n  MOP_IsFormMatchSource_C10 2 7 264\n"
    "  MOP_IsFormMatchSource_C99\nend\n";

// A row function of an entry with further arguments, its rows naming a table.
const char* const kTableRows =
    "table MediaCodeTable codes-a\n  2 3\n  4 4\nend\n"
    "function MOP_MediaDescriptor PRF_FillMediaDescriptorByRow gated codes:MediaCodeTable fallback\n"
    "  MOP_MediaDescriptor_C09 1 codes-a 0xFF\nend\n";

// A set that compiles and that other tests extend. Model 1001 is in both groups and model 1002 in
// group-b only, and later expectations about ranges rest on that. The file order fixes the indexes
// used below: functions 0 and 1 come from rows.mdl, function 2 from table_rows.mdl.
Files SoundFiles() {
  return {{"shared.mdl", kShared + std::string("set group-a\nset group-b\n")},
          {"rows.mdl", kRows},
          {"table_rows.mdl", kTableRows},
          {"class_09.mdl", ClassFile(9, "sizes", 1001, "  in group-a group-b\n  option-levels 1 2 4 else 1\n")},
          {"class_10.mdl", ClassFile(10, "sizes", 1002, "  in group-b\n")}};
}

// The reader's verdict: "" when the files compile, else its message.
std::string Compile(const Files& files, modeldata::ModelData* out = nullptr) {
  // All files are parsed into one ModelData, and the first fault ends the run.
  modeldata::ModelData data;
  std::string error;
  for (auto& [path, text] : files)
    if (!modeldata::ParseFile(path, text, &data, &error)) return error;
  // References between files can be judged only once every file is read, so this step comes last.
  // It follows that a fault found while parsing can be tested with a single file, while a fault
  // found here needs the other files to be complete enough to reach it.
  if (!modeldata::CheckData(&data, &error)) return error;
  // Filled on success alone; after a fault the caller's data stays as it was.
  if (out) *out = data;
  return "";
}

TEST(ModelDataReader, ASoundSetCompilesIntoItsRows) {
  modeldata::ModelData data;
  ASSERT_EQ(Compile(SoundFiles(), &data), "");
  ASSERT_EQ(data.classes.size(), 2u);
  EXPECT_EQ(data.classes[0].models, std::vector<std::uint32_t>{1001});
  ASSERT_EQ(data.models.size(), 2u);
  ASSERT_EQ(data.sets.size(), 2u);
  using Runs = std::vector<std::pair<std::int64_t, std::int64_t>>;
  // A run holds its first and last id, both included, so a single model gives 1001 to 1001.
  EXPECT_EQ(data.sets[0].ranges, (Runs{{1001, 1001}}));
  EXPECT_EQ(data.sets[1].ranges, (Runs{{1001, 1002}})) << "neighbouring ids are one run";
  EXPECT_EQ(data.models[0].optionLevels, (std::vector<std::int64_t>{1, 2, 4}));
  EXPECT_EQ(data.models[0].optionLevelElse, 1);
  ASSERT_EQ(data.models[0].refresh.size(), 1u);
  const modeldata::Step& step = data.models[0].refresh[0];
  // The model's line reads 0x20 if OptionCount > 1 and PdlKind = PCLXL: one step with a value and
  // two conditions, kept in the order written.
  EXPECT_EQ(step.value, 0x20u);
  ASSERT_EQ(step.conditions.size(), 2u);
  // The name in the condition has already become its number, so what writes the tables out need
  // not know the names.
  EXPECT_EQ(step.conditions[1].value, 0x200);  // PCLXL
  ASSERT_EQ(data.functions.size(), 3u);
  // The open column swallows all three numbers of the C10 row.
  EXPECT_EQ(data.functions[1].rows[0].values, (std::vector<std::int64_t>{2, 7, 264}));
  EXPECT_TRUE(data.functions[1].rows[1].values.empty()) << "an open column may hold nothing";
  const std::string variants = modeldata::EmitVariants(data);
  // The 2 is the number of values in the row, one for shift and one for trim.
  EXPECT_NE(variants.find("const VariantRow kVariantRow_MOP_XLPageOrigin_C07 = {kRow_MOP_XLPageOrigin_C07, 2};"),
            std::string::npos);
  // Each variant becomes a small function under its own name that passes its row to the shared row
  // function, so code that knows the variant by name need not know about rows.
  EXPECT_NE(variants.find("void MOP_XLPageOrigin_C07(PDEV* device) { PRF_WritePageOriginByRow(device, kVariantRow_MOP_XLPageOrigin_C07); }"),
            std::string::npos);
  // The numeric columns are the row, the table columns its tables; the entry's further
  // arguments are handed on in their order.
  const modeldata::VariantRow& tabled = data.functions[2].rows[0];
  // The row is written 1 codes-a 0xFF. The table name in the middle is taken out, so fallback is
  // value 1 of the row although it is the third column in the file.
  EXPECT_EQ(tabled.values, (std::vector<std::int64_t>{1, 0xFF}));
  EXPECT_EQ(tabled.tables, std::vector<std::string>{"codes-a"});
  // The table's rows are laid end to end, and the hyphen in its name becomes an underscore to form
  // a C++ identifier.
  EXPECT_NE(variants.find("const LONG kMediaCodeTable_codes_a[] = {2, 3, 4, 4};"), std::string::npos);
  // After the pointer come the number of rows and the numbers in each row: the four values read as
  // 2 rows of 2.
  EXPECT_NE(variants.find("const VariantTable kTables_MOP_MediaDescriptor_C09[] = {{kMediaCodeTable_codes_a, 2, 2}};"),
            std::string::npos);
  // The entry's own parameter list is repeated with the names a1 to a4, and the row is slipped in
  // directly after the device.
  EXPECT_NE(variants.find("void MOP_MediaDescriptor_C09(PDEV* device, MediaCode* a1, CustomSize* a2, USHORT a3, USHORT a4) { "
                          "PRF_FillMediaDescriptorByRow(device, kVariantRow_MOP_MediaDescriptor_C09, a1, a2, a3, a4); }"),
            std::string::npos);
  EXPECT_EQ(modeldata::EmitRules(data).find("codes_a"), std::string::npos) << "a row's table belongs to the rows alone";
  // An entry that returns a value needs a wrapper that returns it as well; the entries above
  // return nothing.
  EXPECT_NE(variants.find("DWORD MOP_IsFormMatchSource_C10(PDEV* device) { return PRF_IsFormMatchSourceByRow("), std::string::npos);
  // The closing all-zero entry of a form table is the compiler's, never a row of the file.
  const std::string catalogue = modeldata::EmitCatalogue(data, "");
  // Pairs are written as model, then class, gathered from both class files.
  EXPECT_NE(catalogue.find("{1001, 9}"), std::string::npos);
  EXPECT_NE(catalogue.find("{1002, 10}"), std::string::npos);
  // The count written beside the table is the number of rows in the file, here the two rows of
  // sizes.
  EXPECT_NE(catalogue.find("kPaperSizeMap_sizes, 2"), std::string::npos);
}

// group-a holds 1001, group-b 1001 and 1002.
const char* const kAllowed =
    "set group-c same-as group-b\n"
    "set others outside group-a group-b\n"
    "allowed-values bins\n"
    "  group-a code 0x15 0x1A flags 0x10 without 0x800 allow 0 5 7..9\n"
    "  group-a keep\n"
    "  group-b code 0 refuse\n"
    "  group-b allow 31\n"
    "  else keep\n"
    "end\n";

// Adds the file at the end, so its sets, lists and functions follow those of the sound files. That
// is why the tests below look at sets 2 and 3 and at functions.back().
Files WithFile(const std::string& name, const std::string& text) {
  Files files = SoundFiles();
  files.push_back({name, text});
  return files;
}

TEST(ModelDataReader, AllowedValueListsAndSetsMadeFromSets) {
  modeldata::ModelData data;
  ASSERT_EQ(Compile(WithFile("allowed.mdl", kAllowed), &data), "");
  using Runs = std::vector<std::pair<std::int64_t, std::int64_t>>;
  // Two sets come from the sound files and two are made by kAllowed.
  ASSERT_EQ(data.sets.size(), 4u);
  // A set made with same-as gets the runs of its source, here those of group-b.
  EXPECT_EQ(data.sets[2].ranges, (Runs{{1001, 1002}}));
  // The two groups together cover 1001 and 1002, so what lies outside is one run below and one
  // above, bounded by the limits of a signed 32-bit number.
  EXPECT_EQ(data.sets[3].ranges, (Runs{{-0x80000000ll, 1000}, {1003, 0x7FFFFFFF}})) << "every LONG model id but theirs";
  ASSERT_EQ(data.allowedValues.size(), 1u);
  const std::vector<modeldata::AllowedValueRow>& rows = data.allowedValues[0].rows;
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].codes, (std::vector<std::int64_t>{0x15, 0x1A}));
  EXPECT_EQ(rows[0].flagsSet, 0x10u);
  EXPECT_EQ(rows[0].flagsClear, 0x800u);
  // The allowed values form a bit mask, and 7..9 includes both ends: bits 0, 5, 7, 8 and 9 add up
  // to 1 + 32 + 128 + 256 + 512 = 929, or 0x3A1, the number expected in the emitted row below.
  EXPECT_EQ(rows[0].allowed, (1u << 0) | (1u << 5) | (1u << 7) | (1u << 8) | (1u << 9));
  EXPECT_TRUE(rows[1].keep);
  // Both refuse and keep carry no values, so the keep flag is what tells them apart: refuse is
  // keep false with an empty mask.
  EXPECT_FALSE(rows[2].keep);
  EXPECT_EQ(rows[2].allowed, 0u) << "refuse lets no value stand";
  // Value 31 is the highest the mask can hold and uses its top bit, which is why the masks are
  // compared as unsigned.
  EXPECT_EQ(rows[3].allowed, 0x80000000u);
  // The else row is stored as the last row, with an empty set name in place of a group.
  EXPECT_TRUE(rows[4].set.empty() && rows[4].keep);
  const std::string sets = modeldata::EmitSets(data);
  // Set names are turned into constants, others becoming kOthers and group-a kGroupA. The open
  // ends appear as the signed 32-bit limits in decimal.
  EXPECT_NE(sets.find("inline constexpr ModelIdRange kOthers[] = {{-2147483648, 1000}, {1003, 2147483647}};"), std::string::npos);
  // The codes of a row get an array of their own, named after the list and the row's index, so row
  // 0 of bins gives kBinsCodes0.
  EXPECT_NE(sets.find("inline constexpr DWORD kBinsCodes0[] = {0x15u, 0x1Au};"), std::string::npos);
  // The fields are the set, the codes, the bits that must be set, the bits that must be clear,
  // keep and the mask. The trailing comment names the line in the data file, so this expectation
  // changes when a line is added to kAllowed above the row.
  EXPECT_NE(sets.find("    {kGroupA, kBinsCodes0, 0x10u, 0x800u, false, 0x3A1u},  // allowed.mdl:4"), std::string::npos);
  // The else row names neither set nor codes, so both are written as empty braces.
  EXPECT_NE(sets.find("    {{}, {}, 0x0u, 0x0u, true, 0x0u},  // allowed.mdl:8"), std::string::npos);
}

// Texts: a row's text column and a named list, UTF-8 in the file, UTF-16 in the tables.
const char* const kTexts =
    "function PJLEXT_WriteBooklet PRF_WriteBookletByRow on:text8\n"
    "  PJLEXT_WriteBooklet_C20 \"A \\\"b\\\\ #\"  # a comment after the text\n"
    "end\n"
    "text-list names 6\n  \"\xC3\xA9t\xC3\xA9\"\n  \"\\u20AC\xF0\x9F\x98\x80\"\nend\n";

// Covers a text from its quoted form in the file to the numbers in the emitted array, for a row
// column and for a list.
TEST(ModelDataReader, TextsAreReadAsUtf16AndWrittenAsArrays) {
  Files files = SoundFiles();
  files.push_back({"texts.mdl", kTexts});
  modeldata::ModelData data;
  ASSERT_EQ(Compile(files, &data), "");
  // The function of texts.mdl is the last one because its file was added last.
  ASSERT_EQ(data.functions.back().rows.size(), 1u);
  // The escaped quote and backslash each become one character, and the # inside the quotes belongs
  // to the text while the one after them starts a comment. The result has 7 units, exactly what a
  // text8 field holds beside its closing zero.
  EXPECT_EQ(data.functions.back().rows[0].texts, std::vector<std::u16string>{u"A \"b\\ #"});
  ASSERT_EQ(data.textLists.size(), 1u);
  // A character beyond the 16-bit plane takes a surrogate pair.
  EXPECT_EQ(data.textLists[0].texts, (std::vector<std::u16string>{u"\u00E9t\u00E9", u"\u20AC\U0001F600"}));
  const std::string variants = modeldata::EmitVariants(data);
  // Written as numbers with a closing 0, so the emitted source does not depend on how a compiler
  // reads its characters.
  EXPECT_NE(variants.find("const char16_t kText_PJLEXT_WriteBooklet_C20_0[] = {0x0041, 0x0020, 0x0022, 0x0062, 0x005C, "
                          "0x0020, 0x0023, 0};"),
            std::string::npos);
  // The row has no numbers and no tables, hence the 0, the null pointer and the second 0, and then
  // one text. Rows without texts, such as those tested earlier, stop after the members they need.
  EXPECT_NE(variants.find("= {kRow_PJLEXT_WriteBooklet_C20, 0, nullptr, 0, kTexts_PJLEXT_WriteBooklet_C20, 1};"),
            std::string::npos);
  const std::string sets = modeldata::EmitSets(data);
  // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, are added to 0xD800 and its lower
  // ten, 0x200, to 0xDC00, which gives 0xD83D and 0xDE00.
  EXPECT_NE(sets.find("inline constexpr char16_t kNames_1[] = {0x20AC, 0xD83D, 0xDE00, 0};"), std::string::npos);
  // The list itself is an array of pointers to the texts, in the order of the file.
  EXPECT_NE(sets.find("inline constexpr const char16_t* kNames[] = {kNames_0, kNames_1};"), std::string::npos);
}

// A table of words by media id, a row naming it with the word of every other id.
const char* const kWordRows =
    "table MediaWordTable words-a\n  4 \"TRANSPARENCY\"\n  33 \"SPECIAL\"\nend\n"
    "function PJL_WriteMediaType PRF_WritePlainMediaTypeByRow words:MediaWordTable otherwise:text16\n"
    "  PJL_WriteMediaType_C8 words-a \"PAPER\"\nend\n";

// Checks both halves of a table that mixes numbers with texts: how it is stored after parsing and
// how the variant's row refers to it.
TEST(ModelDataReader, WordTablesPairEachIdWithItsTextAndRowsNameThem) {
  Files files = SoundFiles();
  files.push_back({"words.mdl", kWordRows});
  modeldata::ModelData data;
  ASSERT_EQ(Compile(files, &data), "");
  // The key is the kind and the name joined by a space, so tables of different kinds may share a
  // name.
  const modeldata::Table& t = data.tables.at("MediaWordTable words-a");
  // Numbers and texts are stored apart: each row keeps its id alone, and the word at the same
  // index belongs to it.
  EXPECT_EQ(t.rows, (std::vector<std::vector<std::int64_t>>{{4}, {33}}));
  EXPECT_EQ(t.texts, (std::vector<std::u16string>{u"TRANSPARENCY", u"SPECIAL"}));
  const std::string variants = modeldata::EmitVariants(data);
  EXPECT_NE(variants.find("const LONG kMediaWordTable_words_a[] = {4, 33};"), std::string::npos);
  // The array of the second word, SPECIAL; the number at the end of its name is the text's place
  // in the table, counted from 0.
  EXPECT_NE(variants.find("const char16_t kMediaWordTable_words_a_text_1[] = {0x0053, 0x0050, 0x0045, 0x0043, 0x0049, "
                          "0x0041, 0x004C, 0};"),
            std::string::npos);
  // Two rows of one number each, then the texts and how many there are for each row. The code
  // table tested earlier ends after its first three members because it has no texts.
  EXPECT_NE(variants.find("const VariantTable kTables_PJL_WriteMediaType_C8[] = {{kMediaWordTable_words_a, 2, 1, "
                          "kMediaWordTable_words_a_texts, 1}};"),
            std::string::npos);
}

// A table of paper-source names, each with its name while perfect binding is on.
const char* const kSourceRows =
    "table SourceNameTable names-a\n  -1 \"TRAY1\" \"TRAY1\"\n  403 \"INSERTER1\" \"INSERTER3\"\nend\n"
    "function PJLEXT_WriteCovers PRF_WriteCoversByRow sources:SourceNameTable\n"
    "  PJLEXT_WriteCovers_C21 names-a\nend\n";

// Extends the word table case to a kind whose rows carry two texts, so the texts can no longer be
// matched to rows one to one.
TEST(ModelDataReader, SourceNameTablesHoldTwoTextsARow) {
  Files files = SoundFiles();
  files.push_back({"sources.mdl", kSourceRows});
  modeldata::ModelData data;
  ASSERT_EQ(Compile(files, &data), "");
  const modeldata::Table& t = data.tables.at("SourceNameTable names-a");
  // The -1 is kept as a signed number; the source word is a signed 16-bit value.
  EXPECT_EQ(t.rows, (std::vector<std::vector<std::int64_t>>{{-1}, {403}}));
  // All texts lie in one flat list, row after row, so text c of row r is at 2 * r + c: INSERTER3
  // is text 1 of row 1, at index 3. The two equal names of the first row are accepted, although a
  // text list refuses a repeated text.
  EXPECT_EQ(t.texts, (std::vector<std::u16string>{u"TRAY1", u"TRAY1", u"INSERTER1", u"INSERTER3"}));
  // The last member, 2, is the number of texts to a row, which a reader needs to step through the
  // flat list.
  EXPECT_NE(modeldata::EmitVariants(data).find("const VariantTable kTables_PJLEXT_WriteCovers_C21[] = "
                                               "{{kSourceNameTable_names_a, 2, 1, kSourceNameTable_names_a_texts, 2}};"),
            std::string::npos);
}

// One faulty set of files with the verdict it must draw. The field what appears only in the
// failure output, to tell the cases apart.
struct Fault {
  const char* what;
  Files files;
  const char* expected;  // the start of the message: file and line, then the cause
};

// Changes the first match alone, so the from text must be long enough to hit the intended place.
// "group-a keep", for instance, skips the earlier group-a row.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  // If a fixture is reworded and the text is no longer found, the case fails here and says so,
  // rather than compiling an unchanged text and failing with a puzzling verdict.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Each case breaks a sound text in one place and expects the fault at the line where a reader
// would look for it: the line itself for a bad value, the opening line for a block that lacks
// something, and the class or model line for a name that leads nowhere.
TEST(ModelDataReader, FaultsAreRefusedWithTheirFileAndLine) {
  // Without a sets argument this model is in no group, so cases can use the class beside kShared
  // without having to name the sets.
  const std::string cls = ClassFile(9, "sizes", 1001);
  const std::vector<Fault> faults = {
      {"unknown directive", {{"shared.mdl", std::string(kShared) + "colour red\n"}}, "shared.mdl:15: unknown directive 'colour'"},
      {"short row", {{"shared.mdl", Replace(kShared, "  1 0 13\n", "  1 0\n")}}, "shared.mdl:3: a PaperSizeMap row has 3 values"},
      {"value out of range", {{"shared.mdl", Replace(kShared, "  7 1 11\n", "  7 1 300\n")}}, "shared.mdl:6: TrayCode: 300 is out of range"},
      {"octal-looking number", {{"shared.mdl", Replace(kShared, "  7 1 11\n", "  7 1 1x1\n")}}, "shared.mdl:6: TrayCode: '1x1' is not a number"},
      {"block without end", {{"shared.mdl", Replace(kShared, "  7 1 11\nend\n", "  7 1 11\n")}}, "shared.mdl:5: 'table' block has no 'end' before line 7"},
      {"unknown entry", {{"shared.mdl", Replace(kShared, "MOP_XLPageOrigin MOP", "MOP_PageOrigin MOP")}}, "shared.mdl:13: unknown operations entry"},
      {"entry twice", {{"shared.mdl", Replace(kShared, "MOP_XLPageOrigin MOP_XLPageOrigin_C09", "MOP_XLPageSetup MOP_True")}}, "shared.mdl:13: operations entry 'MOP_XLPageSetup' given twice"},
      {"name twice", {{"shared.mdl", std::string(kShared) + "table PaperSourceMap sources\n  1 4 101\nend\n"}}, "shared.mdl:15: PaperSourceMap 'sources' is already named at shared.mdl:5"},
      {"same rows twice", {{"shared.mdl", std::string(kShared) + "table PaperSizeMap sizes-again\n  9 2 2\n  1 0 13\nend\n"}, {"c.mdl", cls}, {"d.mdl", ClassFile(10, "sizes-again", 1003)}}, "shared.mdl:15: PaperSizeMap 'sizes-again' holds the same rows as 'sizes' (shared.mdl:1)"},
      {"table nobody uses", {{"shared.mdl", std::string(kShared) + "table MediaTypeMap spare\n  2 3\nend\n"}, {"c.mdl", cls}}, "shared.mdl:15: MediaTypeMap 'spare' is named but nothing refers to it"},
      {"missing table", {{"shared.mdl", kShared}, {"c.mdl", Replace(cls, "PaperSizeMap sizes", "PaperSizeMap sizes-b")}}, "c.mdl:1: class 9 refers to PaperSizeMap 'sizes-b', which no file names"},
      {"class incomplete", {{"shared.mdl", kShared}, {"c.mdl", Replace(cls, "resolution 600\n", "")}}, "c.mdl:1: class 9 has no 'resolution'"},
      {"general field missing", {{"shared.mdl", kShared}, {"c.mdl", Replace(cls, "  glyphMode 0\n", "")}}, "c.mdl:3: general block lacks field 'glyphMode'"},
      {"class twice", {{"shared.mdl", kShared}, {"c.mdl", cls}, {"d.mdl", ClassFile(9, "sizes", 1003)}}, "d.mdl:1: class 9 is already described at c.mdl:1"},
      {"model twice", {{"shared.mdl", kShared}, {"c.mdl", cls}, {"d.mdl", ClassFile(10, "sizes", 1001)}}, "d.mdl:25: model 1001 is already described at c.mdl:25"},
      {"class out of range", {{"c.mdl", Replace(cls, "class 9", "class 82")}}, "c.mdl:1: class number: 82 is out of range"},
      {"refresh of another field", {{"c.mdl", Replace(cls, "refresh CapabilityWord", "refresh OptionWordB")}}, "c.mdl:26: 'refresh' cannot set 'OptionWordB'"},
      {"condition on an unknown operand", {{"c.mdl", Replace(cls, "if OptionCount", "if Level")}}, "c.mdl:26: a condition cannot test 'Level'"},
      {"conditions joined by or", {{"c.mdl", Replace(cls, "> 1 and", "> 1 or")}}, "c.mdl:26: conditions are joined by 'and', not 'or'"},
      {"zero form row", {{"shared.mdl", std::string(kShared) + "table FormTable f\n  0 0 0 0\nend\n"}}, "shared.mdl:16: an all-zero FormTable row"},
      {"class line late", {{"c.mdl", "resolution 600\n" + cls}}, "c.mdl:1: 'resolution' outside a class file"},
      {"set without members", {{"shared.mdl", kShared}, {"c.mdl", cls}, {"s.mdl", "set group-a\n"}}, "s.mdl:1: set 'group-a' has no model in it"},
      {"member of an unnamed set", {{"shared.mdl", kShared}, {"c.mdl", Replace(cls, "model 1001\n", "model 1001\n  in group-b\n")}}, "c.mdl:26: model 1001 is in set 'group-b', which no file names"},
      {"option levels without else", {{"c.mdl", Replace(cls, "model 1001\n", "model 1001\n  option-levels 1 2\n")}}, "c.mdl:26: 'option-levels' is LEVEL... else LEVEL"},
      {"replacement level not kept", {{"c.mdl", Replace(cls, "model 1001\n", "model 1001\n  option-levels 1 2 else 3\n")}}, "c.mdl:26: the level after 'else' is not among the levels kept"},
      {"row naming a table no file names", {{"r.mdl", Replace(kTableRows, "1 codes-a", "1 codes-b")}}, "r.mdl:6: variant 'MOP_MediaDescriptor_C09' refers to MediaCodeTable 'codes-b', which no file names"},
      {"row table of a kind rows do not name", {{"r.mdl", Replace(kTableRows, "codes:MediaCodeTable", "codes:PaperSizeMap")}}, "r.mdl:5: column 'codes:PaperSizeMap' names no kind of table a row may refer to"},
      {"media type twice in a code table", {{"r.mdl", Replace(kTableRows, "  4 4\n", "  2 4\n")}}, "r.mdl:3: a MediaCodeTable row for MediaTypeId 2 is given twice"},
      {"media code out of a byte", {{"r.mdl", Replace(kTableRows, "  4 4\n", "  4 256\n")}}, "r.mdl:3: MediaCode: 256 is out of range"},
      {"open column before the last", {{"r.mdl", "function MOP_XLPageOrigin F a... b\n  V 1\nend\n"}}, "r.mdl:1: only the last column may take any number of values"},
      {"row of the wrong width", {{"r.mdl", Replace(kRows, "MOP_XLPageOrigin_C07 1 0", "MOP_XLPageOrigin_C07 1 0 1")}}, "r.mdl:2: variant 'MOP_XLPageOrigin_C07' has 3 value(s) for 2 column(s)"},
      {"variant with two rows", {{"r.mdl", Replace(kRows, "MOP_IsFormMatchSource_C99", "MOP_XLPageOrigin_C07")}}, "r.mdl:6: variant 'MOP_XLPageOrigin_C07' already has a row"},
      {"entry with two row functions", {{"r.mdl", std::string(kRows) + "function MOP_XLPageOrigin G a\n  W 1\nend\n"}}, "r.mdl:8: entry 'MOP_XLPageOrigin' already has a row function"},
      {"model refers to a missing table", {{"shared.mdl", kShared}, {"c.mdl", Replace(cls, "model 1001\n", "model 1001\n  feeder-groups feeders-a\n")}}, "c.mdl:26: model 1001 refers to FeederGroups 'feeders-a', which no file names"},
      {"set with ids of its own", {{"s.mdl", "set group-a 2065\n"}}, "s.mdl:1: 'set' takes 1 value(s)"},
      {"set list naming an unnamed set", {{"shared.mdl", kShared}, {"c.mdl", cls}, {"l.mdl", "set-list masks\n  group-c 0xFF\nend\n"}}, "l.mdl:2: set list 'masks' names set 'group-c', which no file names"},
      {"set listed twice", {{"l.mdl", "set-list masks\n  group-c 0xFF\n  group-c 0xF0\nend\n"}}, "l.mdl:3: set 'group-c' is listed twice"},
      {"set list value out of range", {{"l.mdl", "set-list masks\n  group-c 0x100000000\nend\n"}}, "l.mdl:2: value: '0x100000000' is not a number"},
      {"empty set list", {{"l.mdl", "set-list masks\nend\n"}}, "l.mdl:1: set list 'masks' has no rows"},
      {"allowed value out of the word", {{"a.mdl", Replace(kAllowed, "allow 31", "allow 32")}}, "a.mdl:7: allowed value '32' is not a value (0..31"},
      {"falling run of values", {{"a.mdl", Replace(kAllowed, "7..9", "9..7")}}, "a.mdl:4: allowed values '9..7' are not a rising range"},
      {"allowed value twice", {{"a.mdl", Replace(kAllowed, "allow 0 5 7..9", "allow 0 5 7..9 8")}}, "a.mdl:4: allowed value 8 given twice"},
      {"allow without a value", {{"a.mdl", Replace(kAllowed, "allow 31", "allow")}}, "a.mdl:7: 'allow' names no value"},
      {"unknown verdict", {{"a.mdl", Replace(kAllowed, "group-a keep", "group-a drop")}}, "a.mdl:5: a row is SET [code CODE...]"},
      {"verdict with a value", {{"a.mdl", Replace(kAllowed, "group-a keep", "group-a keep 4")}}, "a.mdl:5: 'keep' takes no value"},
      {"finisher code beyond a byte", {{"a.mdl", Replace(kAllowed, "code 0x15 0x1A", "code 0x15 0x11A")}}, "a.mdl:4: finisher code '0x11A' is not a code (0..0xFF)"},
      {"code without codes", {{"a.mdl", Replace(kAllowed, "group-b code 0 refuse", "group-b code refuse")}}, "a.mdl:6: 'code' names no finisher code"},
      {"flag bits both set and clear", {{"a.mdl", Replace(kAllowed, "without 0x800", "without 0x810")}}, "a.mdl:4: flag bits both set and clear"},
      {"flags of no bit", {{"a.mdl", Replace(kAllowed, "flags 0x10", "flags 0")}}, "a.mdl:4: 'flags' takes the bits, a number other than 0"},
      {"else with a condition", {{"a.mdl", Replace(kAllowed, "else keep", "else code 4 keep")}}, "a.mdl:8: the 'else' row decides for every other model: it takes no 'code'"},
      {"row an earlier row decides", {{"a.mdl", Replace(kAllowed, "  group-b allow 31\n", "  group-b code 0 without 0x4 allow 1\n  group-b allow 31\n")}}, "a.mdl:7: the row at a.mdl:6 always decides before this one"},
      {"row after the set's last", {{"a.mdl", Replace(kAllowed, "  group-a keep\n", "  group-a keep\n  group-a code 3 keep\n")}}, "a.mdl:6: the row at a.mdl:5 always decides before this one"},
      {"a set's rows apart", {{"a.mdl", Replace(kAllowed, "  else keep\n", "  group-a code 2 refuse\n  else keep\n")}}, "a.mdl:8: set 'group-a' has rows already"},
      {"set without a closing row", {{"a.mdl", Replace(kAllowed, "  group-b allow 31\n", "")}}, "a.mdl:6: the rows of set 'group-b' end without a row for any code and flags"},
      {"list without else", {{"a.mdl", Replace(kAllowed, "  else keep\n", "")}}, "a.mdl:7: allowed-values list 'bins' ends without its 'else' row"},
      {"else before other rows", {{"a.mdl", Replace(kAllowed, "  group-a keep\n", "  group-a keep\n  else refuse\n")}}, "a.mdl:6: the 'else' row must be the list's last"},
      {"list without rows", {{"a.mdl", "allowed-values bins\nend\n"}}, "a.mdl:1: allowed-values list 'bins' has no rows"},
      {"list named twice", {{"a.mdl", std::string(kAllowed) + "allowed-values bins\n  else keep\nend\n"}}, "a.mdl:10: allowed-values list 'bins' is named twice"},
      {"list naming an unnamed set", {{"a.mdl", Replace(kAllowed, "group-b code 0 refuse\n  group-b", "group-d code 0 refuse\n  group-d")}}, "a.mdl:6: allowed-values list 'bins' names set 'group-d', which no file names"},
      {"set whose models earlier sets took", {{"a.mdl", "allowed-values bins\n  group-b keep\n  group-a keep\n  else keep\nend\n"}}, "a.mdl:3: every model of set 'group-a' is in a set listed before it"},
      {"model in a set made from sets", {{"a.mdl", kAllowed}, {"c.mdl", Replace(ClassFile(11, "sizes", 1003), "model 1003\n", "model 1003\n  in group-c\n")}}, "c.mdl:26: model 1003 is in set 'group-c', which is made from other sets"},
      {"set made from an unnamed set", {{"a.mdl", Replace(kAllowed, "same-as group-b", "same-as group-e")}}, "a.mdl:1: set 'group-c' is made from 'group-e', which no file names"},
      {"set made from a made set", {{"a.mdl", Replace(kAllowed, "outside group-a group-b", "outside group-c")}}, "a.mdl:2: set 'others' is made from 'group-c', itself made from other sets"},
      {"same-as two sets", {{"a.mdl", Replace(kAllowed, "same-as group-b", "same-as group-a group-b")}}, "a.mdl:1: 'same-as' names one set"},
      {"text too long for its field", {{"t.mdl", Replace(kTexts, "#\"  #", "#!\"  #")}}, "t.mdl:2: text \"A \\\"b\\\\ #!\" takes 8 UTF-16 units; its field holds 7"},
      {"list text too long for its field", {{"t.mdl", Replace(kTexts, "names 6", "names 3")}}, "t.mdl:5: text \"\xC3\xA9t\xC3\xA9\" takes 3 UTF-16 units; its field holds 2"},
      {"bad escape", {{"t.mdl", Replace(kTexts, "\\u20AC", "\\q20AC")}}, "t.mdl:6: text \"\\q20AC"},
      {"escape of half a surrogate pair", {{"t.mdl", Replace(kTexts, "\\u20AC", "\\uD83D")}}, "t.mdl:6: text \"\\uD83D"},
      {"short escape", {{"t.mdl", Replace(kTexts, "\\u20AC", "\\u20")}}, "t.mdl:6: text \"\\u20"},
      {"text without its closing quote", {{"t.mdl", Replace(kTexts, "#\"  #", "#  #")}}, "t.mdl:2: text \"A \\\"b\\\\ #  # a comment after the text has no closing quote"},
      {"text that is not UTF-8", {{"t.mdl", Replace(kTexts, "\xC3\xA9t", "\xC3t")}}, "t.mdl:5: text \"\xC3t\xC3\xA9\" is not UTF-8"},
      {"number in a text column", {{"t.mdl", Replace(kTexts, "C20 \"A \\\"b\\\\ #\"", "C20 7")}}, "t.mdl:2: '7' is not a quoted text"},
      {"text column without its size", {{"t.mdl", Replace(kTexts, "on:text8", "on:text")}}, "t.mdl:1: column 'on:text': a text column is NAME:textN"},
      {"text listed twice", {{"t.mdl", Replace(kTexts, "\\u20AC\xF0\x9F\x98\x80", "\xC3\xA9t\xC3\xA9")}}, "t.mdl:6: text \"\xC3\xA9t\xC3\xA9\" is listed twice"},
      {"empty text list", {{"t.mdl", "text-list names 6\nend\n"}}, "t.mdl:1: text list 'names' has no texts"},
      {"word too long for its field", {{"w.mdl", Replace(kWordRows, "\"SPECIAL\"", "\"SPECIALSPECIALSPECIAL\"")}}, "w.mdl:3: text \"SPECIALSPECIALSPECIAL\" takes 21 UTF-16 units; its field holds 15"},
      {"media id twice in a word table", {{"w.mdl", Replace(kWordRows, "  33 ", "  4 ")}}, "w.mdl:3: a MediaWordTable row for MediaTypeId 4 is given twice"},
      {"word table row without its word", {{"w.mdl", Replace(kWordRows, "  33 \"SPECIAL\"", "  33")}}, "w.mdl:3: a MediaWordTable row has 2 values (MediaTypeId TEXT), not 1"},
      {"number for a word", {{"w.mdl", Replace(kWordRows, "\"SPECIAL\"", "7")}}, "w.mdl:3: '7' is not a quoted text"},
      {"empty word", {{"w.mdl", Replace(kWordRows, "\"SPECIAL\"", "\"\"")}}, "w.mdl:3: a MediaWordTable row's text is empty"},
      {"media id out of range", {{"w.mdl", Replace(kWordRows, "  33 ", "  70000 ")}}, "w.mdl:3: MediaTypeId: 70000 is out of range"},
      {"word table nobody names", {{"w.mdl", std::string(kWordRows) + "table MediaWordTable words-b\n  4 \"X\"\nend\n"}}, "w.mdl:8: MediaWordTable 'words-b' is named but nothing refers to it"},
      {"source row without its perfect-binding name", {{"s.mdl", Replace(kSourceRows, " \"INSERTER3\"", "")}}, "s.mdl:3: a SourceNameTable row has 3 values (SourceWord TEXT TEXT), not 2"},
      {"source word beyond a signed 16-bit word", {{"s.mdl", Replace(kSourceRows, "  403 ", "  40000 ")}}, "s.mdl:3: SourceWord: 40000 is out of range"},
      {"source word twice", {{"s.mdl", Replace(kSourceRows, "  403 ", "  -1 ")}}, "s.mdl:3: a SourceNameTable row for SourceWord -1 is given twice"},
      {"source name too long for its field", {{"s.mdl", Replace(kSourceRows, "\"INSERTER3\"", "\"INSERTERNUMBERTHREE\"")}}, "s.mdl:3: text \"INSERTERNUMBERTHREE\" takes 19 UTF-16 units; its field holds 15"},
      {"empty perfect-binding name", {{"s.mdl", Replace(kSourceRows, "\"INSERTER3\"", "\"\"")}}, "s.mdl:3: a SourceNameTable row's text is empty"},
      {"text list named twice", {{"t.mdl", std::string(kTexts) + "text-list names 8\n  \"x\"\nend\n"}}, "t.mdl:8: text list 'names' is already named at t.mdl:4"},
  };
  for (const Fault& f : faults) {
    // A list or a made set is checked beside the sound files, whose sets it names.
    Files files = f.files;
    // Decided by the name of the first file, so a new case that needs the sound sets must put its
    // a.mdl first. Cases about lists in files of other names must bring what they refer to
    // themselves.
    if (files[0].first == "a.mdl") {
      Files sound = SoundFiles();
      // Placed in front, so the sets and classes are known by the time a.mdl is read. A class file
      // added by such a case needs a class and a model other than 9, 10, 1001 and 1002, as class
      // 11 with model 1003 does.
      files.insert(files.begin(), sound.begin(), sound.end());
    }
    const std::string error = Compile(files);
    // With position 0 rfind tests only whether the message begins with the expected text, so the
    // message may go on after it. If the files compile, the verdict is empty, rfind gives npos and
    // the case fails too.
    EXPECT_EQ(error.rfind(f.expected, 0), 0u) << f.what << ": " << error;
  }
}

}  // namespace
