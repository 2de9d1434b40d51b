// The sub-folder check inside a layer: where a layer puts its sub-folders in order, an include
// from one sub-folder into another of the same layer must go to a lower level, and every file of
// the layer must sit in one of its sub-folders, so that a new folder is placed before it is used.
#pragma once

#include <string>
#include <vector>

#include "tools/layercheck/include_scan.h"
#include "tools/layercheck/layer_rules.h"

struct SubFolderEdge {
  IncludeEdge edge;
  SubFolderPlace from, to;  // to.level >= from.level: sideways or up
};

// Every include between two sub-folders of one ordered layer that does not go down.
std::vector<SubFolderEdge> LC_FindSubFolderViolations(const std::string& root, const std::vector<std::string>& files,
                                                      const LayerRules& rules);

// The files (paths relative to root) of ordered layers that none of their layer's sub-folders holds.
std::vector<std::string> LC_FindUnplacedFiles(const std::vector<std::string>& files, const LayerRules& rules);
