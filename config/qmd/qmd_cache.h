// The process-wide cache of parsed printer descriptions: ten slots with reference and use counts,
// so every device of the same printer model shares one read-only description.
//
// A description is cached under its file's full path together with the file's size and last-write
// time: two printers whose data files share a base name in different directories get their own
// descriptions, and a file replaced on disk is parsed again.
#pragma once

#include "config/qmd/qmd_description.h"
#include "config/qmd/qmd_parser.h"
#include "plat/basetypes.h"

inline constexpr int QMD_CACHE_SLOTS = 10;

// Library load and unload (called by DrvEnableDriver and DrvDisableDriver). Init may be called
// again after Term.
void QMD_CacheInit();
void QMD_CacheTerm();
// Frees every cached description (also those still referenced) and empties the slots.
void QMD_CacheClear();

// The description of a file, from the cache or freshly parsed; NULL when the path is NULL or
// empty or the file cannot be parsed (`result` then says why). Release it with
// QMD_ReleaseDescription.
PrinterDescription* QMD_AcquireDescription(const WCHAR* path, QmdLoadResult* result = nullptr);
// Gives a description back; one that was never cached is freed. NULL is ignored.
void QMD_ReleaseDescription(PrinterDescription* description);

// Hash of a path: its UTF-16 units folded as hash * 37 + unit.
DWORD QMD_HashPath(const WCHAR* path);

// A view of one slot, for tests and diagnostics: FALSE for an index outside the cache.
struct QmdCacheSlotView {
  DWORD hash;
  DWORD referenceCount;
  DWORD useCount;
  const PrinterDescription* description;
};
BOOL QMD_CacheSlot(int index, QmdCacheSlotView* view);
