// The model profile code's view of this module's state.
#include "contracts/device/pdev.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "pdl/pclxl/stream/xl_output.h"

namespace {

const ProfileSink kProfileSink = {&XL_WriteData, &XL_TextPrintf};

}  // namespace

void PDL_InstallProfileView(PDEV* pdev, PdlModuleState* state) {
  // Heap and model id are copied by value: set both in the state first, as a later change does not
  // reach the view.
  state->profileView = ProfileView{
      .state = state,
      .profile = &state->profile,
      .page = &state->pageFields,
      .names = &state->names,
      .heap = state->device.heap,
      .modelId = state->device.printerModelId,
      .output = &kProfileSink,
  };
  // The view lies inside the state, so this pointer must not outlive it.
  pdev->pProfileView = &state->profileView;
}
