// The paper class of a paper id (1 to 4): which of the printer's paper groups the paper falls in,
// as the settings merge uses it to choose media for the output paper.
#pragma once

#include "plat/basetypes.h"

struct HostInterface;
struct PrinterDescription;

inline constexpr DWORD kPaperClassOther = 4;

// `privateBlock` is the module's block of the device options (null reads as no options
// installed); a description without paper groups or families gives class 4 for every paper
// but the two of the one model rule.
DWORD MDL_PaperClassOf(const BYTE* privateBlock, const PrinterDescription* description, WORD paperId);
// The same for a device options record (null: the loaded one), its block found through the host.
DWORD MDL_GetPaperClass(HostInterface* host, BYTE* deviceOptions, const PrinterDescription* description, WORD paperId);
