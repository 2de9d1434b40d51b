// xlmodeldata: compiles the model data files into the C++ tables the driver links.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/modeldata/model_data.h"

namespace {

void Usage() {
  std::fprintf(stderr,
               "usage: xlmodeldata [--catalogue OUT.cpp] [--rules OUT.cpp] [--sets OUT.h] [--variants OUT.cpp]\n"
               "                   [--namespace NS] FILE.mdl...\n");
}

// The whole file or nothing: the text goes to a temporary file that then takes the name.
bool Write(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".part";
  std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    std::fprintf(stderr, "xlmodeldata: %s cannot be written\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string catalogue, rules, sets, variants, nameSpace;
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    std::string* target = a == "--catalogue" ? &catalogue : a == "--rules" ? &rules : a == "--sets" ? &sets : a == "--variants" ? &variants
                        : a == "--namespace" ? &nameSpace : nullptr;
    if (target) {
      if (i + 1 >= argc) {
        Usage();
        return 2;
      }
      *target = argv[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      Usage();
      return 2;
    } else {
      inputs.push_back(a);
    }
  }
  if (inputs.empty()) {
    Usage();
    return 2;
  }
  modeldata::ModelData data;
  std::string error;
  for (const std::string& path : inputs) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "xlmodeldata: %s cannot be opened\n", path.c_str());
      return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (!modeldata::ParseFile(path, text.str(), &data, &error)) {
      std::fprintf(stderr, "xlmodeldata: %s\n", error.c_str());
      return 1;
    }
  }
  if (!modeldata::CheckData(&data, &error)) {
    std::fprintf(stderr, "xlmodeldata: %s\n", error.c_str());
    return 1;
  }
  if (!catalogue.empty() && !Write(catalogue, modeldata::EmitCatalogue(data, nameSpace))) return 1;
  if (!rules.empty() && !Write(rules, modeldata::EmitRules(data))) return 1;
  if (!sets.empty() && !Write(sets, modeldata::EmitSets(data))) return 1;
  if (!variants.empty() && !Write(variants, modeldata::EmitVariants(data))) return 1;
  return 0;
}
