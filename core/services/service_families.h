// Driver services with algorithms of their own (bounds of the current call, spooler caches, the
// job's user name, the realised brush, the translate palette, description lists, download-font
// values, modules of the driver directory, the driver UI call, font substitution, the temporary
// renderer). The services themselves are declared with the services block; the palette helpers
// they share belong to the drawing layer's images.
#pragma once

#include "contracts/device/driver_services.h"
#include "plat/basetypes.h"
#include "render/image/translate_palette.h"
