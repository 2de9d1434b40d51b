/*
 * Parses the layer table into LayerRules and answers which layer or sub-folder holds a path.
 * LC_ParseRules collects the layer rows first, then checks the names they refer to, and last lets
 * PlaceLevels attach the sub-folder rows, since both steps need the complete set of layers. The
 * lookups compare path prefixes and let the longest folder win, which relies on the closing slash
 * the parser gives each folder.
 */
#include "tools/layercheck/layer_rules.h"

#include <sstream>
#include <utility>

namespace {

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  const auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

std::vector<std::string> Words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Needs a non-empty string, which Words guarantees. The slash keeps "src/ui" from also holding
// "src/uikit/a.cpp".
std::string AsFolder(std::string f) {
  if (f.back() != '/') f += '/';
  return f;
}

// True for the folder itself as well; a caller that wants only paths inside it must also compare
// sizes.
bool Holds(const std::string& folder, const std::string& path) {
  return path.size() >= folder.size() && path.compare(0, folder.size(), folder) == 0;
}

// The layer that owns a folder by the longest-folder rule (the folder itself counts).
const Layer* OwnerOfFolder(const LayerRules& rules, const std::string& folder) {
  const Layer* best = nullptr;
  size_t bestLength = 0;
  for (const Layer& layer : rules.layers) {
    for (const std::string& f : layer.folders) {
      if (Holds(f, folder) && f.size() > bestLength) {
        best = &layer;
        bestLength = f.size();
      }
    }
  }
  return best;
}

// A sub-folder row kept until the whole table is read, with its line number for later messages.
struct LevelRow {
  int line;
  std::string layer;
  std::vector<std::string> folders;
};

std::string AtLine(int number) { return "line " + std::to_string(number) + ": "; }

// Puts each level row into its layer, in the table's order.
bool PlaceLevels(const std::vector<LevelRow>& rows, LayerRules* rules, std::string* error) {
  std::set<std::string> listed;
  for (const LevelRow& row : rows) {
    Layer* layer = nullptr;
    for (Layer& l : rules->layers) layer = l.name == row.layer ? &l : layer;
    if (layer == nullptr) {
      *error = AtLine(row.line) + "unknown layer " + row.layer;
      return false;
    }
    for (const std::string& folder : row.folders) {
      // The nearest owner counts, not just any holder: if one layer owns "src/" and another
      // "src/ui/", the first cannot list "src/ui/x/".
      if (OwnerOfFolder(*rules, folder) != layer) {
        *error = AtLine(row.line) + "sub-folder " + folder + " is not layer " + layer->name + "'s";
        return false;
      }
      // The set spans the rows of all layers, so a sub-folder has one level at most. Nested
      // sub-folders are different strings and may both be listed.
      if (!listed.insert(folder).second) {
        *error = AtLine(row.line) + "sub-folder " + folder + " is listed twice";
        return false;
      }
    }
    // The position in levels is the level number, so a layer's first row becomes level 0, the
    // bottom.
    layer->levels.push_back(row.folders);
  }
  return true;
}

}  // namespace

bool LC_ParseRules(const std::string& text, LayerRules* rules, std::string* error) {
  // Layers are filled in as rows are read, so after a false return the rules may be partly built
  // and should not be used.
  rules->layers.clear();
  std::istringstream in(text);
  std::string line;
  int number = 0;
  std::vector<std::pair<int, std::string>> named;  // (line, layer) of every may-include name
  std::vector<LevelRow> levelRows;
  while (std::getline(in, line)) {
    ++number;
    const auto hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    if (Trim(line).empty()) continue;
    const auto arrow = line.find('>');
    // A row with a bar is read as a layer row even if it also contains '>'.
    if (arrow != std::string::npos && line.find('|') == std::string::npos) {
      LevelRow row{number, Trim(line.substr(0, arrow)), {}};
      for (const std::string& f : Words(line.substr(arrow + 1))) row.folders.push_back(AsFolder(f));
      if (row.layer.empty() || Words(row.layer).size() != 1 || row.folders.empty()) {
        *error = AtLine(number) + "expected 'layer > sub-folders of one level'";
        return false;
      }
      levelRows.push_back(std::move(row));
      continue;
    }
    const auto bar1 = line.find('|');
    // Passing npos on avoids searching from npos + 1, which wraps to 0. In "ui | src/ui | core"
    // the bars are at 3 and 12, giving the name "ui", the folder "src/ui/" and the include "core".
    const auto bar2 = bar1 == std::string::npos ? bar1 : line.find('|', bar1 + 1);
    if (bar2 == std::string::npos) {
      *error = AtLine(number) + "expected 'name | folders | layers it may include'";
      return false;
    }
    Layer layer;
    layer.name = Trim(line.substr(0, bar1));
    if (layer.name.empty() || Words(layer.name).size() != 1) {
      *error = AtLine(number) + "a layer needs a one-word name";
      return false;
    }
    for (const std::string& f : Words(line.substr(bar1 + 1, bar2 - bar1 - 1))) layer.folders.push_back(AsFolder(f));
    if (layer.folders.empty()) {
      *error = AtLine(number) + "layer " + layer.name + " owns no folder";
      return false;
    }
    for (const std::string& w : Words(line.substr(bar2 + 1))) {
      layer.mayInclude.insert(w);
      // Checked only after the loop, so a row may name a layer defined further down.
      named.emplace_back(number, w);
    }
    // Makes includes within one layer pass LC_MayInclude without the table saying so.
    layer.mayInclude.insert(layer.name);
    for (const Layer& other : rules->layers) {
      if (other.name == layer.name) {
        *error = AtLine(number) + "layer " + layer.name + " is named twice";
        return false;
      }
    }
    rules->layers.push_back(std::move(layer));
  }
  for (const auto& [at, name] : named) {
    bool known = false;
    for (const Layer& l : rules->layers) known = known || l.name == name;
    if (!known) {
      *error = AtLine(at) + "unknown layer " + name;
      return false;
    }
  }
  if (rules->layers.empty()) {
    *error = "the table names no layer";
    return false;
  }
  return PlaceLevels(levelRows, rules, error);
}

// The result points into rules, so it holds only while rules.layers is alive and unchanged. With
// folders "src/" and "src/ui/", the path "src/ui/a.cpp" goes to the second, as length 7 beats 4.
const Layer* LC_LayerOf(const LayerRules& rules, const std::string& path) {
  const Layer* best = nullptr;
  size_t bestLength = 0;
  for (const Layer& layer : rules.layers) {
    for (const std::string& folder : layer.folders) {
      if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && folder.size() > bestLength) {
        best = &layer;
        bestLength = folder.size();
      }
    }
  }
  return best;
}

SubFolderPlace LC_SubFolderOf(const Layer& layer, const std::string& path) {
  SubFolderPlace place;
  for (size_t level = 0; level < layer.levels.size(); ++level) {
    for (const std::string& folder : layer.levels[level]) {
      // Lengths are compared across levels, so a nested sub-folder takes its files from the outer
      // one whichever level either is on.
      if (Holds(folder, path) && path.size() > folder.size() && folder.size() > place.folder.size()) {
        place.folder = folder;
        place.level = static_cast<int>(level);
      }
    }
  }
  return place;
}

// Permission is not passed along: if a may include b and b may include c, a still needs c in its
// own row.
bool LC_MayInclude(const Layer& from, const Layer& to) { return from.mayInclude.count(to.name) != 0; }
