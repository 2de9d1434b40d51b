// Probes of kernel services the description tests rely on.
#pragma once

#include "plat/kernel.h"

// The event log and locale services of the kernel stand-in may still be missing from the build.
inline bool EventLogAvailable() {
  HANDLE h = RegisterEventSourceW(nullptr, u"probe");
  if (h == nullptr) return false;
  DeregisterEventSource(h);
  return true;
}
inline bool LocalesAvailable() { return GetLocaleInfoA(1033, LOCALE_IDEFAULTANSICODEPAGE, nullptr, 0) > 0; }
