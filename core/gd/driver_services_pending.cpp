// Services whose algorithms belong to parts still to come (the model-name checksum), as the core
// answers them until those are built: the failure result of each slot, nothing written.
// Each definition goes away when the real one is linked in.
#include "core/gd/driver_services.h"

#include "core/gd/pdev.h"

ULONG SVC_GetModelNameCrc(PDEV*) { return 0; }
