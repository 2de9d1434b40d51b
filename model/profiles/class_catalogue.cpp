// Catalogue lookups and the operations tables made from it.
#include "model/profiles/class_catalogue.h"

#include <array>
#include <cstring>

#include "model/profiles/op_bindings.h"

namespace {

// Two views of the same descriptions: byClass is indexed by class number and null where a number
// has no description, ordered holds the non-null pointers packed to the front, count of them.
struct CatalogueIndex {
  std::array<const ModelClassDescription*, kHighestModelClass + 1> byClass{};
  std::array<const ModelClassDescription*, kHighestModelClass + 1> ordered{};
  size_t count = 0;
};

const CatalogueIndex& Index() {
  static const CatalogueIndex index = [] {
    CatalogueIndex made;
    for (size_t i = 0; i < kClassCatalogueCount; ++i) {
      const ModelClassDescription* d = kClassCatalogue[i];
      // A class number above the highest is skipped, as it would index past the array. If two
      // descriptions share a number, the later one in the catalogue replaces the earlier.
      if (d->modelClass <= kHighestModelClass) made.byClass[d->modelClass] = d;
    }
    // Walking by index gives ascending class order whatever the order of the catalogue: 55, 9, 10
    // comes out as 9, 10, 55.
    for (const ModelClassDescription* d : made.byClass) {
      if (d) made.ordered[made.count++] = d;
    }
    return made;
  }();
  return index;
}

// Writes just the entries the installs name and leaves the rest as they were, so a patch can be
// laid over a filled table. A null variant or one without a binding empties its entry.
void ApplyInstalls(ModelOpsTable* table, const MopInstall* installs, DWORD count) {
  for (DWORD i = 0; i < count; ++i) {
    const MopInstall& install = installs[i];
    if (install.entry >= kModelOpsEntryCount) continue;
    const MopBinding* binding = install.variant ? PRF_FindBinding(install.variant, install.entry) : nullptr;
    table->entry[install.entry] = binding ? binding->proc : nullptr;
  }
}

struct ClassTemplates {
  ModelOpsTemplates tables;
  bool known = false;  // every variant its catalogue names is bound, or listed as unbound
};

}  // namespace

bool PRF_InstallsAreKnown(const MopInstall* installs, DWORD count) {
  for (DWORD i = 0; i < count; ++i) {
    const MopInstall& install = installs[i];
    if (install.entry >= kModelOpsEntryCount) return false;
    // A null variant asks for an empty entry, so there is no binding to look for.
    if (install.variant == nullptr) continue;
    if (PRF_FindBinding(install.variant, install.entry) == nullptr &&
        !PRF_IsVariantServedElsewhere(install.variant, install.entry)) {
      return false;
    }
  }
  return true;
}

const ModelClassDescription* PRF_FindClassDescription(DWORD modelClass) {
  if (modelClass > kHighestModelClass) return nullptr;
  return Index().byClass[modelClass];
}

const ModelClassDescription* const* PRF_AllClassDescriptions(size_t* count) {
  const CatalogueIndex& index = Index();
  if (count) *count = index.count;
  return index.ordered.data();
}

const ModelOpsTemplates* PRF_OpsTemplates(const ModelClassDescription* description) {
  static const auto templates = [] {
    std::array<ClassTemplates, kHighestModelClass + 1> made{};
    for (DWORD cls = 0; cls <= kHighestModelClass; ++cls) {
      const ModelClassDescription* d = PRF_FindClassDescription(cls);
      if (!d) continue;
      ModelOpsTemplates& t = made[cls].tables;
      ApplyInstalls(&t.base, d->ops, d->opsCount);
      // The patch goes onto a copy of the base, so entries it does not name keep their base
      // operation.
      t.patched = t.base;
      const bool patched = d->level.rule != kLevelRuleNone;
      if (patched) ApplyInstalls(&t.patched, d->level.patch, d->level.patchCount);
      made[cls].known = PRF_InstallsAreKnown(d->ops, d->opsCount) &&
                        (!patched || PRF_InstallsAreKnown(d->level.patch, d->level.patchCount));
    }
    return made;
  }();
  if (!description || description->modelClass > kHighestModelClass) return nullptr;
  // The templates were made from the indexed descriptions, so the pointer itself must match; a
  // copy with the same class number gets null.
  if (PRF_FindClassDescription(description->modelClass) != description) return nullptr;
  // A table that would hold an empty entry for a name nobody knows is no table: the class
  // cannot be built.
  const ClassTemplates& t = templates[description->modelClass];
  return t.known ? &t.tables : nullptr;
}

DWORD PRF_LookupClassInPairs(const ModelClassPair* pairs, DWORD modelId) {
  DWORD found = 0;
  if (!pairs) return 0;
  // The table {7, 10}, {7, 55}, {0, 0} gives 55 for id 7. Id 0 gives 0, because it ends the walk.
  for (const ModelClassPair* p = pairs; p->modelId != 0; ++p) {
    if (p->modelId == modelId) found = p->modelClass;  // the last pair of the id wins
  }
  return found;
}
