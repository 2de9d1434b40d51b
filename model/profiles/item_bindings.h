// Operation variants bound by the item files themselves, each under its variant's name (the
// variants that differ only in constants are bound with their rows from the model data).
#pragma once

#include <cstddef>
#include <vector>

#include "model/profiles/op_bindings.h"

struct MopBindingGroup {
  const MopBinding* bindings;
  size_t count;
};

// Media descriptors, the job's medium and interleaved sheets, mixed-size sheets and the
// paper-source predicates (entries 22, 25, 26, 44, 101).
MopBindingGroup PRF_MediaItemBindings();
// Layout, binding and finisher items of the device-control section (entries 27, 28, 34, 40,
// 41, 51, 64).
MopBindingGroup PRF_LayoutItemBindings();
// Booklet and perfect-binding page items (entries 46 to 48, 50, 65 to 67).
MopBindingGroup PRF_BookletItemBindings();
// Device-control items of the later classes (entries 0, 17, 39, 53 to 63, 68 to 70).
MopBindingGroup PRF_LaterClassItemBindings();
// Device keyword packets and the logon domain (entries 18, 52), and the staple line (entry 73).
MopBindingGroup PRF_KeywordItemBindings();

// A pair list item (finishing-section encoder): each {key, value} pair as one 16-bit value key | value << 8;
// at most 8 pairs, more send nothing.
void PRF_SendPairList(PDEV* device, DWORD item, const BYTE (*pairs)[2], BYTE count);
