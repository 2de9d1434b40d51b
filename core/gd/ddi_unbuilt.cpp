// Every DDI entry point that is not built yet lands here, in one place, and fails cleanly: it
// sets the thread's last error to ERROR_CALL_NOT_IMPLEMENTED (120), touches nothing it was
// given, and returns the failure value of its type:
//   BOOL                              FALSE
//   handles and pointers              NULL
//   ULONG results                     0
//   VOID                              nothing
// The engine therefore sees a driver that refuses the call, as it would an unsupported one.
#include "core/gd/ddi_unbuilt.h"

#include "plat/kernel.h"

#define XL_UNBUILT(ret, name, params, failure) \
  ret UNBUILT_##name params {                   \
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);   \
    return failure;                             \
  }
#define XL_UNBUILT_VOID(name, params) \
  VOID UNBUILT_##name params { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); }
#include "core/gd/ddi_unbuilt_list.h"
