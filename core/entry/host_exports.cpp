// The host's table of the driver file: the configuration library and description queries a
// host's dialog uses, answered by the driver file's own copy of them.
#include "contracts/host/host_exports.h"
#include "core/entry/driver_entry.h"

#include "config/object/config_object.h"
#include "config/object/custom_paper_range.h"
#include "config/qmd/qmd_cache.h"
#include "config/qmd/qmd_query.h"
#include "model/profiles/class_catalogue.h"

namespace {

DWORD ModelClassOf(DWORD modelId) { return PRF_LookupClassInPairs(ModelClassPairTable, modelId); }

const XlHostExports kHostExports = {
    sizeof(XlHostExports),
    CFG_CreateConfig,
    CFG_DestroyConfig,
    QMD_CacheInit,
    QMD_CacheClear,
    QMD_AcquireDescription,
    QMD_ReleaseDescription,
    QMD_GetProperty,
    QMD_GetFeature,
    QMD_GetResolutions,
    CFG_GetCustomPaperRange,
    CFG_CustomPaperFits,
    ModelClassOf,
};

}  // namespace

XL_EXPORT const XlHostExports* XlGetHostExports() { return &kHostExports; }
