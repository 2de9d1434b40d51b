// The registry's trees, shared by the registry calls and the registry file reader and writer.
#pragma once

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/kernel_internal.h"

namespace xlk {

struct RegValue {
  std::u16string name;
  DWORD type;
  std::vector<BYTE> data;
};

struct RegNode {
  std::u16string name;
  std::map<std::u16string, std::shared_ptr<RegNode>> subkeys;  // by upper-cased name
  std::vector<RegValue> values;                                // in order of first writing
  bool deleted = false;
  bool isVolatile = false;  // kept out of the registry file
  RegValue* FindValue(const std::u16string& valueName);
};

struct Registry {
  std::recursive_mutex lock;
  std::array<std::shared_ptr<RegNode>, 4> roots;  // HKCR, HKCU, HKLM, HKU
  std::string backingFile;
  // The first save of the backing file that failed since it was named, empty while all worked.
  std::string backingFileError;
};

Registry& TheRegistry();
void MarkDeleted(RegNode& node);

// The registry file (the caller holds the lock). Loading replaces the trees only when the whole
// file parses; a missing file counts as empty when missingIsEmpty.
bool LoadRegistryFileLocked(Registry& r, const std::string& path, bool missingIsEmpty);
// The whole file replaced, or FALSE with *error and the file as it was.
bool SaveRegistryFileLocked(Registry& r, const std::string& path, std::string* error);
// Parses registry file text into four fresh roots; false on any malformed line.
bool ParseRegistryText(const std::string& text, std::array<std::shared_ptr<RegNode>, 4>* roots);

}  // namespace xlk
