// Invariants of the model class catalogue: the members tables, the model id pairs, the groups of
// classes with identical operations, framing against the kinds of entries filled, device codes,
// form-table framing and printable areas against the paper extents.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "model/profiles/class_catalogue.h"
#include "model/profiles/model_profile.h"
#include "model/profiles/op_bindings.h"

namespace {

// These values serve only this table and differ from the stored ones: kPkt is 1, while the packet
// classes in GeneralBlocks hold framing 2. The tests therefore map kPJL to kJobFramingPjl and the
// other value to kJobFramingPackets instead of comparing numbers.
enum Framing { kPJL, kPkt };

// One expected class; several tests walk these rows as their list of classes to visit. A zero in
// forms or mediaTypes also means that the catalogue's table pointer is null, and a nonzero count
// that it is not. A new class needs a row here, or the size check in MatchesTheMembersTables
// fails.
struct MembersRow {
  DWORD modelClass;
  std::vector<DWORD> modelIds;
  Framing framing;
  DWORD paperSizes, paperSources, printableAreas, forms, mediaTypes;
  int filledOps;  // -1 where the members table gives no count
  DWORD resolution;
};

// The members tables of both catalogues (form count including the closing zero entry; media
// types as the builder makes them before any level variant).
const std::vector<MembersRow> kMembers = {
    {7, {2003}, kPJL, 12, 6, 11, 0, 0, -1, 1200},
    {8, {2001, 2002}, kPJL, 12, 6, 11, 0, 0, -1, 1200},
    {9, {1001, 1002}, kPkt, 15, 6, 14, 0, 0, -1, 600},
    {10, {1003, 1004}, kPkt, 11, 8, 10, 14, 0, -1, 600},
    {11, {2004}, kPJL, 12, 7, 11, 0, 0, -1, 1200},
    {12, {14}, kPJL, 8, 7, 8, 0, 0, -1, 600},
    {15, {2008}, kPJL, 15, 10, 14, 0, 0, -1, 600},
    {16, {1005}, kPkt, 16, 9, 15, 14, 0, -1, 600},
    {17, {1006}, kPkt, 11, 9, 10, 13, 0, -1, 600},
    {18, {2009}, kPkt, 14, 7, 13, 0, 0, -1, 600},
    {19, {1007}, kPkt, 11, 9, 10, 13, 0, -1, 600},
    {20, {1008}, kPJL, 11, 8, 10, 14, 0, -1, 600},
    {21, {1009}, kPJL, 11, 8, 10, 0, 0, -1, 600},
    {22, {1010}, kPJL, 11, 8, 10, 0, 0, -1, 600},
    {23, {1012}, kPJL, 11, 8, 10, 0, 0, -1, 600},
    {24, {1011}, kPkt, 11, 9, 10, 13, 0, -1, 600},
    {25, {1013}, kPkt, 15, 6, 14, 14, 0, -1, 600},
    {26, {15}, kPJL, 11, 9, 10, 14, 0, -1, 600},
    {27, {1015}, kPJL, 11, 9, 10, 0, 0, -1, 600},
    {28, {1016}, kPJL, 11, 9, 10, 0, 0, -1, 600},
    {29, {1017}, kPJL, 11, 9, 10, 0, 0, -1, 600},
    {30, {1020}, kPkt, 12, 6, 11, 0, 0, -1, 600},
    {31, {1021}, kPkt, 11, 8, 10, 14, 0, -1, 600},
    {32, {1022}, kPkt, 16, 9, 15, 14, 0, -1, 600},
    {33, {1024}, kPkt, 15, 4, 14, 0, 0, -1, 600},
    {34, {1026}, kPJL, 11, 8, 10, 0, 0, -1, 600},
    {35, {2012, 2024}, kPkt, 11, 9, 10, 13, 0, -1, 600},
    {36, {2026}, kPkt, 11, 9, 10, 13, 0, -1, 600},
    {37, {2014}, kPkt, 11, 9, 10, 13, 0, -1, 600},
    {38, {2010}, kPkt, 16, 9, 15, 12, 0, -1, 600},
    {39, {2011}, kPkt, 16, 9, 15, 12, 0, -1, 600},
    {40, {2027}, kPJL, 11, 9, 10, 13, 0, -1, 600},
    {41, {2019}, kPJL, 11, 9, 10, 13, 0, -1, 600},
    {42, {2017, 2025}, kPJL, 11, 9, 10, 13, 0, -1, 600},
    {43, {2028}, kPkt, 16, 9, 15, 12, 0, -1, 600},
    {44, {2029}, kPkt, 16, 9, 15, 12, 0, -1, 600},
    {45, {2030}, kPkt, 16, 7, 15, 14, 0, -1, 600},
    {46, {2031}, kPJL, 11, 9, 10, 14, 0, -1, 600},
    {47, {2034}, kPkt, 16, 9, 15, 12, 0, -1, 600},
    {50, {2035, 2042}, kPkt, 16, 6, 15, 12, 0, -1, 600},
    {51, {2036, 2043}, kPkt, 16, 6, 15, 12, 0, -1, 600},
    {52, {2045, 2063}, kPkt, 16, 6, 15, 12, 0, -1, 600},
    {53, {2044}, kPkt, 16, 9, 15, 12, 0, -1, 600},
    {54, {2046}, kPkt, 14, 4, 14, 0, 0, -1, 600},
    {55, {2047}, kPkt, 11, 8, 11, 13, 14, -1, 1200},
    {56, {2048}, kPJL, 11, 9, 10, 14, 0, -1, 600},
    {57, {2060}, kPJL, 11, 9, 10, 14, 0, -1, 600},
    {58, {2064}, kPJL, 11, 9, 10, 13, 0, 25, 600},
    {59, {2070}, kPkt, 14, 4, 14, 0, 0, 24, 600},
    {60, {2072, 2078}, kPkt, 11, 8, 11, 14, 0, -1, 1200},
    {61, {2076, 2083}, kPkt, 16, 7, 16, 12, 10, 43, 600},
    {62, {2077}, kPkt, 16, 7, 16, 12, 10, 43, 600},
    {63, {2081, 2101, 2102, 2103, 2105, 2106}, kPJL, 11, 9, 10, 14, 0, -1, 1200},
    {64, {2079, 2082}, kPJL, 11, 8, 11, 14, 0, -1, 1200},
    {65, {2065}, kPkt, 17, 7, 17, 14, 15, 58, 1200},
    {66, {2084}, kPkt, 17, 7, 17, 14, 14, 57, 1200},
    {67, {2086}, kPkt, 11, 3, 11, 8, 0, 36, 600},
    {68, {2066}, kPkt, 17, 7, 17, 14, 15, 58, 1200},
    {69, {2073}, kPkt, 18, 8, 18, 12, 14, 58, 1200},
    {70, {2090}, kPkt, 16, 6, 16, 12, 0, 35, 600},
    {71, {2087}, kPkt, 13, 4, 13, 8, 0, 36, 600},
    {72, {2089, 2088}, kPkt, 16, 6, 16, 12, 0, -1, 600},
    {73, {2092}, kPJL, 11, 8, 11, 14, 11, 27, 600},
    {74, {2091}, kPkt, 11, 8, 11, 14, 11, 47, 600},
    {75, {2095, 2094}, kPkt, 18, 7, 18, 12, 11, 50, 600},
    {76, {2093}, kPkt, 14, 7, 14, 12, 14, 51, 600},
    {77, {2069}, kPkt, 18, 8, 18, 12, 36, 52, 1200},
    {78, {2097}, kPkt, 14, 4, 14, 0, 8, 25, 600},
    {79, {2098}, kPkt, 18, 8, 18, 12, 14, 57, 600},
    {80, {2096}, kPkt, 17, 6, 17, 0, 0, 35, 1200},
    {81, {2099}, kPkt, 18, 8, 18, 12, 14, 58, 1200},
};

// Records a missing class as a non-fatal failure, since gtest's ASSERT macros cannot be used in a
// function that returns a value. The fallback is value-initialised, so its counts are zero and
// loops over its tables do nothing; it is static because a reference to it is returned.
const ModelClassDescription& Desc(DWORD cls) {
  const ModelClassDescription* d = PRF_FindClassDescription(cls);
  EXPECT_NE(d, nullptr) << "class " << cls;
  static const ModelClassDescription kEmpty{};
  return d ? *d : kEmpty;
}

// Gives the variant name of the first install at this entry, from the class's own table and not
// from its level patch. Null means either that the entry is not listed or that it is listed
// without a name.
const char* Variant(const ModelClassDescription& d, int entry) {
  for (DWORD i = 0; i < d.opsCount; ++i) {
    if (d.ops[i].entry == entry) return d.ops[i].variant;
  }
  return nullptr;
}

// Collects entry numbers whether or not the install names a variant, and holds a repeated entry
// once, so its size can be smaller than opsCount.
std::set<int> Filled(const ModelClassDescription& d) {
  std::set<int> s;
  for (DWORD i = 0; i < d.opsCount; ++i) s.insert(d.ops[i].entry);
  return s;
}

TEST(ClassCatalogue, MatchesTheMembersTables) {
  size_t count = 0;
  PRF_AllClassDescriptions(&count);
  EXPECT_EQ(count, kMembers.size());
  for (const MembersRow& row : kMembers) {
    SCOPED_TRACE(row.modelClass);
    const ModelClassDescription& d = Desc(row.modelClass);
    EXPECT_EQ(d.paperSizeCount, row.paperSizes);
    EXPECT_EQ(d.paperSourceCount, row.paperSources);
    EXPECT_EQ(d.printableAreaCount, row.printableAreas);
    EXPECT_EQ(d.formCount, row.forms);
    EXPECT_EQ(d.mediaTypeCount, row.mediaTypes);
    EXPECT_EQ(d.forms == nullptr, row.forms == 0);
    EXPECT_EQ(d.mediaTypes == nullptr, row.mediaTypes == 0);
    EXPECT_EQ(d.tableResolution, row.resolution);
    EXPECT_EQ(d.general->jobFraming, row.framing == kPJL ? kJobFramingPjl : kJobFramingPackets);
    if (row.filledOps >= 0) {
      EXPECT_EQ(static_cast<int>(d.opsCount), row.filledOps);
    }
    // Sorted copies are compared because order carries no meaning here: the row of class 72 lists
    // 2089 before 2088. They stay vectors, not sets, so an id stored twice still fails.
    std::vector<DWORD> ids(d.modelIds, d.modelIds + d.modelIdCount);
    std::vector<DWORD> want = row.modelIds;
    std::sort(ids.begin(), ids.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(ids, want);
    for (DWORD id : row.modelIds) EXPECT_EQ(PRF_LookupModelClass(nullptr, id), row.modelClass) << id;
  }
  for (DWORD cls : {0u, 6u, 13u, 14u, 48u, 49u, 82u}) EXPECT_EQ(PRF_FindClassDescription(cls), nullptr) << cls;
}

// An id that occurs twice takes its last class, so a search cannot settle for the first hit: in
// twice, 5000 is paired with 10 and then with 30, and gives 30. A pair with model id 0 ends the
// table. Id 0, an unlisted id, an empty table and a null table all give class 0.
TEST(ClassCatalogue, ModelIdLookupTakesTheLastPair) {
  EXPECT_EQ(PRF_LookupModelClass(nullptr, 2003), 7u);
  EXPECT_EQ(PRF_LookupModelClass(nullptr, 1014), 0u);
  EXPECT_EQ(PRF_LookupModelClass(nullptr, 0), 0u);
  EXPECT_EQ(PRF_LookupModelClass(nullptr, 2012), PRF_LookupModelClass(nullptr, 2024));
  const ModelClassPair twice[] = {{5000, 10}, {5001, 20}, {5000, 30}, {0, 0}};
  EXPECT_EQ(PRF_LookupClassInPairs(twice, 5000), 30u);
  EXPECT_EQ(PRF_LookupClassInPairs(twice, 5001), 20u);
  const ModelClassPair empty[] = {{0, 0}};
  EXPECT_EQ(PRF_LookupClassInPairs(empty, 5000), 0u);
  EXPECT_EQ(PRF_LookupClassInPairs(nullptr, 5000), 0u);
  int pairs = 0;
  for (const ModelClassPair* p = ModelClassPairTable; p->modelId; ++p) ++pairs;
  // The rows of kMembers list 89 ids, each once, which makes one pair per id. Adding a model id
  // means adding its pair, adding it to its row and raising this number.
  EXPECT_EQ(pairs, 89);
}

// Compares every class of a group with the group's first class, entry by entry, so the order of
// installs within a table does not matter. Names are compared as text because equal strings need
// not share an address. Level patches take no part.
TEST(ClassCatalogue, GroupsInstallIdenticalOperations) {
  const std::vector<std::vector<DWORD>> groups = {{17, 19, 24}, {21, 22, 23}, {28, 29},         {35, 36, 37},
                                                  {38, 39},     {40, 41, 42}, {43, 44, 47, 53}, {50, 51, 52},
                                                  {61, 62},     {69, 81}};
  for (const auto& group : groups) {
    const ModelClassDescription& first = Desc(group[0]);
    for (DWORD cls : group) {
      const ModelClassDescription& d = Desc(cls);
      for (int e = 0; e < kModelOpsEntryCount; ++e) {
        const char* a = Variant(first, e);
        const char* b = Variant(d, e);
        EXPECT_TRUE((a == nullptr && b == nullptr) || (a && b && std::strcmp(a, b) == 0))
            << "classes " << group[0] << " and " << cls << " entry " << e;
      }
    }
  }
}

// The 25 entry numbers counted as PJL lines. 85 and 88 lie inside the span but are left out:
// packet classes are kept from 85 by a check of its own, and 88 is added only where job-header
// entries are counted.
bool IsPjlLineEntry(int e) {
  return (e >= 71 && e <= 84) || e == 86 || e == 87 || (e >= 89 && e <= 94) || (e >= 103 && e <= 105);
}

TEST(ClassCatalogue, FramingDecidesTheKindsOfEntries) {
  for (const MembersRow& row : kMembers) {
    SCOPED_TRACE(row.modelClass);
    const ModelClassDescription& d = Desc(row.modelClass);
    const std::set<int> filled = Filled(d);
    // Listed is not the same as callable: each class lists entry 95 in its table, yet the tests
    // further down require that its slot in the built templates stays null and that no binding
    // names it.
    EXPECT_TRUE(filled.count(95)) << "every class fills entry 95";
    EXPECT_TRUE(filled.count(99)) << "every class fills entry 99";
    int packetItems = 0;
    int pjlLines = 0;
    for (int e : filled) {
      // Entry 43 is not counted, so a PJL class may fill it and still meet the zero check below.
      if (e <= 70 && e != 43) ++packetItems;
      if (IsPjlLineEntry(e)) ++pjlLines;
    }
    // Framing splits the entries. A packet class has no PJL line entry, at least 10 packet items
    // and neither 85 nor 96; a PJL class has no packet item, at least 2 line entries and neither
    // 97 nor 102. A class whose framing changes therefore needs its operation table changed with
    // it.
    if (row.framing == kPkt) {
      EXPECT_EQ(pjlLines, 0);
      EXPECT_GE(packetItems, 10);
      EXPECT_FALSE(filled.count(85));
      EXPECT_FALSE(filled.count(96));
    } else {
      EXPECT_EQ(packetItems, 0);
      EXPECT_GE(pjlLines, 2);
      EXPECT_FALSE(filled.count(97));
      EXPECT_FALSE(filled.count(102));
    }
  }
  // Ranges stated for the older catalogue.
  int class9Items = 0;
  for (int e : Filled(Desc(9))) class9Items += (e <= 70);
  EXPECT_EQ(class9Items, 11);
  int class55Items = 0;
  for (int e : Filled(Desc(55))) class55Items += (e <= 70);
  EXPECT_EQ(class55Items, 52);
  // Job-header entries: the line writers and the mailbox answer of entry 88.
  auto headerEntries = [](DWORD cls) {
    int n = 0;
    for (int e : Filled(Desc(cls))) n += IsPjlLineEntry(e) || e == 88;
    return n;
  };
  EXPECT_EQ(headerEntries(63), 23);
  // Class 7 is a PJL class and so has at least two line entries; a total of 2 thus means that both
  // are line writers and entry 88 is not filled. The same holds for class 12, while class 63 fills
  // 23 of the 26 possible entries.
  EXPECT_EQ(headerEntries(7), 2);
  EXPECT_EQ(headerEntries(12), 2);
  for (DWORD cls : {7u, 8u, 9u, 11u, 12u}) EXPECT_FALSE(Filled(Desc(cls)).count(98)) << cls;
  for (DWORD cls : {10u, 15u, 58u, 81u}) EXPECT_TRUE(Filled(Desc(cls)).count(98)) << cls;
}

TEST(ClassCatalogue, LevelPatches) {
  const ModelClassDescription& c55 = Desc(55);
  EXPECT_EQ(c55.level.rule, kLevelRuleOlderOpsAtOrBelow);
  EXPECT_EQ(c55.level.level, 4);
  std::set<int> patched;
  for (DWORD i = 0; i < c55.level.patchCount; ++i) patched.insert(c55.level.patch[i].entry);
  EXPECT_EQ(patched, (std::set<int>{14, 15, 17, 23, 25, 26, 44, 52, 61, 65, 66}));
  for (DWORD i = 0; i < c55.level.patchCount; ++i) {
    const MopInstall& m = c55.level.patch[i];
    if (m.entry == 17 || m.entry == 52 || m.entry == 61) {
      EXPECT_EQ(m.variant, nullptr);
    }
  }
  // kMembers gives classes 60, 63 and 64 no media types, so the 11, 14 and 11 expected here come
  // from the level data and not from the class's own table.
  struct Variant60 {
    DWORD cls;
    SHORT level;
    DWORD mediaTypes;
  };
  for (const Variant60& v : {Variant60{60, 2, 11}, Variant60{63, 7, 14}, Variant60{64, 2, 11}}) {
    const ModelClassDescription& d = Desc(v.cls);
    EXPECT_EQ(d.level.rule, kLevelRuleVariantAtOrAbove) << v.cls;
    EXPECT_EQ(d.level.level, v.level) << v.cls;
    EXPECT_EQ(d.level.mediaTypeCount, v.mediaTypes) << v.cls;
  }
}

// Exactly the 24 classes marked kPJL in kMembers: a class framed in packets carries device codes,
// a PJL class carries none. A class that is added, or moved to the other framing, must be changed
// in both lists.
const std::set<DWORD> kWithoutDeviceCodes = {7,  8,  11, 12, 15, 20, 21, 22, 23, 26, 27, 28, 29,
                                             34, 40, 41, 42, 46, 56, 57, 58, 63, 64, 73};

// Device codes are all or nothing within a class: every paper and every tray has a nonzero one, or
// none has.
TEST(ClassCatalogue, DeviceCodesAndFormFraming) {
  for (const MembersRow& row : kMembers) {
    SCOPED_TRACE(row.modelClass);
    const ModelClassDescription& d = Desc(row.modelClass);
    const bool codes = !kWithoutDeviceCodes.count(row.modelClass);
    for (DWORD i = 0; i < d.paperSizeCount; ++i) {
      EXPECT_EQ(d.paperSizes[i].DevicePaperCode != 0, codes) << "paper " << d.paperSizes[i].PaperId;
      // Only MediaSizeCode values from 1000 up are tied to the device code: a DevicePaperCode of 4
      // would need 1004. Smaller values are not compared.
      if (d.paperSizes[i].MediaSizeCode >= 1000 && codes) {
        EXPECT_EQ(d.paperSizes[i].MediaSizeCode, 1000u + d.paperSizes[i].DevicePaperCode);
      }
    }
    std::set<DWORD> bins;
    for (DWORD i = 0; i < d.paperSourceCount; ++i) {
      EXPECT_EQ(d.paperSources[i].TrayCode != 0, codes) << "bin " << d.paperSources[i].BinId;
      EXPECT_TRUE(bins.insert(d.paperSources[i].BinId).second) << "bin twice " << d.paperSources[i].BinId;
    }
    if (d.forms) {
      // Taking formCount - 1 needs a count of at least 1, which holds because kMembers pairs a
      // non-null forms table with a nonzero count. The four fields are joined by OR, so the result
      // is 0 only if each of them is 0.
      const FormEntry& last = d.forms[d.formCount - 1];
      EXPECT_EQ(last.MediaSizeCode | last.DevicePaperCode | last.Width | last.Length, 0u);
      for (DWORD i = 0; i + 1 < d.formCount; ++i) {
        const FormEntry& f = d.forms[i];
        EXPECT_NE(f.MediaSizeCode, 0u);
        EXPECT_LE(f.Width, f.Length);
        if (codes) {
          EXPECT_EQ(f.MediaSizeCode, 1000u + f.DevicePaperCode);
        } else {
          EXPECT_EQ(f.DevicePaperCode, 0u);
        }
      }
    }
    EXPECT_LE(std::max({d.paperSizeCount, d.paperSourceCount, d.printableAreaCount, d.formCount}), kMaxTableEntries);
  }
}

// A paper's full extent in dots: paper 1 is 6600 by 5100, which at 600 dpi is 11 by 8.5 inches.
// Each paper that has a printable area in some class needs an entry in kExtents, or
// PrintableAreasCoverThePapers stops there.
struct Extent {
  DWORD paperId;
  LONG length, width;  // at 600 dpi
};
const Extent kExtents[] = {{1, 6600, 5100},   {5, 8400, 5100},     {6, 5100, 3300},    {7, 6300, 4350},
                           {8, 9920, 7014},   {9, 7014, 4960},     {11, 4960, 3496},   {12, 8598, 6070},
                           {13, 6070, 4298},  {17, 10200, 6600},   {20, 5700, 2474},   {27, 5196, 2598},
                           {28, 5408, 3826},  {34, 5904, 4156},    {37, 4500, 2324},   {256, 7014, 4960},
                           {4318, 10628, 7558}, {4323, 11400, 7800}, {4446, 10800, 7200}, {4600, 3000, 1800}};

// Records stored other than the paper extent less the margins.
bool StoredAsException(DWORD cls, DWORD paper) {
  if (cls == 59) return paper == 9 || paper == 11 || paper == 37 || paper == 20 || paper == 34 || paper == 28 || paper == 256;
  // Class 69 stores length 10334 for paper 28: with margins of 236 at both ends that makes 10806,
  // 10 short of twice 5408. Class 81 stores 10344, which fits, so it needs no exception.
  if (cls == 69) return paper == 28;
  // Paper 20 in class 75 has side margins of 100 and 120 and a width of 2274, together 2494 where
  // the paper is 2474 wide, which is past the tolerance of 3.
  if (cls == 75) return paper == 20;
  if (cls == 18 || cls == 25 || cls == 33) return paper == 12 || (cls == 33 && paper == 8);
  return false;
}

// Checks records against papers in both directions. Each record must name a paper of its class,
// once, and unless it is an exception its margins plus printable extent must add up to the whole
// paper. Then each paper must have a record, with paper 256 as the one special case.
TEST(ClassCatalogue, PrintableAreasCoverThePapers) {
  // The classes that store a record for paper 256. In kMembers they have as many printable areas
  // as paper sizes; the other classes have one area fewer, except class 12, whose 8 areas match
  // its 8 papers and which therefore has no paper 256.
  const std::set<DWORD> userDefinedRecord = {54, 55, 60, 64, 72, 59, 61, 62, 65, 66, 67, 68, 69, 70, 71,
                                             73, 74, 75, 76, 77, 78, 79, 80, 81};
  for (const MembersRow& row : kMembers) {
    SCOPED_TRACE(row.modelClass);
    const ModelClassDescription& d = Desc(row.modelClass);
    std::set<DWORD> papers;
    for (DWORD i = 0; i < d.paperSizeCount; ++i) papers.insert(d.paperSizes[i].PaperId);
    std::set<DWORD> records;
    for (DWORD i = 0; i < d.printableAreaCount; ++i) {
      const PrintableAreaRecord& r = d.printableAreas[i];
      EXPECT_TRUE(papers.count(r.PaperId)) << "record without paper " << r.PaperId;
      EXPECT_TRUE(records.insert(r.PaperId).second);
      const Extent* e = std::find_if(std::begin(kExtents), std::end(kExtents),
                                     [&](const Extent& x) { return x.paperId == r.PaperId; });
      ASSERT_NE(e, std::end(kExtents));
      // Tables at 600 dpi use the extents as they are, tables at 1200 dpi double them. The
      // division is a whole-number one, so it suits only multiples of 600.
      const LONG scale = static_cast<LONG>(d.tableResolution / 600);
      if (!StoredAsException(row.modelClass, r.PaperId)) {
        // Class 17, paper 9: 107 + 107 + 6800 = 7014 in length and 107 + 107 + 4746 = 4960 in
        // width, both exact. Class 9 needs the tolerance for the same paper: 83 + 133 + 4746 =
        // 4962, which is 2 over.
        EXPECT_NEAR(r.TopMargin + r.BottomMargin + r.PrintableLength, e->length * scale, 3) << "paper " << r.PaperId;
        EXPECT_NEAR(r.LeftMargin + r.RightMargin + r.PrintableWidth, e->width * scale, 3) << "paper " << r.PaperId;
      }
    }
    for (DWORD p : papers) {
      if (p == 256) {
        EXPECT_EQ(records.count(p) == 1, userDefinedRecord.count(row.modelClass) == 1);
      } else {
        EXPECT_TRUE(records.count(p)) << "paper without record " << p;
      }
    }
  }
}

TEST(ClassCatalogue, TellingRecords) {
  struct Telling {
    DWORD cls;
    PrintableAreaRecord r;
  };
  // Whole records are compared, so a wrong split between two margins shows too, which the sums in
  // PrintableAreasCoverThePapers cannot see. The first and third margins go with the length, the
  // second and fourth with the width: class 7, paper 1 gives 248 + 264 + 12688 = 13200, twice
  // 6600, and 204 + 204 + 9792 = 10200, twice 5100.
  const Telling cases[] = {
      {17, {9, 107, 107, 107, 107, 6800, 4746}},      {7, {1, 248, 204, 264, 204, 12688, 9792}},
      {9, {9, 90, 83, 83, 133, 6841, 4746}},          {55, {256, 240, 240, 240, 240, 13548, 9440}},
      {72, {256, 120, 120, 120, 120, 6774, 4720}},    {54, {4600, 120, 100, 120, 100, 2760, 1600}},
      {61, {9, 118, 100, 118, 100, 6778, 4760}},      {65, {9, 236, 200, 236, 200, 13556, 9520}},
      {69, {34, 236, 200, 236, 200, 11336, 7912}},    {81, {34, 236, 200, 236, 200, 11336, 7912}},
      {69, {28, 236, 200, 236, 200, 10334, 7252}},    {81, {28, 236, 200, 236, 200, 10344, 7252}},
      {59, {20, 236, 236, 236, 236, 5228, 2000}},     {75, {20, 120, 100, 120, 120, 5460, 2274}},
  };
  for (const Telling& t : cases) {
    const ModelClassDescription& d = Desc(t.cls);
    const PrintableAreaRecord* found = nullptr;
    for (DWORD i = 0; i < d.printableAreaCount; ++i)
      if (d.printableAreas[i].PaperId == t.r.PaperId) found = &d.printableAreas[i];
    ASSERT_NE(found, nullptr) << t.cls;
    // Compares raw bytes, padding included, so PrintableAreaRecord has to stay free of padding for
    // this to mean equal fields.
    EXPECT_EQ(std::memcmp(found, &t.r, sizeof(t.r)), 0) << "class " << t.cls << " paper " << t.r.PaperId;
  }
}

TEST(ClassCatalogue, GeneralBlocks) {
  struct Row {
    DWORD cls, profileNumber;
    BYTE framing;
    DWORD packetVersion;
    BYTE mediaTypeMode, fontSet, modelKind, headerStyle, interleave;
    WORD jobInfoKind;
    DWORD glyphMode, flags;
    LONG screen300, screen600, screen1200, screen2400;
  };
  // In these rows profileNumber matches the class number except for class 12, which has 11, and
  // class 58, which has 41, so one cannot stand in for the other. Packet rows hold 2 for framing
  // and 1 for packetVersion, PJL rows 0 for both.
  const Row rows[] = {
      {7, 7, 0, 0, 0, 1, 2, 2, 2, 0, 0, 0x0, -1, 1007, 1006, -1},
      {9, 9, 2, 1, 1, 1, 2, 3, 0, 3, 0, 0x0, 1014, 1012, -1, -1},
      {12, 11, 0, 0, 0, 1, 2, 1, 2, 0, 0, 0x0, 1020, 1019, 1018, 1017},
      {18, 18, 2, 1, 5, 2, 2, 2, 1, 3, 2, 0x4, -1, 1026, -1, -1},
      {26, 26, 0, 0, 2, 2, 1, 0, 1, 0, 0, 0x0, 50, 1000, -1, -1},
      {54, 54, 2, 1, 5, 2, 3, 0, 1, 3, 1, 0x1DF, -1, 1023, -1, -1},
      {55, 55, 2, 1, 1, 2, 3, 0, 1, 3, 1, 0x3F9, -1, 1025, -1, -1},
      {60, 60, 2, 1, 1, 2, 3, 0, 1, 3, 1, 0x3D9, -1, 1025, -1, -1},
      {63, 63, 0, 0, 2, 2, 1, 0, 1, 0, 2, 0x200, -1, 1025, 10005, -1},
      {72, 72, 2, 1, 2, 2, 3, 0, 2, 3, 1, 0x121D9, -1, 1023, -1, -1},
      {58, 41, 0, 0, 2, 2, 1, 0, 1, 0, 2, 0x0, -1, 1024, -1, -1},
      {73, 73, 0, 0, 2, 2, 1, 0, 1, 0, 2, 0x228, -1, 1025, -1, -1},
      {67, 67, 2, 1, 1, 2, 3, 0, 1, 3, 1, 0x129D9, -1, 1023, -1, -1},
      {70, 70, 2, 1, 2, 2, 3, 0, 2, 3, 1, 0x121D9, -1, 1023, -1, -1},
      {80, 80, 2, 1, 5, 2, 3, 0, 1, 3, 1, 0x43DF, -1, 1023, -1, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cls);
    const ModelGeneralBlock& g = *Desc(r.cls).general;
    EXPECT_EQ(g.profileNumber, r.profileNumber);
    EXPECT_EQ(g.jobFraming, r.framing);
    EXPECT_EQ(g.packetVersion, r.packetVersion);
    EXPECT_EQ(g.mediaTypeMode, r.mediaTypeMode);
    EXPECT_EQ(g.fontSet, r.fontSet);
    EXPECT_EQ(g.modelKind, r.modelKind);
    EXPECT_EQ(g.headerStyle, r.headerStyle);
    EXPECT_EQ(g.interleaveStyle, r.interleave);
    EXPECT_EQ(g.jobInfoKind, r.jobInfoKind);
    EXPECT_EQ(g.glyphMode, r.glyphMode);
    EXPECT_EQ(g.flags, r.flags);
    EXPECT_EQ(g.screenId[0], r.screen300);
    EXPECT_EQ(g.screenId[1], r.screen600);
    EXPECT_EQ(g.screenId[2], r.screen1200);
    EXPECT_EQ(g.screenId[3], r.screen2400);
    for (int i = 4; i < kScreenIdCount; ++i) EXPECT_EQ(g.screenId[i], -1);
  }
  for (const MembersRow& row : kMembers) {
    const ModelGeneralBlock& g = *Desc(row.modelClass).general;
    EXPECT_EQ(g.packetVersion, g.jobFraming == kJobFramingPackets ? 1u : 0u) << row.modelClass;
  }
}

// Goes from bindings to classes: every bound variant must be installed at its own entry by at
// least one class, in its table or its level patch. EveryInstalledVariantIsBoundOrServedElsewhere
// checks the opposite direction, so a binding and its install have to be added or removed
// together.
TEST(ClassCatalogue, EveryBindingIsInstalledWhereItBelongs) {
  size_t count = 0;
  const MopBinding* bindings = PRF_AllBindings(&count);
  size_t descriptions = 0;
  const ModelClassDescription* const* all = PRF_AllClassDescriptions(&descriptions);
  for (size_t i = 0; i < count; ++i) {
    const MopBinding& b = bindings[i];
    EXPECT_NE(b.entry, MOPE_MOP_XLPageSetup) << "entry 95 has no caller and stays empty";
    EXPECT_NE(b.proc, nullptr);
    bool used = false;
    for (size_t k = 0; k < descriptions && !used; ++k) {
      const char* v = Variant(*all[k], b.entry);
      used = v && std::strcmp(v, b.variant) == 0;
      for (DWORD p = 0; p < all[k]->level.patchCount && !used; ++p) {
        const MopInstall& m = all[k]->level.patch[p];
        used = m.entry == b.entry && m.variant && std::strcmp(m.variant, b.variant) == 0;
      }
    }
    EXPECT_TRUE(used) << b.variant << " at entry " << b.entry;
  }
}

// The built template must hold the bound procedure where the class's table names a bound variant,
// and null everywhere else. Names without a binding, which the PDL module serves, thus leave a
// null slot, and so does entry 95. Only base is checked, against the table without its level
// patch.
TEST(ClassCatalogue, TemplatesHoldExactlyTheBuiltVariants) {
  size_t descriptions = 0;
  const ModelClassDescription* const* all = PRF_AllClassDescriptions(&descriptions);
  for (size_t k = 0; k < descriptions; ++k) {
    const ModelClassDescription& d = *all[k];
    const ModelOpsTemplates* t = PRF_OpsTemplates(&d);
    ASSERT_NE(t, nullptr);
    for (int e = 0; e < kModelOpsEntryCount; ++e) {
      const char* v = Variant(d, e);
      const MopBinding* b = v ? PRF_FindBinding(v, e) : nullptr;
      EXPECT_EQ(t->base.entry[e], b ? b->proc : nullptr) << "class " << d.modelClass << " entry " << e;
    }
    EXPECT_EQ(t->base.entry[MOPE_MOP_XLPageSetup], nullptr);
  }
}

// Every variant that a class installs, in its table or its level patch, is bound, or is one of
// those the PDL module serves itself: no entry is empty by accident. That list holds nothing stale:
// each of its variants is installed somewhere and none is bound.
TEST(ClassCatalogue, EveryInstalledVariantIsBoundOrServedElsewhere) {
  size_t descriptions = 0;
  const ModelClassDescription* const* all = PRF_AllClassDescriptions(&descriptions);
  // Keyed by name and entry together, since a variant is known only at its entry:
  // AnUnknownVariantIsRefused has MOP_Resolution_C55 accepted at 17 and refused at 16.
  std::set<std::pair<std::string, int>> installed;
  for (size_t k = 0; k < descriptions; ++k) {
    const ModelClassDescription& d = *all[k];
    SCOPED_TRACE(d.modelClass);
    auto check = [&](const MopInstall& m) {
      if (m.variant == nullptr) return;
      installed.emplace(m.variant, m.entry);
      // Adds up the two answers: 0 would be a variant that nothing provides, 2 one that is both
      // bound and listed as served elsewhere.
      const int kinds =
          (PRF_FindBinding(m.variant, m.entry) != nullptr) + PRF_IsVariantServedElsewhere(m.variant, m.entry);
      EXPECT_EQ(kinds, 1) << m.variant << " at entry " << int(m.entry);
    };
    for (DWORD i = 0; i < d.opsCount; ++i) check(d.ops[i]);
    for (DWORD p = 0; p < d.level.patchCount; ++p) check(d.level.patch[p]);
    EXPECT_TRUE(PRF_InstallsAreKnown(d.ops, d.opsCount));
    EXPECT_NE(PRF_OpsTemplates(&d), nullptr);
  }
  size_t elsewhere = 0;
  const MopVariant* list = PRF_VariantsServedElsewhere(&elsewhere);
  ASSERT_GT(elsewhere, 0u);
  // This has to follow the loop over all classes, because installed must be complete before a
  // variant can be called installed nowhere.
  for (size_t i = 0; i < elsewhere; ++i) {
    EXPECT_TRUE(installed.count({list[i].variant, list[i].entry})) << list[i].variant << " is installed nowhere";
    EXPECT_EQ(PRF_FindBinding(list[i].variant, list[i].entry), nullptr) << list[i].variant << " is bound";
  }
}

// The classes that install each variant, as the operation tables of the earlier classes give them,
// written out here on their own: the catalogue installs every one of these variants in exactly
// those classes, in the class's table or in its level patch. Variants that the tables of the later
// classes list again, with more classes or under names of their own, are left out here.
TEST(ClassCatalogue, EachVariantIsInstalledInTheClassesItsTableNames) {
  // The number in a name does not tell which classes install the variant: MOP_Slot22_C61 is in 55,
  // 60, 61, 62 and 74. When a class changes to another of these variants, its number has to move
  // from one set to the other.
  const std::vector<std::pair<std::string, std::set<DWORD>>> kInstalls = {
    {"MOP_DocumentName_C10", {10, 16}},
    {"MOP_DocumentName_C31", {31, 32}},
    {"MOP_DocumentName_C35", {35, 36, 37, 38, 39, 43, 44, 45, 47, 50, 51, 52, 53, 54, 55, 59, 60, 61, 62, 65, 66, 67, 68, 69, 70, 71, 72, 74, 75, 76, 77, 78, 79, 80, 81}},
    {"MOP_HasDeviceOption_C15", {15}},
    {"MOP_HasDeviceOption_C18", {18, 25, 33}},
    {"MOP_HasDeviceOption_C30", {30}},
    {"MOP_InterleaveSheets_C35", {35, 36, 37, 38, 39, 43, 44, 45, 47, 53, 60}},
    {"MOP_InterleaveSheets_C55", {55}},
    {"MOP_IsFormMatchSource_C10", {10, 17, 19, 20, 24, 31, 35, 36, 37, 40, 41, 42, 46, 57, 58}},
    {"MOP_IsFormMatchSource_C16", {16, 25, 30, 32, 54}},
    {"MOP_IsFormMatchSource_C26", {26}},
    {"MOP_IsFormMatchSource_C55", {55, 56, 60, 63, 64, 73, 74}},
    {"MOP_JobMediaDescriptor_C09", {9, 10, 16, 17, 19, 24, 31, 32}},
    {"MOP_JobMediaDescriptor_C18", {18, 25, 30, 33}},
    {"MOP_JobMediaDescriptor_C35", {35, 36, 37, 38, 39, 43, 44, 45, 47, 50, 51, 52, 53, 55, 60, 70, 71, 72}},
    {"MOP_JobMediaDescriptor_C54", {54, 59, 67, 78, 80}},
    {"MOP_MediaDescriptor_C09", {9, 10, 16, 17, 19, 24, 31, 32}},
    {"MOP_MediaDescriptor_C18", {18}},
    {"MOP_MediaDescriptor_C25", {25, 33}},
    {"MOP_MediaDescriptor_C30", {30}},
    {"MOP_MediaDescriptor_C35", {35, 36, 37, 38, 39, 43, 44, 45, 47, 53, 55}},
    {"MOP_MediaDescriptor_C50", {50, 51, 52, 70, 72}},
    {"MOP_MediaDescriptor_C54", {54}},
    {"MOP_MediaDescriptor_C60", {60, 74}},
    {"MOP_MixedSizePage_C10", {10, 16, 17, 19, 24, 31, 32}},
    {"MOP_MixedSizePage_C35", {35, 36, 37, 38, 39, 43, 44, 45, 47, 50, 51, 52, 53, 54, 67, 70, 71, 72, 80}},
    {"MOP_OutputBin_C09", {9}},
    {"MOP_OutputBin_C10", {10, 18, 25, 30, 31, 33}},
    {"MOP_OutputBin_C16", {16, 32}},
    {"MOP_OutputBin_C17", {17, 19, 24}},
    {"MOP_OutputBin_C35", {35, 36, 37}},
    {"MOP_OutputBin_C38", {38, 39, 43, 44, 47, 50, 51, 52, 53, 67, 70, 71, 72}},
    {"MOP_OutputBin_C45", {45}},
    {"MOP_OutputBin_C55", {55}},
    {"MOP_OutputBin_C60", {60, 74}},
    {"MOP_PunchRecord_C10", {10, 17, 19, 24, 31, 35, 36, 37, 55, 61, 62}},
    {"MOP_PunchRecord_C16", {16, 32}},
    {"MOP_PunchRecord_C38", {38, 39, 43, 44, 45, 47, 50, 51, 52, 53, 65, 66, 67, 68, 69, 70, 71, 72, 75, 76, 77, 79, 81}},
    {"MOP_PunchRecord_C60", {60, 74}},
    {"MOP_SecureJobKind_C09", {9, 10, 16, 17, 19, 24, 31, 32, 35, 36, 37, 38, 39, 43, 44, 45, 47, 53, 54, 55, 60, 61, 62, 65, 66, 68, 69, 74, 75, 76, 77, 79, 80, 81}},
    {"MOP_SecureJobKind_C18", {18, 25, 30, 33}},
    {"MOP_SecureJobKind_C50", {50, 51, 52, 59, 67, 70, 71, 72, 78}},
    {"MOP_SheetInsertion_C10", {10, 31}},
    {"MOP_SheetInsertion_C16", {16, 32}},
    {"MOP_SheetInsertion_C17", {17, 19, 24}},
    {"MOP_SheetInsertion_C35", {35, 36, 37}},
    {"MOP_SheetInsertion_C38", {38, 39, 43, 44, 47, 53}},
    {"MOP_SheetInsertion_C45", {45}},
    {"MOP_SheetInsertion_C60", {60, 61, 62, 65, 66, 68, 69, 75, 79, 81}},
    {"MOP_Slot22_C61", {55, 60, 61, 62, 74}},
    {"MOP_SortOffset_C09", {9}},
    {"MOP_SortOffset_C10", {10, 16, 17, 18, 19, 24, 31, 32, 35, 36, 37, 38, 39, 43, 44, 45, 47, 50, 51, 52, 53, 61, 62, 67, 70, 71, 72}},
    {"MOP_SortOffset_C25", {25, 33}},
    {"MOP_SortOffset_C30", {30}},
    {"MOP_SortOffset_C55", {55, 60, 65, 66, 68, 69, 74, 75, 76, 77, 79, 81}},
    {"MOP_StoredJob_C17", {17, 19, 24}},
    {"MOP_StoredJob_C35", {35, 36, 37, 38, 39, 45}},
    {"MOP_StoredJob_C55", {55, 60, 61, 62, 74}},
    {"MOP_XLPageOrigin_C18", {18, 25, 33}},
    {"MOP_XLPageOrigin_C30", {30}},
    {"PJLEXT_WriteCovers_C21", {21, 22, 23, 27, 28, 29, 40, 41, 42, 46, 57, 58, 64, 73}},
    {"PJLEXT_WriteCovers_C34", {34}},
    {"PJLEXT_WriteCovers_C56", {56, 63}},
    {"PJLEXT_WriteFinishingGroup_C20", {20}},
    {"PJLEXT_WriteFinishingGroup_C21", {21, 22, 23, 27, 28, 29}},
    {"PJLEXT_WriteFinishingGroup_C26", {26}},
    {"PJLEXT_WriteFinishingGroup_C34", {34}},
    {"PJLEXT_WriteFinishingGroup_C40", {40, 41, 42, 46, 58}},
    {"PJLEXT_WriteFinishingGroup_C56", {56, 57, 63, 64, 73}},
    {"PJLEXT_WriteInsertion_C21", {21, 22, 23, 27, 28, 29, 40, 41, 42, 46}},
    {"PJLEXT_WriteInsertion_C34", {34}},
    {"PJLEXT_WriteInsertion_C56", {56, 57, 63}},
    {"PJLEXT_WriteInsertion_C58", {58}},
    {"PJLEXT_WriteInsertion_C64", {64}},
    {"PJLEXT_WriteLayoutGroup_C15", {15}},
    {"PJLEXT_WriteLayoutGroup_C20", {20}},
    {"PJLEXT_WriteLayoutGroup_C21", {21, 22, 23, 28, 29}},
    {"PJLEXT_WriteLayoutGroup_C26", {26}},
    {"PJLEXT_WriteLayoutGroup_C27", {27}},
    {"PJLEXT_WriteLayoutGroup_C34", {34}},
    {"PJLEXT_WriteLayoutGroup_C40", {40, 41, 42, 58}},
    {"PJLEXT_WriteLayoutGroup_C46", {46, 57}},
    {"PJLEXT_WriteTabInsertion_C21", {21, 22, 23, 27, 28, 29, 40, 41, 42, 46}},
    {"PJLEXT_WriteTabInsertion_C56", {56, 57, 58, 63, 64}},
  };
  size_t descriptions = 0;
  const ModelClassDescription* const* all = PRF_AllClassDescriptions(&descriptions);
  for (const auto& [variant, classes] : kInstalls) {
    std::set<DWORD> installing;
    for (size_t k = 0; k < descriptions; ++k) {
      const ModelClassDescription& d = *all[k];
      bool installs = false;
      // The null check has to come first, since comparing a std::string with a null char pointer
      // is undefined. The flag ends this loop and the patch loop at the first hit.
      for (DWORD i = 0; i < d.opsCount && !installs; ++i)
        installs = d.ops[i].variant != nullptr && variant == d.ops[i].variant;
      for (DWORD p = 0; p < d.level.patchCount && !installs; ++p)
        installs = d.level.patch[p].variant != nullptr && variant == d.level.patch[p].variant;
      if (installs) installing.insert(d.modelClass);
    }
    EXPECT_EQ(installing, classes) << variant;
  }
}

TEST(ClassCatalogue, AnUnknownVariantIsRefused) {
  // The install at entry 25 has no name and is still accepted, as the patch of class 55 also holds
  // installs without one.
  const MopInstall known[] = {{17, "MOP_Resolution_C55"}, {14, "MOP_Slot14_C61"}, {25, nullptr}};
  EXPECT_TRUE(PRF_InstallsAreKnown(known, 3));
  const MopInstall misnamed[] = {{17, "MOP_Resolution_C55"}, {17, "MOP_Resolution_C60"}};
  EXPECT_FALSE(PRF_InstallsAreKnown(misnamed, 2));
  const MopInstall wrongEntry[] = {{16, "MOP_Resolution_C55"}};
  EXPECT_FALSE(PRF_InstallsAreKnown(wrongEntry, 1));
  // Entries are numbered from 0, so kModelOpsEntryCount is one past the last of them and must be
  // refused whatever the name.
  const MopInstall outOfRange[] = {{kModelOpsEntryCount, "MOP_True"}};
  EXPECT_FALSE(PRF_InstallsAreKnown(outOfRange, 1));
}

}  // namespace
