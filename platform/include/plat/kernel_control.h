// Test and tool controls of the kernel stand-in: failure injection, counters, captured output
// and the injectable identity, time, locale and code page. Driver code never includes this.
#pragma once

#include <string>
#include <vector>

#include "plat/kernel.h"

// ---- Heaps
// The nth allocation (1 = the next) of this heap from now on fails; 0 cancels.
void XlHeapFailNthAllocation(HANDLE heap, ULONG n);
// The nth allocation from now on of any heap (including Local/GlobalAlloc) fails; 0 cancels.
void XlHeapFailNthAllocationAnywhere(ULONG n);
// The nth HeapCreate from now on fails; 0 cancels.
void XlHeapFailNthCreate(ULONG n);
// Live blocks of one heap, and of every heap together (process heap included).
SIZE_T XlHeapLiveBlocks(HANDLE heap);
SIZE_T XlHeapLiveBlocksAll();
// Heaps created and not destroyed (the process heap not counted).
SIZE_T XlHeapLiveHeaps();
// HeapFree/HeapReAlloc/HeapSize calls that named a block not of that heap.
SIZE_T XlHeapBadPointerCount();

// ---- Locks
// Critical sections initialised and not deleted, and uses of one that was not initialised.
SIZE_T XlLiveCriticalSections();
SIZE_T XlCriticalSectionMisuseCount();

// ---- Sleep
using XlSleepHook = void (*)(DWORD milliseconds);
// Replaces Sleep (NULL restores the real one); every call is counted either way.
void XlSetSleepHook(XlSleepHook hook);
ULONGLONG XlSleepCallCount();
ULONGLONG XlSleepTotalMilliseconds();
void XlResetSleepCounters();

// ---- Debugger output
std::u16string XlDebugOutput();
std::string XlDebugOutputUtf8();
void XlClearDebugOutput();
void XlSetDebugOutputEcho(bool toStderr);

// ---- Time, identity, version, locale, code page (empty / 0 restores the machine's value)
void XlSetFixedSystemTime(const SYSTEMTIME* utc, LONG localOffsetMinutes);  // NULL: real clock
void XlSetComputerName(const std::u16string& name);
void XlSetUserName(const std::u16string& name);
void XlSetLogonDomain(const std::u16string& domain);
void XlSetUserId(long uid);  // the SID's uid; -1 restores the real uid
void XlSetThreadToken(bool impersonating);  // calling thread only
// The logged-on user's own environment value (a Linux path becomes a platform path), which the
// expansion for a user's token sees in place of the process's; NULL removes it.
void XlSetUserEnvironmentValue(const char* name, const char* value);
// %NAME% expansion for the user behind a token: the user's own values first, then the process's.
DWORD XlExpandEnvironmentStringsForUser(LPCWSTR lpSrc, LPWSTR lpDst, DWORD nSize);
void XlSetSystemLocale(LCID lcid);           // also the user locale and languages
void XlSetAnsiCodePage(UINT codePage);
void XlSetVersion(DWORD major, DWORD minor, DWORD build);
void XlSetAvailablePhysicalMemory(SIZE_T bytes);  // 0: the machine's
// The answer of IsProcessorFeaturePresent for one feature: 0 or 1, -1 the machine's own.
void XlSetProcessorFeature(DWORD feature, LONG answer);

// ---- Event log
struct XlRecordedEvent {
  std::u16string source;
  WORD type;
  WORD category;
  DWORD eventId;
  std::string userSid;  // "S-1-22-1-1000", empty when none
  std::vector<std::u16string> strings;
  std::vector<BYTE> data;
};
std::vector<XlRecordedEvent> XlRecordedEvents();
void XlClearRecordedEvents();
void XlSetEventEcho(bool toStderr);
void XlEventLogFailRegister(bool fail);
void XlEventLogFailReport(bool fail);
// Event sources registered and not deregistered.
SIZE_T XlLiveEventSources();

// ---- Registry
void XlRegistryClear();
// Loads the file's keys into the trees (replacing them); FALSE when it cannot be read or parsed
// (then the trees stay as they were).
BOOL XlRegistryLoadFile(const std::string& path);
// Replaces the file whole (as plat/output_file.h writes), or FALSE with *error saying why and
// the file as it was.
BOOL XlRegistrySaveFile(const std::string& path, std::string* error = nullptr);
// Saves after every change to this file (empty: stop). XL_REGISTRY_FILE names one at start-up.
void XlRegistrySetBackingFile(const std::string& path);
// The first save of the backing file that failed since it was named ("cannot write FILE: No
// space left on device"), empty while every save worked.
std::string XlRegistryBackingFileError();
// Parses registry file text into a fresh tree without installing it (for the fuzz target).
BOOL XlRegistryParseText(const std::string& text);
// Open key handles.
SIZE_T XlRegistryOpenKeys();

// ---- Files and handles
// Kernel handles of any kind open now (files, mappings, tokens, find handles).
SIZE_T XlOpenKernelHandles();
// Replaces the free-space answer for every path (-1: real).
void XlSetDiskFreeBytes(long long bytes);

// ---- Modules
// The directory bare module names are also looked for in (empty: the default).
void XlSetSystemModuleDirectory(const std::string& unixPath);
// The host executable's path as GetModuleFileNameW(NULL) reports it (platform form, e.g.
// "C:\\Program Files\\App\\spoolsv.exe"); empty: the real executable's.
void XlSetExecutablePath(const std::u16string& path);
// Reference count of a module (0 when not loaded).
LONG XlModuleRefCount(HMODULE module);

// ---- Message boxes
struct XlRecordedMessageBox {
  std::u16string text;
  std::u16string caption;
  UINT type;
};
std::vector<XlRecordedMessageBox> XlRecordedMessageBoxes();
void XlClearRecordedMessageBoxes();
void XlSetMessageBoxAnswer(int answer);  // 0: the first button
ULONG XlMessageBeepCount();

// ---- Everything above back to its start-up state (not the registry's backing file).
void XlKernelResetForTest();
