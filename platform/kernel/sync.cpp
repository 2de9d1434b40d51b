// The thread's last error, critical sections, sleeping and the current thread and process.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/kernel/kernel_internal.h"

namespace {

// Provides the per-thread error code, critical sections built on recursive mutexes, and a sleep
// that can be diverted and counted. Each section owns a heap-allocated mutex from initialising to
// deletion, and the other calls reach it through Impl; a null Impl is counted as misuse and not
// dereferenced. The counters are process-wide atomics, read through the Xl functions at the end.
thread_local DWORD t_lastError __attribute__((tls_model("initial-exec"))) = 0;  // read in place, as the guards' are

std::atomic<SIZE_T> g_liveSections{0};
std::atomic<SIZE_T> g_sectionMisuse{0};
std::atomic<XlSleepHook> g_sleepHook{nullptr};
std::atomic<ULONGLONG> g_sleepCalls{0};
std::atomic<ULONGLONG> g_sleepTotal{0};

// Only counts and reports; the calling function then returns without having locked or unlocked
// anything.
void Misuse(const char* what) {
  g_sectionMisuse++;
  OutputDebugStringA(what);
}

}  // namespace

struct XlCriticalSectionImpl {
  std::recursive_mutex mutex;
};

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD dwErrCode) { t_lastError = dwErrCode; }

void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs == nullptr) return;
  // Impl is overwritten unseen, so the section must not already be initialised.
  cs->Impl = new XlCriticalSectionImpl;
  cs->LockCount = -1;
  cs->RecursionCount = 0;
  cs->OwningThread = nullptr;
  cs->SpinCount = 0;
  g_liveSections++;
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD dwSpinCount) {
  InitializeCriticalSection(cs);
  if (cs != nullptr) cs->SpinCount = dwSpinCount;
  return cs != nullptr;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs == nullptr || cs->Impl == nullptr) return Misuse("EnterCriticalSection: lock not initialised\n");
  cs->Impl->mutex.lock();
  // The fields are changed only while the mutex is held, so they need no atomics of their own.
  cs->RecursionCount++;
  cs->OwningThread = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(GetCurrentThreadId()));
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs == nullptr || cs->Impl == nullptr) {
    Misuse("TryEnterCriticalSection: lock not initialised\n");
    return FALSE;
  }
  if (!cs->Impl->mutex.try_lock()) return FALSE;
  cs->RecursionCount++;
  cs->OwningThread = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(GetCurrentThreadId()));
  return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs == nullptr || cs->Impl == nullptr) return Misuse("LeaveCriticalSection: lock not initialised\n");
  // Must come before the unlock, after which another thread may be setting these fields. After two
  // nested enters the first leave brings the count to 1 and keeps the owner.
  if (--cs->RecursionCount == 0) cs->OwningThread = nullptr;
  cs->Impl->mutex.unlock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs == nullptr || cs->Impl == nullptr) return Misuse("DeleteCriticalSection: lock not initialised\n");
  // No thread may still hold the section, as destroying a locked mutex is undefined. Clearing Impl
  // makes later use show up as misuse.
  delete cs->Impl;
  cs->Impl = nullptr;
  cs->OwningThread = nullptr;
  cs->RecursionCount = 0;
  g_liveSections--;
}

void Sleep(DWORD dwMilliseconds) {
  g_sleepCalls++;
  g_sleepTotal += dwMilliseconds;
  // A hook replaces the real wait, but the call and its time have been counted either way.
  if (XlSleepHook hook = g_sleepHook.load()) return hook(dwMilliseconds);
  std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

DWORD GetTickCount() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  // Cut to 32 bits, so it wraps after about 49.7 days. Unsigned differences survive that: 5 -
  // 0xFFFFFFFB is 10.
  return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2)); }
HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }
DWORD GetCurrentThreadId() { return static_cast<DWORD>(gettid()); }
DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

SIZE_T XlLiveCriticalSections() { return g_liveSections; }
SIZE_T XlCriticalSectionMisuseCount() { return g_sectionMisuse; }
void XlSetSleepHook(XlSleepHook hook) { g_sleepHook = hook; }
ULONGLONG XlSleepCallCount() { return g_sleepCalls; }
ULONGLONG XlSleepTotalMilliseconds() { return g_sleepTotal; }
void XlResetSleepCounters() {
  g_sleepCalls = 0;
  g_sleepTotal = 0;
}

// The live section count is left alone, since sections that still exist will lower it when they
// are deleted.
void xlk::SyncResetForTest() {
  g_sectionMisuse = 0;
  g_sleepHook = nullptr;
  XlResetSleepCounters();
}
