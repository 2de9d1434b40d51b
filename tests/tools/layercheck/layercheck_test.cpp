/*
 * Writes small source trees into the temporary directory, parses layer tables held as strings, and
 * checks what the LC_ functions report about them. FixtureTree supplies a tree that obeys kRules,
 * and each case adds or replaces files before the scan, so whatever is reported comes from the
 * case's own change. The first tests cover includes between layers, the next ones faults in the
 * table text, and the last ones top-level folders that include each other and the order of
 * sub-folders inside one layer. Files must be written before LC_ListSources runs, because the
 * later calls work on the list it returns.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "tools/layercheck/folder_pairs.h"
#include "tools/layercheck/include_scan.h"
#include "tools/layercheck/layer_rules.h"
#include "tools/layercheck/subfolder_order.h"

namespace fs = std::filesystem;

namespace {

// Three layers and a tree whose files include each other as each case asks.
const char kRules[] =
    "# bottom first\n"
    "base  | base/ platform/  |\n"
    "mid   | mid/             | base\n"
    "inner | mid/inner/       | base\n"
    "top   | top/             | base mid\n";

// Owns one directory on disk for the length of a test: the constructor fills it and the destructor
// deletes it. The five starting files chain top to mid to base to platform, so they break no rule
// of kRules.
class FixtureTree {
 public:
  FixtureTree() {
    // The process id and test name keep tests that run at the same time out of each other's trees.
    // A parameterized test's name ends in an index such as /0, which makes the root a nested
    // folder; create_directories in Write copes with that.
    root_ = fs::temp_directory_path() / ("layercheck_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An earlier process with the same id may have left a tree behind, and its files would be
    // scanned too.
    fs::remove_all(root_);
    Write("platform/include/plat/basetypes.h", "#pragma once\n");
    Write("base/util.h", "#pragma once\n#include \"plat/basetypes.h\"\n");
    Write("mid/service.h", "#pragma once\n#include \"base/util.h\"\n");
    Write("mid/inner/part.h", "#pragma once\n");
    Write("top/device.h", "#pragma once\n#include \"mid/service.h\"\n");
  }
  ~FixtureTree() { fs::remove_all(root_); }
  // Creates the parent folders first, since ofstream does not. An existing file is truncated,
  // which is how cases replace mid/service.h. The temporary stream closes at the end of its
  // statement, so the text is on disk before a scan.
  void Write(const std::string& path, const std::string& text) {
    fs::create_directories((root_ / path).parent_path());
    std::ofstream(root_ / path) << text;
  }
  // Scans the tree against kRules, whatever other table the calling test has parsed.
  std::vector<IncludeEdge> Check() {
    LayerRules rules;
    std::string error;
    // Fatal gtest assertions need a function returning void, so a helper that returns a value uses
    // EXPECT and carries on.
    EXPECT_TRUE(LC_ParseRules(kRules, &rules, &error)) << error;
    return LC_FindViolations(root_.string(), LC_ListSources(root_.string()), rules);
  }
  std::string Root() const { return root_.string(); }
  // Takes its own table, unlike Check. It first expects that no include breaks that table, so a
  // pair it returns comes from includes the layers permit.
  std::vector<FolderPair> FolderPairs(const char* rulesText) {
    LayerRules rules;
    std::string error;
    EXPECT_TRUE(LC_ParseRules(rulesText, &rules, &error)) << error;
    EXPECT_TRUE(LC_FindViolations(root_.string(), LC_ListSources(root_.string()), rules).empty());
    return LC_FindFolderPairs(root_.string(), LC_ListSources(root_.string()), rules);
  }

 private:
  fs::path root_;
};

TEST(LayerCheck, AcceptsIncludesThatFollowTheTable) {
  FixtureTree tree;
  // Top lists both base and mid, so both quoted includes are allowed; the system header plays no
  // part.
  tree.Write("top/entry.cpp", "#include \"top/device.h\"\n#include \"mid/service.h\"\n#include <vector>\n");
  EXPECT_TRUE(tree.Check().empty());
}

struct BadInclude {
  const char* file;
  const char* text;
  const char* included;
  const char* from;
  const char* to;
  int line;
};

class LayerCheckRejects : public ::testing::TestWithParam<BadInclude> {};

TEST_P(LayerCheckRejects, NamesTheFileTheIncludeAndBothLayers) {
  const BadInclude& c = GetParam();
  FixtureTree tree;
  tree.Write(c.file, c.text);
  const auto found = tree.Check();
  // Exactly one violation also shows that the fixture's own files add none.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].file, c.file);
  EXPECT_EQ(found[0].included, c.included);
  EXPECT_EQ(found[0].fromLayer, c.from);
  EXPECT_EQ(found[0].toLayer, c.to);
  EXPECT_EQ(found[0].line, c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayerCheckRejects,
    ::testing::Values(
        // Upward: a lower layer reaches into one above it.
        BadInclude{"base/calls_up.cpp", "// note\n#include \"top/device.h\"\n", "top/device.h", "base", "top", 2},
        // A layer not listed, though below: inner may include base only.
        BadInclude{"mid/inner/sideways.cpp", "#include \"mid/service.h\"\n", "mid/service.h", "inner", "mid", 1},
        // The longest folder decides: mid may not reach into mid/inner, which is a layer of its own.
        BadInclude{"mid/uses_inner.cpp", "#include \"mid/inner/part.h\"\n", "mid/inner/part.h", "mid", "inner", 1},
        // Resolved beside the including file, as the compiler does.
        BadInclude{"base/sub/near.cpp", "  #  include \"../../top/device.h\"\n", "top/device.h", "base", "top", 1},
        // A header counts as much as a source.
        BadInclude{"mid/bad.h", "#pragma once\n#include \"top/device.h\"\n", "top/device.h", "mid", "top", 2}));

TEST(LayerCheck, IgnoresCommentsSystemHeadersUnknownPathsAndUnownedFiles) {
  FixtureTree tree;
  // Three includes are commented out, one uses angle brackets, and top/missing.h names a file the
  // tree does not have. From base, a live include of top/device.h would be refused, so counting
  // any of the first four would fail the test.
  tree.Write("base/quiet.cpp",
             "// #include \"top/device.h\"\n/* #include \"top/device.h\" */\n/*\n#include \"top/device.h\"\n*/\n"
             "#include <top/device.h>\n#include \"top/missing.h\"\n");
  // No folder in kRules covers tests/, so this file has no layer and may include what it likes.
  tree.Write("tests/anything.cpp", "#include \"top/device.h\"\n");
  EXPECT_TRUE(tree.Check().empty());
}

TEST(LayerCheck, PlatformHeadersResolveToThePlatformLayer) {
  FixtureTree tree;
  LayerRules rules;
  std::string error;
  // This table serves the two direct queries below. Its top layer lists nothing, so top may not
  // include base here, while in kRules it may.
  ASSERT_TRUE(LC_ParseRules("top | top/ |\nbase | platform/ |\n", &rules, &error)) << error;
  tree.Write("top/x.cpp", "#include \"plat/basetypes.h\"\n");
  const auto found = tree.Check();  // the fixture's own table allows it
  EXPECT_TRUE(found.empty());
  // The include is written plat/basetypes.h, but the layer is found from the path within the tree,
  // which begins with platform/.
  const Layer* layer = LC_LayerOf(rules, "platform/include/plat/basetypes.h");
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->name, "base");
  EXPECT_FALSE(LC_MayInclude(*LC_LayerOf(rules, "top/x.cpp"), *layer));
}

TEST(LayerCheck, KnownListReadsEntriesAndSkipsComments) {
  // Two entries survive from five lines: the trailing comment is cut off, and the comment line,
  // the empty line and the line without an arrow are dropped.
  const auto known = LC_ParseKnownList("# standing debt\na/b.cpp -> c/d.h  # why\n\nbroken line\ne.h -> f.h\n");
  EXPECT_EQ(known, (std::set<std::string>{"a/b.cpp -> c/d.h", "e.h -> f.h"}));
  // The key leaves out layers and line number, so a known entry still matches after its include
  // moves within the file.
  EXPECT_EQ(LC_EdgeKey(IncludeEdge{"a/b.cpp", "c/d.h", "x", "y", 3}), "a/b.cpp -> c/d.h");
}

// A faulty table and a part of the message it must produce. The match is by substring, so the
// wording around it may change.
struct BadTable {
  const char* text;
  const char* message;
};

class LayerTableFaults : public ::testing::TestWithParam<BadTable> {};

TEST_P(LayerTableFaults, AreRefusedWithTheLine) {
  LayerRules rules;
  std::string error;
  EXPECT_FALSE(LC_ParseRules(GetParam().text, &rules, &error));
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Cases, LayerTableFaults,
                         ::testing::Values(BadTable{"a | a/ |\nb | b/\n", "line 2: expected"},
                                           BadTable{"a | a/ | c\n", "line 1: unknown layer c"},
                                           BadTable{"a | a/ |\na | b/ |\n", "line 2: layer a is named twice"},
                                           BadTable{"a |  |\n", "line 1: layer a owns no folder"},
                                           BadTable{"two words | a/ |\n", "line 1: a layer needs"},
                                           BadTable{"# nothing\n", "names no layer"},
                                           BadTable{"a | a/ |\nb > a/x/\n", "line 2: unknown layer b"},
                                           BadTable{"a | a/ |\na >\n", "line 2: expected 'layer >"},
                                           BadTable{"a | a/ |\nb | b/ |\na > b/x/\n", "line 3: sub-folder b/x/ is not"},
                                           // The longest folder decides here too: a/in/ is layer b's.
                                           BadTable{"a | a/ |\nb | a/in/ |\na > a/in/x/\n", "line 3: sub-folder a/in/x/"},
                                           BadTable{"a | a/ |\na > a/x/\na > a/y a/x\n", "line 3: sub-folder a/x/ is listed twice"}));

// A layer whose folder lies inside another layer's top-level folder lets two top-level folders
// include each other although every include follows the table.
TEST(LayerCheck, FindsTopLevelFoldersThatIncludeEachOther) {
  // In this table top/low/ is a layer below mid although it lies in the top folder. Thus
  // mid/service.h may include top/low/part.h while top/device.h includes mid/service.h: the layers
  // run one way, but the folders mid and top include each other.
  FixtureTree tree;
  tree.Write("top/low/part.h", "#pragma once\n");
  tree.Write("mid/service.h", "#pragma once\n#include \"base/util.h\"\n#include \"top/low/part.h\"\n");
  const char kInterleaved[] =
      "base | base/ platform/ |\n"
      "low  | top/low/        | base\n"
      "mid  | mid/            | base low\n"
      "top  | top/            | base mid low\n";
  const auto pairs = tree.FolderPairs(kInterleaved);
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].first, "mid");
  EXPECT_EQ(pairs[0].second, "top");
  EXPECT_EQ(pairs[0].firstToSecond.file, "mid/service.h");
  EXPECT_EQ(pairs[0].firstToSecond.included, "top/low/part.h");
  // Each half of a pair carries the include that proves it; this one is the third line of the
  // replaced mid/service.h.
  EXPECT_EQ(pairs[0].firstToSecond.line, 3);
  EXPECT_EQ(pairs[0].secondToFirst.file, "top/device.h");
  EXPECT_EQ(pairs[0].secondToFirst.included, "mid/service.h");
}

TEST(LayerCheck, FoldersThatIncludeOneWayAreNoPair) {
  FixtureTree tree;
  tree.Write("low/part.h", "#pragma once\n");
  tree.Write("mid/service.h", "#pragma once\n#include \"base/util.h\"\n#include \"low/part.h\"\n");
  const char kStacked[] =
      "base | base/ platform/ |\n"
      "low  | low/            | base\n"
      "mid  | mid/            | base low\n"
      "top  | top/            | base mid low\n";
  // The same chain with low as a folder of its own: top to mid, mid to low and base, base to
  // platform, with no way back.
  EXPECT_TRUE(tree.FolderPairs(kStacked).empty());
}

// A layer with its sub-folders in order: low/ at the bottom, left/ and right/ side by side above
// it, top/ above both, and a layer of its own nested inside.
const char kOrderedRules[] =
    "base  | base/ platform/ |\n"
    "nest  | mid/sub/nest/   | base\n"
    "mid   | mid/            | base nest\n"
    "mid > mid/sub/low\n"
    "mid > mid/sub/left/ mid/sub/right/\n"
    "mid > mid/sub/\n";

struct SubFolderCase {
  const char* file;
  const char* text;
  bool allowed;
};

class SubFolderOrder : public ::testing::TestWithParam<SubFolderCase> {};

TEST_P(SubFolderOrder, HoldsIncludesBetweenSubFoldersToTheLevels) {
  const SubFolderCase& c = GetParam();
  FixtureTree tree;
  tree.Write("mid/sub/low/a.h", "#pragma once\n");
  tree.Write("mid/sub/left/b.h", "#pragma once\n");
  tree.Write("mid/sub/right/c.h", "#pragma once\n");
  tree.Write("mid/sub/d.h", "#pragma once\n");
  tree.Write("mid/sub/nest/e.h", "#pragma once\n");
  // Written after the five headers, so the includes of the case find their targets on disk.
  tree.Write(c.file, c.text);
  LayerRules rules;
  std::string error;
  ASSERT_TRUE(LC_ParseRules(kOrderedRules, &rules, &error)) << error;
  // The fixture's own mid/ files sit in no listed sub-folder.
  const auto files = LC_ListSources(tree.Root());
  // A layer with an order reports its files outside the listed sub-folders. The file in
  // mid/sub/nest/ is not among them, because that folder belongs to the layer nest.
  EXPECT_EQ(LC_FindUnplacedFiles(files, rules), (std::vector<std::string>{"mid/inner/part.h", "mid/service.h"}));
  const auto found = LC_FindSubFolderViolations(tree.Root(), files, rules);
  if (c.allowed) {
    // The streamed part is evaluated only when the expectation fails, so found[0] is not touched
    // while the list is empty.
    EXPECT_TRUE(found.empty()) << found[0].edge.file << " -> " << found[0].edge.included;
    return;
  }
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].edge.file, c.file);
  EXPECT_EQ(found[0].edge.line, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SubFolderOrder,
    ::testing::Values(
        // Down a level, and within one sub-folder.
        SubFolderCase{"mid/sub/left/x.cpp", "#include \"mid/sub/left/b.h\"\n#include \"../low/a.h\"\n", true},
        SubFolderCase{"mid/sub/y.cpp", "#include \"mid/sub/low/a.h\"\n#include \"mid/sub/right/c.h\"\n", true},
        // Into another layer: the layer table's business, not the order's.
        SubFolderCase{"mid/sub/low/z.cpp", "#include \"base/util.h\"\n#include \"mid/sub/nest/e.h\"\n", true},
        // Up a level.
        SubFolderCase{"mid/sub/low/up.cpp", "// note\n#include \"mid/sub/left/b.h\"\n", false},
        // Sideways, between two sub-folders of one level.
        SubFolderCase{"mid/sub/right/side.h", "#pragma once\n#include \"mid/sub/left/b.h\"\n", false},
        // The longest listed sub-folder holds a file: mid/sub/left/ lies inside mid/sub/ and is lower.
        SubFolderCase{"mid/sub/left/deep/w.cpp", "\n#include \"mid/sub/d.h\"\n", false}));

// The two headers include each other inside mid, but kRules has no line with '>' for that layer.
// Without an order there is neither a violation nor an unplaced file.
TEST(LayerCheck, LayersWithoutASubFolderOrderAreNotHeldToOne) {
  FixtureTree tree;
  tree.Write("mid/one/a.h", "#pragma once\n#include \"mid/two/b.h\"\n");
  tree.Write("mid/two/b.h", "#pragma once\n#include \"mid/one/a.h\"\n");
  LayerRules rules;
  std::string error;
  ASSERT_TRUE(LC_ParseRules(kRules, &rules, &error)) << error;
  const auto files = LC_ListSources(tree.Root());
  EXPECT_TRUE(LC_FindSubFolderViolations(tree.Root(), files, rules).empty());
  EXPECT_TRUE(LC_FindUnplacedFiles(files, rules).empty());
}

}  // namespace
