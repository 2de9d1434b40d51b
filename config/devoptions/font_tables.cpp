#include "config/devoptions/font_tables.h"

#include <cstring>

#include "config/devmode/devmode_bytes.h"
#include "config/util/config_heap.h"
#include "config/object/config_object.h"
#include "config/object/config_printer.h"
#include "config/spooler/spl_layer.h"
#include "config/util/ut_printer_data.h"

namespace {

// Printer data holds at most this many bytes of a chunked value.
inline constexpr DWORD kLargestTable = UT_CHUNK_BYTES * UT_MAX_CHUNKS;
// Zero bytes kept behind every table, so that a reader of its last entry always finds its end.
inline constexpr DWORD kTableSlack = 4;

SizedBlock& Table(ConfigObject* o, DWORD index) { return o->cachedTables[index]; }

void Drop(SizedBlock& table) {
  CFG_HeapFree(table.data);
  table = {};
}

// A DWORD value that must exist: the spooler layer answers a missing value with the default, so
// two different defaults tell a stored value from a missing one.
bool ReadPresentDword(HANDLE printer, PCWSTR name, DWORD code, DWORD* value) {
  const DWORD a = SPL_GetDwordData(printer, nullptr, name, 0xFFFFFFFF, code);
  const DWORD b = SPL_GetDwordData(printer, nullptr, name, 0xFFFFFFFE, code);
  if (a != b) return false;
  *value = a;
  return true;
}

}  // namespace

BOOL CFG_GetModuleFontTable(ConfigObject* o, DWORD variant, DWORD rebuild) {
  SizedBlock& table = Table(o, variant != 0 ? 1 : 0);
  if (table.data != nullptr && rebuild == 0) return TRUE;
  Drop(table);
  auto build = CFG_ModuleSlot<PFN_HOST_BuildFontFaceName>(o, MDLFN_BuildFontFaceName);
  if (build == nullptr) return FALSE;
  DWORD size = 0;
  DWORD count = 0;
  BOOL result = build(&o->host, nullptr, &size, &count, variant);
  if (!result || size == 0 || size > kLargestTable) return result;
  auto* block = static_cast<BYTE*>(CFG_Alloc(static_cast<SIZE_T>(size) + kFontTableHeader + kTableSlack));
  if (block == nullptr) return FALSE;
  DWORD filled = size;
  result = build(&o->host, block + kFontTableHeader, &filled, &count, variant);
  if (!result) {
    CFG_HeapFree(block);
    return result;
  }
  DM_StoreU32(block + 4, size);
  DM_StoreU32(block + 8, count);
  table.data = block;
  table.size = size + kFontTableHeader;
  return result;
}

BOOL CFG_ReadFontSubstTable(ConfigObject* o, BYTE* block, DWORD* size) {
  const DWORD capacity = size != nullptr ? *size : 0;
  if (size != nullptr) *size = 0;
  HANDLE printer = CFG_GetPrinterHandle(o);
  if (printer == nullptr) return FALSE;
  DWORD used = 0;
  DWORD count = 0;
  if (!ReadPresentDword(printer, u"FontSubstTableSize", SPL_VALUE_FONT_SUBST_SIZE, &used) ||
      !ReadPresentDword(printer, u"FontSubstTableNum", SPL_VALUE_FONT_SUBST_NUM, &count))
    return FALSE;
  if (used > kLargestTable) return FALSE;
  if (block != nullptr) {
    // The values may have changed since the block was sized.
    if (static_cast<ULONGLONG>(used) + kFontTableHeader > capacity) return FALSE;
    DWORD got = used;
    if (!SPL_ReadBinaryData(printer, nullptr, u"FontSubstTable", block + kFontTableHeader, &got,
                            SPL_VALUE_FONT_SUBST_TABLE))
      return FALSE;
    DM_StoreU32(block, used);
    DM_StoreU32(block + 4, used);
    DM_StoreU32(block + 8, count);
  }
  if (size != nullptr) *size = count != 0 ? used + kFontTableHeader : 0;
  return TRUE;
}

BOOL CFG_GetFontSubstTable(ConfigObject* o, DWORD rebuild) {
  SizedBlock& table = Table(o, 2);
  if (table.data != nullptr && rebuild == 0) return TRUE;
  Drop(table);
  DWORD size = 0;
  if (CFG_ReadFontSubstTable(o, nullptr, &size)) {
    // A table without entries is a table of the user's too: there is simply none.
    if (size == 0) return TRUE;
    auto* block = static_cast<BYTE*>(CFG_Alloc(static_cast<SIZE_T>(size) + kTableSlack));
    DWORD capacity = size;
    if (block != nullptr && CFG_ReadFontSubstTable(o, block, &capacity)) {
      table.data = block;
      table.size = size;
      return TRUE;
    }
    CFG_HeapFree(block);
  }
  // Without a table of the user's, the module's first table serves.
  const BOOL result = CFG_GetModuleFontTable(o, 0, 0);
  const SizedBlock& first = Table(o, 0);
  if (first.data == nullptr) return result;
  auto* copy = static_cast<BYTE*>(CFG_Alloc(static_cast<SIZE_T>(first.size) + kTableSlack));
  if (copy == nullptr) return FALSE;
  std::memcpy(copy, first.data, first.size);
  table.data = copy;
  table.size = first.size;
  return TRUE;
}
