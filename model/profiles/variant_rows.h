// Operation variants that differ only in constants: one function per entry reads the variant's
// row, compiled from the model data (resources/modeldata/operation_rows.mdl) together with the
// variants' bindings.
#pragma once

#include <cstddef>

#include "model/profiles/op_bindings.h"
#include "plat/basetypes.h"

// The constants of one variant, in the columns its data block names.
struct VariantRow {
  const LONG* values;
  DWORD count;

  // The value of a column; 0 past the row's end.
  LONG At(DWORD column) const { return column < count ? values[column] : 0; }
};

// Entry 99: the page origin, by the steps the row switches on (shift, mixedEdge, gates,
// fullMask, rotate, trim).
void PRF_WritePageOriginByRow(PDEV* device, VariantRow row);
// Entry 101: whether the page's paper source is one of the row's sources.
DWORD PRF_IsFormMatchSourceByRow(PDEV* device, VariantRow row);

// Entry 104 (the PJL JOB line) and entry 103 (the DOCNAME line): the name's byte limit and
// whether the configured source may give the document name.
void PRF_WriteJobNameByRow(PDEV* device, VariantRow row);
void PRF_WriteDocNameByRow(PDEV* device, VariantRow row);

// The variants served by a row function, bound to their generated entry points.
extern const MopBinding kRowBindings[];
extern const size_t kRowBindingCount;
