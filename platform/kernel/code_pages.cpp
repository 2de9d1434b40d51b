// Code pages. Single-byte pages convert through a 256-entry table (1252 written out below, the
// others read from the system's converters); double-byte pages through two 64K tables built
// once per page by asking the system's converter about every code, one code at a time.
#include <iconv.h>

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plat/path_translation.h"
#include "platform/kernel/kernel_internal.h"

namespace {

constexpr char16_t kNoChar = 0xFFFF;  // "no mapping" in a table (U+FFFF is a non-character)
constexpr UINT kSymbolCodePage = CP_SYMBOL;

// 0x80..0x9F of code page 1252; 0x81, 0x8D, 0x8F, 0x90, 0x9D pass through as C1 controls.
constexpr char16_t k1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Both directions of one code page. Build fills it once and Page hands it out as const, so the
// conversions read it without a lock. toWide has 256 entries for a single-byte page and 65536 for
// a double-byte one; fromWide has 65536 for both.
struct PageTable {
  UINT id = 0;
  bool doubleByte = false;
  std::array<bool, 256> lead{};
  char16_t unicodeDefault = u'?';
  // Multi-byte code (byte, or lead << 8 | trail) -> UTF-16 unit, kNoChar when undefined.
  std::vector<char16_t> toWide;
  // UTF-16 unit -> code (0 for U+0000 only; 0xFFFF when the page has no such character).
  std::vector<std::uint16_t> fromWide;
};

// Marks both ends of the range as lead bytes. This must happen before FillFromSystem, which uses
// the marks to tell single bytes from pairs.
void SetLeadRange(PageTable& cp, int first, int last) {
  for (int b = first; b <= last; ++b) cp.lead[b] = true;
}

// One character through iconv: true when in converts completely to exactly one output unit.
bool ConvertOne(iconv_t cd, const char* in, std::size_t inLen, char* out, std::size_t outCap, std::size_t* outLen) {
  // Puts the descriptor back in its initial state, so that a failed or stateful earlier conversion
  // cannot affect this character.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* ip = const_cast<char*>(in);
  char* op = out;
  std::size_t il = inLen, ol = outCap;
  // Input left over means the bytes were not one complete character, which counts as a failure
  // just like an iconv error.
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) return false;
  // Flush any pending shift state.
  if (iconv(cd, nullptr, nullptr, &op, &ol) == static_cast<std::size_t>(-1)) return false;
  *outLen = outCap - ol;
  return true;
}

// Fills both directions by probing the converter. When either descriptor cannot be opened, the
// tables keep what Build put there: NUL maps to itself and everything else is undefined.
void FillFromSystem(PageTable& cp, const char* name) {
  // Naming the byte order keeps iconv from writing a byte order mark. One UTF-16 unit is then
  // exactly two output bytes, and a character that needs a surrogate pair gives four and is left
  // undefined.
  iconv_t toU = iconv_open("UTF-16LE", name);
  iconv_t fromU = iconv_open(name, "UTF-16LE");
  if (toU == reinterpret_cast<iconv_t>(-1) || fromU == reinterpret_cast<iconv_t>(-1)) {
    if (toU != reinterpret_cast<iconv_t>(-1)) iconv_close(toU);
    if (fromU != reinterpret_cast<iconv_t>(-1)) iconv_close(fromU);
    return;
  }
  char out[8];
  std::size_t outLen = 0;
  for (int b = 1; b < 256; ++b) {
    // A lead byte means nothing alone, so its single-byte slot stays kNoChar.
    if (cp.lead[b]) continue;
    char in = static_cast<char>(b);
    if (ConvertOne(toU, &in, 1, out, sizeof out, &outLen) && outLen == 2)
      cp.toWide[b] = static_cast<char16_t>(static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8));
  }
  if (cp.doubleByte) {
    for (int lead = 0x81; lead < 256; ++lead) {
      if (!cp.lead[lead]) continue;
      // Starts at the same smallest trail byte that MultiByteToWideChar accepts. For page 932,
      // lead 0x82 and trail 0xA0 fill index 0x82A0 with U+3042.
      for (int trail = 0x21; trail < 256; ++trail) {
        char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        if (ConvertOne(toU, in, 2, out, sizeof out, &outLen) && outLen == 2)
          cp.toWide[(lead << 8) | trail] =
              static_cast<char16_t>(static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8));
      }
    }
  }
  // Asks the converter for this direction instead of inverting toWide. Where several codes share
  // one character, the converter then decides which code is written.
  for (unsigned w = 1; w < 0x10000; ++w) {
    // Half of a surrogate pair is no character and stays 0xFFFF. WideCharToMultiByte therefore
    // writes two default characters for a pair on these pages.
    if (w >= 0xD800 && w <= 0xDFFF) continue;
    char in[2] = {static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)};
    if (!ConvertOne(fromU, in, 2, out, sizeof out, &outLen)) continue;
    // Keeps a code only when its length agrees with the lead marks. A single byte that is also a
    // lead byte would be read back as the start of a pair.
    if (outLen == 1 && !cp.lead[static_cast<unsigned char>(out[0])]) {
      cp.fromWide[w] = static_cast<unsigned char>(out[0]);
    } else if (outLen == 2 && cp.doubleByte && cp.lead[static_cast<unsigned char>(out[0])]) {
      cp.fromWide[w] = static_cast<std::uint16_t>((static_cast<unsigned char>(out[0]) << 8) | static_cast<unsigned char>(out[1]));
    }
  }
  iconv_close(toU);
  iconv_close(fromU);
}

// Sets everything to undefined, maps NUL to NUL, then fills the page by rule or through
// FillFromSystem. The ids that get 64K entries here must be the ones marked doubleByte below,
// since pairs index toWide up to 0xFFFF.
std::unique_ptr<PageTable> Build(UINT id) {
  auto cp = std::make_unique<PageTable>();
  cp->id = id;
  cp->toWide.assign(id == 932 || id == 936 || id == 949 || id == 950 ? 0x10000 : 0x100, kNoChar);
  cp->fromWide.assign(0x10000, 0xFFFF);
  cp->toWide[0] = 0;
  cp->fromWide[0] = 0;
  switch (id) {
    case 1252:
    case 28591:
    case 20127:
      for (unsigned b = 1; b < 256; ++b) {
        char16_t w = static_cast<char16_t>(b);
        if (id == 1252 && b >= 0x80 && b < 0xA0) w = k1252High[b - 0x80];
        // Page 20127 is seven-bit: bytes from 0x80 up stay undefined, while 28591 maps them to the
        // code points of the same number.
        if (id == 20127 && b >= 0x80) continue;
        cp->toWide[b] = w;
      }
      // Inverts the finished table, which has no duplicates on these pages. On 1252, byte 0x80
      // gives U+20AC, so fromWide[0x20AC] becomes 0x80. Undefined bytes are skipped, or they would
      // give U+FFFF a code.
      for (unsigned b = 1; b < 256; ++b)
        if (cp->toWide[b] != kNoChar) cp->fromWide[cp->toWide[b]] = static_cast<std::uint16_t>(b);
      return cp;
    case kSymbolCodePage:
      // Symbol fonts keep their glyphs in the private-use page U+F000..U+F0FF; text written
      // with plain Latin-1 code points reaches the same bytes.
      for (unsigned b = 1; b < 256; ++b) {
        cp->toWide[b] = static_cast<char16_t>(0xF000 + b);
        cp->fromWide[b] = static_cast<std::uint16_t>(b);
        cp->fromWide[0xF000 + b] = static_cast<std::uint16_t>(b);
      }
      // The loop starts at 1, so the private-use counterpart of NUL is set here.
      cp->fromWide[0xF000] = 0;
      return cp;
    case 932:
      cp->doubleByte = true;
      // The katakana middle dot replaces undefined input on this page; the other pages use the
      // question mark.
      cp->unicodeDefault = 0x30FB;
      // The gap from 0xA0 to 0xDF is left out because it holds the single-byte half-width
      // katakana. IsDBCSLeadByteEx and GetCPInfo repeat these ranges, so change them together.
      SetLeadRange(*cp, 0x81, 0x9F);
      SetLeadRange(*cp, 0xE0, 0xFC);
      break;
    case 936:
    case 949:
    case 950:
      cp->doubleByte = true;
      SetLeadRange(*cp, 0x81, 0xFE);
      break;
    default:
      break;
  }
  std::string name = "CP" + std::to_string(id);
  FillFromSystem(*cp, name.c_str());
  return cp;
}

// Has to list the same ids as kIds in Page. An id found only here would pass IsValidCodePage and
// then fail in the conversions.
bool Known(UINT id) {
  switch (id) {
    case 437: case 850: case 852: case 866: case 874: case 1250: case 1251: case 1252: case 1253:
    case 1254: case 1255: case 1256: case 1257: case 1258: case 932: case 936: case 949: case 950:
    case 20127: case 28591: case kSymbolCodePage:
      return true;
    default:
      return false;
  }
}

// Returns the table of a page, built on first use, or null for an id without one. The pointer
// stays valid for the life of the process.
const PageTable* Page(UINT id) {
  struct Slot {
    std::once_flag once;
    std::unique_ptr<PageTable> page;
  };
  // Allocated and never freed, so that conversions still work while static objects are being
  // destroyed at exit.
  static auto* slots = new std::array<Slot, 24>;
  static constexpr UINT kIds[24] = {437, 850, 852, 866, 874, 1250, 1251, 1252, 1253, 1254, 1255, 1256,
                                    1257, 1258, 932, 936, 949, 950, 20127, 28591, kSymbolCodePage, 0, 0, 0};
  // Stops before the three zero entries that pad the array, so id 0 finds no page.
  for (std::size_t i = 0; i < 21; ++i) {
    if (kIds[i] != id) continue;
    Slot& slot = (*slots)[i];
    // Threads that ask for the same page together wait for one build, while other pages have their
    // own flag and are not held up.
    std::call_once(slot.once, [&] { slot.page = Build(id); });
    return slot.page.get();
  }
  return nullptr;
}

// Zero means that no page was set; GetACP then answers 1252.
std::atomic<UINT> g_acp{0};

// Turns the symbolic ids into real page numbers at each call, so a change through
// XlSetAnsiCodePage takes effect on the next conversion. 10000 has no table here, so a conversion
// with CP_MACCP ends in ERROR_INVALID_PARAMETER.
UINT Resolve(UINT codePage) {
  if (codePage == CP_ACP || codePage == CP_THREAD_ACP) return GetACP();
  if (codePage == CP_OEMCP) return GetOEMCP();
  if (codePage == CP_MACCP) return 10000;
  return codePage;
}

// Zero is the failure result of both conversion functions, which is why they can return this
// directly.
int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

// Output sink that counts when there is no buffer and refuses to overrun one.
template <class T>
struct Sink {
  T* buffer;
  int capacity;  // 0: only count
  int used = 0;
  bool overflow = false;
  // In counting mode used grows freely. With a buffer it stops at capacity, so once one element
  // has been refused all later ones are refused too.
  void put(T v) {
    if (capacity != 0) {
      if (used >= capacity) {
        overflow = true;
        return;
      }
      buffer[used] = v;
    }
    ++used;
  }
};

int Utf8FromWide(const WCHAR* src, int n, Sink<char>& out) {
  std::string utf8 = XlUtf8FromUtf16(std::u16string(src, static_cast<std::size_t>(n)));
  for (char c : utf8) out.put(c);
  return out.used;
}

}  // namespace

UINT GetACP() {
  UINT v = g_acp.load();
  return v == 0 ? 1252 : v;
}

// The East Asian double-byte pages serve as both ANSI and OEM page. 1251 and 1250 have their own
// partner, and any other page falls back to 437.
UINT GetOEMCP() {
  UINT acp = GetACP();
  if (acp == 932 || acp == 936 || acp == 949 || acp == 950) return acp;
  if (acp == 1251) return 866;
  if (acp == 1250) return 852;
  return 437;
}

// Stored without a check. Passing 0 brings back the default of 1252.
void XlSetAnsiCodePage(UINT codePage) { g_acp = codePage; }

// Symbolic ids such as CP_ACP are not resolved here and give false; GetCPInfo resolves them before
// asking.
BOOL IsValidCodePage(UINT CodePage) { return CodePage == CP_UTF8 || Known(CodePage); }

// With cb = 0 it returns the size needed, and a second call with a buffer of that size does the
// writing. Text that does not fit gives 0 and ERROR_INSUFFICIENT_BUFFER, with the part that did
// fit already in the buffer.
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR src, int cch, LPSTR dst, int cb, LPCSTR defaultChar,
                        LPBOOL usedDefault) {
  if (src == nullptr || cch == 0 || cch < -1 || cb < 0 || (cb > 0 && dst == nullptr) ||
      (dst != nullptr && static_cast<const void*>(dst) == static_cast<const void*>(src)))
    return Fail(ERROR_INVALID_PARAMETER);
  UINT id = Resolve(CodePage);
  // A length of -1 takes the terminator along, so the result is terminated and counts it. An
  // explicit length adds no terminator.
  int n = cch == -1 ? lstrlenW(src) + 1 : cch;
  Sink<char> out{dst, cb};
  if (id == CP_UTF8) {
    // UTF-8 can express every character, so asking for a default character is refused as an error.
    if (defaultChar != nullptr || usedDefault != nullptr) return Fail(ERROR_INVALID_PARAMETER);
    if (dwFlags & WC_ERR_INVALID_CHARS) {
      for (int i = 0; i < n; ++i) {
        bool high = src[i] >= 0xD800 && src[i] <= 0xDBFF, low = src[i] >= 0xDC00 && src[i] <= 0xDFFF;
        // A low surrogate is an error here because a valid pair is stepped over as a whole: D83D
        // DE00 passes, while DE00 alone or D83D before a letter fails.
        if (low || (high && !(i + 1 < n && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF)))
          return Fail(ERROR_NO_UNICODE_TRANSLATION);
        if (high) ++i;
      }
    }
    Utf8FromWide(src, n, out);
  } else {
    const PageTable* cp = Page(id);
    if (cp == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    std::uint16_t fallback = defaultChar != nullptr && defaultChar[0] != 0
                                 ? static_cast<unsigned char>(defaultChar[0])
                                 : static_cast<std::uint16_t>('?');
    // The caller's default counts as two bytes only if its first byte is a lead byte of this page
    // and a second one follows; otherwise the first byte alone is used.
    if (defaultChar != nullptr && cp->doubleByte && cp->lead[static_cast<unsigned char>(defaultChar[0])] &&
        defaultChar[1] != 0)
      fallback = static_cast<std::uint16_t>((static_cast<unsigned char>(defaultChar[0]) << 8) |
                                            static_cast<unsigned char>(defaultChar[1]));
    BOOL used = FALSE;
    for (int i = 0; i < n; ++i) {
      std::uint16_t code = cp->fromWide[src[i]];
      if (code == 0xFFFF) {
        code = fallback;
        used = TRUE;
      }
      // Codes above 0xFF are pairs and go out lead byte first, so 0x82A0 becomes the bytes 82 A0.
      if (code > 0xFF) {
        out.put(static_cast<char>(code >> 8));
        out.put(static_cast<char>(code & 0xFF));
      } else {
        out.put(static_cast<char>(code));
      }
    }
    if (usedDefault != nullptr) *usedDefault = used;
  }
  if (out.overflow) return Fail(ERROR_INSUFFICIENT_BUFFER);
  return out.used;
}

// The reverse conversion, with the same rules for counting, for a length of -1 and for short
// buffers.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR src, int cb, LPWSTR dst, int cch) {
  if (src == nullptr || cb == 0 || cb < -1 || cch < 0 || (cch > 0 && dst == nullptr))
    return Fail(ERROR_INVALID_PARAMETER);
  UINT id = Resolve(CodePage);
  int n = cb == -1 ? static_cast<int>(std::strlen(src)) + 1 : cb;
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  Sink<WCHAR> out{dst, cch};
  bool strict = (dwFlags & MB_ERR_INVALID_CHARS) != 0;
  if (id == CP_UTF8) {
    std::string bytes(src, static_cast<std::size_t>(n));
    std::u16string wide = XlUtf16FromUtf8(bytes);
    // Malformed input shows up by encoding the decoded text again: if the bytes differ from the
    // input, something was replaced on the way.
    if (strict && XlUtf8FromUtf16(wide) != bytes) return Fail(ERROR_NO_UNICODE_TRANSLATION);
    for (char16_t c : wide) out.put(c);
  } else {
    const PageTable* cp = Page(id);
    if (cp == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    for (int i = 0; i < n; ++i) {
      unsigned b = s[i];
      char16_t w;
      if (cp->doubleByte && cp->lead[b]) {
        // A lead byte at the end of the input or before a byte below 0x21 becomes one unknown
        // character, and the next byte is then read by itself. The same happens for an undefined
        // pair with a trail below 0x40: after a lead, 0x30 still yields the digit 0.
        if (i + 1 < n && s[i + 1] >= 0x21) {
          w = cp->toWide[(b << 8) | s[i + 1]];
          // An undefined pair with a trail byte of the page's range is one unknown character.
          if (w != kNoChar || s[i + 1] >= 0x40) ++i;
        } else {
          w = kNoChar;
        }
      } else {
        w = cp->toWide[b];
      }
      if (w == kNoChar) {
        if (strict) return Fail(ERROR_NO_UNICODE_TRANSLATION);
        w = cp->unicodeDefault;
      }
      out.put(w);
    }
  }
  if (out.overflow) return Fail(ERROR_INSUFFICIENT_BUFFER);
  return out.used;
}

// Answers from fixed ranges without building a table. A valid page without lead bytes gives FALSE
// and leaves the last error alone; an unknown page sets it.
BOOL IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar) {
  UINT id = Resolve(CodePage);
  if (id != 932 && id != 936 && id != 949 && id != 950) {
    if (!IsValidCodePage(id)) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (id == 932) return (TestChar >= 0x81 && TestChar <= 0x9F) || (TestChar >= 0xE0 && TestChar <= 0xFC);
  return TestChar >= 0x81 && TestChar <= 0xFE;
}

BOOL IsDBCSLeadByte(BYTE TestChar) { return IsDBCSLeadByteEx(CP_ACP, TestChar); }

BOOL GetCPInfo(UINT CodePage, LPCPINFO info) {
  UINT id = Resolve(CodePage);
  if (info == nullptr || !IsValidCodePage(id)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Clearing first also ends the list of lead-byte ranges, which is read as pairs of first and
  // last byte up to a zero pair.
  std::memset(info, 0, sizeof *info);
  info->DefaultChar[0] = '?';
  info->MaxCharSize = id == CP_UTF8 ? 4 : 1;
  if (id == 932) {
    info->MaxCharSize = 2;
    const BYTE ranges[] = {0x81, 0x9F, 0xE0, 0xFC};
    std::memcpy(info->LeadByte, ranges, sizeof ranges);
  } else if (id == 936 || id == 949 || id == 950) {
    info->MaxCharSize = 2;
    info->LeadByte[0] = 0x81;
    info->LeadByte[1] = 0xFE;
  }
  return TRUE;
}

// Sizes are in bytes, so a maxBytes of 7 leaves room for three units. Text that does not fit is
// cut and the call still reports success; written tells how much was stored. No terminator is
// added.
NTSTATUS RtlMultiByteToUnicodeN(WCHAR* dst, ULONG maxBytes, ULONG* written, const CHAR* src, ULONG bytes) {
  ULONG capacity = maxBytes / sizeof(WCHAR), n = 0;
  if (bytes != 0 && src != nullptr && dst != nullptr && capacity != 0) {
    const PageTable* cp = Page(GetACP());
    const auto* s = reinterpret_cast<const unsigned char*>(src);
    for (ULONG i = 0; i < bytes && n < capacity; ++i) {
      unsigned b = s[i];
      char16_t w = cp != nullptr ? cp->toWide[b] : static_cast<char16_t>(b);
      // Takes the next byte as the trail whatever its value, unlike MultiByteToWideChar. A lead
      // byte at the very end keeps its single-byte entry, which is undefined and becomes the
      // default character.
      if (cp != nullptr && cp->doubleByte && cp->lead[b] && i + 1 < bytes) w = cp->toWide[(b << 8) | s[++i]];
      if (w == kNoChar) w = cp != nullptr ? cp->unicodeDefault : u'?';
      dst[n++] = w;
    }
  }
  if (written != nullptr) *written = n * static_cast<ULONG>(sizeof(WCHAR));
  return STATUS_SUCCESS;
}

// Measures, then converts, up to the first NUL. A successful conversion puts the caller's last
// error back, so the helper can be used in the middle of other calls.
std::u16string xlk::FromAnsi(LPCSTR s) {
  if (s == nullptr || *s == 0) return std::u16string();
  DWORD saved = GetLastError();
  int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
  if (n <= 0) return std::u16string();
  std::u16string r(static_cast<std::size_t>(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, s, -1, r.data(), n);
  // The count for a length of -1 includes the terminator, which the string object must not hold as
  // text.
  r.resize(static_cast<std::size_t>(n - 1));
  SetLastError(saved);
  return r;
}

// Passes the length explicitly, so embedded NULs are kept and no terminator has to be removed.
std::string xlk::ToAnsi(const std::u16string& s) {
  if (s.empty()) return std::string();
  DWORD saved = GetLastError();
  int n = WideCharToMultiByte(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string r(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, s.data(), static_cast<int>(s.size()), r.data(), n, nullptr, nullptr);
  SetLastError(saved);
  return r;
}
