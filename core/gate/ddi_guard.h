// The exception guard every DDI entry runs in: an exception that reaches it is reported to the
// event log by the exception reporter, naming the entry, and the entry returns its failure
// value without an error code of its own. A hardware fault is reported the same way and then
// ends the process (plat/guard.h says why).
#pragma once

#include <utility>

#include "config/util/exception_reporter.h"
#include "plat/guard.h"

template <class R, class Body>
R DDI_Guarded(LPCWSTR pszEntryName, R failure, Body&& body) {
  return XlTryExcept(
      std::forward<Body>(body),
      [pszEntryName](EXCEPTION_POINTERS* pointers) { return CFG_ReportException(pointers, pszEntryName); },
      [failure] { return failure; });
}

template <class Body>
void DDI_GuardedVoid(LPCWSTR pszEntryName, Body&& body) {
  XlTryExcept(
      std::forward<Body>(body),
      [pszEntryName](EXCEPTION_POINTERS* pointers) { return CFG_ReportException(pointers, pszEntryName); }, [] {});
}
