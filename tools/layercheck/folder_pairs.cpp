#include "tools/layercheck/folder_pairs.h"

#include <map>
#include <utility>

namespace {

constexpr char kPlatformFolder[] = "platform";

std::string TopFolder(const std::string& path) {
  const auto slash = path.find('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

std::vector<FolderPair> LC_FindFolderPairs(const std::string& root, const std::vector<std::string>& files,
                                           const LayerRules& rules) {
  // The first include found from each top-level folder into each other one.
  std::map<std::pair<std::string, std::string>, IncludeEdge> first;
  for (IncludeEdge& edge : LC_FindLayerIncludes(root, files, rules)) {
    const std::string from = TopFolder(edge.file), to = TopFolder(edge.included);
    if (from.empty() || to.empty() || from == to) continue;
    // The platform stand-in's own modules implement calling conventions the driver's contracts
    // define; the layer check already holds the platform layer itself to the bottom.
    if (from == kPlatformFolder) continue;
    first.emplace(std::make_pair(from, to), std::move(edge));
  }
  std::vector<FolderPair> out;
  for (const auto& [folders, edge] : first) {
    if (folders.first >= folders.second) continue;
    const auto back = first.find({folders.second, folders.first});
    if (back == first.end()) continue;
    out.push_back({folders.first, folders.second, edge, back->second});
  }
  return out;
}
