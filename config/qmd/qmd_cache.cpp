// The description cache: least-frequently-used eviction among unreferenced slots, one lock for
// the whole process, taken after any configuration object's lock.
#include "config/qmd/qmd_cache.h"

#include "config/qmd/qmd_memory.h"
#include "plat/kernel.h"

#include <cstring>

namespace {

// What identifies one version of one file.
struct FileKey {
  DWORD hash;
  WCHAR* path;  // heap copy of the full path
  ULONGLONG size;
  FILETIME lastWrite;
};

struct CacheSlot {
  FileKey key;
  DWORD referenceCount;
  DWORD useCount;
  PrinterDescription* description;  // NULL: empty slot
};

struct DescriptionCache {
  CRITICAL_SECTION lock;
  bool ready;
  CacheSlot slots[QMD_CACHE_SLOTS];
};

DescriptionCache g_cache;

SIZE_T PathLength(const WCHAR* path) {
  SIZE_T n = 0;
  while (path[n] != u'\0') ++n;
  return n;
}

bool SamePath(const WCHAR* a, const WCHAR* b) {
  if (a == nullptr || b == nullptr) return false;
  SIZE_T i = 0;
  for (; a[i] != u'\0' && a[i] == b[i]; ++i) {}
  return a[i] == b[i];
}

bool SameKey(const FileKey& a, const FileKey& b) {
  return a.hash == b.hash && a.size == b.size && a.lastWrite.dwLowDateTime == b.lastWrite.dwLowDateTime &&
         a.lastWrite.dwHighDateTime == b.lastWrite.dwHighDateTime && SamePath(a.path, b.path);
}

const WCHAR* LastElement(const WCHAR* path) {
  const WCHAR* last = path;
  for (const WCHAR* p = path; *p != u'\0'; ++p) {
    if (*p == u'\\' || *p == u'/') last = p + 1;
  }
  return last;
}

// The key of the file as it is on disk now; FALSE when the file cannot be found. The directory
// listing matches names without regard to case, so only the entry spelled exactly as the path
// counts, and a path holding wildcard characters is never cached.
BOOL StatFile(const WCHAR* path, FileKey* key) {
  const WCHAR* name = LastElement(path);
  for (const WCHAR* p = path; *p != u'\0'; ++p) {
    if (*p == u'*' || *p == u'?') return FALSE;
  }
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(path, &data);
  if (find == INVALID_HANDLE_VALUE) return FALSE;
  BOOL found = FALSE;
  do {
    if (SamePath(data.cFileName, name)) {
      found = TRUE;
      break;
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
  if (!found) return FALSE;
  key->hash = QMD_HashPath(path);
  key->path = const_cast<WCHAR*>(path);
  key->size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  key->lastWrite = data.ftLastWriteTime;
  return TRUE;
}

void FreeSlot(CacheSlot& slot) {
  QMD_FreeDescription(slot.description);
  QMD_Free(slot.key.path);
  std::memset(&slot, 0, sizeof(slot));
}

// Slot search: a match by description pointer (release) or by key (acquire); without one, the
// first free slot, else the unreferenced slot used least often (the earlier one on a tie), else -1.
BOOL FindSlot(const FileKey* key, const PrinterDescription* description, int* index) {
  int firstFree = -1;
  int leastUsed = -1;
  for (int i = 0; i < QMD_CACHE_SLOTS; ++i) {
    CacheSlot& slot = g_cache.slots[i];
    if (slot.description == nullptr) {
      if (firstFree < 0) firstFree = i;
      continue;
    }
    const bool match =
        description != nullptr ? slot.description == description : key != nullptr && SameKey(slot.key, *key);
    if (match) {
      *index = i;
      return TRUE;
    }
    if (slot.referenceCount == 0 && (leastUsed < 0 || slot.useCount < g_cache.slots[leastUsed].useCount)) leastUsed = i;
  }
  *index = firstFree >= 0 ? firstFree : leastUsed;
  return FALSE;
}

}  // namespace

DWORD QMD_HashPath(const WCHAR* path) {
  DWORD hash = 0;
  if (path == nullptr) return 0;
  for (; *path != u'\0'; ++path) hash = hash * 37u + static_cast<DWORD>(*path);
  return hash;
}

void QMD_CacheInit() {
  if (g_cache.ready) return;
  std::memset(g_cache.slots, 0, sizeof(g_cache.slots));
  InitializeCriticalSection(&g_cache.lock);
  g_cache.ready = true;
}

void QMD_CacheTerm() {
  if (!g_cache.ready) return;
  QMD_CacheClear();
  g_cache.ready = false;
  DeleteCriticalSection(&g_cache.lock);
}

void QMD_CacheClear() {
  if (!g_cache.ready) return;
  EnterCriticalSection(&g_cache.lock);
  for (CacheSlot& slot : g_cache.slots) {
    if (slot.description != nullptr || slot.key.path != nullptr) FreeSlot(slot);
  }
  LeaveCriticalSection(&g_cache.lock);
}

PrinterDescription* QMD_AcquireDescription(const WCHAR* path, QmdLoadResult* result) {
  if (result != nullptr) *result = QmdLoadResult{QMD_OK, 0};
  if (path == nullptr || path[0] == u'\0') {
    if (result != nullptr) *result = QmdLoadResult{QMD_E_NO_NAME, ERROR_INVALID_PARAMETER};
    return nullptr;
  }
  // Without the cache (before library load or after unload) every holder gets its own copy.
  if (!g_cache.ready) return QMD_LoadDescription(path, result);

  EnterCriticalSection(&g_cache.lock);
  PrinterDescription* description = nullptr;
  FileKey key = {};
  const BOOL found = StatFile(path, &key);
  int index = -1;
  if (found && FindSlot(&key, nullptr, &index)) {
    CacheSlot& slot = g_cache.slots[index];
    ++slot.referenceCount;
    ++slot.useCount;
    description = slot.description;
  } else {
    description = QMD_LoadDescription(path, result);
    if (description != nullptr && found && index >= 0) {
      const SIZE_T length = PathLength(path);
      WCHAR* copy = static_cast<WCHAR*>(QMD_Alloc((length + 1) * sizeof(WCHAR)));
      // Without memory for the key the description is simply handed out uncached.
      if (copy != nullptr) {
        std::memcpy(copy, path, (length + 1) * sizeof(WCHAR));
        CacheSlot& slot = g_cache.slots[index];
        if (slot.description != nullptr) FreeSlot(slot);
        slot.key = key;
        slot.key.path = copy;
        slot.referenceCount = 1;
        slot.useCount = 1;
        slot.description = description;
      }
    }
  }
  LeaveCriticalSection(&g_cache.lock);
  return description;
}

void QMD_ReleaseDescription(PrinterDescription* description) {
  if (description == nullptr) return;
  if (!g_cache.ready) {
    QMD_FreeDescription(description);
    return;
  }
  EnterCriticalSection(&g_cache.lock);
  int index = -1;
  if (FindSlot(nullptr, description, &index)) {
    CacheSlot& slot = g_cache.slots[index];
    if (slot.referenceCount > 0) --slot.referenceCount;
  } else {
    QMD_FreeDescription(description);
  }
  LeaveCriticalSection(&g_cache.lock);
}

BOOL QMD_CacheSlot(int index, QmdCacheSlotView* view) {
  if (index < 0 || index >= QMD_CACHE_SLOTS || view == nullptr) return FALSE;
  if (g_cache.ready) EnterCriticalSection(&g_cache.lock);
  const CacheSlot& slot = g_cache.slots[index];
  *view = QmdCacheSlotView{slot.key.hash, slot.referenceCount, slot.useCount, slot.description};
  if (g_cache.ready) LeaveCriticalSection(&g_cache.lock);
  return TRUE;
}
