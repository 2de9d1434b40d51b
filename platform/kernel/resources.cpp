// Resources of modules: the entries filed by XL_RESOURCES / XL_STRING_RESOURCES registrations,
// kept per module (by load address), and the string blocks built from the string entries.
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>

#include "platform/kernel/kernel_internal.h"

// Keeps each module's resources and serves them through the Win32 resource calls. A registration
// object copies its entry tables, though not the bytes they point to, and files them under the
// load address of the module holding its anchor; its destructor takes them out again. Lookups walk
// a module's registrations in order under one table lock. An HRSRC is a plain pointer to an
// XlResourceInfo, so these records must not move while a handle is in use. String tables serve
// LoadStringW directly and are packed on demand into RT_STRING blocks.
struct XlResourceInfo {
  const void* data;
  DWORD size;
};

namespace {

struct Registration {
  HMODULE module;
  std::vector<XlResourceEntry> entries;
  std::vector<XlStringResource> strings;
  std::deque<XlResourceInfo> infos;  // one per entry, stable addresses for HRSRC
};

struct ModuleResources {
  std::vector<Registration*> registrations;
  std::map<UINT, std::vector<BYTE>> stringBlocks;  // built on demand
  std::map<UINT, XlResourceInfo> stringBlockInfos;
};

struct ResourceTable {
  std::mutex lock;
  std::map<HMODULE, ModuleResources> modules;
};

// Allocated on first use and never destroyed, so registrations that are static objects can be
// built and torn down in any order and still find the table.
ResourceTable& Table() {
  static auto* table = new ResourceTable;
  return *table;
}

// Uses the base address of the loaded image that contains the anchor as the module handle; null
// when dladdr finds no such image.
HMODULE ModuleOf(const void* anchor) {
  Dl_info info;
  if (dladdr(anchor, &info) == 0) return nullptr;
  return static_cast<HMODULE>(info.dli_fbase);
}

// Integer ids and names never match each other, except that a wanted name of the form "#123"
// counts as an integer.
bool SameId(const XlResourceId& id, LPCWSTR wanted) {
  if (IS_INTRESOURCE(wanted)) return id.name == nullptr && id.id == reinterpret_cast<ULONG_PTR>(wanted);
  std::u16string w = wanted;
  // "#123" names the integer id 123.
  if (w.size() > 1 && w[0] == u'#') {
    ULONG_PTR n = 0;
    for (std::size_t i = 1; i < w.size(); ++i) {
      // A "#" name with a non-digit matches nothing; it is not retried as an ordinary name.
      if (w[i] < u'0' || w[i] > u'9') return false;
      n = n * 10 + (w[i] - u'0');
      // Testing after each digit keeps n from overflowing however long the text is: "#65536" fails
      // on its last digit.
      if (n > 0xFFFF) return false;
    }
    return id.name == nullptr && id.id == n;
  }
  return id.name != nullptr && xlk::EqualNoCase(id.name, w);
}

// An empty string counts as absent, and with duplicate ids the earliest registration wins. The
// result points into the registration's own table, so it lives no longer than that.
const XlStringResource* FindString(ModuleResources& m, UINT id) {
  for (Registration* r : m.registrations)
    for (const auto& s : r->strings)
      if (s.id == id && s.text != nullptr && s.text[0] != 0) return &s;
  return nullptr;
}

// The platform's string block: 16 strings, each a 16-bit length and its UTF-16 units.
const XlResourceInfo* StringBlock(ModuleResources& m, UINT block) {
  // Blocks count from 1, and 4096 blocks of 16 cover the string ids 0 to 65535.
  if (block == 0 || block > 4096) return nullptr;
  auto cached = m.stringBlockInfos.find(block);
  if (cached != m.stringBlockInfos.end()) return &cached->second;
  std::vector<BYTE> bytes;
  bool any = false;
  for (UINT i = 0; i < 16; ++i) {
    // Block 7 starts at id (7 - 1) * 16 = 96, so string 100 sits in its slot 4.
    const XlStringResource* s = FindString(m, (block - 1) * 16 + i);
    std::u16string text = s != nullptr ? std::u16string(s->text) : std::u16string();
    // The length prefix has only 16 bits, so longer text is cut to fit it.
    if (text.size() > 0xFFFF) text.resize(0xFFFF);
    any = any || s != nullptr;
    // Lengths and units are stored low byte first: "Hi" becomes 02 00 48 00 69 00, and an absent
    // string is just 00 00.
    bytes.push_back(static_cast<BYTE>(text.size()));
    bytes.push_back(static_cast<BYTE>(text.size() >> 8));
    for (char16_t c : text) {
      bytes.push_back(static_cast<BYTE>(c));
      bytes.push_back(static_cast<BYTE>(c >> 8));
    }
  }
  // A block without strings is not cached, and the caller goes on to search the ordinary entries.
  if (!any) return nullptr;
  // The info points into the vector held by the map. Map elements keep their address, so both stay
  // valid until Forget.
  auto& stored = m.stringBlocks[block] = std::move(bytes);
  auto& info = m.stringBlockInfos[block] = XlResourceInfo{stored.data(), static_cast<DWORD>(stored.size())};
  return &info;
}

// The infos point into the blocks, so the two maps must be cleared together. Block handles given
// out earlier end here.
void Forget(ModuleResources& m) {
  m.stringBlocks.clear();
  m.stringBlockInfos.clear();
}

}  // namespace

XlResourceRegistration::XlResourceRegistration(const void* anchor, const XlResourceEntry* entries, std::size_t count) {
  auto* r = new Registration;
  r->module = ModuleOf(anchor);
  r->entries.assign(entries, entries + count);
  for (const auto& e : r->entries) r->infos.push_back(XlResourceInfo{e.data, e.size});
  ResourceTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  t.modules[r->module].registrations.push_back(r);
  token_ = r;
}

XlResourceRegistration::XlResourceRegistration(const void* anchor, const XlStringResource* strings, std::size_t count) {
  auto* r = new Registration;
  r->module = ModuleOf(anchor);
  r->strings.assign(strings, strings + count);
  ResourceTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  ModuleResources& m = t.modules[r->module];
  m.registrations.push_back(r);
  // The new strings may belong to blocks already built, so those are dropped and rebuilt on the
  // next request.
  Forget(m);
  token_ = r;
}

// Handles to this registration's entries end with it. When the last registration goes, the
// module's record goes too, and later lookups report that it has no resource data.
XlResourceRegistration::~XlResourceRegistration() {
  auto* r = static_cast<Registration*>(token_);
  ResourceTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.modules.find(r->module);
  if (it != t.modules.end()) {
    auto& regs = it->second.registrations;
    regs.erase(std::remove(regs.begin(), regs.end(), r), regs.end());
    Forget(it->second);
    if (regs.empty()) t.modules.erase(it);
  }
  delete r;
}

HRSRC FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage) {
  if (lpType == nullptr || lpName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HMODULE module = hModule != nullptr ? hModule : GetModuleHandleW(nullptr);
  ResourceTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.modules.find(module);
  if (it == t.modules.end()) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  ModuleResources& m = it->second;
  // Blocks built from string tables come before raw RT_STRING entries, and the language is not
  // considered for them.
  if (IS_INTRESOURCE(lpType) && lpType == RT_STRING && IS_INTRESOURCE(lpName)) {
    if (const XlResourceInfo* block = StringBlock(m, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpName))))
      return const_cast<XlResourceInfo*>(block);
  }
  bool typeSeen = false;
  for (Registration* r : m.registrations) {
    for (std::size_t i = 0; i < r->entries.size(); ++i) {
      const XlResourceEntry& e = r->entries[i];
      if (!SameId(e.type, lpType)) continue;
      typeSeen = true;
      // Language 0 on either side matches anything: a request for 0x0407 accepts entries marked 0
      // or 0x0407 but not 0x0409. The first match is taken, not the closest one.
      if (SameId(e.name, lpName) && (wLanguage == 0 || e.language == 0 || e.language == wLanguage))
        return &r->infos[i];
    }
  }
  SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

// Name and type change places between the two calls.
HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
  return FindResourceExW(hModule, lpType, lpName, 0);
}

HGLOBAL LoadResource(HMODULE, HRSRC hResInfo) {
  if (hResInfo == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The handle is the data pointer itself. Nothing is allocated, which is why LockResource returns
  // it unchanged and FreeResource has nothing to do.
  return const_cast<void*>(hResInfo->data);
}

LPVOID LockResource(HGLOBAL hResData) { return hResData; }

DWORD SizeofResource(HMODULE, HRSRC hResInfo) {
  if (hResInfo == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return hResInfo->size;
}

BOOL FreeResource(HGLOBAL) { return FALSE; }

int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
  if (lpBuffer == nullptr || cchBufferMax < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  HMODULE module = hInstance != nullptr ? hInstance : GetModuleHandleW(nullptr);
  ResourceTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.modules.find(module);
  const XlStringResource* s = it == t.modules.end() ? nullptr : FindString(it->second, uID);
  if (s == nullptr) {
    if (cchBufferMax > 0) lpBuffer[0] = 0;
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  int length = lstrlenW(s->text);
  // With a buffer size of 0, lpBuffer is really the address of a pointer, which receives the
  // stored text without a copy. LoadStringA relies on this.
  if (cchBufferMax == 0) {
    *reinterpret_cast<LPCWSTR*>(lpBuffer) = s->text;
    return length;
  }
  // The size includes the terminator: "Printer" into 5 units gives "Prin" and returns 4.
  int n = length < cchBufferMax - 1 ? length : cchBufferMax - 1;
  for (int i = 0; i < n; ++i) lpBuffer[i] = s->text[i];
  lpBuffer[n] = 0;
  return n;
}

int LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
  if (lpBuffer == nullptr || cchBufferMax <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  LPCWSTR text = nullptr;
  // Fetches the whole text first, so that the cut below is measured in ANSI bytes and not in
  // UTF-16 units.
  int length = LoadStringW(hInstance, uID, reinterpret_cast<LPWSTR>(&text), 0);
  if (length == 0) {
    lpBuffer[0] = 0;
    return 0;
  }
  std::string ansi = xlk::ToAnsi(std::u16string(text, static_cast<std::size_t>(length)));
  int n = static_cast<int>(ansi.size()) < cchBufferMax - 1 ? static_cast<int>(ansi.size()) : cchBufferMax - 1;
  // Never end inside a double-byte character.
  int cut = 0;
  // The walk has to start at the front, because a trail byte can look like a lead byte. With two
  // double-byte characters and n = 3, the first sets cut to 2 and the second would need 4, so 2
  // bytes are copied.
  for (int i = 0; i < n;) {
    int width = IsDBCSLeadByte(static_cast<BYTE>(ansi[i])) ? 2 : 1;
    if (i + width > n) break;
    i += width;
    cut = i;
  }
  std::memcpy(lpBuffer, ansi.data(), static_cast<std::size_t>(cut));
  lpBuffer[cut] = 0;
  return cut;
}
