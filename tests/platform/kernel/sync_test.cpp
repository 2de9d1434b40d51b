/*
 * Checks the thread-related kernel calls (last error, critical sections, interlocked operations,
 * sleeping) and the collected debug output. Calls under test are paired with Xl control calls that
 * expose counters, hooks or collected text. That state outlives a single call, so the tests
 * compare with a value taken beforehand or clear it first.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "plat/kernel.h"
#include "plat/kernel_control.h"

namespace {

TEST(LastError, IsKeptPerThread) {
  SetLastError(87);
  DWORD other = 1;
  // The new thread must start with error 0, not the 87 set here, and its own 5 must not come back.
  // The join makes it safe to read the captured variable.
  std::thread t([&] {
    other = GetLastError();
    SetLastError(5);
  });
  t.join();
  EXPECT_EQ(other, 0u);
  EXPECT_EQ(GetLastError(), 87u);
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads) {
  CRITICAL_SECTION cs;
  SIZE_T live = XlLiveCriticalSections();
  InitializeCriticalSection(&cs);
  EXPECT_EQ(XlLiveCriticalSections(), live + 1);
  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);
  BOOL otherGotIt = TRUE;
  // The attempt needs a second thread, since the owner would simply enter once more. Two enters
  // need two leaves before the section is free for the counting threads below.
  std::thread t([&] { otherGotIt = TryEnterCriticalSection(&cs); });
  t.join();
  EXPECT_FALSE(otherGotIt);
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);

  LONG counter = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      for (int k = 0; k < 1000; ++k) {
        EnterCriticalSection(&cs);
        // A plain read and write, so only the section prevents lost updates; without exclusion the
        // total could fall short of 4 * 1000.
        counter = counter + 1;
        LeaveCriticalSection(&cs);
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(counter, 4000);
  DeleteCriticalSection(&cs);
  EXPECT_EQ(XlLiveCriticalSections(), live);
}

TEST(CriticalSection, UseAfterDeleteIsCountedNotFatal) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  DeleteCriticalSection(&cs);
  SIZE_T misuse = XlCriticalSectionMisuseCount();
  EnterCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  DeleteCriticalSection(&cs);
  // Enter, leave and delete on the deleted section each count once, hence 3.
  EXPECT_EQ(XlCriticalSectionMisuseCount(), misuse + 3);
}

// Increment and decrement return the new value; the exchange, compare and add forms return the
// value from before, whether or not anything was stored.
TEST(Interlocked, OperationsReturnThePlatformsValues) {
  LONG v = 5;
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchange(&v, 9), 5);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 8), 9);  // no match: unchanged
  EXPECT_EQ(v, 9);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 9), 9);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(InterlockedExchangeAdd(&v, 10), 1);
  EXPECT_EQ(v, 11);
  int x = 0, y = 0;
  PVOID p = &x;
  EXPECT_EQ(InterlockedCompareExchangePointer(&p, &y, &x), &x);
  EXPECT_EQ(p, &y);
}

DWORD g_slept = 0;

TEST(Sleep, CanBeReplacedAndIsCounted) {
  XlResetSleepCounters();
  // The lambda captures nothing and adds to a global. Its sum and the built-in counters must
  // agree: 1000 calls of 10 ms make 10000.
  XlSetSleepHook([](DWORD ms) { g_slept += ms; });
  for (int i = 0; i < 1000; ++i) Sleep(10);
  // Takes the hook out again so that later sleeps in this process do not reach it.
  XlSetSleepHook(nullptr);
  EXPECT_EQ(g_slept, 10000u);
  EXPECT_EQ(XlSleepCallCount(), 1000u);
  EXPECT_EQ(XlSleepTotalMilliseconds(), 10000u);
}

TEST(DebugOutput, CollectsWideNarrowAndFormattedText) {
  // Text from earlier output would otherwise stand in front of the expected string, which is
  // compared as a whole.
  XlClearDebugOutput();
  OutputDebugStringW(u"wide ");
  OutputDebugStringA("narrow ");
  DbgPrint("Assertion failed: %s (%d)\n", "pdev.cpp", 120);
  EXPECT_EQ(XlDebugOutputUtf8(), "wide narrow Assertion failed: pdev.cpp (120)\n");
  XlClearDebugOutput();
  EXPECT_TRUE(XlDebugOutput().empty());
}

}  // namespace
