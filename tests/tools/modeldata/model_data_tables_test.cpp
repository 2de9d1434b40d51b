// What the tables compiled from the checked-in model data promise: every model resolves to one
// class with complete tables, a table several classes hold alike is one table, and the rules are
// ordered for their lookup.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "config/options/model_rules.h"
#include "model/profiles/class_catalogue.h"
#include "model/profiles/op_bindings.h"
#include "model/profiles/variant_rows.h"
#include "model_data/model_id_set_data.h"

namespace {

TEST(ModelDataTables, EveryPairedModelResolvesToAClassWithCompleteTables) {
  std::set<DWORD> seen;
  size_t pairs = 0;
  for (const ModelClassPair* p = ModelClassPairTable; p->modelId != 0; ++p, ++pairs) {
    EXPECT_TRUE(seen.insert(p->modelId).second) << "model " << p->modelId << " paired twice";
    const ModelClassDescription* d = PRF_FindClassDescription(p->modelClass);
    ASSERT_NE(d, nullptr) << "model " << p->modelId;
    ASSERT_NE(d->general, nullptr);
    EXPECT_GT(d->paperSizeCount, 0u) << d->modelClass;
    EXPECT_GT(d->paperSourceCount, 0u) << d->modelClass;
    EXPECT_GT(d->printableAreaCount, 0u) << d->modelClass;
    EXPECT_GT(d->opsCount, 0u) << d->modelClass;
    EXPECT_NE(PRF_OpsTemplates(d), nullptr) << "class " << d->modelClass << " names an unknown operation";
    bool listed = false;
    for (DWORD i = 0; i < d->modelIdCount; ++i) listed |= d->modelIds[i] == p->modelId;
    EXPECT_TRUE(listed) << "model " << p->modelId << " is not among the ids of class " << d->modelClass;
    if (d->forms) {
      const FormEntry& last = d->forms[d->formCount - 1];
      EXPECT_EQ(last.MediaSizeCode | last.DevicePaperCode | last.Width | last.Length, 0u) << d->modelClass;
    }
  }
  size_t ids = 0, count = 0;
  const ModelClassDescription* const* all = PRF_AllClassDescriptions(&count);
  for (size_t i = 0; i < count; ++i) ids += all[i]->modelIdCount;
  EXPECT_EQ(ids, pairs) << "every model id of a class has its pair";
}

// Field by field: padding bytes carry nothing.
bool Same(const PaperSizeEntry& a, const PaperSizeEntry& b) {
  return a.PaperId == b.PaperId && a.MediaSizeCode == b.MediaSizeCode && a.DevicePaperCode == b.DevicePaperCode;
}
bool Same(const PaperSourceEntry& a, const PaperSourceEntry& b) {
  return a.BinId == b.BinId && a.MediaSourceCode == b.MediaSourceCode && a.TrayCode == b.TrayCode;
}
bool Same(const PrintableAreaRecord& a, const PrintableAreaRecord& b) {
  return a.PaperId == b.PaperId && a.TopMargin == b.TopMargin && a.LeftMargin == b.LeftMargin &&
         a.BottomMargin == b.BottomMargin && a.RightMargin == b.RightMargin && a.PrintableLength == b.PrintableLength &&
         a.PrintableWidth == b.PrintableWidth;
}
bool Same(const FormEntry& a, const FormEntry& b) {
  return a.MediaSizeCode == b.MediaSizeCode && a.DevicePaperCode == b.DevicePaperCode && a.Width == b.Width &&
         a.Length == b.Length;
}
bool Same(const MediaTypeEntry& a, const MediaTypeEntry& b) {
  return a.MediaTypeId == b.MediaTypeId && a.MediumCode == b.MediumCode;
}

struct Counted {
  const void* rows;
  DWORD count;
  DWORD modelClass;
};

// Two tables of one kind with the same rows are one array: sharing is written once in the data,
// and the compiler keeps it. The number of arrays is returned.
template <typename T>
size_t ExpectNoTwins(const char* kind, const std::vector<Counted>& tables) {
  std::set<const void*> arrays;
  for (size_t i = 0; i < tables.size(); ++i) {
    if (!tables[i].rows) continue;
    arrays.insert(tables[i].rows);
    for (size_t k = i + 1; k < tables.size(); ++k) {
      if (!tables[k].rows || tables[k].rows == tables[i].rows || tables[k].count != tables[i].count) continue;
      const T* a = static_cast<const T*>(tables[i].rows);
      const T* b = static_cast<const T*>(tables[k].rows);
      bool same = true;
      for (DWORD r = 0; r < tables[i].count; ++r) same = same && Same(a[r], b[r]);
      EXPECT_FALSE(same) << kind << " of classes " << tables[i].modelClass << " and " << tables[k].modelClass
                         << " are twin arrays";
    }
  }
  return arrays.size();
}

TEST(ModelDataTables, TablesHeldAlikeAreOneTable) {
  size_t count = 0;
  const ModelClassDescription* const* all = PRF_AllClassDescriptions(&count);
  std::vector<Counted> sizes, sources, areas, forms, media;
  for (size_t i = 0; i < count; ++i) {
    const ModelClassDescription& d = *all[i];
    sizes.push_back({d.paperSizes, d.paperSizeCount, d.modelClass});
    sources.push_back({d.paperSources, d.paperSourceCount, d.modelClass});
    areas.push_back({d.printableAreas, d.printableAreaCount, d.modelClass});
    forms.push_back({d.forms, d.formCount, d.modelClass});
    media.push_back({d.mediaTypes, d.mediaTypeCount, d.modelClass});
    media.push_back({d.level.mediaTypes, d.level.mediaTypeCount, d.modelClass});
  }
  const size_t arrays = ExpectNoTwins<PaperSizeEntry>("PaperSizeMap", sizes) +
                        ExpectNoTwins<PaperSourceEntry>("PaperSourceMap", sources) +
                        ExpectNoTwins<PrintableAreaRecord>("PrintableAreaTable", areas);
  ExpectNoTwins<FormEntry>("FormTable", forms);
  ExpectNoTwins<MediaTypeEntry>("MediaTypeMap", media);
  EXPECT_LT(arrays, 3 * count) << "classes that hold a table alike share its array";
}

TEST(ModelDataTables, EveryRowVariantIsBoundAndInstalledBySomeClass) {
  ASSERT_GT(kRowBindingCount, 0u);
  size_t count = 0;
  const ModelClassDescription* const* all = PRF_AllClassDescriptions(&count);
  for (size_t i = 0; i < kRowBindingCount; ++i) {
    const MopBinding& b = kRowBindings[i];
    const MopBinding* found = PRF_FindBinding(b.variant, b.entry);
    ASSERT_NE(found, nullptr) << b.variant;
    EXPECT_EQ(found->proc, b.proc) << b.variant;
    // A class installs a variant through its own operations or through its level patch.
    auto installs = [&b](const MopInstall* ops, DWORD n) {
      for (DWORD k = 0; k < n; ++k)
        if (ops[k].entry == b.entry && ops[k].variant != nullptr && std::string(ops[k].variant) == b.variant) return true;
      return false;
    };
    bool installed = false;
    for (size_t c = 0; c < count && !installed; ++c)
      installed = installs(all[c]->ops, all[c]->opsCount) || installs(all[c]->level.patch, all[c]->level.patchCount);
    EXPECT_TRUE(installed) << b.variant << " has a row but no class installs it";
  }
}

// The rows of one entry's variants, as compiled.
std::vector<const VariantRowEntry*> RowsOf(int entry) {
  std::vector<const VariantRowEntry*> rows;
  for (size_t i = 0; i < kVariantRowCount; ++i)
    if (kVariantRows[i].entry == entry) rows.push_back(&kVariantRows[i]);
  return rows;
}

TEST(ModelDataTables, EveryRowIsTheRowOfABoundVariant) {
  ASSERT_EQ(kVariantRowCount, kRowBindingCount);
  for (size_t i = 0; i < kVariantRowCount; ++i) {
    EXPECT_STREQ(kVariantRows[i].variant, kRowBindings[i].variant);
    EXPECT_EQ(kVariantRows[i].entry, kRowBindings[i].entry) << kVariantRows[i].variant;
    ASSERT_NE(kVariantRows[i].row, nullptr);
    for (DWORD t = 0; t < kVariantRows[i].row->tableCount; ++t) {
      const VariantTable table = kVariantRows[i].row->Table(t);
      EXPECT_GT(table.rows, 0u) << kVariantRows[i].variant;
      EXPECT_GT(table.width, 0u) << kVariantRows[i].variant;
    }
  }
}

// The lookup takes a type's first row, so each type has one; every code is a byte, and a type
// the table lacks takes a neutral code, as does a paper the model's map lacks.
TEST(ModelDataTables, MediaDescriptorRowsHoldNeutralCodesAndOneCodePerMediaType) {
  const std::vector<const VariantRowEntry*> rows = RowsOf(MOPE_MOP_MediaDescriptor);
  ASSERT_FALSE(rows.empty());
  std::set<const LONG*> arrays;
  for (const VariantRowEntry* e : rows) {
    SCOPED_TRACE(e->variant);
    const VariantRow& row = *e->row;
    ASSERT_EQ(row.count, 4u);
    EXPECT_TRUE(row.At(0) == 0 || row.At(0) == 1);
    EXPECT_TRUE(row.At(1) == 0xFE || row.At(1) == 0xFF);
    EXPECT_TRUE(row.At(2) == 0xFFFE || row.At(2) == 0xFFFF);
    EXPECT_TRUE(row.At(3) == 0 || row.At(3) == 1);
    ASSERT_EQ(row.tableCount, 1u);
    const VariantTable codes = row.Table(0);
    ASSERT_EQ(codes.width, 2u);
    std::set<LONG> types;
    for (DWORD r = 0; r < codes.rows; ++r) {
      EXPECT_TRUE(types.insert(codes.At(r, 0)).second) << "media type " << codes.At(r, 0) << " twice";
      EXPECT_GE(codes.At(r, 1), 0);
      EXPECT_LE(codes.At(r, 1), 0xFF);
    }
    arrays.insert(codes.values);
  }
  EXPECT_LT(arrays.size(), rows.size()) << "variants that hold a code table alike share its array";
}

// The neutral descriptor of the older variants (0xFF, 0xFFFF) or the later ones (0xFE, 0xFFFE),
// never a mix.
bool NeutralPair(LONG media, LONG size) { return (media == 0xFF && size == 0xFFFF) || (media == 0xFE && size == 0xFFFE); }
bool Switch(LONG v) { return v == 0 || v == 1; }

// What an entry's rows must hold: their width, and values its function knows.
struct RowExpectation {
  int entry;
  DWORD width;
  bool (*sound)(const VariantRow&);
};

template <size_t N>
void ExpectRowsSound(const RowExpectation (&expects)[N]) {
  for (const RowExpectation& e : expects) {
    const std::vector<const VariantRowEntry*> rows = RowsOf(e.entry);
    EXPECT_FALSE(rows.empty()) << "entry " << e.entry;
    for (const VariantRowEntry* r : rows) {
      EXPECT_EQ(r->row->count, e.width) << r->variant;
      EXPECT_TRUE(e.sound(*r->row)) << r->variant;
    }
  }
}

TEST(ModelDataTables, MediaItemRowsHoldTheValuesTheirFunctionsKnow) {
  const RowExpectation expects[] = {
      {MOPE_MOP_JobMediaDescriptor, 5,
       [](const VariantRow& r) {
         return r.At(0) >= 0 && r.At(0) <= 2 && Switch(r.At(1)) && Switch(r.At(2)) && NeutralPair(r.At(3), r.At(4));
       }},
      {MOPE_MOP_InterleaveSheets, 1, [](const VariantRow& r) { return r.At(0) >= 0 && r.At(0) <= 0xFFFF; }},
      {MOPE_MOP_MixedSizePage, 3, [](const VariantRow& r) { return NeutralPair(r.At(0), r.At(1)) && Switch(r.At(2)); }},
      {MOPE_MOP_Pkt4C, 1, [](const VariantRow& r) { return Switch(r.At(0)); }},
      // No bit, or one ImageFlags bit.
      {MOPE_MOP_Pkt50, 1, [](const VariantRow& r) { return r.At(0) >= 0 && (r.At(0) & (r.At(0) - 1)) == 0; }},
  };
  ExpectRowsSound(expects);
}

TEST(ModelDataTables, StoredJobIdentityAndTicketRowsHoldTheValuesTheirFunctionsKnow) {
  const RowExpectation expects[] = {
      {MOPE_MOP_StoredJob, 5,
       [](const VariantRow& r) {
         return Switch(r.At(0)) && r.At(1) >= 0 && r.At(1) <= 0xFFFF && r.At(2) >= 0 &&
                r.At(2) <= 0xFFFF && r.At(3) >= 0 && r.At(3) <= 0xFFFF && r.At(4) >= 0 && r.At(4) <= 0xFF;
       }},
      {MOPE_PJLEXT_WriteCovers, 0, [](const VariantRow& r) { return r.tableCount == 1; }},
      {MOPE_PJLEXT_WriteInsertion, 3,
       [](const VariantRow& r) { return Switch(r.At(0)) && Switch(r.At(1)) && Switch(r.At(2)) && r.tableCount == 2; }},
      {MOPE_PJLEXT_WriteTabInsertion, 3,
       [](const VariantRow& r) { return Switch(r.At(0)) && Switch(r.At(1)) && Switch(r.At(2)) && r.tableCount == 1; }},
      {MOPE_PJLEXT_WriteSecurePrint, 1, [](const VariantRow& r) { return Switch(r.At(0)); }},
      {MOPE_MOP_Trimming, 1, [](const VariantRow& r) { return Switch(r.At(0)); }},
      // No gate, or one bit of the capability word.
      {MOPE_MOP_JobIdentity, 1, [](const VariantRow& r) { return r.At(0) >= 0 && (r.At(0) & (r.At(0) - 1)) == 0; }},
      {MOPE_MOP_DocumentName, 2,
       [](const VariantRow& r) { return r.At(0) >= 0 && (r.At(0) & (r.At(0) - 1)) == 0 && Switch(r.At(1)); }},
  };
  ExpectRowsSound(expects);
}

TEST(ModelDataTables, BookletRowsHoldOneTicketWordOfPrintableAscii) {
  // The booklet line is a job-ticket line: its word is a BOOKLET= value, printable ASCII, inside
  // the function's 32-unit field, and the words set the variants apart.
  const std::vector<const VariantRowEntry*> rows = RowsOf(MOPE_PJLEXT_WriteBooklet);
  ASSERT_FALSE(rows.empty());
  std::set<std::u16string> words;
  for (const VariantRowEntry* r : rows) {
    SCOPED_TRACE(r->variant);
    EXPECT_EQ(r->row->count, 0u);
    ASSERT_EQ(r->row->textCount, 1u);
    const std::u16string word(r->row->Text(0));
    EXPECT_LT(word.size(), 32u);
    EXPECT_EQ(word.rfind(u"BOOKLET=", 0), 0u);
    EXPECT_GT(word.size(), 8u);
    for (char16_t u : word) EXPECT_TRUE(u > 0x20 && u < 0x7F) << static_cast<unsigned>(u);
    EXPECT_NE(word, u"BOOKLET=GENERICOFF") << "the word for no booklet is the function's own";
    EXPECT_TRUE(words.insert(word).second) << "two variants alike";
  }
}

// The plain PJL media type words as the ticket code held them before they became data: the two
// variants' words for every media id.
const char* HandWrittenMediaWord(unsigned media, bool namedTypes) {
  static const char* const kCustom[] = {"CUSTOM1", "CUSTOM2", "CUSTOM3", "CUSTOM4", "CUSTOM5", "CUSTOM6"};
  if (media == 4) return "TRANSPARENCY";
  if (!namedTypes) return media == 33 ? "SPECIAL" : "PAPER";
  if (media >= 27 && media <= 32) return kCustom[media - 27];
  switch (media) {
    case 9: return "RECYCLED";
    case 10: return "LETTERHEAD";
    case 11: return "ROUGH";
    case 12: return "LABELS";
    case 13: return "CARDSTOCK";
    case 17: return "COLOR";
    case 18: return "BOND";
    default: return "PLAIN";
  }
}

// A media id's word in a compiled row: its table's first row for the id, else the row's word.
std::u16string CompiledMediaWord(const VariantRow& row, unsigned media) {
  const VariantTable words = row.Table(0);
  for (DWORD r = 0; r < words.rows; ++r)
    if (words.At(r, 0) == static_cast<LONG>(media)) return words.Text(r);
  return row.Text(0);
}

TEST(ModelDataTables, PlainMediaTypeRowsGiveEveryMediaIdTheHandWrittenWord) {
  const std::vector<const VariantRowEntry*> rows = RowsOf(MOPE_PJL_WriteMediaType);
  ASSERT_EQ(rows.size(), 2u);
  for (const VariantRowEntry* r : rows) {
    SCOPED_TRACE(r->variant);
    const bool namedTypes = std::string(r->variant) == "PJL_WriteMediaType_C15";
    ASSERT_TRUE(namedTypes || std::string(r->variant) == "PJL_WriteMediaType_C8");
    for (unsigned media = 0; media <= 0xFFFF; ++media) {
      const char* word = HandWrittenMediaWord(media, namedTypes);
      const std::u16string expected(word, word + std::char_traits<char>::length(word));
      ASSERT_EQ(CompiledMediaWord(*r->row, media), expected) << "media " << media;
    }
  }
}

TEST(ModelDataTables, PlainMediaTypeRowsHoldPjlWordsOncePerMediaId) {
  // The line is "@PJL SET MEDIATYPE=WORD": each word printable ASCII without a space or '=', and
  // short enough for the line's buffer; an id given twice would never be reached the second time.
  const std::vector<const VariantRowEntry*> rows = RowsOf(MOPE_PJL_WriteMediaType);
  ASSERT_FALSE(rows.empty());
  auto pjlWord = [](const std::u16string& w) {
    if (w.empty() || w.size() >= 16) return false;
    for (char16_t u : w)
      if (u <= 0x20 || u >= 0x7F || u == u'=' || u == u'"') return false;
    return true;
  };
  for (const VariantRowEntry* r : rows) {
    SCOPED_TRACE(r->variant);
    ASSERT_EQ(r->row->tableCount, 1u);
    ASSERT_EQ(r->row->textCount, 1u);
    EXPECT_TRUE(pjlWord(r->row->Text(0)));
    const VariantTable words = r->row->Table(0);
    ASSERT_EQ(words.width, 1u);
    ASSERT_NE(words.texts, nullptr);
    std::set<LONG> ids;
    for (DWORD i = 0; i < words.rows; ++i) {
      EXPECT_TRUE(ids.insert(words.At(i, 0)).second) << "media " << words.At(i, 0);
      EXPECT_TRUE(pjlWord(words.Text(i))) << "media " << words.At(i, 0);
      EXPECT_NE(std::u16string(words.Text(i)), std::u16string(r->row->Text(0))) << "a row the fallback already gives";
    }
  }
}

// The job-ticket source names as the ticket code held them before they became data: tables 1 to
// 6 of the cover and insertion lines, 7 and 8 of the tab lines; null where a table lacks a word.
const char* HandWrittenSourceName(int t, int word, bool perfectBinding) {
  if (t == 7 || t == 8) {
    if (word == 2) return "TRAY4";
    if (word == 264) return "TRAY5";
    if (word == 402 && t == 8) return "INSERTER1";
    return nullptr;
  }
  switch (word) {
    case 1: return "TRAY2";
    case 2: return "TRAY4";
    case 3: return "TRAY3";
    case 4: return "TRAY1";
    case 264: return "TRAY5";
    case 265: return "TRAY6";
    case 266: return t == 1 ? nullptr : "TRAY6";
    case 402: return t == 2 || t == 6 ? "INSERTER1" : nullptr;
    case 403:
      if (t == 5) return "INSERTER1";
      if (t == 4 || t == 6) return perfectBinding ? "INSERTER3" : "INSERTER1";
      return nullptr;
    case 404:
      if (t == 5) return "INSERTER2";
      if (t == 4 || t == 6) return perfectBinding ? "INSERTER4" : "INSERTER2";
      return nullptr;
    default: return nullptr;
  }
}

const VariantRow* RowOfVariant(const char* variant) {
  for (size_t i = 0; i < kVariantRowCount; ++i)
    if (std::string(kVariantRows[i].variant) == variant) return kVariantRows[i].row;
  return nullptr;
}

TEST(ModelDataTables, SourceNameTablesGiveEverySourceWordTheHandWrittenName) {
  // Each variant's table columns with the numbered table the ticket code gave it.
  struct Use {
    const char* variant;
    DWORD column;
    int table;
  };
  const Use uses[] = {
      {"PJLEXT_WriteCovers_C21", 0, 2},       {"PJLEXT_WriteCovers_C34", 0, 1},       {"PJLEXT_WriteCovers_C56", 0, 4},
      {"PJLEXT_WriteInsertion_C21", 0, 2},    {"PJLEXT_WriteInsertion_C21", 1, 2},    {"PJLEXT_WriteInsertion_C34", 0, 1},
      {"PJLEXT_WriteInsertion_C34", 1, 1},    {"PJLEXT_WriteInsertion_C56", 0, 4},    {"PJLEXT_WriteInsertion_C56", 1, 5},
      {"PJLEXT_WriteInsertion_C58", 0, 2},    {"PJLEXT_WriteInsertion_C58", 1, 2},    {"PJLEXT_WriteInsertion_C64", 0, 2},
      {"PJLEXT_WriteInsertion_C64", 1, 3},    {"PJLEXT_WriteInsertion_C73", 0, 6},    {"PJLEXT_WriteInsertion_C73", 1, 5},
      {"PJLEXT_WriteTabInsertion_C21", 0, 7}, {"PJLEXT_WriteTabInsertion_C56", 0, 8}, {"PJLEXT_WriteTabInsertion_C73", 0, 8},
  };
  size_t covered = 0;
  for (int entry : {MOPE_PJLEXT_WriteCovers, MOPE_PJLEXT_WriteInsertion, MOPE_PJLEXT_WriteTabInsertion})
    for (const VariantRowEntry* r : RowsOf(entry)) covered += r->row->tableCount;
  EXPECT_EQ(covered, std::size(uses)) << "a variant's table the comparison leaves out";
  for (const Use& u : uses) {
    SCOPED_TRACE(std::string(u.variant) + " table " + std::to_string(u.column));
    const VariantRow* row = RowOfVariant(u.variant);
    ASSERT_NE(row, nullptr);
    ASSERT_LT(u.column, row->tableCount);
    const VariantTable names = row->Table(u.column);
    for (int word = -0x8000; word <= 0x7FFF; ++word)
      for (bool perfectBinding : {false, true}) {
        // A tab source is never renamed.
        const char* expected = HandWrittenSourceName(u.table, word, perfectBinding && u.table < 7);
        std::u16string got;
        bool found = false;
        for (DWORD i = 0; i < names.rows && !found; ++i)
          if (names.At(i, 0) == word) {
            found = true;
            if (u.table < 7) got = names.Text(i, perfectBinding ? 1 : 0);
            else got = names.Text(i, 0);
          }
        ASSERT_EQ(found, expected != nullptr) << "word " << word;
        if (expected) {
          ASSERT_EQ(got, std::u16string(expected, expected + std::char_traits<char>::length(expected)))
              << "word " << word << (perfectBinding ? " with perfect binding" : "");
        }
      }
  }
}

TEST(ModelDataTables, SourceNameTablesHoldTicketWordsOncePerSource) {
  // A name goes out as "KEY=NAME" in a ticket line: printable ASCII without a space, '=' or a
  // quote, inside the reader's buffer; a word given twice would never be reached the second time;
  // only inserters are renamed while perfect binding is on.
  auto ticketWord = [](const std::u16string& w) {
    if (w.empty() || w.size() >= 16) return false;
    for (char16_t u : w)
      if (u <= 0x20 || u >= 0x7F || u == u'=' || u == u'"') return false;
    return true;
  };
  for (int entry : {MOPE_PJLEXT_WriteCovers, MOPE_PJLEXT_WriteInsertion, MOPE_PJLEXT_WriteTabInsertion})
    for (const VariantRowEntry* r : RowsOf(entry))
      for (DWORD t = 0; t < r->row->tableCount; ++t) {
        SCOPED_TRACE(std::string(r->variant) + " table " + std::to_string(t));
        const VariantTable names = r->row->Table(t);
        ASSERT_EQ(names.width, 1u);
        ASSERT_EQ(names.textWidth, 2u);
        std::set<LONG> words;
        for (DWORD i = 0; i < names.rows; ++i) {
          EXPECT_TRUE(words.insert(names.At(i, 0)).second) << "word " << names.At(i, 0);
          const std::u16string name = names.Text(i, 0), bound = names.Text(i, 1);
          EXPECT_TRUE(ticketWord(name)) << "word " << names.At(i, 0);
          EXPECT_TRUE(ticketWord(bound)) << "word " << names.At(i, 0);
          if (name != bound) {
            EXPECT_EQ(name.rfind(u"INSERTER", 0), 0u) << "word " << names.At(i, 0);
            EXPECT_EQ(bound.rfind(u"INSERTER", 0), 0u) << "word " << names.At(i, 0);
          }
        }
      }
}

TEST(ModelDataTables, Pcl5cColourFlagModelNamesFitTheModelNameAndAreDistinct) {
  // The default devmode compares a name with its terminating zero against the printer's model
  // name field, so each must fit it; a name given twice or an empty one would say nothing.
  std::set<std::u16string> names;
  for (const char16_t* name : model_sets::kPcl5cColourFlagModels) {
    const std::u16string text(name);
    EXPECT_FALSE(text.empty());
    EXPECT_LT(text.size(), model_sets::kPcl5cColourFlagModelsFieldSize);
    EXPECT_TRUE(names.insert(text).second) << "a name listed twice";
    EXPECT_EQ(text.substr(text.size() - 6), u" PCL5c") << "the flag is the PCL5c colour flag";
  }
  EXPECT_FALSE(names.empty());
}

TEST(ModelDataTables, RulesAreInModelOrderAndSetOnlyTheWordsTheyMay) {
  ASSERT_GT(kModelRuleCount, 0u);
  for (size_t i = 0; i < kModelRuleCount; ++i) {
    const ModelRules& r = kModelRules[i];
    if (i > 0) {
      EXPECT_LT(kModelRules[i - 1].modelId, r.modelId) << "the lookup is a binary search";
    }
    EXPECT_EQ(MDL_FindModelRules(static_cast<LONG>(r.modelId)), &r);
    for (DWORD k = 0; k < r.refreshCount; ++k) {
      const WORD offset = r.refresh[k].target->offset;
      EXPECT_TRUE(offset == private_field::CapabilityWord.offset || offset == private_field::FeatureWord.offset ||
                  offset == private_field::ExtraWord.offset)
          << "model " << r.modelId;
    }
  }
  EXPECT_EQ(MDL_FindModelRules(2049), nullptr);
  EXPECT_EQ(MDL_FindModelRules(0), nullptr);
}

}  // namespace
