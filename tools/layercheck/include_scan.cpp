/*
 * Turns a source tree into include edges between layers. LC_ListSources supplies root-relative
 * paths; LC_FindLayerIncludes reads those a layer owns, takes their quoted includes from
 * LC_QuotedIncludes, resolves them against the tree and keeps the ones whose target has an owner
 * too. LC_FindViolations filters these edges through the table. LC_EdgeKey and LC_ParseKnownList
 * spell an edge the same way, so a caller can match findings against the known list.
 */
#include "tools/layercheck/include_scan.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

namespace fs = std::filesystem;

namespace {

bool ReadFile(const fs::path& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *text = s.str();
  return true;
}

bool IsSource(const fs::path& p) {
  const std::string e = p.extension().string();
  return e == ".cpp" || e == ".h" || e == ".hpp" || e == ".cc" || e == ".inc";
}

// The included path as the build finds it, relative to root; empty when the tree does not hold it.
std::string Resolve(const fs::path& root, const std::string& file, const std::string& included) {
  // The first candidate that exists wins, so the order decides between headers of the same name.
  // From "src/a/x.cpp", "../b/y.h" is tried first as "src/b/y.h".
  const fs::path candidates[] = {fs::path(file).parent_path() / included, fs::path(included),
                                 fs::path("platform/include") / included};
  for (const fs::path& c : candidates) {
    const fs::path normal = c.lexically_normal();
    // A leading ".." that survives normalising means the path climbs out of the tree.
    if (normal.empty() || *normal.begin() == "..") continue;
    std::error_code ec;
    if (fs::is_regular_file(root / normal, ec)) return normal.generic_string();
  }
  return "";
}

}  // namespace

std::vector<std::pair<int, std::string>> LC_QuotedIncludes(const std::string& text) {
  std::vector<std::pair<int, std::string>> out;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  bool inBlockComment = false;
  while (std::getline(in, line)) {
    ++number;
    size_t i = 0;
    if (inBlockComment) {
      const auto end = line.find("*/");
      if (end == std::string::npos) continue;
      inBlockComment = false;
      i = end + 2;
    }
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // Here i is at most line.size(), which compare needs: it throws for a start beyond the end.
    if (line.compare(i, 2, "/*") == 0) {
      const auto end = line.find("*/", i + 2);
      if (end == std::string::npos) {
        inBlockComment = true;
        continue;
      }
      i = end + 2;
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    }
    if (i >= line.size() || line[i] != '#') continue;
    ++i;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (line.compare(i, 7, "include") != 0) continue;
    i += 7;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size() || line[i] != '"') continue;
    const auto close = line.find('"', i + 1);
    if (close == std::string::npos) continue;
    // For #include "a/b.h" the quotes stand at 9 and 15, so the 5 characters from 10 are taken.
    out.emplace_back(number, line.substr(i + 1, close - i - 1));
  }
  return out;
}

std::vector<IncludeEdge> LC_FindLayerIncludes(const std::string& root, const std::vector<std::string>& files,
                                              const LayerRules& rules) {
  std::vector<IncludeEdge> out;
  for (const std::string& file : files) {
    const Layer* from = LC_LayerOf(rules, file);
    if (from == nullptr) continue;
    std::string text;
    // A file that cannot be read adds no edges and stops nothing.
    if (!ReadFile(fs::path(root) / file, &text)) continue;
    for (const auto& [line, included] : LC_QuotedIncludes(text)) {
      const std::string target = Resolve(root, file, included);
      if (target.empty()) continue;
      const Layer* to = LC_LayerOf(rules, target);
      if (to == nullptr) continue;
      out.push_back({file, target, from->name, to->name, line});
    }
  }
  return out;
}

std::vector<IncludeEdge> LC_FindViolations(const std::string& root, const std::vector<std::string>& files,
                                           const LayerRules& rules) {
  std::vector<IncludeEdge> out;
  for (IncludeEdge& edge : LC_FindLayerIncludes(root, files, rules)) {
    // Neither lookup gives null, because LC_FindLayerIncludes drops edges with an unowned end.
    const Layer* from = LC_LayerOf(rules, edge.file);
    const Layer* to = LC_LayerOf(rules, edge.included);
    if (!LC_MayInclude(*from, *to)) out.push_back(std::move(edge));
  }
  return out;
}

std::vector<std::string> LC_ListSources(const std::string& root) {
  std::vector<std::string> out;
  std::error_code ec;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
  // Failures come back through ec: a root that cannot be opened gives an empty list, and a failed
  // increment ends the walk with the paths found so far.
  for (; !ec && it != end; it.increment(ec)) {
    const fs::path rel = it->path().lexically_relative(root);
    const std::string first = rel.begin()->string();
    if (it->is_directory(ec)) {
      // Only the first path component is tested, so a top-level "build-x" is not entered but
      // "src/build" is. Recursion must be switched off before the next increment, which would
      // descend.
      if (first.rfind("build", 0) == 0 || first[0] == '.' || first == "out") it.disable_recursion_pending();
      continue;
    }
    if (IsSource(rel)) out.push_back(rel.generic_string());
  }
  // Directory order is unspecified; sorting makes the order of the findings repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

std::set<std::string> LC_ParseKnownList(const std::string& text) {
  std::set<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const auto hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string file, arrow, included;
    // Rejoining with single spaces gives the form of LC_EdgeKey whatever the spacing in the list.
    // Lines that do not fit the pattern are passed over.
    if (words >> file >> arrow >> included && arrow == "->") out.insert(file + " -> " + included);
  }
  return out;
}

// The key leaves out the line number, so a known entry still matches after the include moves
// within its file.
std::string LC_EdgeKey(const IncludeEdge& edge) { return edge.file + " -> " + edge.included; }
