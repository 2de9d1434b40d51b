// The include check over a source tree: every quoted #include of every C++ file that a layer
// owns is resolved the way the build resolves it (beside the including file, then from the
// tree's root, then from the platform's public headers) and held against the layer table.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "tools/layercheck/layer_rules.h"

struct IncludeEdge {
  std::string file;      // relative to the root
  std::string included;  // relative to the root
  std::string fromLayer;
  std::string toLayer;
  int line = 0;
};

// The quoted includes of one file's text, with their line numbers. Angle-bracket includes name
// system headers and are left out; so are includes inside comments.
std::vector<std::pair<int, std::string>> LC_QuotedIncludes(const std::string& text);

// Every include of the files (paths relative to root) between two files that layers own, the
// allowed ones too, resolved as the build resolves them.
std::vector<IncludeEdge> LC_FindLayerIncludes(const std::string& root, const std::vector<std::string>& files,
                                              const LayerRules& rules);

// Every include of the files (paths relative to root) that goes against the table. A file's
// include of a path the tree does not hold is not an edge.
std::vector<IncludeEdge> LC_FindViolations(const std::string& root, const std::vector<std::string>& files,
                                           const LayerRules& rules);

// The C++ sources and headers below root (relative paths, sorted), leaving out build trees and
// hidden folders.
std::vector<std::string> LC_ListSources(const std::string& root);

// Reads the list of known, still-standing violations: lines "file -> included" ('#' comments).
std::set<std::string> LC_ParseKnownList(const std::string& text);

std::string LC_EdgeKey(const IncludeEdge& edge);
