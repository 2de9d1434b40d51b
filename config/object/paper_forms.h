// The spooler forms in the paper list: which forms fit the printer and the paper records made
// of them.
#pragma once

#include "plat/basetypes.h"

struct ConfigObject;
struct PaperEntry;
struct PaperRecord;

struct FormQualification {
  WORD count;       // forms read
  WORD qualifying;  // forms that become paper records
  const BYTE* forms;
};

BOOL DM_QualifyForms(ConfigObject* object, FormQualification* out);
// The names of a description paper below 256 from the built-in form at index paperId - 1.
void DM_NameFromBuiltInForm(ConfigObject* object, const FormQualification* forms, WORD paperId, PaperRecord* record);
// Writes up to `room` records for the qualifying forms.
void DM_AddFormPapers(ConfigObject* object, const FormQualification* forms, PaperRecord* first, DWORD room,
                      const PaperEntry* userPaper);
DWORD DM_PaperCapFlags(const PaperEntry* paper);
