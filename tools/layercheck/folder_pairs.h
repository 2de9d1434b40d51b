// The folder check over a source tree: the top-level folders of the layers' files, and the pairs
// of them that include each other. A layer may own folders in several top-level folders, and
// one top-level folder may hold a run of layers, but two top-level folders that include each
// other would hide a circle behind the layer table's longest-folder rule.
#pragma once

#include <string>
#include <vector>

#include "tools/layercheck/include_scan.h"
#include "tools/layercheck/layer_rules.h"

struct FolderPair {
  std::string first, second;  // top-level folders, first < second
  IncludeEdge firstToSecond;  // one include each way, the first found
  IncludeEdge secondToFirst;
};

// Every pair of top-level folders whose layer-owned files include each other; the platform
// stand-in's modules, which implement the contracts' calling conventions, are not counted.
std::vector<FolderPair> LC_FindFolderPairs(const std::string& root, const std::vector<std::string>& files,
                                           const LayerRules& rules);
