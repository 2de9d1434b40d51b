// UTF-8/UTF-16 conversion and the translation between the platform's paths and this system's.
#include <cstdlib>

#include "plat/path_translation.h"
#include "platform/kernel/kernel_internal.h"

// Malformed input does not stop the conversion: each bad stretch becomes one U+FFFD and reading
// goes on behind it. One unit reserved per byte is enough, since no sequence yields more units
// than it has bytes.
std::u16string XlUtf16FromUtf8(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t n = text.size(), i = 0;
  while (i < n) {
    unsigned c = s[i];
    unsigned cp = 0xFFFD;
    std::size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if (c >= 0xC2 && c <= 0xF4) {
      // The range test leaves out C0 and C1, which could begin nothing but overlong forms, and F5
      // upwards, which lie past U+10FFFF.
      std::size_t need = c < 0xE0 ? 2 : (c < 0xF0 ? 3 : 4);
      unsigned v = c & (need == 2 ? 0x1F : (need == 3 ? 0x0F : 0x07));
      std::size_t k = 1;
      for (; k < need && i + k < n && (s[i + k] & 0xC0) == 0x80; ++k) v = (v << 6) | (s[i + k] & 0x3F);
      if (k == need) {
        bool overlong = (need == 3 && v < 0x800) || (need == 4 && v < 0x10000);
        bool surrogate = v >= 0xD800 && v <= 0xDFFF;
        if (!overlong && !surrogate && v <= 0x10FFFF) cp = v;
        len = need;
      } else {
        // A sequence cut short uses up the bytes that did fit: E2 82 41 stops at k = 2, giving one
        // U+FFFD, and 41 is then read afresh as 'A'.
        len = k;
      }
    }
    i += len;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600 here: the upper ten bits, 0x3D, give 0xD83D and the lower ten,
      // 0x200, give 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string XlUtf8FromUtf16(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // A surrogate without its partner has no UTF-8 form, so it does not survive a trip there and
      // back.
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::string XlUtf8FromUtf16(const WCHAR* text) { return XlUtf8FromUtf16(xlk::ToU16(text)); }

std::string XlUnixPathFromWindows(const std::u16string& path) {
  std::u16string p = path;
  // "\\?\C:\x" long-path prefix.
  if (p.size() >= 4 && p[0] == u'\\' && p[1] == u'\\' && p[2] == u'?' && p[3] == u'\\') p.erase(0, 4);
  // The drive letter is dropped, so C:\a and D:\a both become /a. A path with neither a drive nor
  // a leading separator stays relative.
  bool letter = p.size() >= 2 && p[1] == u':' &&
                ((p[0] >= u'A' && p[0] <= u'Z') || (p[0] >= u'a' && p[0] <= u'z'));
  if (letter) {
    p.erase(0, 2);
    // "C:" alone, or "C:name" relative to the drive's current directory: both from the root.
    if (p.empty() || (p[0] != u'\\' && p[0] != u'/')) p.insert(0, 1, u'/');
  }
  for (auto& c : p)
    if (c == u'\\') c = u'/';
  return XlUtf8FromUtf16(p);
}

std::string XlUnixPathFromWindows(const WCHAR* path) { return XlUnixPathFromWindows(xlk::ToU16(path)); }

std::u16string XlWindowsPathFromUnix(const std::string& path) {
  std::u16string p = XlUtf16FromUtf8(path);
  for (auto& c : p)
    if (c == u'/') c = u'\\';
  // A path from the root gets a drive, /tmp/a becoming C:\tmp\a, while tmp/a stays relative as
  // tmp\a.
  if (!p.empty() && p[0] == u'\\') p.insert(0, u"C:");
  return p;
}

std::u16string xlk::EnvironmentValue(const char* name) {
  // An unset variable and an empty one both come back as an empty string.
  const char* v = std::getenv(name);
  return v == nullptr ? std::u16string() : XlUtf16FromUtf8(v);
}
