// Spooler forms while the spooler-handle layer is not part of the build: there are none, so the
// paper list holds the description's papers alone.
#include "config/object/paper_forms.h"

BOOL DM_QualifyForms(ConfigObject*, FormQualification* out) {
  *out = {};
  return TRUE;
}
void DM_NameFromBuiltInForm(ConfigObject*, const FormQualification*, WORD, PaperRecord*) {}
void DM_AddFormPapers(ConfigObject*, const FormQualification*, PaperRecord*, DWORD, const PaperEntry*) {}
