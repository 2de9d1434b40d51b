// Calls into the configuration object's driver configuration interface that the PDEV holds. The
// interface is a table of entry points behind an offset word: slot n is the table's n-th word,
// and every method takes the interface pointer first.
#pragma once

#include "plat/basetypes.h"
#include "core/gd/function_cast.h"
#include "plat/ddi.h"

enum DriverConfigSlot : DWORD {
  CFG_SLOT_CREATE_SUB_OBJECT = 1,
  CFG_SLOT_GET_PAPER_LIST = 12,
  CFG_SLOT_GET_DESC_INFO = 25,
  CFG_SLOT_GET_DESC_FEATURE = 26,
  CFG_SLOT_GET_DEVMODE_PROPERTY = 39,
  CFG_SLOT_GET_DEVICE_OPTION_PROPERTY = 41,
  CFG_SLOT_GET_LAST_ERROR = 48,
  CFG_SLOT_SET_LAST_ERROR = 49,
  CFG_SLOT_RESTORE_LAST_ERROR = 51,
  CFG_SLOT_CLEAR_LAST_ERROR = 52,
  CFG_SLOT_COPY_LAST_ERROR = 53,
};

inline constexpr DWORD CFG_SUB_OBJECT_RESOURCES = 1;

// Slot n of an interface, NULL for a missing interface or an empty slot.
inline PFN CFG_InterfaceSlot(PVOID pConfig, DWORD iSlot) {
  return pConfig == nullptr ? nullptr : static_cast<const PFN*>(pConfig)[iSlot];
}

// Calls slot n with the interface first; a missing interface or slot gives `fallback`.
template <typename R, typename... A>
R CFG_CallSlot(PVOID pConfig, DWORD iSlot, R fallback, A... args) {
  using Fn = R (*)(PVOID, A...);
  auto fn = EntryAs<Fn>(CFG_InterfaceSlot(pConfig, iSlot));
  return fn != nullptr ? fn(pConfig, args...) : fallback;
}

// The same for methods without a result; FALSE when nothing was called.
template <typename... A>
BOOL CFG_CallSlotVoid(PVOID pConfig, DWORD iSlot, A... args) {
  using Fn = void (*)(PVOID, A...);
  auto fn = EntryAs<Fn>(CFG_InterfaceSlot(pConfig, iSlot));
  if (fn == nullptr) return FALSE;
  fn(pConfig, args...);
  return TRUE;
}
