// Exceptions as the platform raises them, and the guard every DDI entry runs in.
//
// XlTryExcept(body, filter, handler) is the structured try/except of the platform:
//   - a platform exception raised with RaiseException, or any C++ exception (reported with the
//     platform's code for C++ exceptions, 0xE06D7363), is handed to filter(EXCEPTION_POINTERS*);
//     when the filter answers EXCEPTION_EXECUTE_HANDLER the guard returns handler(), otherwise
//     the exception travels on, unchanged, to the next guard or out of the call (the filter runs
//     after the body has been unwound, unlike the platform's first-pass filters);
//   - a hardware fault inside the guard (SIGSEGV, SIGBUS, SIGFPE, SIGILL on this system) is
//     handed to the filters too (innermost first, outward while they answer
//     EXCEPTION_CONTINUE_SEARCH), with ACCESS_VIOLATION (0xC0000005), IN_PAGE_ERROR,
//     INT_DIVIDE_BY_ZERO / FLT_* or ILLEGAL_INSTRUCTION and the faulting address, so the event
//     is reported; then the signal's previous action (the default, or a sanitizer's) is
//     restored and the fault re-raised: the process ends with the original signal. A fault is
//     never turned into a failure return, because the state it leaves behind cannot be trusted
//     on this system and a test must not pass over it.
#pragma once

#include <exception>
#include <type_traits>
#include <utility>

#include "plat/basetypes.h"

inline constexpr DWORD EXCEPTION_MAXIMUM_PARAMETERS = 15;
inline constexpr DWORD EXCEPTION_NONCONTINUABLE = 0x1;

struct EXCEPTION_RECORD {
  DWORD ExceptionCode;
  DWORD ExceptionFlags;
  EXCEPTION_RECORD* ExceptionRecord;
  PVOID ExceptionAddress;
  DWORD NumberParameters;
  ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
};
using PEXCEPTION_RECORD = EXCEPTION_RECORD*;
// The processor state at the exception: opaque here (the signal context of a hardware fault,
// NULL otherwise).
struct CONTEXT;
struct EXCEPTION_POINTERS {
  EXCEPTION_RECORD* ExceptionRecord;
  CONTEXT* ContextRecord;
};
using PEXCEPTION_POINTERS = EXCEPTION_POINTERS*;

inline constexpr LONG EXCEPTION_EXECUTE_HANDLER = 1;
inline constexpr LONG EXCEPTION_CONTINUE_SEARCH = 0;
inline constexpr LONG EXCEPTION_CONTINUE_EXECUTION = -1;

inline constexpr DWORD EXCEPTION_GUARD_PAGE = 0x80000001u;
inline constexpr DWORD EXCEPTION_DATATYPE_MISALIGNMENT = 0x80000002u;
inline constexpr DWORD EXCEPTION_ACCESS_VIOLATION = 0xC0000005u;
inline constexpr DWORD EXCEPTION_IN_PAGE_ERROR = 0xC0000006u;
inline constexpr DWORD EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001Du;
inline constexpr DWORD EXCEPTION_NONCONTINUABLE_EXCEPTION = 0xC0000025u;
inline constexpr DWORD EXCEPTION_INVALID_DISPOSITION = 0xC0000026u;
inline constexpr DWORD EXCEPTION_ARRAY_BOUNDS_EXCEEDED = 0xC000008Cu;
inline constexpr DWORD EXCEPTION_FLT_DENORMAL_OPERAND = 0xC000008Du;
inline constexpr DWORD EXCEPTION_FLT_DIVIDE_BY_ZERO = 0xC000008Eu;
inline constexpr DWORD EXCEPTION_FLT_INEXACT_RESULT = 0xC000008Fu;
inline constexpr DWORD EXCEPTION_FLT_INVALID_OPERATION = 0xC0000090u;
inline constexpr DWORD EXCEPTION_FLT_OVERFLOW = 0xC0000091u;
inline constexpr DWORD EXCEPTION_FLT_STACK_CHECK = 0xC0000092u;
inline constexpr DWORD EXCEPTION_FLT_UNDERFLOW = 0xC0000093u;
inline constexpr DWORD EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094u;
inline constexpr DWORD EXCEPTION_INT_OVERFLOW = 0xC0000095u;
inline constexpr DWORD EXCEPTION_PRIV_INSTRUCTION = 0xC0000096u;
inline constexpr DWORD EXCEPTION_STACK_OVERFLOW = 0xC00000FDu;
// The code under which a C++ exception reaches a platform filter.
inline constexpr DWORD XL_EXCEPTION_CPLUSPLUS = 0xE06D7363u;

// Raises a platform exception; it unwinds to the innermost XlTryExcept (or out of the call).
[[noreturn]] void RaiseException(DWORD dwExceptionCode, DWORD dwExceptionFlags, DWORD nNumberOfArguments,
                                 const ULONG_PTR* lpArguments);

// The C++ object that carries a raised platform exception.
struct XlPlatformException {
  EXCEPTION_RECORD record;
};

// A guard frame on the calling thread's stack of guards; the fault handler reports through the
// innermost one. Used by XlTryExcept; not for direct use.
struct XlGuardFrame {
  XlGuardFrame* outer;
  LONG (*invoke)(void* filter, EXCEPTION_POINTERS* pointers);
  void* filter;
};
void XlPushGuardFrame(XlGuardFrame* frame);
void XlPopGuardFrame(XlGuardFrame* frame);
// Builds the record of the C++ exception currently being handled.
EXCEPTION_RECORD XlRecordOfCurrentCppException();

template <class Body, class Filter, class Handler>
auto XlTryExcept(Body&& body, Filter&& filter, Handler&& handler) -> decltype(body()) {
  using Result = decltype(body());
  using FilterType = std::remove_reference_t<Filter>;
  XlGuardFrame frame{nullptr,
                     [](void* f, EXCEPTION_POINTERS* ep) -> LONG { return (*static_cast<FilterType*>(f))(ep); },
                     static_cast<void*>(&filter)};
  struct FramePop {
    XlGuardFrame* frame;
    bool popped;
    void pop() {
      if (!popped) XlPopGuardFrame(frame);
      popped = true;
    }
    ~FramePop() { pop(); }
  } scope{&frame, false};
  XlPushGuardFrame(&frame);
  EXCEPTION_RECORD record{};
  std::exception_ptr raised;
  try {
    if constexpr (std::is_void_v<Result>) {
      body();
      return;
    } else {
      return body();
    }
  } catch (const XlPlatformException& e) {
    record = e.record;
    raised = std::current_exception();
  } catch (...) {
    record = XlRecordOfCurrentCppException();
    raised = std::current_exception();
  }
  // The filter runs outside this frame so that an exception it raises goes outward.
  scope.pop();
  EXCEPTION_POINTERS pointers{&record, nullptr};
  if (filter(&pointers) != EXCEPTION_EXECUTE_HANDLER) {
    std::rethrow_exception(raised);
  }
  return handler();
}
