// xllayercheck: fails when a file includes a file of a layer the layer table does not allow, when
// two top-level folders include each other, or, inside a layer that orders its sub-folders, when
// an include does not go down that order or a file sits in none of those sub-folders.
//   xllayercheck --root DIR --rules FILE [--known FILE]
// Includes named in the known list (lines "file -> included") are reported as standing debt and
// do not fail the check; a known entry that no longer occurs is reported so it can go.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/layercheck/folder_pairs.h"
#include "tools/layercheck/include_scan.h"
#include "tools/layercheck/layer_rules.h"
#include "tools/layercheck/subfolder_order.h"

namespace {

bool ReadText(const char* path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *text = s.str();
  return true;
}

int Usage() {
  std::fprintf(stderr, "usage: xllayercheck --root DIR --rules FILE [--known FILE]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const char* root = nullptr;
  const char* rulesPath = nullptr;
  const char* knownPath = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (i + 1 < argc && std::strcmp(argv[i], "--root") == 0) root = argv[++i];
    else if (i + 1 < argc && std::strcmp(argv[i], "--rules") == 0) rulesPath = argv[++i];
    else if (i + 1 < argc && std::strcmp(argv[i], "--known") == 0) knownPath = argv[++i];
    else return Usage();
  }
  if (root == nullptr || rulesPath == nullptr) return Usage();
  std::string text, error;
  LayerRules rules;
  if (!ReadText(rulesPath, &text) || !LC_ParseRules(text, &rules, &error)) {
    std::fprintf(stderr, "xllayercheck: %s: %s\n", rulesPath, error.empty() ? "cannot read" : error.c_str());
    return 2;
  }
  std::set<std::string> known;
  if (knownPath != nullptr) {
    if (!ReadText(knownPath, &text)) {
      std::fprintf(stderr, "xllayercheck: %s: cannot read\n", knownPath);
      return 2;
    }
    known = LC_ParseKnownList(text);
  }
  const std::vector<std::string> files = LC_ListSources(root);
  std::set<std::string> seen;
  const auto violations = LC_FindViolations(root, files, rules);
  int fresh = 0;
  for (const IncludeEdge& v : violations) {
    const std::string key = LC_EdgeKey(v);
    seen.insert(key);
    if (known.count(key) != 0) continue;
    ++fresh;
    std::printf("%s:%d: layer %s may not include %s (layer %s)\n", v.file.c_str(), v.line, v.fromLayer.c_str(),
                v.included.c_str(), v.toLayer.c_str());
  }
  const auto sideways = LC_FindSubFolderViolations(root, files, rules);
  int freshSideways = 0;
  for (const SubFolderEdge& s : sideways) {
    const std::string key = LC_EdgeKey(s.edge);
    seen.insert(key);
    if (known.count(key) != 0) continue;
    ++freshSideways;
    std::printf("%s:%d: sub-folder %s (level %d of layer %s) may not include %s (sub-folder %s, level %d)\n",
                s.edge.file.c_str(), s.edge.line, s.from.folder.c_str(), s.from.level + 1, s.edge.fromLayer.c_str(),
                s.edge.included.c_str(), s.to.folder.c_str(), s.to.level + 1);
  }
  const auto unplaced = LC_FindUnplacedFiles(files, rules);
  for (const std::string& file : unplaced) {
    std::printf("%s: in none of the ordered sub-folders of layer %s\n", file.c_str(),
                LC_LayerOf(rules, file)->name.c_str());
  }
  size_t gone = 0;
  for (const std::string& k : known) {
    if (seen.count(k) == 0) {
      ++gone;
      std::printf("known entry no longer occurs (remove it from the list): %s\n", k.c_str());
    }
  }
  std::printf("%zu include(s) against the layers: %d new, %zu known\n", violations.size(), fresh,
              violations.size() - static_cast<size_t>(fresh));
  std::printf("%zu include(s) against a sub-folder order: %d new, %zu known; %zu file(s) outside the order%s\n",
              sideways.size(), freshSideways, sideways.size() - static_cast<size_t>(freshSideways), unplaced.size(),
              gone != 0 ? "; some known entries gone" : "");
  const auto pairs = LC_FindFolderPairs(root, files, rules);
  for (const FolderPair& p : pairs) {
    std::printf("folders %s/ and %s/ include each other: %s:%d -> %s, %s:%d -> %s\n", p.first.c_str(),
                p.second.c_str(), p.firstToSecond.file.c_str(), p.firstToSecond.line, p.firstToSecond.included.c_str(),
                p.secondToFirst.file.c_str(), p.secondToFirst.line, p.secondToFirst.included.c_str());
  }
  std::printf("%zu pair(s) of top-level folders include each other\n", pairs.size());
  return fresh == 0 && freshSideways == 0 && unplaced.empty() && pairs.empty() ? 0 : 1;
}
