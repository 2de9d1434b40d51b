#include "tools/layercheck/layer_rules.h"

#include <sstream>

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

}  // namespace

bool LC_ParseRules(const std::string& text, LayerRules* rules, std::string* error) {
  rules->layers.clear();
  std::istringstream in(text);
  std::string line;
  int number = 0;
  std::vector<std::pair<int, std::string>> named;  // (line, layer) of every may-include name
  while (std::getline(in, line)) {
    ++number;
    const auto hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    if (Trim(line).empty()) continue;
    const auto bar1 = line.find('|');
    const auto bar2 = bar1 == std::string::npos ? bar1 : line.find('|', bar1 + 1);
    if (bar2 == std::string::npos) {
      *error = "line " + std::to_string(number) + ": expected 'name | folders | layers it may include'";
      return false;
    }
    Layer layer;
    layer.name = Trim(line.substr(0, bar1));
    if (layer.name.empty() || Words(layer.name).size() != 1) {
      *error = "line " + std::to_string(number) + ": a layer needs a one-word name";
      return false;
    }
    for (std::string f : Words(line.substr(bar1 + 1, bar2 - bar1 - 1))) {
      if (f.back() != '/') f += '/';
      layer.folders.push_back(f);
    }
    if (layer.folders.empty()) {
      *error = "line " + std::to_string(number) + ": layer " + layer.name + " owns no folder";
      return false;
    }
    for (const std::string& w : Words(line.substr(bar2 + 1))) {
      layer.mayInclude.insert(w);
      named.emplace_back(number, w);
    }
    layer.mayInclude.insert(layer.name);
    for (const Layer& other : rules->layers) {
      if (other.name == layer.name) {
        *error = "line " + std::to_string(number) + ": layer " + layer.name + " is named twice";
        return false;
      }
    }
    rules->layers.push_back(std::move(layer));
  }
  for (const auto& [at, name] : named) {
    bool known = false;
    for (const Layer& l : rules->layers) known = known || l.name == name;
    if (!known) {
      *error = "line " + std::to_string(at) + ": unknown layer " + name;
      return false;
    }
  }
  if (rules->layers.empty()) {
    *error = "the table names no layer";
    return false;
  }
  return true;
}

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

bool LC_MayInclude(const Layer& from, const Layer& to) { return from.mayInclude.count(to.name) != 0; }
