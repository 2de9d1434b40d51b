// The lock-button state is the user's, not the printer's: it lives under the user's own key,
// named by the product, the printer and "CoreData", and overrides the bit of the stored record.
#include "config/devmode/devmode_bytes.h"
#include "config/devoptions/device_options.h"
#include "config/object/config_object.h"
#include "plat/errors.h"
#include "plat/registry.h"
#include "plat/wstring.h"

namespace {

inline constexpr SIZE_T kKeyPathChars = 260;
// Longer printer names do not fit one path of kKeyPathChars with the rest of it.
inline constexpr SIZE_T kOneStepNameChars = 195;
inline constexpr WCHAR kVendorKey[] = u"Software\\Kyrel\\";
inline constexpr WCHAR kCoreDataKey[] = u"CoreData";

bool Failed(HRESULT result) { return result < 0; }

bool Open(HKEY parent, PCWSTR path, HKEY* out) {
  return RegOpenKeyExW(parent, path, 0, KEY_READ, out) == ERROR_SUCCESS;
}

// Opens the key one component after another; every key opened on the way is closed.
bool OpenInSteps(HKEY root, PCWSTR productKey, PCWSTR printer, HKEY* out) {
  WCHAR path[kKeyPathChars] = {};
  if (Failed(StringCchCopyW(path, kKeyPathChars, kVendorKey)) || Failed(StringCchCatW(path, kKeyPathChars, productKey)))
    return false;
  HKEY vendor = nullptr;
  if (!Open(root, path, &vendor)) return false;
  HKEY named = nullptr;
  const bool gotPrinter = Open(vendor, printer, &named);
  RegCloseKey(vendor);
  if (!gotPrinter) return false;
  const bool gotCore = Open(named, kCoreDataKey, out);
  RegCloseKey(named);
  return gotCore;
}

bool OpenInOneStep(HKEY root, PCWSTR productKey, PCWSTR printer, HKEY* out) {
  WCHAR path[kKeyPathChars] = {};
  if (Failed(StringCchCopyW(path, kKeyPathChars, kVendorKey)) ||
      Failed(StringCchCatW(path, kKeyPathChars, productKey)) || Failed(StringCchCatW(path, kKeyPathChars, u"\\")) ||
      Failed(StringCchCatW(path, kKeyPathChars, printer)) || Failed(StringCchCatW(path, kKeyPathChars, u"\\")) ||
      Failed(StringCchCatW(path, kKeyPathChars, kCoreDataKey)))
    return false;
  return Open(root, path, out);
}

}  // namespace

void DOPT_ReadLockButton(ConfigObject* o, BYTE* record) {
  if (record == nullptr || o->printerName == nullptr) return;
  PCWSTR printer = o->printerName;
  if (printer[0] == u'\\' && printer[1] == u'\\') printer += 2;
  SIZE_T length = 0;
  if (Failed(StringCchLengthW(printer, kKeyPathChars, &length))) length = kKeyPathChars;
  HKEY root = nullptr;
  if (RegOpenCurrentUser(KEY_READ, &root) != ERROR_SUCCESS) return;
  HKEY core = nullptr;
  const bool opened = length < kOneStepNameChars ? OpenInOneStep(root, o->productKeyName, printer, &core)
                                                 : OpenInSteps(root, o->productKeyName, printer, &core);
  if (opened) {
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof value;
    if (RegQueryValueExW(core, u"LockButtonStatus", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof value) {
      const DWORD flags = DM_LoadU32(record + dopt::kFlagsAt);
      DM_StoreU32(record + dopt::kFlagsAt, value == 1 ? (flags | dopt::kLockButton) : (flags & ~dopt::kLockButton));
    }
    RegCloseKey(core);
  }
  RegCloseKey(root);
}
