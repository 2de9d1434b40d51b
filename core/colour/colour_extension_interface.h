// The colour extension slot (interface 6): a holder of state that moves with the device. Apart
// from its release and its state copy its entries do nothing.
#pragma once

#include "contracts/device/pdev.h"

inline constexpr DWORD CX_ENTRY_COUNT = 8;
inline constexpr DWORD CX_STATE_WORDS = 9;
// Devices whose job output mode is this one carry the slot.
inline constexpr WORD CX_JOB_OUTPUT_MODE = 2;

struct ColourExtensionObject {
  PFN apfnEntry[CX_ENTRY_COUNT];
  PDEV* pdev;
  DWORD adwState[CX_STATE_WORDS];  // the first is 1 on the raster path
  BYTE* pbState;
  DWORD cbStateUsed;
  DWORD cbStateAllocated;
};

// The entries, in slot order.
struct ColourExtensionEntries {
  void (*pfnRelease)(ColourExtensionObject*);
  BOOL (*pfnEntry1)(ColourExtensionObject*, PVOID);
  LONG (*pfnEntry2)(ColourExtensionObject*, PVOID, PVOID, PVOID, PVOID, PVOID, PVOID);
  LONG (*pfnEntry3)(ColourExtensionObject*, PVOID, PVOID, PVOID, PVOID, PVOID, PVOID, PVOID);
  BOOL (*pfnCopyState)(ColourExtensionObject*, const ColourExtensionObject* other);
  LONG (*pfnEntry5)(ColourExtensionObject*);
  LONG (*pfnEntry6)(ColourExtensionObject*);
  LONG (*pfnEntry7)(ColourExtensionObject*);
};
static_assert(sizeof(ColourExtensionEntries) == CX_ENTRY_COUNT * sizeof(PFN));

void CX_Release(ColourExtensionObject* self);
BOOL CX_CopyState(ColourExtensionObject* self, const ColourExtensionObject* other);
