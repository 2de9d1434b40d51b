#include "pdl/pclxl/job/job_values.h"

#include "pdl/pclxl/state/pdl_state.h"

// The special job's passes are the form modes the device reset chooses: 1 while the first pass
// is written, 2 for the pass that follows it.
BYTE PDL_SpecialJobFlag(const PdlModuleState* state) { return state->modes.formMode; }

// The second ticket value is the settings block's brand-media word; it is only taken for models
// that print the medium comment with brand media.
USHORT PDL_BrandMediaId(const PdlModuleState* state) { return state->modes.tickets16B; }

// Custom sizes are matched to named sizes only while the source lock holds.
DWORD PDL_Paper256Flag(const PdlModuleState* state) { return state->modes.sourceLockedFlag != 0 ? 1 : 0; }
