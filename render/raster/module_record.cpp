/*
 * Scans a class's table in order, so the earlier record wins; keys 0x85 and 0x05 match, and
 * missing tables give null.
 */
#include "render/raster/module_record.h"

const RendererModuleRecord* Rnd_FindModuleRecord(const RendererModuleTable* table, DWORD flMode) {
  if (table == nullptr || table->pRecords == nullptr) return nullptr;
  for (DWORD i = 0; i < table->cRecords; ++i) {
    const RendererModuleRecord& record = table->pRecords[i];
    if ((record.dwModeKey & RND_MODE_KEY_MASK) == (flMode & RND_MODE_KEY_MASK)) return &record;
  }
  return nullptr;
}
