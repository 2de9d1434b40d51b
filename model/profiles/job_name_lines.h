// Entries 104 (the PJL JOB line with its NAME) and 103 (the DOCNAME job-ticket line).
//
// Every name goes through the PJL value sanitiser: whatever its source, it reaches the line
// without control characters or double quotes and cut on a character boundary.
#pragma once

#include "contracts/model/model_ops_table.h"

// Their variants differ only in the name's limit and the document-name switch: one function each
// reads the variant's row (variant_rows.h, the model data's operation rows).
