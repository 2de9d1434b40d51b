// The layer picture as the include check reads it: named layers, the folders each owns, and the
// layers each may include. A file belongs to the layer of the longest folder that holds it; a
// file under no layer's folder (tests, benchmarks, fuzz targets) is not checked. A layer may also
// put its sub-folders in order, one level a row, bottom first: a file of one sub-folder may then
// include files of its own sub-folder and of the levels below, and a file of the layer belongs to
// the longest of those sub-folders that holds it.
#pragma once

#include <set>
#include <string>
#include <vector>

struct Layer {
  std::string name;
  std::vector<std::string> folders;  // each ends with '/'
  std::set<std::string> mayInclude;  // its own name included
  // Sub-folders (relative to the root, each ending with '/') by level, bottom first; empty when
  // the layer leaves its inside unordered.
  std::vector<std::vector<std::string>> levels;
};

// Where a file sits in its layer's sub-folder order.
struct SubFolderPlace {
  std::string folder;  // the longest listed sub-folder that holds the file
  int level = -1;      // its level, 0 at the bottom
};

struct LayerRules {
  std::vector<Layer> layers;
};

// Reads the table (one line a layer: "name | folders | layers it may include"; one line a level
// of a layer's sub-folders: "name > sub-folders"; '#' comments). False with a message naming the
// line on a malformed table, an unknown layer name, or a sub-folder outside its layer's folders
// or listed twice.
bool LC_ParseRules(const std::string& text, LayerRules* rules, std::string* error);

// The layer of a path relative to the tree's root, or null when no layer owns it.
const Layer* LC_LayerOf(const LayerRules& rules, const std::string& path);

// The sub-folder of its layer that holds a file of that layer; level -1 when the layer has an
// order and none of its sub-folders holds the file, or when the layer has no order.
SubFolderPlace LC_SubFolderOf(const Layer& layer, const std::string& path);

// Whether a file of layer `from` may include a file of layer `to`.
bool LC_MayInclude(const Layer& from, const Layer& to);
