// Operation variants that are built, by the name the catalogue installs them under.
#pragma once

#include <cstddef>

#include "contracts/model/model_ops_table.h"

struct MopBinding {
  const char* variant;
  int entry;
  MopProc proc;
};

// A variant name for an entry, without a function.
struct MopVariant {
  const char* variant;
  int entry;
};

// The binding of a variant name for an entry, null when the variant is not built.
const MopBinding* PRF_FindBinding(const char* variant, int entry);
const MopBinding* PRF_AllBindings(size_t* count);

// Variants the catalogue may name without a binding: entry 95's, whose work the PDL module does
// itself, and entry 73's staple line, which the PDL module installs. Any other unbound name is a
// fault of the catalogue.
bool PRF_IsVariantServedElsewhere(const char* variant, int entry);
const MopVariant* PRF_VariantsServedElsewhere(size_t* count);
