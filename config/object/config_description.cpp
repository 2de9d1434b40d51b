// The printer description of the configuration object, fetched once from the process-wide
// cache under the shared lock, and the devmode classification that takes its PDL id as the
// reference.
#include "config/devmode/devmode_classify.h"
#include "config/util/config_heap.h"
#include "config/object/config_object.h"
#include "config/object/config_printer.h"
#include "config/object/config_tables.h"
#include "config/qmd/qmd_cache.h"
#include "config/qmd/qmd_description.h"
#include "plat/sync.h"

namespace {

inline constexpr DWORD kDescriptionPathChars = 256;

}  // namespace

WORD CFG_DescriptionPdlId(const PrinterDescription* d) {
  // Only the first language entry counts. A null description gives 0, so the classifier still
  // runs, with 0 as its reference id.
  return d != nullptr ? static_cast<WORD>(d->general.languages[0].kind) : 0;
}

PrinterDescription* CFG_GetDescriptionCached(ConfigObject* o) {
  if (o->description != nullptr) return o->description;
  WCHAR found[kDescriptionPathChars] = {};
  PCWSTR path = o->descriptionPath;
  // A path already held by the object wins; only without one is the installed driver searched. If
  // that search fails, nothing is stored and a later call searches again.
  if (path == nullptr) {
    if (!CFG_FindDescriptionFile(o, found, kDescriptionPathChars)) return nullptr;
    path = found;
  }
  if (o->sharedLock != nullptr) EnterCriticalSection(o->sharedLock);
  o->description = QMD_AcquireDescription(path);
  // The found path is kept only once a description was acquired from it, so a file that yields
  // none is not remembered.
  if (o->description != nullptr && o->descriptionPath == nullptr) o->descriptionPath = CFG_DupStringW(found);
  if (o->sharedLock != nullptr) LeaveCriticalSection(o->sharedLock);
  return o->description;
}

WORD CFG_ClassifyDevmode(ConfigObject* o, const DEVMODEW* devmode, WORD* charset, DWORD* convertFlag) {
  // Cleared before the null check, so a caller reads charset 0 for a null devmode; convertFlag is
  // left untouched on that path.
  if (charset != nullptr) *charset = 0;
  if (devmode == nullptr) return DMKIND_Unusable;
  DevmodeClassifyInput input{reinterpret_cast<const BYTE*>(devmode), kDevmodeBufferSizeUnknown,
                             CFG_DescriptionPdlId(CFG_GetDescriptionCached(o)), o->devmodeCharset};
  return DM_ClassifyDevmodeBytes(input, charset, convertFlag);
}
