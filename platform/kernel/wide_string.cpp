// String functions, formatters with the platform's return conventions, and MulDiv.
#include <climits>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "platform/kernel/kernel_internal.h"

namespace {

// The terminator is not counted, and s must be non-null and terminated because nothing bounds the
// scan. Callers that accept null test for it first.
template <class C>
SIZE_T Length(const C* s) {
  SIZE_T n = 0;
  while (s[n]) ++n;
  return n;
}

// Returns exactly -1, 0 or 1. Both strings must be non-null and terminated; the walk ends at the
// first difference or at the shared terminator, so a string sorts before any longer one that
// begins with it.
template <class C>
int Compare(const C* a, const C* b, bool noCase) {
  for (;; ++a, ++b) {
    // Going through the unsigned type keeps a char of 0x80 or above from turning negative, so it
    // sorts after ASCII.
    unsigned x = static_cast<std::make_unsigned_t<C>>(*a);
    unsigned y = static_cast<std::make_unsigned_t<C>>(*b);
    if (noCase) {
      x = XlUpcaseW(static_cast<WCHAR>(x));
      y = XlUpcaseW(static_cast<WCHAR>(y));
    }
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

// Copies text into a destination of cch characters (cch >= 1), always terminated.
template <class C, class S>
HRESULT CopyCounted(C* dest, SIZE_T cch, const S& text) {
  if (text.size() < cch) {
    std::memcpy(dest, text.data(), text.size() * sizeof(C));
    dest[text.size()] = 0;
    return S_OK;
  }
  std::memcpy(dest, text.data(), (cch - 1) * sizeof(C));
  dest[cch - 1] = 0;
  return STRSAFE_E_INSUFFICIENT_BUFFER;
}

// Follows the _snprintf convention, where the terminator is written only if there is room left.
// With count 3, "ab" is terminated and returns 2, "abc" fills the buffer with no terminator and
// returns 3, and "abcd" stores "abc" unterminated and returns -1.
template <class C, class S>
int CopyBounded(C* buffer, SIZE_T count, const S& text) {
  if (buffer == nullptr) return -1;
  if (text.size() > count) {
    std::memcpy(buffer, text.data(), count * sizeof(C));
    return -1;
  }
  std::memcpy(buffer, text.data(), text.size() * sizeof(C));
  if (text.size() < count) buffer[text.size()] = 0;
  return static_cast<int>(text.size());
}

// Limit in characters, terminator included, for the wsprintf family, whose callers pass no buffer
// size.
constexpr SIZE_T kUnboundedLimit = 1024;

}  // namespace

// Maps one UTF-16 unit to exactly one unit, so upper-casing never changes a string's length. Units
// outside the listed ranges, surrogates among them, come back unchanged.
WCHAR XlUpcaseW(WCHAR c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? static_cast<WCHAR>(c - 32) : c;
  // 0xF7 is the division sign, which sits among the Latin-1 small letters but has no capital;
  // subtracting 32 would turn it into the multiplication sign.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<WCHAR>(c - 32);
  if (c == 0xFF) return 0x178;
  // In these ranges the capital is the even code and its small letter the next odd one, so
  // clearing the low bit gives the capital: 0x101 becomes 0x100.
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return static_cast<WCHAR>(c & ~1u);
  // Here the pairing is reversed, with capitals on odd codes: 0x13A becomes 0x139, while 0x139
  // stays.
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : static_cast<WCHAR>(c - 1);
  // Final sigma shares the capital of ordinary sigma. This must come before the Greek range below,
  // which would yield 0x3A2, an unassigned code.
  if (c == 0x3C2) return 0x3A3;
  if (c >= 0x3B1 && c <= 0x3CB) return static_cast<WCHAR>(c - 32);
  if (c >= 0x430 && c <= 0x44F) return static_cast<WCHAR>(c - 32);
  if (c >= 0x450 && c <= 0x45F) return static_cast<WCHAR>(c - 80);
  if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<WCHAR>(c - 32);
  return c;
}

LPWSTR CharUpperW(LPWSTR lpsz) {
  // A pointer value that fits in 16 bits is not a string but a single character passed by value,
  // and its capital is returned the same way. It must not be dereferenced.
  if (lpsz == nullptr || IS_INTRESOURCE(lpsz)) return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(
      XlUpcaseW(static_cast<WCHAR>(reinterpret_cast<ULONG_PTR>(lpsz)))));
  for (WCHAR* p = lpsz; *p; ++p) *p = XlUpcaseW(*p);
  return lpsz;
}

int lstrlenW(LPCWSTR s) { return s == nullptr ? 0 : static_cast<int>(Length(s)); }
int lstrlenA(LPCSTR s) { return s == nullptr ? 0 : static_cast<int>(Length(s)); }

LPWSTR lstrcpyW(LPWSTR d, LPCWSTR s) {
  if (d == nullptr || s == nullptr) return nullptr;
  // The extra character carries the terminator across, and memmove permits the two strings to
  // overlap.
  std::memmove(d, s, (Length(s) + 1) * sizeof(WCHAR));
  return d;
}

// n counts the terminator: n = 4 with "hello" stores "hel". With n of zero or less, d is returned
// untouched.
LPWSTR lstrcpynW(LPWSTR d, LPCWSTR s, int n) {
  if (d == nullptr || s == nullptr || n <= 0) return d;
  int i = 0;
  for (; i < n - 1 && s[i]; ++i) d[i] = s[i];
  d[i] = 0;
  return d;
}

LPSTR lstrcpynA(LPSTR d, LPCSTR s, int n) {
  if (d == nullptr || s == nullptr || n <= 0) return d;
  int i = 0;
  for (; i < n - 1 && s[i]; ++i) d[i] = s[i];
  d[i] = 0;
  return d;
}

LPWSTR lstrcatW(LPWSTR d, LPCWSTR s) {
  if (d == nullptr || s == nullptr) return nullptr;
  // The copy starts on d's old terminator and overwrites it; d must have room for both strings.
  lstrcpyW(d + Length(d), s);
  return d;
}

int lstrcmpW(LPCWSTR a, LPCWSTR b) {
  // Null sorts before any string, even an empty one, and two nulls are equal.
  if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
  return Compare(a, b, false);
}

int lstrcmpiW(LPCWSTR a, LPCWSTR b) {
  if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
  return Compare(a, b, true);
}

int lstrcmpiA(LPCSTR a, LPCSTR b) {
  if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
  return Compare(a, b, true);
}

int _vsnwprintf(WCHAR* buffer, SIZE_T count, const WCHAR* format, va_list args) {
  if (format == nullptr) return -1;
  return CopyBounded(buffer, count, xlk::FormatWide(format, args));
}

int _snwprintf(WCHAR* buffer, SIZE_T count, const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  int r = _vsnwprintf(buffer, count, format, args);
  va_end(args);
  return r;
}

int _vsnprintf(char* buffer, SIZE_T count, const char* format, va_list args) {
  if (format == nullptr) return -1;
  return CopyBounded(buffer, count, xlk::FormatNarrow(format, args));
}

int _snprintf(char* buffer, SIZE_T count, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int r = _vsnprintf(buffer, count, format, args);
  va_end(args);
  return r;
}

// The buffer must hold the whole text up to 1024 characters with its terminator. Longer output is
// cut to 1023, and the return value is the count actually stored, without the terminator.
int wvsprintfW(LPWSTR buffer, LPCWSTR format, va_list args) {
  if (buffer == nullptr || format == nullptr) return 0;
  std::u16string text = xlk::FormatWide(format, args);
  CopyCounted(buffer, kUnboundedLimit, text);
  return static_cast<int>(text.size() < kUnboundedLimit ? text.size() : kUnboundedLimit - 1);
}

int wsprintfW(LPWSTR buffer, LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  int r = wvsprintfW(buffer, format, args);
  va_end(args);
  return r;
}

int wvsprintfA(LPSTR buffer, LPCSTR format, va_list args) {
  if (buffer == nullptr || format == nullptr) return 0;
  std::string text = xlk::FormatNarrow(format, args);
  CopyCounted(buffer, kUnboundedLimit, text);
  return static_cast<int>(text.size() < kUnboundedLimit ? text.size() : kUnboundedLimit - 1);
}

int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  int r = wvsprintfA(buffer, format, args);
  va_end(args);
  return r;
}

namespace {

// Appends after the text already in the buffer; a buffer without a terminator is refused.
template <class Ch>
HRESULT CatAfterUsed(Ch* d, SIZE_T cch, const Ch* s, HRESULT (*copy)(Ch*, SIZE_T, const Ch*)) {
  // These checks come before d is read, since the scan below trusts cch as its bound.
  if (d == nullptr || cch == 0 || cch > STRSAFE_MAX_CCH) return E_INVALIDARG;
  SIZE_T used = 0;
  while (used < cch && d[used]) ++used;
  if (used == cch) return E_INVALIDARG;
  // The space passed on includes the old terminator's place: with cch 8 and "abc" present, 5
  // remain, enough for 4 more characters and a terminator. If the addition is too long, the part
  // that fits stays and the copy's error is returned.
  return copy(d + used, cch - used, s);
}

// The length of a string that must end within cchMax characters.
template <class Ch>
HRESULT TerminatedLength(const Ch* s, SIZE_T cchMax, SIZE_T* pcch) {
  SIZE_T n = 0;
  if (s != nullptr && cchMax <= STRSAFE_MAX_CCH) {
    while (n < cchMax && s[n]) ++n;
  }
  // n reaching cchMax means no terminator was found within the limit. "abc" therefore needs cchMax
  // of at least 4, and a failure reports length 0.
  const bool ok = s != nullptr && cchMax <= STRSAFE_MAX_CCH && n < cchMax;
  if (pcch) *pcch = ok ? n : 0;
  return ok ? S_OK : E_INVALIDARG;
}

}  // namespace

HRESULT StringCchCopyW(LPWSTR d, SIZE_T cch, LPCWSTR s) { return StringCchCopyNW(d, cch, s, STRSAFE_MAX_CCH); }

HRESULT StringCchCopyNW(LPWSTR d, SIZE_T cch, LPCWSTR s, SIZE_T cchToCopy) {
  if (d == nullptr || cch == 0 || cch > STRSAFE_MAX_CCH || cchToCopy > STRSAFE_MAX_CCH) return E_INVALIDARG;
  if (s == nullptr) s = u"";
  SIZE_T n = 0;
  while (n < cchToCopy && s[n] && n < cch) ++n;
  // The scan above stops at cch, so an overlong source gives a view of exactly cch characters,
  // which CopyCounted treats as not fitting. With cch 4, "hello" gives n = 4, stores "hel" and
  // returns the insufficient-buffer error.
  return CopyCounted(d, cch, std::u16string_view(s, n));
}

HRESULT StringCchCatW(LPWSTR d, SIZE_T cch, LPCWSTR s) { return CatAfterUsed(d, cch, s, StringCchCopyW); }

HRESULT StringCchLengthW(LPCWSTR s, SIZE_T cchMax, SIZE_T* pcch) { return TerminatedLength(s, cchMax, pcch); }

HRESULT StringCchVPrintfW(LPWSTR d, SIZE_T cch, LPCWSTR format, va_list args) {
  if (d == nullptr || cch == 0 || cch > STRSAFE_MAX_CCH) return E_INVALIDARG;
  if (format == nullptr) {
    // d was checked above, so it can be left as an empty string even though the call fails.
    d[0] = 0;
    return E_INVALIDARG;
  }
  return CopyCounted(d, cch, xlk::FormatWide(format, args));
}

HRESULT StringCchPrintfW(LPWSTR d, SIZE_T cch, LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  HRESULT r = StringCchVPrintfW(d, cch, format, args);
  va_end(args);
  return r;
}

// The size is in bytes and an odd one rounds down: 7 bytes hold 3 characters, and 1 byte becomes 0
// characters, which is refused.
HRESULT StringCbCopyW(LPWSTR d, SIZE_T cb, LPCWSTR s) { return StringCchCopyW(d, cb / sizeof(WCHAR), s); }

HRESULT StringCbPrintfW(LPWSTR d, SIZE_T cb, LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  HRESULT r = StringCchVPrintfW(d, cb / sizeof(WCHAR), format, args);
  va_end(args);
  return r;
}

HRESULT StringCchCopyA(LPSTR d, SIZE_T cch, LPCSTR s) {
  if (d == nullptr || cch == 0 || cch > STRSAFE_MAX_CCH) return E_INVALIDARG;
  if (s == nullptr) s = "";
  SIZE_T n = 0;
  while (s[n] && n < cch) ++n;
  return CopyCounted(d, cch, std::string_view(s, n));
}

HRESULT StringCchCatA(LPSTR d, SIZE_T cch, LPCSTR s) { return CatAfterUsed(d, cch, s, StringCchCopyA); }

HRESULT StringCchLengthA(LPCSTR s, SIZE_T cchMax, SIZE_T* pcch) { return TerminatedLength(s, cchMax, pcch); }

HRESULT StringCchVPrintfA(LPSTR d, SIZE_T cch, LPCSTR format, va_list args) {
  if (d == nullptr || cch == 0 || cch > STRSAFE_MAX_CCH) return E_INVALIDARG;
  if (format == nullptr) {
    d[0] = 0;
    return E_INVALIDARG;
  }
  return CopyCounted(d, cch, xlk::FormatNarrow(format, args));
}

HRESULT StringCchPrintfA(LPSTR d, SIZE_T cch, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  HRESULT r = StringCchVPrintfA(d, cch, format, args);
  va_end(args);
  return r;
}

// Rounds to the nearest integer, halves away from zero. A result of -1 is ambiguous, as it marks
// both failure and a true quotient of -1.
int MulDiv(int nNumber, int nNumerator, int nDenominator) {
  if (nDenominator == 0) return -1;
  // The product of two 32-bit values always fits in 64 bits, so only the quotient needs a range
  // check.
  long long product = static_cast<long long>(nNumber) * nNumerator;
  bool negative = (product < 0) != (nDenominator < 0);
  unsigned long long p = product < 0 ? 0ull - static_cast<unsigned long long>(product) : product;
  unsigned long long d = nDenominator < 0 ? 0ull - static_cast<unsigned long long>(static_cast<long long>(nDenominator))
                                          : static_cast<unsigned long long>(nDenominator);
  // Working on magnitudes makes rounding symmetric: 7 * 1 / 2 gives (7 + 1) / 2 = 4, and -7 * 1 /
  // 2 gives -4.
  unsigned long long q = (p + d / 2) / d;
  // The negative side reaches one further, so a quotient of -2147483648 is accepted.
  if (q > (negative ? 2147483648ull : 2147483647ull)) return -1;
  return negative ? static_cast<int>(0ll - static_cast<long long>(q)) : static_cast<int>(q);
}

std::u16string xlk::ToU16(LPCWSTR s) { return s == nullptr ? std::u16string() : std::u16string(s); }

std::u16string xlk::Upper(const std::u16string& s) {
  std::u16string r = s;
  for (auto& c : r) c = XlUpcaseW(c);
  return r;
}

// Compares by size rather than up to a terminator, so embedded zero characters count too.
bool xlk::EqualNoCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (XlUpcaseW(a[i]) != XlUpcaseW(b[i])) return false;
  return true;
}
