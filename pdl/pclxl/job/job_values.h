// The running job's values that the job-ticket lines and the job-attribute packets read of this
// module's state: the pass of a job printed in passes, the sheet's brand medium and whether custom
// sizes are matched to the model's named sizes.
#pragma once

#include "plat/basetypes.h"

struct PdlModuleState;

// 0 an ordinary job, 1 the first pass of a job printed in two passes, 2 the pass after it.
BYTE PDL_SpecialJobFlag(const PdlModuleState* state);
// The brand-media id of the job's sheets; 0 when the model takes no brand media.
USHORT PDL_BrandMediaId(const PdlModuleState* state);
// 1 when a user-defined paper is matched to the model's named sizes (and counts as Letter
// where a line has no custom size).
DWORD PDL_Paper256Flag(const PdlModuleState* state);
