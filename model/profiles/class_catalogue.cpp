// Catalogue lookups and the operations tables made from it.
#include "model/profiles/class_catalogue.h"

#include <array>
#include <cstring>

#include "model/profiles/op_bindings.h"

namespace {

constexpr DWORD kHighestClass = 81;

struct CatalogueIndex {
  std::array<const ModelClassDescription*, kHighestClass + 1> byClass{};
  std::array<const ModelClassDescription*, kHighestClass + 1> ordered{};
  size_t count = 0;
};

const CatalogueIndex& Index() {
  static const CatalogueIndex index = [] {
    CatalogueIndex made;
    auto add = [&made](const ModelClassDescription* const* part, size_t count) {
      for (size_t i = 0; i < count; ++i) {
        if (part[i]->modelClass <= kHighestClass) made.byClass[part[i]->modelClass] = part[i];
      }
    };
    add(kCatalogue_07_57, kCatalogueCount_07_57);
    add(kCatalogue_58_81, kCatalogueCount_58_81);
    for (const ModelClassDescription* d : made.byClass) {
      if (d) made.ordered[made.count++] = d;
    }
    return made;
  }();
  return index;
}

void ApplyInstalls(ModelOpsTable* table, const MopInstall* installs, DWORD count) {
  for (DWORD i = 0; i < count; ++i) {
    const MopInstall& install = installs[i];
    if (install.entry >= kModelOpsEntryCount) continue;
    const MopBinding* binding = install.variant ? PRF_FindBinding(install.variant, install.entry) : nullptr;
    table->entry[install.entry] = binding ? binding->proc : nullptr;
  }
}

}  // namespace

const ModelClassDescription* PRF_FindClassDescription(DWORD modelClass) {
  if (modelClass > kHighestClass) return nullptr;
  return Index().byClass[modelClass];
}

const ModelClassDescription* const* PRF_AllClassDescriptions(size_t* count) {
  const CatalogueIndex& index = Index();
  if (count) *count = index.count;
  return index.ordered.data();
}

const ModelOpsTemplates* PRF_OpsTemplates(const ModelClassDescription* description) {
  static const auto templates = [] {
    std::array<ModelOpsTemplates, kHighestClass + 1> made{};
    for (DWORD cls = 0; cls <= kHighestClass; ++cls) {
      const ModelClassDescription* d = PRF_FindClassDescription(cls);
      if (!d) continue;
      ApplyInstalls(&made[cls].base, d->ops, d->opsCount);
      made[cls].patched = made[cls].base;
      if (d->level.rule != kLevelRuleNone) ApplyInstalls(&made[cls].patched, d->level.patch, d->level.patchCount);
    }
    return made;
  }();
  if (!description || description->modelClass > kHighestClass) return nullptr;
  if (PRF_FindClassDescription(description->modelClass) != description) return nullptr;
  return &templates[description->modelClass];
}

DWORD PRF_LookupClassInPairs(const ModelClassPair* pairs, DWORD modelId) {
  DWORD found = 0;
  if (!pairs) return 0;
  for (const ModelClassPair* p = pairs; p->modelId != 0; ++p) {
    if (p->modelId == modelId) found = p->modelClass;  // the last pair of the id wins
  }
  return found;
}
