// The configuration's paper list as the PDL module and the model's items read it: the size of a
// paper by its id.
#pragma once

#include "plat/basetypes.h"

struct PaperRecord;  // contracts/config/paper_records.h

struct PaperDims {
  LONG width;  // tenths of a millimetre
  LONG height;
};

// The width and length of a paper in the configuration's paper list (as the core hands it out;
// null: none; ended by a record whose kind is 0 or below); FALSE when the list lacks the id.
BOOL PRF_FindListedPaper(const PaperRecord* paperList, WORD paperId, PaperDims* size);
