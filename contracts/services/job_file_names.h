// What makes a name a job file's own bare name, shared by the job-file object, which refuses any
// other, and the hosts, which tell their user why before a job is printed.
#pragma once

#include <cstddef>
#include <cstring>
#include <initializer_list>

enum class JobFileNameFault {
  None,
  Empty,
  ControlCharacter,
  ReservedCharacter,   // \ / : * ? " < > |: a folder, a drive or a wildcard
  DotName,             // "." or ".."
  TrailingDotOrBlank,  // the system drops them: another file than the one named would be written
  DeviceName,          // CON, PRN, AUX, NUL, COM1..9, LPT1..9, alone or before a dot
};

inline bool JobFileNameStemIs(const char* name, std::size_t stem, const char* device) {
  for (std::size_t i = 0; i < stem; ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (device[i] == 0 || c != device[i]) return false;
  }
  return device[stem] == 0;
}

inline bool JobFileNameIsDevice(const char* name) {
  std::size_t stem = 0;
  while (name[stem] != 0 && name[stem] != '.') ++stem;
  for (const char* device : {"CON", "PRN", "AUX", "NUL"})
    if (JobFileNameStemIs(name, stem, device)) return true;
  return stem == 4 && (JobFileNameStemIs(name, 3, "COM") || JobFileNameStemIs(name, 3, "LPT")) && name[3] >= '1' &&
         name[3] <= '9';
}

// The first fault of a NUL-terminated name (its length is the caller's to bound).
inline JobFileNameFault JobFileNameFaultOf(const char* name) {
  if (name == nullptr || name[0] == 0) return JobFileNameFault::Empty;
  std::size_t n = 0;
  for (; name[n] != 0; ++n) {
    const unsigned char c = static_cast<unsigned char>(name[n]);
    if (c < 0x20 || c == 0x7F) return JobFileNameFault::ControlCharacter;
    if (std::strchr("\\/:*?\"<>|", c) != nullptr) return JobFileNameFault::ReservedCharacter;
  }
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return JobFileNameFault::DotName;
  if (name[n - 1] == '.' || name[n - 1] == ' ') return JobFileNameFault::TrailingDotOrBlank;
  return JobFileNameIsDevice(name) ? JobFileNameFault::DeviceName : JobFileNameFault::None;
}
