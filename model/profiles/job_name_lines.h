// Entries 104 (the PJL JOB line with its NAME) and 103 (the DOCNAME job-ticket line).
//
// Every name goes through the PJL value sanitiser: whatever its source, it reaches the line
// without control characters or double quotes and cut on a character boundary.
#pragma once

#include "contracts/model/model_ops_table.h"

void PJL_WriteJobName_C7(PDEV* device);    // name limit 32 bytes
void PJL_WriteJobName_C27(PDEV* device);   // 80 bytes
void PJLEXT_WriteDocName_C7(PDEV* device);   // 32 bytes, the document name is not selectable
void PJLEXT_WriteDocName_C27(PDEV* device);  // 255 bytes
void PJLEXT_WriteDocName_C56(PDEV* device);  // 128 bytes
