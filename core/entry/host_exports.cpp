// The host's table of the driver file: the configuration library and description queries a
// host's dialog uses, and the model option module's block fields it sets, answered by the driver
// file's own copy of them.
#include "contracts/host/host_exports.h"
#include "core/entry/driver_entry.h"

#include "config/object/config_object.h"
#include "config/object/custom_paper_range.h"
#include "config/qmd/qmd_cache.h"
#include "config/qmd/qmd_query.h"
#include "config/options/block_field_names.h"
#include "config/options/block_field_write.h"
#include "model/profiles/class_catalogue.h"

namespace {

DWORD ModelClassOf(DWORD modelId) { return PRF_LookupClassInPairs(ModelClassPairTable, modelId); }

// A null block only asks whether the name is known.
BOOL WriteNamedSettingsField(BYTE* block, DWORD blockSize, const char* name, DWORD value) {
  const SettingsField* field = name != nullptr ? FindNamedSettingsField(name) : nullptr;
  if (field == nullptr) return FALSE;
  return block == nullptr || WriteSettingsValue(block, blockSize, *field, value);
}

BOOL WriteNamedPrivateField(BYTE* block, DWORD blockSize, const char* name, DWORD value) {
  const PrivateField* field = name != nullptr ? FindNamedPrivateField(name) : nullptr;
  if (field == nullptr) return FALSE;
  return block == nullptr || WritePrivateValue(block, blockSize, *field, value);
}

BOOL WriteNamedSettingsText(BYTE* block, DWORD blockSize, const char* name, const WCHAR* text) {
  const SettingsField* field = name != nullptr ? FindNamedSettingsField(name) : nullptr;
  return field != nullptr && WriteSettingsText(block, blockSize, *field, text);
}

// The record's ids, little-endian, byte by byte through the records' field.
BOOL WriteSourcePaper(BYTE* block, DWORD blockSize, DWORD record, WORD sourceId, WORD paperId) {
  if (record >= PrivateSourceEntry::kCount) return FALSE;
  const DWORD base = record * PrivateSourceEntry::kBytes;
  static_assert(PrivateSourceEntry::kPaperId > PrivateSourceEntry::kSourceId);
  // Nothing is written unless the whole record's ids fit.
  const PrivateField& entries = private_field::SourceEntries;
  if (!block_read_detail::Inside(block, blockSize, entries.offset, entries.width,
                                 base + PrivateSourceEntry::kPaperId + 1))
    return FALSE;
  const auto put16 = [&](DWORD at, WORD value) {
    return WritePrivateValue(block, blockSize, entries, value & 0xFF, base + at) &&
           WritePrivateValue(block, blockSize, entries, (value >> 8) & 0xFF, base + at + 1);
  };
  return put16(PrivateSourceEntry::kSourceId, sourceId) && put16(PrivateSourceEntry::kPaperId, paperId);
}

const XlHostExports kHostExports = {
    sizeof(XlHostExports),   CFG_CreateConfig,       CFG_DestroyConfig, QMD_CacheInit,          QMD_CacheClear,
    QMD_AcquireDescription,  QMD_ReleaseDescription, QMD_GetProperty,   QMD_GetFeature,         QMD_GetResolutions,
    CFG_GetCustomPaperRange, CFG_CustomPaperFits,    ModelClassOf,      kSettingsBlockSize,     kPrivateBlockSize,
    WriteNamedSettingsField, WriteNamedPrivateField, WriteSourcePaper,  WriteNamedSettingsText,
};

}  // namespace

XL_EXPORT const XlHostExports* XlGetHostExports() { return &kHostExports; }
