// Platform exceptions and the fault handling of XlTryExcept (plat/guard.h).
//
// The guards of a thread form a stack of frames. A raised platform exception or a C++ exception
// unwinds normally to the innermost guard. A hardware fault cannot be unwound on this system:
// the handler below hands it to the guards' filters from the innermost outward until one takes it
// (so the event is reported), then
// restores the signal's previous action and returns, so that the faulting instruction runs again
// and the fault takes its ordinary course (the default action, or a sanitizer's report). A
// fault outside any guard goes straight to the previous action.
#include <signal.h>
#include <ucontext.h>

#include <cstring>

#include "platform/kernel/kernel_internal.h"

namespace {

// The platform library is loaded with the program that uses it, so a thread's guards sit in the
// program's own thread storage rather than behind a look-up on every guarded call.
thread_local XlGuardFrame* t_innermost __attribute__((tls_model("initial-exec"))) = nullptr;
thread_local bool t_inFaultFilter __attribute__((tls_model("initial-exec"))) = false;

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
struct sigaction g_previous[NSIG];

DWORD CodeOfFault(int signal, int code) {
  switch (signal) {
    case SIGSEGV:
      return EXCEPTION_ACCESS_VIOLATION;
    case SIGBUS:
      return code == BUS_ADRALN ? EXCEPTION_DATATYPE_MISALIGNMENT : EXCEPTION_IN_PAGE_ERROR;
    case SIGILL:
      return code == ILL_PRVOPC || code == ILL_PRVREG ? EXCEPTION_PRIV_INSTRUCTION : EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGFPE:
      switch (code) {
        case FPE_INTDIV: return EXCEPTION_INT_DIVIDE_BY_ZERO;
        case FPE_INTOVF: return EXCEPTION_INT_OVERFLOW;
        case FPE_FLTDIV: return EXCEPTION_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF: return EXCEPTION_FLT_OVERFLOW;
        case FPE_FLTUND: return EXCEPTION_FLT_UNDERFLOW;
        case FPE_FLTRES: return EXCEPTION_FLT_INEXACT_RESULT;
        case FPE_FLTSUB: return EXCEPTION_ARRAY_BOUNDS_EXCEEDED;
        default: return EXCEPTION_FLT_INVALID_OPERATION;
      }
    default:
      return EXCEPTION_ILLEGAL_INSTRUCTION;
  }
}

void* FaultingInstruction(void* context) {
  auto* uc = static_cast<ucontext_t*>(context);
#if defined(__x86_64__)
  return reinterpret_cast<void*>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return reinterpret_cast<void*>(uc->uc_mcontext.pc);
#else
  (void)uc;
  return nullptr;
#endif
}

void OnFault(int signal, siginfo_t* info, void* context) {
  XlGuardFrame* frame = t_innermost;
  if (frame != nullptr && !t_inFaultFilter) {
    t_inFaultFilter = true;
    EXCEPTION_RECORD record{};
    record.ExceptionCode = CodeOfFault(signal, info->si_code);
    record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
    record.ExceptionAddress = FaultingInstruction(context);
    if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION) {
      record.NumberParameters = 2;
#if defined(__x86_64__)
      // Bit 1 of the page-fault error code: the access was a write.
      record.ExceptionInformation[0] = (static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_ERR] & 2) ? 1 : 0;
#endif
      record.ExceptionInformation[1] = reinterpret_cast<ULONG_PTR>(info->si_addr);
    }
    EXCEPTION_POINTERS pointers{&record, static_cast<CONTEXT*>(context)};
    // Outward until a filter takes the fault, as the platform searches its handlers.
    for (XlGuardFrame* f = frame; f != nullptr; f = f->outer)
      if (f->invoke(f->filter, &pointers) != EXCEPTION_CONTINUE_SEARCH) break;
    t_inFaultFilter = false;
  }
  sigaction(signal, &g_previous[signal], nullptr);
  // A signal sent by another process does not come back by itself.
  if (info->si_code <= 0) raise(signal);
}

void InstallFaultHandlers() {
  for (int signal : kFaultSignals) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, &g_previous[signal]);
  }
}

}  // namespace

void XlPushGuardFrame(XlGuardFrame* frame) {
  // Installed by the first guard of the process; every later one pays a single check.
  static const bool installed = (InstallFaultHandlers(), true);
  (void)installed;
  frame->outer = t_innermost;
  t_innermost = frame;
}

void XlPopGuardFrame(XlGuardFrame* frame) {
  if (t_innermost == frame) t_innermost = frame->outer;
}

void RaiseException(DWORD dwExceptionCode, DWORD dwExceptionFlags, DWORD nNumberOfArguments,
                    const ULONG_PTR* lpArguments) {
  XlPlatformException e{};
  e.record.ExceptionCode = dwExceptionCode;
  e.record.ExceptionFlags = dwExceptionFlags & EXCEPTION_NONCONTINUABLE;
  e.record.ExceptionAddress = __builtin_return_address(0);
  if (lpArguments != nullptr) {
    DWORD n = nNumberOfArguments < EXCEPTION_MAXIMUM_PARAMETERS ? nNumberOfArguments : EXCEPTION_MAXIMUM_PARAMETERS;
    e.record.NumberParameters = n;
    for (DWORD i = 0; i < n; ++i) e.record.ExceptionInformation[i] = lpArguments[i];
  }
  throw e;
}

EXCEPTION_RECORD XlRecordOfCurrentCppException() {
  EXCEPTION_RECORD record{};
  record.ExceptionCode = XL_EXCEPTION_CPLUSPLUS;
  record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
  return record;
}
