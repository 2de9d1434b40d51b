// The exported devmode: what leaves the driver in place of the internal layout. Its size is
// fixed per configuration object (the stream's shape never depends on values), found once by a
// counting pass over the default devmode.
#pragma once

#include "plat/basetypes.h"

struct ConfigObject;
struct DEVMODEW;

inline constexpr DWORD kExportedTagArea = 338;
inline constexpr DWORD kExportedMaskAt = 328;
inline constexpr DWORD kExportedTagCountAt = 332;
inline constexpr DWORD kExportedModuleTagsAt = 334;
inline constexpr DWORD kExportedExtensionTagsAt = 336;
inline constexpr WORD kExportedHeaderKind = 2;
inline constexpr WORD kExportedHeaderKindFlagged = 34;

// Exported size of the object's devmodes, cached with both counts; 0 without a default devmode.
DWORD DM_ExportedDevmodeSize(ConfigObject* object);

// Writes the exported form of an internal devmode into output (exported size bytes). The
// internal devmode keeps its own bytes except the saved colour-matching method, which takes its
// dmICMMethod when the driver does the matching.
BOOL CFG_ExportInternalDevmode(ConfigObject* object, DEVMODEW* output, DEVMODEW* internal);
