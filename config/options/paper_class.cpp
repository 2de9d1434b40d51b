/*
 * Sorts a paper id into a class by searching the groups and families of the printer description in
 * a fixed order, where the first match wins. Option bits of the private block choose where class 1
 * is looked up and enable a model rule for two papers. MDL_GetPaperClass fetches the block from
 * the host and passes it to MDL_PaperClassOf, which works without a host.
 */
#include "config/options/paper_class.h"

#include "config/qmd/qmd_description.h"
#include "config/options/host_calls.h"
#include "config/options/model_id_sets.h"
#include "config/options/private_block_layout.h"
#include "model_data/model_id_set_data.h"
using namespace private_field;

namespace {

constexpr WORD kGroupFirst = 1;
constexpr WORD kGroupSecond = 2;
constexpr WORD kGroupThird = 3;
constexpr WORD kGroupFamilyFirst = 5;
constexpr DWORD kFamilyLookupBit = 0x4;         // OptionWordB: the first class comes from the families
constexpr DWORD kFeederBits = 0x200000 | 0x40;  // OptionWordA of the models with a rule of their own

bool Holds(const PaperGroupEntry& g, WORD paperId) {
  for (WORD i = 0; g.papers.items != nullptr && i < g.papers.count; ++i)
    if (g.papers.items[i] == paperId) return true;
  return false;
}

// Only the first group of the kind counts.
bool InFirstGroupOfKind(const QmdList<PaperGroupEntry>& groups, WORD kind, WORD paperId) {
  for (WORD i = 0; groups.items != nullptr && i < groups.count; ++i)
    if (groups.items[i].kind == kind) return Holds(groups.items[i], paperId);
  return false;
}

// Every group of the kind in every family counts.
bool InAnyFamilyGroupOfKind(const QmdList<PaperFamilyEntry>& families, WORD kind, WORD paperId) {
  for (WORD f = 0; families.items != nullptr && f < families.count; ++f) {
    const QmdList<PaperGroupEntry>& groups = families.items[f].groups;
    for (WORD i = 0; groups.items != nullptr && i < groups.count; ++i)
      if (groups.items[i].kind == kind && Holds(groups.items[i], paperId)) return true;
  }
  return false;
}

}  // namespace

DWORD MDL_PaperClassOf(const BYTE* privateBlock, const PrinterDescription* d, WORD paperId) {
  if (d == nullptr) return kPaperClassOther;
  // A null block reads as zero words, which selects the printer's own groups for class 1 and keeps
  // the model rule at the end from applying.
  const DWORD optionWordA = privateBlock != nullptr ? GetPrivateField(privateBlock, OptionWordA) : 0;
  const DWORD optionWordB = privateBlock != nullptr ? GetPrivateField(privateBlock, OptionWordB) : 0;
  const ModuleDescription& m = d->device.module;
  // The bit replaces the source of class 1 and does not add one: while it is set, the printer's
  // own kind 1 group is not searched.
  if ((optionWordB & kFamilyLookupBit) == 0) {
    if (InFirstGroupOfKind(m.paperGroups, kGroupFirst, paperId)) return 1;
  } else if (InAnyFamilyGroupOfKind(m.paperFamilies, kGroupFamilyFirst, paperId)) {
    return 1;
  }
  if (InFirstGroupOfKind(m.paperGroups, kGroupSecond, paperId)) return 2;
  if (InFirstGroupOfKind(m.paperGroups, kGroupThird, paperId)) return 3;
  // Tried after class 3, so a paper held by both the own kind 3 group and a kind 2 family group
  // gets 3, not 2.
  if (InAnyFamilyGroupOfKind(m.paperFamilies, kGroupSecond, paperId)) return 2;
  // Reached when no lookup above matched, so a group's class takes precedence for papers 6 and 11.
  // Either feeder bit is enough: 0x40 & 0x200040 is 0x40, which gives class 1.
  if (ModelIn(d->general.printerModelId, model_sets::kPaperClassOneByFeeders) && (optionWordA & kFeederBits) != 0 &&
      (paperId == 6 || paperId == 11))
    return 1;
  return kPaperClassOther;
}

DWORD MDL_GetPaperClass(HostInterface* host, BYTE* deviceOptions, const PrinterDescription* d, WORD paperId) {
  const BYTE* block = static_cast<const BYTE*>(HostGetObject(host, HOSTOBJ_ModulePrivateBlock, deviceOptions));
  return MDL_PaperClassOf(block, d, paperId);
}
