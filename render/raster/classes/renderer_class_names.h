// The file names of the rendering modules the renderer classes load from the driver directory,
// and their entry points.
#pragma once

inline constexpr char RNDC_MODULE_NAME[] = "KYMB4HsZ.dll";
inline constexpr char RNDC_BILEVEL_ENTRY[] = "BMODE_InitInterface";
inline constexpr char RNDC_CONTONE_ENTRY[] = "FMODE_InitInterface";
inline constexpr char RNDD_MODULE_NAME[] = "KYMB4HRU.DLL";
inline constexpr char RNDE_MODULE_NAME[] = "KYMB4HRW.DLL";
