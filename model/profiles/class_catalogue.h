// The model class catalogue: per class, the constant templates its builder copies and the
// operation variant installed in each filled entry of its operations table.
//
// The operations are recorded by variant name, so the catalogue is complete even while some
// operations are not built yet: an entry whose variant is listed as not built (op_bindings.cpp)
// stays empty in the device's table, which callers treat as "the model lacks the operation". A
// variant that is neither bound nor listed makes its class unbuildable.
#pragma once

#include <cstddef>

#include "contracts/model/model_classes.h"
#include "contracts/model/model_ops_table.h"
#include "contracts/model/profile_tables.h"
#include "plat/basetypes.h"

struct MopInstall {
  BYTE entry;
  const char* variant;  // null: the entry is emptied (level patches only)
};

enum ModelLevelRule : BYTE {
  kLevelRuleNone = 0,
  kLevelRuleOlderOpsAtOrBelow,  // class 55: the patch replaces entries before the copy
  kLevelRuleVariantAtOrAbove,   // classes 60, 63, 64: media-type map, flag 0x20 and ops patch
};

struct ModelLevelVariant {
  ModelLevelRule rule;
  SHORT level;  // the threshold device level
  const MediaTypeEntry* mediaTypes;
  DWORD mediaTypeCount;
  const MopInstall* patch;
  DWORD patchCount;
};

struct ModelClassDescription {
  DWORD modelClass;
  const DWORD* modelIds;
  DWORD modelIdCount;
  DWORD tableResolution;  // dots per inch of the printable-area records
  const ModelGeneralBlock* general;
  const PaperSizeEntry* paperSizes;
  DWORD paperSizeCount;
  const PaperSourceEntry* paperSources;
  DWORD paperSourceCount;
  const PrintableAreaRecord* printableAreas;
  DWORD printableAreaCount;
  const FormEntry* forms;  // null when the class has none; the count includes the zero entry
  DWORD formCount;
  const MediaTypeEntry* mediaTypes;  // null when the class builds none
  DWORD mediaTypeCount;
  const MopInstall* ops;
  DWORD opsCount;
  ModelLevelVariant level;
};

// The description of a model class, null for a number without a builder.
const ModelClassDescription* PRF_FindClassDescription(DWORD modelClass);

// Every description, in class order.
const ModelClassDescription* const* PRF_AllClassDescriptions(size_t* count);

// The ready operations tables of a class: the table its builder copies, and the table after its
// level patch (equal to the first for classes without one). Made once, from the catalogue and the
// bindings; constant afterwards.
struct ModelOpsTemplates {
  ModelOpsTable base;
  ModelOpsTable patched;
};
// Null for a class whose catalogue names a variant that is neither bound nor listed as unbound.
const ModelOpsTemplates* PRF_OpsTemplates(const ModelClassDescription* description);

// Whether every variant of the installs is bound or listed as not built (or served elsewhere),
// and every entry number is in range.
bool PRF_InstallsAreKnown(const MopInstall* installs, DWORD count);

// A model id and its class.
struct ModelClassPair {
  DWORD modelId;
  DWORD modelClass;
};
// The pairs, ending with {0, 0}: the models of each class in class order, compiled from the model
// data files.
extern const ModelClassPair ModelClassPairTable[];

// The class of the last pair with the model id in a {0, 0}-terminated table; 0 when none.
DWORD PRF_LookupClassInPairs(const ModelClassPair* pairs, DWORD modelId);

// Every class description, compiled from the model data files (resources/modeldata).
extern const ModelClassDescription* const kClassCatalogue[];
extern const size_t kClassCatalogueCount;
