/*
 * Checks includes inside layers that order their sub-folders, and finds the files such an order
 * leaves out.
 */
#include "tools/layercheck/subfolder_order.h"

#include <utility>

std::vector<SubFolderEdge> LC_FindSubFolderViolations(const std::string& root, const std::vector<std::string>& files,
                                                      const LayerRules& rules) {
  std::vector<SubFolderEdge> out;
  for (IncludeEdge& edge : LC_FindLayerIncludes(root, files, rules)) {
    if (edge.fromLayer != edge.toLayer) continue;
    // Not null, since each edge starts at a file some layer owns.
    const Layer& layer = *LC_LayerOf(rules, edge.file);
    if (layer.levels.empty()) continue;
    // From level 1, an include of level 0 passes; one of a different sub-folder on level 1, or of
    // level 2, is reported.
    const SubFolderPlace from = LC_SubFolderOf(layer, edge.file), to = LC_SubFolderOf(layer, edge.included);
    // A file in no sub-folder is reported once as unplaced, not at each of its includes.
    if (from.level < 0 || to.level < 0 || from.folder == to.folder || to.level < from.level) continue;
    out.push_back({std::move(edge), from, to});
  }
  return out;
}

std::vector<std::string> LC_FindUnplacedFiles(const std::vector<std::string>& files, const LayerRules& rules) {
  std::vector<std::string> out;
  for (const std::string& file : files) {
    const Layer* layer = LC_LayerOf(rules, file);
    // The levels test must stay: LC_SubFolderOf also gives -1 for a layer without an order.
    if (layer != nullptr && !layer->levels.empty() && LC_SubFolderOf(*layer, file).level < 0) out.push_back(file);
  }
  return out;
}
