// The exception reporter: the filter of every DDI entry's guard.
#include "config/util/exception_reporter.h"

#include "plat/kernel.h"

namespace {

// Turns a caught exception into one event log entry and tells the guard to run its handler.
// CFG_ReportException opens the event source, gets the user from CurrentTokenUser, builds four
// strings, one of them through CFG_ExceptionName, and writes the event. A missing user, module or
// name only makes the entry poorer. Both the user block and the event source are released before
// it returns.
constexpr DWORD kTokenAccess = 0x20008;  // read control and query
constexpr int kStringChars = 32;

struct ExceptionNameEntry {
  DWORD dwCode;
  LPCWSTR pszName;
};

const ExceptionNameEntry kExceptionNames[] = {
    {0x80000001u, u"GUARD_PAGE"},           {0x80000002u, u"DATATYPE_MISALIGNMENT"},
    {0xC0000005u, u"ACCESS_VIOLATION"},     {0xC0000006u, u"IN_PAGE_ERROR"},
    {0xC000001Du, u"ILLEGAL_INSTRUCTION"},  {0xC0000025u, u"NONCONTINUABLE_EXCEPTION"},
    {0xC0000026u, u"INVALID_DISPOSITION"},  {0xC000008Cu, u"ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008Du, u"FLT_DENORMAL_OPERAND"}, {0xC000008Eu, u"FLT_DIVIDE_BY_ZERO"},
    {0xC000008Fu, u"FLT_INEXACT_RESULT"},   {0xC0000090u, u"FLT_INVALID_OPERATION"},
    {0xC0000091u, u"FLT_OVERFLOW"},         {0xC0000092u, u"FLT_STACK_CHECK"},
    {0xC0000093u, u"FLT_UNDERFLOW"},        {0xC0000094u, u"INT_DIVIDE_BY_ZERO"},
    {0xC0000095u, u"INT_OVERFLOW"},         {0xC0000096u, u"PRIV_INSTRUCTION"},
    {0xC00000FDu, u"STACK_OVERFLOW"},
};

// The user of the calling thread (its impersonation token) or else of the process; a
// LocalAlloc block the caller frees, or NULL.
TOKEN_USER* CurrentTokenUser() {
  HANDLE hToken = nullptr;
  // OpenThreadToken fails when the thread is not impersonating, and the process token then stands
  // in. TRUE checks access as the process, so an impersonated user with few rights does not block
  // the open.
  if (!OpenThreadToken(GetCurrentThread(), kTokenAccess, TRUE, &hToken) &&
      !OpenProcessToken(GetCurrentProcess(), kTokenAccess, &hToken))
    return nullptr;
  DWORD cbNeeded = 0;
  // This call is expected to fail and only yields the size: the SID behind TOKEN_USER varies in
  // length.
  GetTokenInformation(hToken, TokenUser, nullptr, 0, &cbNeeded);
  TOKEN_USER* pUser = nullptr;
  if (cbNeeded != 0) {
    pUser = static_cast<TOKEN_USER*>(LocalAlloc(LPTR, cbNeeded));
    if (pUser != nullptr && !GetTokenInformation(hToken, TokenUser, pUser, cbNeeded, &cbNeeded)) {
      LocalFree(pUser);
      pUser = nullptr;
    }
  }
  // The block holds the SID as well as the pointer to it, so it outlives the token and one
  // LocalFree releases both.
  CloseHandle(hToken);
  return pUser;
}

}  // namespace

LPCWSTR CFG_ExceptionName(DWORD dwExceptionCode) {
  for (const ExceptionNameEntry& entry : kExceptionNames)
    if (entry.dwCode == dwExceptionCode) return entry.pszName;
  return nullptr;
}

LONG CFG_ReportException(EXCEPTION_POINTERS* pExceptionPointers, LPCWSTR pszEntryName) {
  if (pExceptionPointers == nullptr || pExceptionPointers->ExceptionRecord == nullptr) return EXCEPTION_EXECUTE_HANDLER;
  const EXCEPTION_RECORD* pRecord = pExceptionPointers->ExceptionRecord;
  // Reporting leaves the thread's last error as the failing entry left it.
  const DWORD dwLastError = GetLastError();

  HANDLE hEventLog = RegisterEventSourceW(nullptr, u"KyrelPrinterDriver3");
  if (hEventLog == nullptr) {
    SetLastError(dwLastError);
    return EXCEPTION_EXECUTE_HANDLER;
  }

  TOKEN_USER* pUser = CurrentTokenUser();

  HMODULE hDriver = nullptr;
  // An address inside this function identifies the driver module whatever its file name. The
  // reference count is unchanged, so no FreeLibrary is due.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&CFG_ReportException), &hDriver);

  WCHAR szEntry[kStringChars], szBase[kStringChars], szAddress[kStringChars], szCode[kStringChars];
  StringCchCopyW(szEntry, kStringChars, pszEntryName != nullptr ? pszEntryName : u"?");
  // Base and faulting address together give an offset that does not depend on where the module was
  // loaded: 10001234 less 10000000 is 1234.
  StringCchPrintfW(szBase, kStringChars, u"%p", static_cast<void*>(hDriver));
  StringCchPrintfW(szAddress, kStringChars, u"%p", pRecord->ExceptionAddress);
  if (LPCWSTR pszName = CFG_ExceptionName(pRecord->ExceptionCode)) {
    StringCchCopyW(szCode, kStringChars, pszName);
  } else {
    // A code outside the table is shown in hexadecimal, 0xC0000420 as "C0000420".
    StringCchPrintfW(szCode, kStringChars, u"%X", pRecord->ExceptionCode);
  }
  LPCWSTR apszStrings[4] = {szEntry, szBase, szAddress, szCode};

  ReportEventW(hEventLog, EVENTLOG_ERROR_TYPE, 0, CFG_EXCEPTION_EVENT_ID, pUser != nullptr ? pUser->User.Sid : nullptr,
               4, 0, apszStrings, nullptr);
  DeregisterEventSource(hEventLog);
  if (pUser != nullptr) LocalFree(pUser);
  // Comes last because the cleanup calls above may change the last error.
  SetLastError(dwLastError);
  return EXCEPTION_EXECUTE_HANDLER;
}
