// xlmodeldata: compiles the model data files into the C++ tables the driver links.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "plat/input_file.h"
#include "plat/output_file.h"
#include "tools/modeldata/model_data.h"

namespace {

void Usage() {
  std::fprintf(stderr,
               "usage: xlmodeldata [--catalogue OUT.cpp] [--rules OUT.cpp] [--sets OUT.h] [--variants OUT.cpp]\n"
               "                   [--namespace NS] FILE.mdl...\n");
}

// The data files are written by hand: anything this large is not one.
constexpr std::size_t kMaxInputBytes = 16 * 1024 * 1024;

// The file a name stands for, links followed: two names for one file are one output, and an
// output must never be one of the inputs it is compiled from.
struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;  // the absolute name, for a file not yet there
};

FileIdentity IdentityOf(const std::string& path) {
  FileIdentity id;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    id.exists = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    return id;
  }
  std::error_code ignored;
  id.name = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ignored), ignored).string();
  return id;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  if (a.exists != b.exists) return false;
  return a.exists ? a.device == b.device && a.inode == b.inode : a.name == b.name;
}

bool Fail(const std::string& message) {
  std::fprintf(stderr, "xlmodeldata: %s\n", message.c_str());
  return false;
}

bool ReadInput(const std::string& path, std::string* text) {
  std::string why;
  switch (XlReadInputFile(path, kMaxInputBytes, text, &why)) {
    case XlInputResult::Read: break;
    case XlInputResult::Missing: return Fail(path + " cannot be opened");
    case XlInputResult::Directory: return Fail(path + " is a directory, not a model data file");
    case XlInputResult::TooLarge: return Fail(path + " is not a model data file (" + why + ")");
    case XlInputResult::Failed: return Fail(path + " cannot be read: " + why);
  }
  // Even a file of only comments names itself; an empty one is a device or a file cut short.
  if (text->empty()) return Fail(path + " is empty");
  return true;
}

struct Output {
  const char* option;
  std::string path;
  std::string (*emit)(const modeldata::ModelData& data, const std::string& nameSpace);
};

std::string EmitCatalogue(const modeldata::ModelData& data, const std::string& nameSpace) {
  return modeldata::EmitCatalogue(data, nameSpace);
}
std::string EmitRules(const modeldata::ModelData& data, const std::string&) { return modeldata::EmitRules(data); }
std::string EmitSets(const modeldata::ModelData& data, const std::string&) { return modeldata::EmitSets(data); }
std::string EmitVariants(const modeldata::ModelData& data, const std::string&) { return modeldata::EmitVariants(data); }

// Each output names a file of its own that is none of the inputs.
bool CheckOutputNames(const std::vector<Output>& outputs, const std::vector<std::string>& inputs) {
  std::vector<FileIdentity> inputIds;
  for (const std::string& in : inputs) inputIds.push_back(IdentityOf(in));
  std::vector<std::pair<const Output*, FileIdentity>> seen;
  for (const Output& out : outputs) {
    if (out.path.empty()) continue;
    const FileIdentity id = IdentityOf(out.path);
    for (std::size_t i = 0; i < inputs.size(); ++i)
      if (SameFile(id, inputIds[i])) return Fail(std::string(out.option) + " " + out.path + " is the input " + inputs[i]);
    for (const auto& [other, otherId] : seen)
      if (SameFile(id, otherId))
        return Fail(std::string(out.option) + " " + out.path + " is also the output of " + other->option);
    seen.emplace_back(&out, id);
  }
  return true;
}

// Every output or none: each is complete before any replaces its file.
bool WriteOutputs(const std::vector<Output>& outputs, const modeldata::ModelData& data, const std::string& nameSpace) {
  std::vector<std::unique_ptr<XlOutputFile>> files;
  std::vector<XlOutputFile*> all;
  std::string error;
  for (const Output& out : outputs) {
    if (out.path.empty()) continue;
    files.push_back(std::make_unique<XlOutputFile>());
    XlOutputFile& file = *files.back();
    all.push_back(&file);
    const std::string text = out.emit(data, nameSpace);
    if (!file.Open(out.path, &error) || !file.Write(text.data(), text.size(), &error)) return Fail(error);
  }
  if (!XlCommitOutputFiles(all, &error)) return Fail(error);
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
  const std::vector<Output> outputs = {{"--catalogue", catalogue, EmitCatalogue},
                                       {"--rules", rules, EmitRules},
                                       {"--sets", sets, EmitSets},
                                       {"--variants", variants, EmitVariants}};
  if (!CheckOutputNames(outputs, inputs)) return 1;
  modeldata::ModelData data;
  std::string error;
  for (const std::string& path : inputs) {
    std::string text;
    if (!ReadInput(path, &text)) return 1;
    if (!modeldata::ParseFile(path, text, &data, &error)) {
      Fail(error);
      return 1;
    }
  }
  if (!modeldata::CheckData(&data, &error)) {
    Fail(error);
    return 1;
  }
  return WriteOutputs(outputs, data, nameSpace) ? 0 : 1;
}
