// Page set-up entries and page queries of the operations table (entries 85, 96 to 102), and the
// answer shared by several entries.
#pragma once

#include "contracts/model/model_ops_table.h"
#include "plat/basetypes.h"

// Entries 43, 88, 96 and 97 of the classes that install it: always 1.
DWORD MOP_True(PDEV* device);

// Entry 85: nonzero when the printer itself handles the binding side (which: 1 mixed-size
// binding check, 0 two-sided check). The class-20 variant also needs a device level above 1.
DWORD MOP_SkipsBindingShift_C20(PDEV* device, DWORD which);
DWORD MOP_SkipsBindingShift_C34(PDEV* device, DWORD which);

// Entry 97 of classes 18, 25, 30 and 33.
DWORD MOP_SendsMediaSource_C18(PDEV* device);

// Entry 98: the PCL XL orientation value of an orientation after N-up (1 portrait, 2 landscape).
USHORT MOP_XLOrientation_C10(PDEV* device, USHORT orientation);
USHORT MOP_XLOrientation_C15(PDEV* device, USHORT orientation);

// Entry 99 (SetPageOrigin with the binding-margin shift of the variant) and entry 101 (whether a
// user-defined size on the page's paper source is matched to a form) are served by row functions
// (variant_rows.h): their variants differ only in constants.

// The binding edge of the page in mixed-size binding (devmode property 301 otherwise).
void MOP_MixedBindingEdge(PDEV* device, USHORT orientation, BYTE* edge);

// What the BeginPage writer takes from entries 96 and 98, with their fallbacks: the PCL XL
// orientation value of the page (0 for portrait, 1 otherwise without entry 98), and the MediaType
// "Any" attribute, written only when entry 96 is filled and answers nonzero. 1 when written.
USHORT PRF_PageOrientationValue(PDEV* device, USHORT orientation);
BOOL PRF_WriteMediaTypeAny(PDEV* device);

// Entry 100.
DWORD MOP_HasDeviceOption_C15(PDEV* device);
DWORD MOP_HasDeviceOption_C18(PDEV* device);
DWORD MOP_HasDeviceOption_C30(PDEV* device);

// Entry 102 of class 55: a perfect-binding job with an image on the cover spine.
DWORD MOP_HasSpineImage_C55(PDEV* device);
