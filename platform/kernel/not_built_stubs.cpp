// Placeholders for kernel calls not built yet: each fails cleanly.
#include <cstdarg>
#include "platform/kernel/kernel_internal.h"
#include "plat/path_translation.h"

// The structure is not written, so it keeps whatever the caller put there. With no return value,
// the last error is the only sign of failure.
void GlobalMemoryStatus(LPMEMORYSTATUS) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); }
HANDLE CreateFileW(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HANDLE CreateFileA(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
// The empty braces value-initialise whatever the return type is, so one body serves them all:
// FALSE for BOOL, 0 for counts, null for pointers. The byte count is not written either, so
// callers must not read it after FALSE.
BOOL ReadFile(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL WriteFile(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
DWORD SetFilePointer(HANDLE, LONG, PLONG, DWORD) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL SetFilePointerEx(HANDLE, LARGE_INTEGER, PLARGE_INTEGER, DWORD) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
DWORD GetFileSize(HANDLE, LPDWORD) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL GetFileSizeEx(HANDLE, PLARGE_INTEGER) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL SetEndOfFile(HANDLE) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL FlushFileBuffers(HANDLE) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
// kernel_objects.cpp defines this same function over the handle table. A program can link only one
// of the two definitions, so a stub has to go when its real counterpart is linked in.
BOOL CloseHandle(HANDLE) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL DeleteFileW(LPCWSTR) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL DeleteFileA(LPCSTR) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL CopyFileW(LPCWSTR, LPCWSTR, BOOL) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
// No file is touched: the source stays where it is and the target is not created.
BOOL MoveFileW(LPCWSTR, LPCWSTR) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
DWORD GetFileAttributesW(LPCWSTR) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
DWORD GetFileAttributesA(LPCSTR) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL CreateDirectoryW(LPCWSTR, LPSECURITY_ATTRIBUTES) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL RemoveDirectoryW(LPCWSTR) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HANDLE FindFirstFileW(LPCWSTR, LPWIN32_FIND_DATAW) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
// FALSE ends an enumeration loop at once. The last error is not ERROR_NO_MORE_FILES, so a caller
// that checks it can tell this from a normal end.
BOOL FindNextFileW(HANDLE, LPWIN32_FIND_DATAW) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL FindClose(HANDLE) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
// Null is this call's ordinary failure value, so the usual null test catches it.
HANDLE CreateFileMappingW(HANDLE, LPSECURITY_ATTRIBUTES, DWORD, DWORD, DWORD, LPCWSTR) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
// No view is ever handed out, which leaves UnmapViewOfFile nothing to release.
LPVOID MapViewOfFile(HANDLE, DWORD, DWORD, DWORD, SIZE_T) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL UnmapViewOfFile(LPCVOID) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
// 0 is the failure value. The buffer gets no text, not even a terminator.
DWORD GetTempPathW(DWORD, LPWSTR) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
UINT GetTempFileNameW(LPCWSTR, LPCWSTR, UINT, LPWSTR) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
// The three byte counts are left as they were; a caller should look at them only after TRUE.
BOOL GetDiskFreeSpaceExW(LPCWSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL GetDiskFreeSpaceW(LPCWSTR, LPDWORD, LPDWORD, LPDWORD, LPDWORD) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
// A call made just to learn the needed length also gets 0, so no buffer size can be derived from
// it.
DWORD GetCurrentDirectoryW(DWORD, LPWSTR) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL SetCurrentDirectoryW(LPCWSTR) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
DWORD ExpandEnvironmentStringsW(LPCWSTR, LPWSTR, DWORD) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
// An unset variable also gives 0 on the platform, but with ERROR_ENVVAR_NOT_FOUND; the last error
// tells the two apart.
DWORD GetEnvironmentVariableW(LPCWSTR, LPWSTR, DWORD) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
// This and the registry calls below leave every output parameter alone: key handles, types, sizes
// and data keep the caller's values.
LSTATUS RegOpenKeyExW(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
LSTATUS RegCreateKeyExW(HKEY, LPCWSTR, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY, LPDWORD) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
LSTATUS RegOpenCurrentUser(REGSAM, PHKEY) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
LSTATUS RegCloseKey(HKEY) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
LSTATUS RegQueryValueExW(HKEY, LPCWSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
LSTATUS RegSetValueExW(HKEY, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
LSTATUS RegDeleteValueW(HKEY, LPCWSTR) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
LSTATUS RegDeleteKeyW(HKEY, LPCWSTR) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
LSTATUS RegEnumValueW(HKEY, DWORD, LPWSTR, LPDWORD, LPDWORD, LPDWORD, LPBYTE, LPDWORD) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
LSTATUS RegEnumKeyExW(HKEY, DWORD, LPWSTR, LPDWORD, LPDWORD, LPWSTR, LPDWORD, FILETIME*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
LSTATUS RegQueryInfoKeyW(HKEY, LPWSTR, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, FILETIME*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
// No token object is created and the handle variable is not written, so there is nothing to close
// afterwards.
BOOL OpenThreadToken(HANDLE, DWORD, BOOL, HANDLE*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL OpenProcessToken(HANDLE, DWORD, HANDLE*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
// The usual first call that asks for the size gets no length back, so a caller must not allocate
// from that variable.
BOOL GetTokenInformation(HANDLE, TOKEN_INFORMATION_CLASS, LPVOID, DWORD, PDWORD) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL IsValidSid(PSID) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
DWORD GetLengthSid(PSID) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
// FALSE comes back even for two identical SIDs; only the last error separates that from a real
// difference.
BOOL EqualSid(PSID, PSID) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL CopySid(DWORD, PSID, PSID) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
// No string is allocated, so the caller has nothing to free.
BOOL ConvertSidToStringSidW(PSID, LPWSTR*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
// For this and the user name calls, neither the buffer nor the length variable changes.
BOOL GetComputerNameW(LPWSTR, LPDWORD) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL GetUserNameW(LPWSTR, LPDWORD) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL GetUserNameA(LPSTR, LPDWORD) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
NET_API_STATUS NetWkstaUserGetInfo(LPWSTR, DWORD, LPBYTE*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
NET_API_STATUS NetApiBufferFree(LPVOID) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
// Null is the failure value here. Nothing enters the handle table, so no matching
// DeregisterEventSource is needed.
HANDLE RegisterEventSourceW(LPCWSTR, LPCWSTR) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL DeregisterEventSource(HANDLE) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL ReportEventW(HANDLE, WORD, WORD, DWORD, PSID, WORD, DWORD, LPCWSTR*, LPVOID) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
// The caller's structure keeps its old contents, so it holds a usable time only if it was filled
// beforehand.
void GetLocalTime(SYSTEMTIME*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); }
void GetSystemTimeAsFileTime(FILETIME*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); }
// Both conversions fail for valid input too, and leave the target as it was.
BOOL FileTimeToSystemTime(const FILETIME*, SYSTEMTIME*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL SystemTimeToFileTime(const SYSTEMTIME*, FILETIME*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
// The version fields are not filled in, whatever size the caller set in the structure.
BOOL GetVersionExW(LPOSVERSIONINFOW) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
DWORD GetVersion() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
// The locale and language queries here return 0, the neutral identifier, rather than a particular
// language.
LCID GetSystemDefaultLCID() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
LANGID GetSystemDefaultLangID() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
LCID GetUserDefaultLCID() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
LANGID GetUserDefaultLangID() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
LANGID GetUserDefaultUILanguage() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
// 0 is the failure value, also for a call with a zero length that asks how much room is needed.
int GetLocaleInfoA(LCID, LCTYPE, LPSTR, int) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
int GetLocaleInfoW(LCID, LCTYPE, LPWSTR, int) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
// The module calls from here to GetModuleHandleExW have full definitions in modules.cpp with the
// same signatures, so the two sets cannot be linked together.
HMODULE LoadLibraryW(LPCWSTR) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HMODULE LoadLibraryA(LPCSTR) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HMODULE LoadLibraryExW(LPCWSTR, HANDLE, DWORD) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL FreeLibrary(HMODULE) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
// Null must be tested for before the result is called as a function.
FARPROC GetProcAddress(HMODULE, LPCSTR) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
DWORD GetModuleFileNameW(HMODULE, LPWSTR, DWORD) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HMODULE GetModuleHandleW(LPCWSTR) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL DisableThreadLibraryCalls(HMODULE) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
// The module variable is not written, not even with null, unlike in modules.cpp, which stores null
// when the lookup fails.
BOOL GetModuleHandleExW(DWORD, LPCWSTR, HMODULE*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
// Resources are reached in steps: find, load, lock, then size. Null at this first step stops a
// caller that checks before going on.
HRSRC FindResourceW(HMODULE, LPCWSTR, LPCWSTR) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HRSRC FindResourceExW(HMODULE, LPCWSTR, LPCWSTR, WORD) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
HGLOBAL LoadResource(HMODULE, HRSRC) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
// Gives null whatever it is passed, so no resource bytes are ever reachable.
LPVOID LockResource(HGLOBAL) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
DWORD SizeofResource(HMODULE, HRSRC) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL FreeResource(HGLOBAL) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
// 0 means no characters were loaded. The buffer gets no terminator, so it must not be read as a
// string afterwards.
int LoadStringW(HINSTANCE, UINT, LPWSTR, int) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
int LoadStringA(HINSTANCE, UINT, LPSTR, int) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
// A function marked noreturn must not come back to its caller, which would be undefined behaviour,
// so this one ends the process. The exception code and arguments are dropped.
[[noreturn]] void RaiseException(DWORD, DWORD, DWORD, const ULONG_PTR*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); std::abort(); }
// The frame is neither read nor linked anywhere, which is why the matching pop has nothing to
// undo.
void XlPushGuardFrame(XlGuardFrame*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); }
void XlPopGuardFrame(XlGuardFrame*) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); }
// Returns a record with every field zero, whatever exception is being handled.
EXCEPTION_RECORD XlRecordOfCurrentCppException() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
// Null is what a caller sees when memory runs out, so existing out-of-memory handling covers it.
LPVOID CoTaskMemAlloc(SIZE_T) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
// Nothing is released; the allocator above hands out no memory that would need it.
void CoTaskMemFree(LPVOID) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); }
// 0 is the failure value and matches no button; the smallest button result, IDOK, is 1.
int MessageBoxW(HWND, LPCWSTR, LPCWSTR, UINT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL MessageBeep(UINT) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
// Null is also the normal answer when the thread has no active window.
HWND GetActiveWindow() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
// The setters from here to XlSetAvailablePhysicalMemory drop their argument, so no later query
// reflects it.
void XlSetFixedSystemTime(const SYSTEMTIME*, LONG) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); }
void XlSetComputerName(const std::u16string&) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); }
void XlSetUserName(const std::u16string&) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); }
void XlSetLogonDomain(const std::u16string&) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); }
void XlSetUserId(long) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); }
void XlSetThreadToken(bool) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); }
void XlSetSystemLocale(LCID) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); }
void XlSetVersion(DWORD, DWORD, DWORD) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); }
void XlSetAvailablePhysicalMemory(SIZE_T) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); }
// The list is empty because ReportEventW above records nothing; it does not show that no report
// was attempted.
std::vector<XlRecordedEvent> XlRecordedEvents() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
void XlClearRecordedEvents() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); }
void XlSetEventEcho(bool) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); }
// Has no effect: RegisterEventSourceW above fails with or without it.
void XlEventLogFailRegister(bool) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); }
void XlEventLogFailReport(bool) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); }
// 0 agrees with the calls above, since no event source can be registered through them.
SIZE_T XlLiveEventSources() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
void XlRegistryClear() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); }
// The file is not opened, so FALSE says nothing about whether it exists.
BOOL XlRegistryLoadFile(const std::string&) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
BOOL XlRegistrySaveFile(const std::string&) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
// The path is not kept, and no registry content is written to it.
void XlRegistrySetBackingFile(const std::string&) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); }
BOOL XlRegistryParseText(const std::string&) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
SIZE_T XlRegistryOpenKeys() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
// The definition in kernel_objects.cpp counts the live table; this one gives 0 without looking at
// it.
SIZE_T XlOpenKernelHandles() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
// The amount is dropped, and GetDiskFreeSpaceExW above fails regardless of it.
void XlSetDiskFreeBytes(long long) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); }
void XlSetSystemModuleDirectory(const std::string&) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); }
// 0 is also what modules.cpp gives for a module it does not know.
LONG XlModuleRefCount(HMODULE) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
// Empty because MessageBoxW above keeps no record of its calls.
std::vector<XlRecordedMessageBox> XlRecordedMessageBoxes() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
void XlClearRecordedMessageBoxes() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); }
// The answer is not stored; MessageBoxW above returns 0 whatever is set here.
void XlSetMessageBoxAnswer(int) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); }
ULONG XlMessageBeepCount() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return {}; }
// Calls none of the per-area resets declared in kernel_internal.h, and leaves the last error set
// rather than cleared.
void XlKernelResetForTest() { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); }
