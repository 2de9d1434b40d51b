#include "model/options/settings_paper_class.h"
#include "model/options/model_id_sets.h"
#include "model_data/model_id_set_data.h"

#include "config/qmd/qmd_description.h"
#include "model/options/private_block_layout.h"

namespace {

inline constexpr LONG kClassFirst = 1;
inline constexpr LONG kClassOther = 4;
inline constexpr DWORD kModuleOffsetAt = 12;  // u16 in the device options header

DWORD PrivateWord(const BYTE* options, const PrivateField& field) {
  if (options == nullptr) return 0;
  const DWORD at = options[kModuleOffsetAt] | (DWORD{options[kModuleOffsetAt + 1]} << 8);
  return at != 0 ? GetPrivateField(options + at, field) : 0;
}

}  // namespace

// The description format this driver reads keeps no paper groups or families: every lookup in
// them finds nothing, which leaves the model rule for papers 6 and 11 and the last class.
LONG MDL_GetPaperClass(const BYTE* deviceOptions, const PrinterDescription* description, SHORT paperId) {
  if (description == nullptr) return kClassOther;
  const DWORD wordA = PrivateWord(deviceOptions, private_field::OptionWordA);
  if (ModelIn(description->general.printerModelId, model_sets::kOutputBinRow13) && (wordA & (0x200000 | 0x40)) && (paperId == 6 || paperId == 11))
    return kClassFirst;
  return kClassOther;
}
