// The spooler stand-in's state, its lookups and the answer packer.
#include "platform/spooler/spooler_state.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "plat/path_translation.h"

namespace xlspl {

// The static is built on the first call and every later call returns that same object. The lock
// inside it is not taken here.
State& Spooler() {
  static State state;
  return state;
}

// Only a to z change, so "Lab1" and "LAB1" give one key while "é" and "É" stay apart. Map keys and
// lookups must both pass through this.
std::u16string Fold(const std::u16string& s) {
  std::u16string f = s;
  for (char16_t& c : f) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return f;
}

std::u16string FromWide(LPCWSTR s) { return s == nullptr ? std::u16string() : std::u16string(s); }

// The pointer leads into the map's own node, so it survives the insertion of other printers but
// not the erasure of this one.
Printer* FindPrinter(const std::u16string& name) {
  auto it = Spooler().printers.find(Fold(name));
  return it == Spooler().printers.end() ? nullptr : &it->second;
}

// The value is only looked up in the set, not dereferenced, so a closed or unknown handle gives
// null.
Handle* FindHandle(HANDLE h) {
  Handle* handle = static_cast<Handle*>(h);
  return Spooler().handles.count(handle) != 0 ? handle : nullptr;
}

// The call is counted whether or not it fails. With remaining at 2, two calls fail and the third
// passes, leaving *error untouched. The kind indexes both arrays directly and must be below
// XL_SPL_CALL_KINDS.
bool InjectedFailure(XlSpoolerCall call, DWORD* error) {
  State& s = Spooler();
  ++s.calls[call];
  Failure& f = s.failures[call];
  if (f.remaining == 0) return false;
  --f.remaining;
  *error = f.error;
  return true;
}

std::u16string DriverFilePath(const std::u16string& name) {
  if (name.empty() || name.find_first_of(u"\\/") != std::u16string::npos) return name;
  std::u16string dir = Spooler().driverDirectory;
  if (dir.empty()) {
    const char* env = std::getenv("XL_DRIVER_DIR");
    dir = env != nullptr && env[0] != '\0' ? XlWindowsPathFromUnix(env) : u"C:\\drivers";
    // The directory is remembered, so later changes to the environment variable have no effect.
    Spooler().driverDirectory = dir;
  }
  if (dir.back() != u'\\' && dir.back() != u'/') dir += u'\\';
  return dir + name;
}

namespace {
// Rounds up to a multiple of a: Align(13, 8) is 20 / 8 * 8 = 16.
SIZE_T Align(SIZE_T v, SIZE_T a) { return (v + a - 1) / a * a; }
}  // namespace

// The measuring pass also returns null, though it counts the space, so a null result does not
// prove the string was empty.
LPWSTR InfoPacker::String(const std::u16string& s) {
  if (s.empty()) return nullptr;
  used_ = Align(used_, 2);
  LPWSTR at = buffer_ != nullptr ? reinterpret_cast<LPWSTR>(buffer_ + used_) : nullptr;
  if (at != nullptr) std::memcpy(at, s.c_str(), (s.size() + 1) * sizeof(WCHAR));
  used_ += (s.size() + 1) * sizeof(WCHAR);
  return at;
}

// {"A", "BC"} takes 2 + 3 + 1 characters, 12 bytes. An empty list still takes its closing NUL.
LPWSTR InfoPacker::MultiString(const std::vector<std::u16string>& list) {
  used_ = Align(used_, 2);
  LPWSTR at = buffer_ != nullptr ? reinterpret_cast<LPWSTR>(buffer_ + used_) : nullptr;
  SIZE_T offset = used_;
  for (const std::u16string& s : list) {
    if (buffer_ != nullptr) std::memcpy(buffer_ + offset, s.c_str(), (s.size() + 1) * sizeof(WCHAR));
    offset += (s.size() + 1) * sizeof(WCHAR);
  }
  if (buffer_ != nullptr) std::memset(buffer_ + offset, 0, sizeof(WCHAR));
  used_ = offset + sizeof(WCHAR);
  return at;
}

LPDEVMODEW InfoPacker::Devmode(const std::vector<BYTE>& devmode) {
  if (devmode.empty()) return nullptr;
  used_ = Align(used_, 8);
  LPDEVMODEW at = buffer_ != nullptr ? reinterpret_cast<LPDEVMODEW>(buffer_ + used_) : nullptr;
  // Only the bytes present are copied; for a short devmode the rest stays zero because PackAnswer
  // clears the buffer first.
  if (at != nullptr) std::memcpy(buffer_ + used_, devmode.data(), devmode.size());
  // Never less than a whole public part, so readers of the struct stay inside the answer.
  used_ += std::max<SIZE_T>(devmode.size(), DEVMODEW_SIZE);
  return at;
}

}  // namespace xlspl
