// Operation variants that are built, by the name the catalogue installs them under.
#pragma once

#include <cstddef>

#include "model/profiles/model_ops_table.h"

struct MopBinding {
  const char* variant;
  int entry;
  MopProc proc;
};

// The binding of a variant name for an entry, null when the variant is not built.
const MopBinding* PRF_FindBinding(const char* variant, int entry);
const MopBinding* PRF_AllBindings(size_t* count);
