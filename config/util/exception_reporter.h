// The filter of every DDI entry's exception guard: one error event in the application event
// log under the source "KyrelPrinterDriver3", naming the entry point, the driver module's base
// address, the faulting address and the exception.
#pragma once

#include "plat/guard.h"

// Always EXCEPTION_EXECUTE_HANDLER (1), also when nothing could be reported. pszEntryName may
// be NULL (reported as "?").
LONG CFG_ReportException(EXCEPTION_POINTERS* pExceptionPointers, LPCWSTR pszEntryName);
// The name of an exception code ("ACCESS_VIOLATION" ...), or NULL.
LPCWSTR CFG_ExceptionName(DWORD dwExceptionCode);

inline constexpr DWORD CFG_EXCEPTION_EVENT_ID = 0xC0000001u;
