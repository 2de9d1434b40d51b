// The layer picture as the include check reads it: named layers, the folders each owns, and the
// layers each may include. A file belongs to the layer of the longest folder that holds it; a
// file under no layer's folder (tests, benchmarks, fuzz targets) is not checked.
#pragma once

#include <set>
#include <string>
#include <vector>

struct Layer {
  std::string name;
  std::vector<std::string> folders;  // each ends with '/'
  std::set<std::string> mayInclude;  // its own name included
};

struct LayerRules {
  std::vector<Layer> layers;
};

// Reads the table (one line a layer: "name | folders | layers it may include", '#' comments).
// False with a message naming the line on a malformed table or an unknown layer name.
bool LC_ParseRules(const std::string& text, LayerRules* rules, std::string* error);

// The layer of a path relative to the tree's root, or null when no layer owns it.
const Layer* LC_LayerOf(const LayerRules& rules, const std::string& path);

// Whether a file of layer `from` may include a file of layer `to`.
bool LC_MayInclude(const Layer& from, const Layer& to);
