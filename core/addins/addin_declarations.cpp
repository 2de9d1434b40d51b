/*
 * Turns the driver's dependent-file list into an ordered list of add-in DLL names.
 * Addin_EnumerateZpi collects the .ZPI files, drops those the switch file turns off for the model,
 * and reads each remaining one as a private profile for its DLL name and call order. Trimming to
 * eight comes before the sort, and the bare-name check comes last, while names are copied out.
 * Nothing is kept between calls.
 */
#include "core/addins/addin_declarations.h"

#include <algorithm>
#include <string>
#include <vector>

#include "contracts/device/driver_services.h"
#include "contracts/device/pdev.h"
#include "plat/combase.h"
#include "plat/profile.h"
#include "plat/spooler.h"
#include "plat/wstring.h"
#include "core/services/service_functions.h"

namespace {

constexpr DWORD kDefaultCallOrder = 500;
constexpr DWORD kGuidTextChars = 129;
constexpr DWORD kSwitchValueChars = 16;
constexpr DWORD kNameCapacity = 259;
constexpr DWORD kMaxDeclarations = 8;
constexpr char16_t kSection[] = u"Add-Ins";
constexpr char16_t kCallOrderKey[] = u"CallOrderOfGRAdd-in";

struct Declaration {
  // Position among all dependent files, not just the .ZPI ones; it breaks ties between equal call
  // orders.
  DWORD index;
  bool enabled;
  DWORD callOrder;
  std::u16string file;  // the .ZPI file's full path
  std::u16string dll;
};

bool IsUpperSame(char16_t a, char16_t b) {
  if (a >= u'a' && a <= u'z') a = static_cast<char16_t>(a - 32);
  if (b >= u'a' && b <= u'z') b = static_cast<char16_t>(b - 32);
  return a == b;
}

bool SameText(const std::u16string& a, const std::u16string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), IsUpperSame);
}

std::u16string BaseName(const std::u16string& path) {
  const size_t slash = path.find_last_of(u"\\/:");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

bool HasZpiExtension(const std::u16string& path) {
  const size_t dot = path.rfind(u'.');
  return dot != std::u16string::npos && SameText(path.substr(dot), u".ZPI");
}

// AB1234.DLL gives ABADZ1234.ini beside it.
bool SwitchFileOf(const std::u16string& driverPath, std::u16string* out) {
  const std::u16string name = BaseName(driverPath);
  const size_t dot = name.rfind(u'.');
  // With a dot before position 2, dot - 2 would wrap round and pull the extension into the new
  // name.
  if (name.size() < 2 || dot == std::u16string::npos || dot < 2) return false;
  *out = driverPath.substr(0, driverPath.size() - name.size()) + name.substr(0, 2) + u"ADZ" + name.substr(2, dot - 2) +
         u".ini";
  return out->size() < MAX_PATH;
}

// A DLL name from a description file is a bare file name of the driver package: anything that
// would reach outside the driver directory is not one.
bool IsBareFileName(const std::u16string& name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  return name.find_first_of(u"\\/:") == std::u16string::npos;
}

}  // namespace

BOOL Addin_EnumerateZpi(PDEV* pdev, const GUID* pCategory, LPWSTR pszNames, DWORD* pcNames) {
  if (pdev == nullptr || pCategory == nullptr || pszNames == nullptr || pcNames == nullptr) return FALSE;
  const DWORD cCapacity = *pcNames;
  *pcNames = 0;
  LPCWSTR pszModel = SVC_GetModelName(pdev);
  WCHAR szCategory[kGuidTextChars] = {};
  if (pszModel == nullptr || StringFromGUID2(*pCategory, szCategory, kGuidTextChars) == 0) return FALSE;
  const auto* info = static_cast<const DRIVER_INFO_3W*>(SVC_GetDriverInfo(pdev, 3));
  if (info == nullptr || info->pDependentFiles == nullptr || info->pDriverPath == nullptr) return FALSE;

  std::vector<Declaration> all;
  DWORD index = 0;
  // The list is a run of NUL-terminated strings closed by an empty one, hence the step of length
  // plus one.
  for (LPCWSTR f = info->pDependentFiles; *f != 0; f += lstrlenW(f) + 1, ++index) {
    const std::u16string file(f);
    if (HasZpiExtension(file)) all.push_back({index, true, kDefaultCallOrder, file, {}});
  }
  if (all.empty()) return FALSE;
  std::u16string switchFile;
  if (!SwitchFileOf(info->pDriverPath, &switchFile)) return FALSE;
  for (Declaration& d : all) {
    WCHAR szValue[kSwitchValueChars] = {};
    // A missing file, section or key gives the empty default, which leaves the declaration
    // enabled.
    GetPrivateProfileStringW(pszModel, BaseName(d.file).c_str(), u"", szValue, kSwitchValueChars, switchFile.c_str());
    if (SameText(szValue, u"OFF")) d.enabled = false;
  }
  std::vector<Declaration> enabled;
  for (Declaration& d : all)
    if (d.enabled) enabled.push_back(d);
  for (Declaration& d : enabled) {
    WCHAR szDll[MAX_PATH] = {};
    GetPrivateProfileStringW(kSection, szCategory, u"", szDll, MAX_PATH, d.file.c_str());
    d.dll = szDll;
    // The order is read only when the file names a DLL for this category. Without one the name
    // stays empty and IsBareFileName drops the declaration at delivery.
    if (!d.dll.empty()) d.callOrder = GetPrivateProfileIntW(kSection, kCallOrderKey, kDefaultCallOrder, d.file.c_str());
  }
  // Of more than eight, the last eight in dependent-file order take part.
  if (enabled.size() > kMaxDeclarations) enabled.erase(enabled.begin(), enabled.end() - kMaxDeclarations);
  // Lower orders come first: orders 500, 100 and 500 at indexes 1, 2 and 4 come out as indexes 2,
  // 1, 4.
  std::stable_sort(enabled.begin(), enabled.end(), [](const Declaration& a, const Declaration& b) {
    return a.callOrder != b.callOrder ? a.callOrder < b.callOrder : a.index < b.index;
  });
  DWORD cDelivered = 0;
  for (const Declaration& d : enabled) {
    if (cDelivered >= cCapacity) break;
    // A name of 259 characters, the most the profile read can return, gives 260 > 259 and voids
    // the whole result, so a name cut short by the buffer is not delivered.
    if (d.dll.size() + 1 > kNameCapacity) {
      *pcNames = 0;
      return FALSE;
    }
    if (!IsBareFileName(d.dll)) continue;
    // copy writes no terminator, so the next line adds it inside the same MAX_PATH slot.
    d.dll.copy(pszNames + cDelivered * MAX_PATH, d.dll.size());
    pszNames[cDelivered * MAX_PATH + d.dll.size()] = 0;
    ++cDelivered;
  }
  *pcNames = cDelivered;
  return cDelivered > 0 ? TRUE : FALSE;
}
