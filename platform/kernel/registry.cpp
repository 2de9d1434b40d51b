// The registry: trees of keys with typed values, opened through handles that carry an access
// mask. Sub-keys enumerate in case-insensitive name order, values in the order they were first
// written. The trees may be loaded from and saved to a text file (registry_file.cpp).
#include "platform/kernel/registry_tree.h"

#include <cstdlib>
#include <unordered_set>

#include "plat/path_translation.h"

namespace xlk {

namespace {

constexpr std::uint64_t kKeyMagic = 0x59454B4745524C58ull;
constexpr std::size_t kMaxKeyNameChars = 255;
constexpr std::size_t kMaxValueNameChars = 16383;

std::vector<std::u16string> SplitPath(LPCWSTR subKey, bool* valid) {
  std::vector<std::u16string> parts;
  *valid = true;
  if (subKey == nullptr) return parts;
  std::u16string part;
  for (LPCWSTR p = subKey;; ++p) {
    if (*p == u'\\' || *p == 0) {
      if (part.size() > kMaxKeyNameChars) *valid = false;
      if (!part.empty()) parts.push_back(part);
      part.clear();
      if (*p == 0) break;
    } else {
      part += *p;
    }
  }
  return parts;
}

}  // namespace

// Built on the first call and not destroyed, so it can still be used while other statics are torn
// down. The file is loaded inside the static's initialiser: other threads wait there until it is
// done, so the tree is not yet shared and needs no lock. The order of the roots must match the
// handle numbers RootIndex maps.
Registry& TheRegistry() {
  static auto* registry = [] {
    auto* r = new Registry;
    r->roots[0] = std::make_shared<RegNode>();
    r->roots[1] = std::make_shared<RegNode>();
    r->roots[2] = std::make_shared<RegNode>();
    r->roots[3] = std::make_shared<RegNode>();
    r->roots[0]->name = u"HKEY_CLASSES_ROOT";
    r->roots[1]->name = u"HKEY_CURRENT_USER";
    r->roots[2]->name = u"HKEY_LOCAL_MACHINE";
    r->roots[3]->name = u"HKEY_USERS";
    if (const char* file = std::getenv("XL_REGISTRY_FILE"); file != nullptr && file[0] != 0) {
      r->backingFile = file;
      LoadRegistryFileLocked(*r, file, /*missingIsEmpty=*/true);
    }
    return r;
  }();
  return *registry;
}

// The result points into the node's own list, so it must not be kept across a change to that list
// or past the registry lock.
RegValue* RegNode::FindValue(const std::u16string& valueName) {
  for (auto& v : values)
    if (EqualNoCase(v.name, valueName)) return &v;
  return nullptr;
}

// What a handle points to. The shared node outlives its removal from the tree for as long as a
// handle holds it, so a late call can still read its deleted flag. The access mask belongs to the
// handle, so two handles on one key may allow different things.
struct OpenKey {
  std::uint64_t magic = kKeyMagic;
  std::shared_ptr<RegNode> node;
  REGSAM access = 0;
};

namespace {

// Handles given out and not yet closed, guarded by the registry lock. Membership here is what
// makes a handle valid.
std::unordered_set<OpenKey*>& OpenKeys() {
  static auto* keys = new std::unordered_set<OpenKey*>;
  return *keys;
}

// Predefined roots are plain numbers, not pointers: 0x80000002 gives index 2, HKEY_LOCAL_MACHINE.
// Callers test for them before treating a handle as an OpenKey.
int RootIndex(HKEY h) {
  auto v = reinterpret_cast<ULONG_PTR>(h);
  if (v >= 0x80000000u && v <= 0x80000003u) return static_cast<int>(v - 0x80000000u);
  return -1;
}

// The node and access of a handle; the caller holds the registry lock.
LONG Resolve(HKEY h, std::shared_ptr<RegNode>* node, REGSAM* access) {
  Registry& r = TheRegistry();
  int root = RootIndex(h);
  if (root >= 0) {
    *node = r.roots[root];
    *access = KEY_ALL_ACCESS;
    return ERROR_SUCCESS;
  }
  auto* key = reinterpret_cast<OpenKey*>(h);
  // The set is asked before the pointer is followed, so a closed or made-up handle is refused
  // without touching its memory.
  if (key == nullptr || OpenKeys().count(key) == 0) return ERROR_INVALID_HANDLE;
  if (key->node->deleted) return ERROR_KEY_DELETED;
  *node = key->node;
  *access = key->access;
  return ERROR_SUCCESS;
}

// The caller holds the registry lock. The handle lives until RegCloseKey takes it out of the set
// and deletes it.
HKEY NewHandle(const std::shared_ptr<RegNode>& node, REGSAM access) {
  auto* key = new OpenKey;
  key->node = node;
  key->access = access;
  OpenKeys().insert(key);
  return reinterpret_cast<HKEY>(key);
}

// A change the file could not take is kept for the host to report: the caller's registry call
// itself succeeded, in memory.
void Changed(Registry& r) {
  if (r.backingFile.empty()) return;
  std::string error;
  // An error already waiting is not overwritten, so the host sees the earliest one.
  if (!SaveRegistryFileLocked(r, r.backingFile, &error) && r.backingFileError.empty()) r.backingFileError = error;
}

// Copies bytes into a caller's buffer under the platform's size protocol.
LONG CopyData(const std::vector<BYTE>& data, LPBYTE out, LPDWORD cbOut) {
  if (cbOut == nullptr) return out == nullptr ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
  // The capacity must be read before the true size replaces it. With 12 bytes of data and room for
  // 4, the caller gets ERROR_MORE_DATA, 12 in *cbOut and no bytes; with a null buffer it gets the
  // 12 and success.
  DWORD capacity = *cbOut;
  *cbOut = static_cast<DWORD>(data.size());
  if (out == nullptr) return ERROR_SUCCESS;
  if (capacity < data.size()) return ERROR_MORE_DATA;
  if (!data.empty()) std::memcpy(out, data.data(), data.size());
  return ERROR_SUCCESS;
}

LONG CopyName(const std::u16string& name, LPWSTR out, LPDWORD cch) {
  if (out == nullptr || cch == nullptr) return ERROR_INVALID_PARAMETER;
  // Lengths are in characters: the capacity includes the terminator, the length handed back does
  // not. "Path" needs 5 and reports 4. Unlike CopyData, a buffer that is too small leaves *cch as
  // it was, so the needed length is not learned here.
  if (*cch < name.size() + 1) {
    return ERROR_MORE_DATA;
  }
  std::copy(name.begin(), name.end(), out);
  out[name.size()] = 0;
  *cch = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

}  // namespace

}  // namespace xlk

using namespace xlk;

// Walks the path one part at a time by upper-cased name and creates nothing. A null or empty path
// gives a further handle to the same key. The result is cleared first, so a failed call leaves a
// null handle, and the WOW64 view flags are stripped because both views share one tree.
LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  if (phkResult == nullptr) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  Registry& r = TheRegistry();
  std::lock_guard<std::recursive_mutex> hold(r.lock);
  std::shared_ptr<RegNode> node;
  REGSAM access;
  if (LONG e = Resolve(hKey, &node, &access)) return e;
  bool valid;
  for (const auto& part : SplitPath(lpSubKey, &valid)) {
    auto it = node->subkeys.find(Upper(part));
    if (it == node->subkeys.end()) return ERROR_FILE_NOT_FOUND;
    node = it->second;
  }
  if (!valid) return ERROR_INVALID_PARAMETER;
  *phkResult = NewHandle(node, samDesired & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY));
  return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD dwOptions, REGSAM samDesired,
                        LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition) {
  if (phkResult == nullptr) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  Registry& r = TheRegistry();
  std::lock_guard<std::recursive_mutex> hold(r.lock);
  std::shared_ptr<RegNode> node;
  REGSAM access;
  if (LONG e = Resolve(hKey, &node, &access)) return e;
  bool valid;
  auto parts = SplitPath(lpSubKey, &valid);
  // Tested before the walk, so a path with an overlong part leaves no half-made chain of keys
  // behind.
  if (!valid) return ERROR_INVALID_PARAMETER;
  bool created = false;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto& part = parts[i];
    auto it = node->subkeys.find(Upper(part));
    if (it == node->subkeys.end()) {
      // The right to create is asked for at the first missing part alone. With A present and A\B\C
      // wanted, B is checked and C, inside a key just made, is not. A refusal therefore comes
      // before anything has been added, and this return leaves no unsaved change.
      if (!created && !(access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
      auto child = std::make_shared<RegNode>();
      child->name = part;
      // A volatile key lives in memory only: the registry file never holds it, so nothing in it
      // outlives the process that made it. The keys on the way to it stay as any other.
      child->isVolatile = node->isVolatile || ((dwOptions & REG_OPTION_VOLATILE) != 0 && i + 1 == parts.size());
      // Keyed by the upper-cased name for lookup, while the node keeps the spelling it was created
      // with for enumeration.
      node->subkeys.emplace(Upper(part), child);
      node = child;
      created = true;
    } else {
      node = it->second;
    }
  }
  if (lpdwDisposition != nullptr) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *phkResult = NewHandle(node, samDesired & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY));
  // One save covers all the parts just made; opening an existing key does not write the file.
  if (created) Changed(r);
  return ERROR_SUCCESS;
}

LSTATUS RegOpenCurrentUser(REGSAM samDesired, PHKEY phkResult) {
  // With no sub-key the walk has no steps, so this is a new handle to the root itself, and it has
  // to be closed like others.
  return RegOpenKeyExW(HKEY_CURRENT_USER, nullptr, 0, samDesired, phkResult);
}

LSTATUS RegCloseKey(HKEY hKey) {
  // Predefined roots have no OpenKey behind them, so closing one succeeds and changes nothing.
  if (RootIndex(hKey) >= 0) return ERROR_SUCCESS;
  Registry& r = TheRegistry();
  std::lock_guard<std::recursive_mutex> hold(r.lock);
  auto* key = reinterpret_cast<OpenKey*>(hKey);
  // Resolve is not used here, because it would refuse a handle whose key was deleted, and that
  // handle must still be closable. Erasing before the delete makes a second close fail with
  // ERROR_INVALID_HANDLE.
  if (key == nullptr || OpenKeys().erase(key) == 0) return ERROR_INVALID_HANDLE;
  delete key;
  return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  Registry& r = TheRegistry();
  std::lock_guard<std::recursive_mutex> hold(r.lock);
  std::shared_ptr<RegNode> node;
  REGSAM access;
  if (LONG e = Resolve(hKey, &node, &access)) return e;
  if (!(access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  if (lpData != nullptr && lpcbData == nullptr) return ERROR_INVALID_PARAMETER;
  RegValue* v = node->FindValue(ToU16(lpValueName));
  if (v == nullptr) return ERROR_FILE_NOT_FOUND;
  // The type is stored before the data is copied, so a caller that gets ERROR_MORE_DATA knows it
  // already.
  if (lpType != nullptr) *lpType = v->type;
  return CopyData(v->data, lpData, lpcbData);
}

LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  Registry& r = TheRegistry();
  std::lock_guard<std::recursive_mutex> hold(r.lock);
  std::shared_ptr<RegNode> node;
  REGSAM access;
  if (LONG e = Resolve(hKey, &node, &access)) return e;
  if (!(access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  if (lpData == nullptr && cbData != 0) return ERROR_INVALID_PARAMETER;
  std::u16string name = ToU16(lpValueName);
  if (name.size() > kMaxValueNameChars) return ERROR_INVALID_PARAMETER;
  RegValue* v = node->FindValue(name);
  if (v == nullptr) {
    // A new value goes to the end, which keeps the order of first writing. Writing to an existing
    // one changes its type and data but leaves its place and the spelling of its name.
    node->values.push_back(RegValue{name, dwType, {}});
    v = &node->values.back();
  }
  v->type = dwType;
  // A null pointer gets this far with a size of zero alone, and the value then holds no bytes.
  v->data.assign(lpData, lpData + cbData);
  Changed(r);
  return ERROR_SUCCESS;
}

LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  Registry& r = TheRegistry();
  std::lock_guard<std::recursive_mutex> hold(r.lock);
  std::shared_ptr<RegNode> node;
  REGSAM access;
  if (LONG e = Resolve(hKey, &node, &access)) return e;
  if (!(access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  std::u16string name = ToU16(lpValueName);
  for (auto it = node->values.begin(); it != node->values.end(); ++it) {
    if (EqualNoCase(it->name, name)) {
      // The iterator is dead after this, hence the return. Later values move down one index, so a
      // caller deleting while it enumerates should go from the last index to the first.
      node->values.erase(it);
      Changed(r);
      return ERROR_SUCCESS;
    }
  }
  return ERROR_FILE_NOT_FOUND;
}

LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  if (lpSubKey == nullptr || lpSubKey[0] == 0) return ERROR_INVALID_PARAMETER;
  Registry& r = TheRegistry();
  std::lock_guard<std::recursive_mutex> hold(r.lock);
  std::shared_ptr<RegNode> parent;
  REGSAM access;
  if (LONG e = Resolve(hKey, &parent, &access)) return e;
  bool valid;
  auto parts = SplitPath(lpSubKey, &valid);
  // A path of nothing but backslashes has no parts and is refused, so a key cannot delete itself
  // through its own handle.
  if (!valid || parts.empty()) return ERROR_INVALID_PARAMETER;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    auto it = parent->subkeys.find(Upper(parts[i]));
    if (it == parent->subkeys.end()) return ERROR_FILE_NOT_FOUND;
    parent = it->second;
  }
  auto it = parent->subkeys.find(Upper(parts.back()));
  if (it == parent->subkeys.end()) return ERROR_FILE_NOT_FOUND;
  // Just a key without sub-keys can go, so a tree has to be deleted from its leaves upwards. Its
  // values go with it.
  if (!it->second->subkeys.empty()) return ERROR_ACCESS_DENIED;
  // Marked while the iterator is still valid. Handles still open on the node then get
  // ERROR_KEY_DELETED instead of working on a key outside the tree.
  it->second->deleted = true;
  parent->subkeys.erase(it);
  Changed(r);
  return ERROR_SUCCESS;
}

LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD, LPDWORD lpType,
                      LPBYTE lpData, LPDWORD lpcbData) {
  Registry& r = TheRegistry();
  std::lock_guard<std::recursive_mutex> hold(r.lock);
  std::shared_ptr<RegNode> node;
  REGSAM access;
  if (LONG e = Resolve(hKey, &node, &access)) return e;
  if (!(access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  if (dwIndex >= node->values.size()) return ERROR_NO_MORE_ITEMS;
  const RegValue& v = node->values[dwIndex];
  // Name and type are written before the data is tried. After ERROR_MORE_DATA for the data,
  // *lpcchValueName holds the name's length, so it must be set back to the buffer's capacity
  // before the same index is asked for again.
  if (LONG e = CopyName(v.name, lpValueName, lpcchValueName)) return e;
  if (lpType != nullptr) *lpType = v.type;
  if (lpData != nullptr && lpcbData == nullptr) return ERROR_INVALID_PARAMETER;
  return CopyData(v.data, lpData, lpcbData);
}

LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD, LPWSTR lpClass,
                      LPDWORD lpcchClass, FILETIME* lpftLastWriteTime) {
  Registry& r = TheRegistry();
  std::lock_guard<std::recursive_mutex> hold(r.lock);
  std::shared_ptr<RegNode> node;
  REGSAM access;
  if (LONG e = Resolve(hKey, &node, &access)) return e;
  if (!(access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
  if (dwIndex >= node->subkeys.size()) return ERROR_NO_MORE_ITEMS;
  auto it = node->subkeys.begin();
  // The index is a position counted from the beginning at this moment, so a key created or deleted
  // between two calls can make an enumeration skip or repeat a name.
  std::advance(it, dwIndex);
  if (LONG e = CopyName(it->second->name, lpName, lpcchName)) return e;
  if (lpClass != nullptr && lpcchClass != nullptr && *lpcchClass > 0) {
    lpClass[0] = 0;
    *lpcchClass = 0;
  }
  // Nodes carry no class and no write time, so both are reported as empty or zero.
  if (lpftLastWriteTime != nullptr) *lpftLastWriteTime = FILETIME{0, 0};
  return ERROR_SUCCESS;
}

LSTATUS RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD, LPDWORD lpcSubKeys,
                         LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                         LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                         FILETIME* lpftLastWriteTime) {
  Registry& r = TheRegistry();
  std::lock_guard<std::recursive_mutex> hold(r.lock);
  std::shared_ptr<RegNode> node;
  REGSAM access;
  if (LONG e = Resolve(hKey, &node, &access)) return e;
  if (!(access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  // The two name lengths are in characters without the terminator, whatever the parameter names
  // suggest; the data length is in bytes. With sub-keys Run and Policies the caller gets 8 and
  // needs a buffer of 9.
  DWORD maxSub = 0, maxName = 0, maxData = 0;
  for (const auto& [upper, child] : node->subkeys) maxSub = std::max<DWORD>(maxSub, static_cast<DWORD>(child->name.size()));
  for (const auto& v : node->values) {
    maxName = std::max<DWORD>(maxName, static_cast<DWORD>(v.name.size()));
    maxData = std::max<DWORD>(maxData, static_cast<DWORD>(v.data.size()));
  }
  if (lpClass != nullptr && lpcchClass != nullptr && *lpcchClass > 0) lpClass[0] = 0;
  if (lpcchClass) *lpcchClass = 0;
  if (lpcSubKeys) *lpcSubKeys = static_cast<DWORD>(node->subkeys.size());
  if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = maxSub;
  if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
  if (lpcValues) *lpcValues = static_cast<DWORD>(node->values.size());
  if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = maxName;
  if (lpcbMaxValueLen) *lpcbMaxValueLen = maxData;
  if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
  if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{0, 0};
  return ERROR_SUCCESS;
}

void XlRegistryClear() {
  Registry& r = TheRegistry();
  std::lock_guard<std::recursive_mutex> hold(r.lock);
  for (auto& root : r.roots) {
    // Marking comes before the clear, while the children can still be reached. The roots
    // themselves stay and are not marked, so predefined handles go on working.
    for (auto& [name, child] : root->subkeys) MarkDeleted(*child);
    root->subkeys.clear();
    root->values.clear();
  }
  // With a backing file set, the emptied tree is saved over what the file held.
  Changed(r);
}

SIZE_T XlRegistryOpenKeys() {
  Registry& r = TheRegistry();
  std::lock_guard<std::recursive_mutex> hold(r.lock);
  // Handles to deleted keys count until they are closed; predefined roots do not count.
  return OpenKeys().size();
}

void xlk::MarkDeleted(RegNode& node) {
  // The whole subtree is marked, since a handle may be open at any depth and Resolve looks at the
  // flag of its own node, not at the parents. The caller holds the registry lock.
  node.deleted = true;
  for (auto& [name, child] : node.subkeys) MarkDeleted(*child);
}
