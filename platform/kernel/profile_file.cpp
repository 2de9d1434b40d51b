/*
 * Reads single settings out of INI-style text files and hands them back as UTF-16 text or as a
 * number. Both entry points go through Lookup, which opens and scans the file anew on each call,
 * so nothing is cached and a changed file is seen at the next call. A missing file, section or
 * key, or a null name for one of them, leads to the caller's default.
 */
#include "plat/profile.h"

#include <fstream>
#include <optional>
#include <string>

#include "plat/path_translation.h"

namespace {

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
  return s.substr(a, b - a);
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

std::optional<std::string> Lookup(LPCWSTR app, LPCWSTR key, LPCWSTR file) {
  if (app == nullptr || key == nullptr || file == nullptr) return std::nullopt;
  std::ifstream in(XlUnixPathFromWindows(file));
  if (!in) return std::nullopt;
  const std::string section = XlUtf8FromUtf16(app), name = XlUtf8FromUtf16(key);
  bool inSection = false;
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      // A heading without its ']' ends the current section too. A section that appears twice is
      // searched in both places.
      inSection = close != std::string::npos && SameName(Trim(line.substr(1, close - 1)), section);
      continue;
    }
    if (!inSection) continue;
    const size_t eq = line.find('=');
    // The first match wins, and the split is at the first '=', so a=b=c gives b=c.
    if (eq != std::string::npos && SameName(Trim(line.substr(0, eq)), name)) return Trim(line.substr(eq + 1));
  }
  return std::nullopt;
}

}  // namespace

DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault, LPWSTR lpReturnedString,
                               DWORD nSize, LPCWSTR lpFileName) {
  if (lpReturnedString == nullptr || nSize == 0) return 0;
  const std::optional<std::string> found = Lookup(lpAppName, lpKeyName, lpFileName);
  std::u16string value = found ? XlUtf16FromUtf8(*found) : (lpDefault != nullptr ? std::u16string(lpDefault) : u"");
  // nSize counts the terminator, and zero was turned away above, so the subtraction cannot wrap.
  if (value.size() > nSize - 1) value.resize(nSize - 1);
  value.copy(lpReturnedString, value.size());
  lpReturnedString[value.size()] = u'\0';
  return static_cast<DWORD>(value.size());
}

UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName) {
  const std::optional<std::string> found = Lookup(lpAppName, lpKeyName, lpFileName);
  if (!found || found->empty()) return static_cast<UINT>(nDefault);
  size_t i = 0;
  bool negative = false;
  if ((*found)[0] == '-' || (*found)[0] == '+') negative = (*found)[i++] == '-';
  long long v = 0;
  bool any = false;
  // Stopping once v reaches 2^32 keeps it far from overflow. The cast then keeps the low 32 bits:
  // -5 comes back as 4294967291, and 12abc as 12.
  for (; i < found->size() && (*found)[i] >= '0' && (*found)[i] <= '9' && v < 0x100000000LL; ++i) {
    v = v * 10 + ((*found)[i] - '0');
    any = true;
  }
  // Text that does not start with a number counts as 0, whereas an empty value gave the default.
  if (!any) return 0;
  return static_cast<UINT>(negative ? -v : v);
}
