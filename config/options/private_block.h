// Creation and refresh of the module private block of a device options record.
#pragma once

#include "plat/basetypes.h"

struct HostInterface;

// Recomputes CapabilityWord, FeatureWord and ExtraWord by the model's refresh rows (the model
// data), from the PDL kind and OptionCount; bits 0 and 1 of the capability word survive (bit 0 never on a Japanese
// locale).
void MDL_ComputeCapabilities(BYTE* block, LONG model, WORD pdlKind, DWORD localeWord);
// The initial block of a model: the defaults, then the model's initial rows (signature and size
// of the header not included).
void MDL_FillInitialPrivateBlock(BYTE* block, LONG model, WORD pdlKind);
