// Shared pieces of the kernel stand-in's implementation.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "plat/kernel.h"
#include "plat/kernel_control.h"

namespace xlk {

// Kernel objects behind HANDLE values (files, mappings, tokens, find handles, event sources).
enum class ObjectKind { File, Mapping, Token, Find, EventSource };
struct KernelObject {
  explicit KernelObject(ObjectKind k) : kind(k) {}
  virtual ~KernelObject() = default;
  const ObjectKind kind;
};
HANDLE AddObject(std::shared_ptr<KernelObject> object);
// The object when handle is a live object of that kind; NULL (and ERROR_INVALID_HANDLE) else.
std::shared_ptr<KernelObject> FindObject(HANDLE handle, ObjectKind kind);
template <class T>
std::shared_ptr<T> Find(HANDLE handle, ObjectKind kind) {
  return std::static_pointer_cast<T>(FindObject(handle, kind));
}
bool RemoveObject(HANDLE handle, ObjectKind kind);
// Removes any kind of object (CloseHandle).
bool RemoveAnyObject(HANDLE handle);

// Text helpers.
std::u16string ToU16(LPCWSTR s);
std::u16string Upper(const std::u16string& s);
bool EqualNoCase(const std::u16string& a, const std::u16string& b);
// UTF-16 from bytes in the ANSI code page, and back.
std::u16string FromAnsi(LPCSTR s);
std::string ToAnsi(const std::u16string& s);

// Text for the terminal (the echoes on stderr): control characters that could break a line or
// drive the terminal written as \uXXXX escapes; line ends kept when asked.
std::string TerminalText(const std::u16string& s, bool keepLineEnds);

// The formatting engine behind every printf-style call of the layer.
std::u16string FormatWide(const WCHAR* format, va_list args);
std::string FormatNarrow(const char* format, va_list args);

// The system module directory (Linux path) and the driver file's name mapping.
std::string SystemModuleDirectory();

// Resets of each area's test controls.
void HeapResetForTest();
void SyncResetForTest();
void DebugOutputResetForTest();
void IdentityResetForTest();
void EventLogResetForTest();
void FilesResetForTest();
void UiResetForTest();

// Reads an environment variable as UTF-16 (empty when unset).
std::u16string EnvironmentValue(const char* name);

}  // namespace xlk
