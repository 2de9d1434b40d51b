/*
 * Exercises XlTryExcept, which takes a body, a filter and a handler as three callables and mirrors
 * the platform's structured exception blocks. The filter sees the exception record and its answer
 * decides whether the handler's value is returned or the exception travels on to the next guard
 * out. Raised and C++ exceptions are checked in-process through a recording filter. Hardware
 * faults end the process, so those cases run as death tests and are judged by what the child
 * prints to stderr.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <csignal>
#include <stdexcept>

#include "plat/kernel.h"
#include "plat/kernel_control.h"

namespace {

// Filled in by the filter, so calls staying 0 proves that no filter ran.
struct Seen {
  DWORD code = 0;
  DWORD parameters = 0;
  ULONG_PTR first = 0;
  int calls = 0;
};

// Returns 1 when the body completes and -1 when the handler runs, so the result alone tells which
// path was taken. The filter records the exception in seen and then gives the caller's answer. The
// body is a plain function pointer, so only lambdas without captures can be passed.
int GuardedCall(Seen* seen, LONG answer, void (*body)()) {
  return XlTryExcept(
      [&] {
        body();
        return 1;
      },
      [&](EXCEPTION_POINTERS* ep) {
        seen->calls++;
        seen->code = ep->ExceptionRecord->ExceptionCode;
        seen->parameters = ep->ExceptionRecord->NumberParameters;
        seen->first = ep->ExceptionRecord->ExceptionInformation[0];
        return answer;
      },
      [] { return -1; });
}

TEST(Guard, RaisedPlatformExceptionsReachTheFilterAndTheHandler) {
  Seen seen;
  EXPECT_EQ(GuardedCall(&seen, EXCEPTION_EXECUTE_HANDLER, [] {
              ULONG_PTR args[2] = {77, 88};
              RaiseException(0xE0001234u, 0, 2, args);
            }),
            -1);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.code, 0xE0001234u);
  EXPECT_EQ(seen.parameters, 2u);
  EXPECT_EQ(seen.first, 77u);
}

TEST(Guard, CppExceptionsCarryThePlatformsCode) {
  Seen seen;
  EXPECT_EQ(GuardedCall(&seen, EXCEPTION_EXECUTE_HANDLER, [] { throw std::runtime_error("x"); }), -1);
  EXPECT_EQ(seen.code, XL_EXCEPTION_CPLUSPLUS);
}

TEST(Guard, NothingHappensWithoutAnException) {
  Seen seen;
  EXPECT_EQ(GuardedCall(&seen, EXCEPTION_EXECUTE_HANDLER, [] {}), 1);
  EXPECT_EQ(seen.calls, 0);
  // All three callables here return nothing useful or nothing at all, which checks that a guard
  // also accepts a void body and handler.
  XlTryExcept([] {}, [](EXCEPTION_POINTERS*) { return EXCEPTION_EXECUTE_HANDLER; }, [] {});
}

TEST(Guard, AFilterThatDeclinesPassesTheExceptionOutwardUnchanged) {
  Seen inner, outer;
  // The inner filter declines, so its handler must not produce -1; the exception leaves
  // GuardedCall and the outer handler supplies -2.
  int result = XlTryExcept(
      [&] { return GuardedCall(&inner, EXCEPTION_CONTINUE_SEARCH, [] { throw std::logic_error("kept"); }); },
      [&](EXCEPTION_POINTERS* ep) {
        outer.calls++;
        outer.code = ep->ExceptionRecord->ExceptionCode;
        return EXCEPTION_EXECUTE_HANDLER;
      },
      [] { return -2; });
  EXPECT_EQ(result, -2);
  EXPECT_EQ(inner.calls, 1);
  EXPECT_EQ(outer.calls, 1);
  EXPECT_EQ(outer.code, XL_EXCEPTION_CPLUSPLUS);
  bool typeKept = false;
  // With no outer guard, an ordinary catch has to see std::logic_error itself, which shows that
  // declining does not replace the C++ object with a platform one.
  try {
    GuardedCall(&inner, EXCEPTION_CONTINUE_SEARCH, [] { throw std::logic_error("kept"); });
  } catch (const std::logic_error&) {
    typeKept = true;
  }
  EXPECT_TRUE(typeKept);
}

// A write to a page that allows no access: the processor faults (a null pointer would be caught
// earlier by the undefined-behaviour checker of the sanitizer build).
volatile int* g_forbidden = nullptr;

// Maps the page on first use and keeps it for later calls. The address written is that of this
// page, not null. The pointer is to volatile so that the compiler cannot drop the store.
void NullWrite() {
  if (g_forbidden == nullptr)
    g_forbidden = static_cast<volatile int*>(mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  *g_forbidden = 1;
}

// Reports each stage on stderr, the stream a death test matches against. For an access violation
// the first parameter is 1 for a write and the second is the address touched.
void ReportFaultThenFault() {
  XlTryExcept(
      [] { NullWrite(); },
      [](EXCEPTION_POINTERS* ep) {
        std::fprintf(stderr, "filter saw %08X write=%d at %p\n", ep->ExceptionRecord->ExceptionCode,
                     static_cast<int>(ep->ExceptionRecord->ExceptionInformation[0]),
                     reinterpret_cast<void*>(ep->ExceptionRecord->ExceptionInformation[1]));
        return EXCEPTION_EXECUTE_HANDLER;
      },
      [] { std::fprintf(stderr, "handler ran\n"); });
  std::fprintf(stderr, "returned normally\n");
}

// A hardware fault is reported through the innermost filter and then ends the process with the
// fault: it is never turned into a normal return.
TEST(GuardDeathTest, AHardwareFaultIsReportedAndThenEndsTheProcess) {
  // The threadsafe style starts the test binary afresh for the child instead of only forking, so
  // the child maps its own forbidden page.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(ReportFaultThenFault(), "filter saw C0000005 write=1 at 0x[0-9a-f]+");
}

void FaultUnderTwoGuards() {
  XlTryExcept(
      [] {
        XlTryExcept(
            [] { NullWrite(); },
            [](EXCEPTION_POINTERS*) {
              std::fprintf(stderr, "inner declines\n");
              return EXCEPTION_CONTINUE_SEARCH;
            },
            [] {});
      },
      [](EXCEPTION_POINTERS* ep) {
        std::fprintf(stderr, "outer takes %08X\n", ep->ExceptionRecord->ExceptionCode);
        return EXCEPTION_EXECUTE_HANDLER;
      },
      [] {});
}

TEST(GuardDeathTest, AFaultGoesOutwardPastFiltersThatDecline) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The newline inside the pattern fixes the order: the inner filter must be asked before the
  // outer one.
  EXPECT_DEATH(FaultUnderTwoGuards(), "inner declines\nouter takes C0000005");
}

TEST(GuardDeathTest, AFaultOutsideAnyGuardIsLeftToTheSystem) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Entering and leaving a guard first means that the later fault happens after guards have been
  // used, when none is active any more.
  XlTryExcept([] {}, [](EXCEPTION_POINTERS*) { return EXCEPTION_EXECUTE_HANDLER; }, [] {});
  EXPECT_DEATH(NullWrite(), "");
}

}  // namespace
