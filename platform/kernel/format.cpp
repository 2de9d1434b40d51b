// The printf-style formatting engine of the platform's formatters (see plat/wstring.h for the
// rules that differ from the C library's).
#include <cstdio>
#include <cstring>

#include "platform/kernel/kernel_internal.h"

namespace {

// Expands printf-style formats into wide or narrow strings through one template. Format parses
// each conversion into a Conversion, reads the matching variadic argument and passes it to
// AppendInteger, StringArgument or, for floating point, the C library. Integers, characters and
// strings then get their blanks from PadAndAppend, while snprintf pads floating-point text itself.
// Arguments must be read in format order and with the type the caller passed, since one wrong read
// shifts those that follow.
struct Conversion {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = -1;
  // Negative means not given, which differs from 0: "%.0d" prints nothing for the value 0, while
  // "%d" prints "0".
  int precision = -1;
  // Long32 and Wide matter only to characters and strings, where both select a wide argument; the
  // integer cases read them as a plain int.
  enum Size { Default, Short, Char, Long32, Long64, PointerSized, Wide } size = Default;
};

template <class Out>
void PadAndAppend(Out& out, const Out& body, const Conversion& conv) {
  std::size_t width = conv.width > 0 ? static_cast<std::size_t>(conv.width) : 0;
  // The comparison comes first because the subtraction is unsigned: a body longer than the width
  // would otherwise wrap to a huge pad. The width never cuts the body.
  std::size_t pad = body.size() < width ? width - body.size() : 0;
  if (!conv.left) out.append(pad, ' ');
  out += body;
  if (conv.left) out.append(pad, ' ');
}

template <class Out>
Out Ascii(const char* s) {
  // Each byte goes through unsigned char, so one above 127 does not sign-extend when widened to a
  // 16-bit unit.
  Out r;
  while (*s) r.push_back(static_cast<typename Out::value_type>(static_cast<unsigned char>(*s++)));
  return r;
}

// Builds the number inside out: digits, zeros up to the precision, sign or base prefix, zeros up
// to the width, and finally blanks. The magnitude comes without its sign, so one digit loop serves
// signed and unsigned values.
template <class Out>
void AppendInteger(Out& out, unsigned long long magnitude, bool negative, char type, const Conversion& conv) {
  const char* digits = type == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  unsigned base = (type == 'x' || type == 'X') ? 16 : (type == 'o' ? 8 : 10);
  std::string text;
  if (!(magnitude == 0 && conv.precision == 0)) {
    do {
      text.insert(text.begin(), digits[magnitude % base]);
      magnitude /= base;
    } while (magnitude != 0);
  }
  // Precision is a minimum digit count that excludes the prefix: "%.5d" of -42 gives "-00042".
  if (conv.precision >= 0 && text.size() < static_cast<std::size_t>(conv.precision))
    text.insert(0, static_cast<std::size_t>(conv.precision) - text.size(), '0');
  std::string prefix;
  if (negative) prefix = "-";
  else if (type == 'd' || type == 'i') prefix = conv.plus ? "+" : (conv.space ? " " : "");
  if (conv.alt && !text.empty() && text != "0") {
    if (base == 16) prefix += type == 'X' ? "0X" : "0x";
    else if (base == 8 && text[0] != '0') prefix += "0";
  }
  // Zero fill gives way to '-' and to an explicit precision. The zeros go into text, behind the
  // prefix: "%#06x" of 255 has "0x" and "ff", 4 characters, so two zeros make "0x00ff".
  if (conv.zero && !conv.left && conv.precision < 0 && conv.width > 0) {
    std::size_t len = prefix.size() + text.size();
    if (len < static_cast<std::size_t>(conv.width)) text.insert(0, conv.width - len, '0');
  }
  PadAndAppend(out, Ascii<Out>((prefix + text).c_str()), conv);
}

// Text of a string argument in the output's kind, cut to the precision in characters.
template <class Out>
Out StringArgument(const void* p, bool wideArgument, const Conversion& conv) {
  Out body;
  if (p == nullptr) {
    body = Ascii<Out>("(null)");
  } else if constexpr (sizeof(typename Out::value_type) == 2) {
    body = wideArgument ? Out(static_cast<const WCHAR*>(p)) : xlk::FromAnsi(static_cast<const char*>(p));
  } else {
    body = wideArgument ? xlk::ToAnsi(static_cast<const WCHAR*>(p)) : Out(static_cast<const char*>(p));
  }
  if (conv.precision >= 0 && body.size() > static_cast<std::size_t>(conv.precision)) body.resize(conv.precision);
  return body;
}

// Char, the format's character type, decides what a bare %s or %c expects; Out is the string
// built. Literal text is copied and "%%" yields one percent sign.
template <class Out, class Char>
Out Format(const Char* f, va_list argsIn) {
  constexpr bool kWideOutput = sizeof(Char) == 2;
  va_list args;
  // Works on a copy, so the caller's list is not advanced and stays the caller's to end.
  va_copy(args, argsIn);
  Out out;
  while (*f) {
    if (*f != '%') {
      out.push_back(*f++);
      continue;
    }
    const Char* start = f++;
    if (*f == '%') {
      out.push_back(*f++);
      continue;
    }
    Conversion conv;
    // Flags may come in any order and repeat. A leading 0 is taken here, so "%08d" sets zero and
    // then reads a width of 8.
    for (;; ++f) {
      if (*f == '-') conv.left = true;
      else if (*f == '+') conv.plus = true;
      else if (*f == ' ') conv.space = true;
      else if (*f == '#') conv.alt = true;
      else if (*f == '0') conv.zero = true;
      else break;
    }
    if (*f == '*') {
      conv.width = va_arg(args, int);
      // A negative starred width means left alignment: -8 acts like "%-8".
      if (conv.width < 0) {
        conv.left = true;
        conv.width = -conv.width;
      }
      ++f;
    } else {
      while (*f >= '0' && *f <= '9') conv.width = (conv.width < 0 ? 0 : conv.width * 10) + (*f++ - '0');
    }
    if (*f == '.') {
      ++f;
      // A point without digits means precision 0. A negative starred precision is stored as it is
      // and counts as not given in the later tests.
      conv.precision = 0;
      if (*f == '*') {
        conv.precision = va_arg(args, int);
        ++f;
      } else {
        while (*f >= '0' && *f <= '9') conv.precision = conv.precision * 10 + (*f++ - '0');
      }
    }
    if (*f == 'h') {
      ++f;
      conv.size = Conversion::Short;
      if (*f == 'h') {
        ++f;
        conv.size = Conversion::Char;
      }
    } else if (*f == 'l') {
      ++f;
      conv.size = Conversion::Long32;  // the platform's long is 32 bits
      if (*f == 'l') {
        ++f;
        conv.size = Conversion::Long64;
      }
    } else if (*f == 'w') {
      ++f;
      conv.size = Conversion::Wide;
    } else if (*f == 'L') {
      // Accepted without effect: the floating-point cases read a double either way.
      ++f;
    } else if (*f == 'z' || *f == 'j' || *f == 't') {
      ++f;
      conv.size = Conversion::PointerSized;
    } else if (*f == 'I') {
      // The tests stop at the first mismatch, so a format ending right after 'I' is not read
      // beyond its terminator.
      if (f[1] == '6' && f[2] == '4') {
        f += 3;
        conv.size = Conversion::Long64;
      } else if (f[1] == '3' && f[2] == '2') {
        f += 3;
        conv.size = Conversion::Long32;
      } else {
        ++f;
        conv.size = Conversion::PointerSized;
      }
    }
    Char type = *f;
    // The format ended inside a conversion; what was read of it is output literally, so "50%-"
    // stays "50%-".
    if (type == 0) {
      for (const Char* p = start; p < f; ++p) out.push_back(*p);
      break;
    }
    ++f;
    switch (type) {
      case 'd':
      case 'i': {
        long long v;
        if (conv.size == Conversion::Long64) v = va_arg(args, long long);
        else if (conv.size == Conversion::PointerSized) v = va_arg(args, LONG_PTR);
        else v = va_arg(args, int);
        // Short and char arguments arrive promoted to int and are narrowed here: "%hd" of 70000
        // prints 4464 (70000 - 65536).
        if (conv.size == Conversion::Short) v = static_cast<short>(v);
        if (conv.size == Conversion::Char) v = static_cast<signed char>(v);
        // Negating in unsigned arithmetic also covers the smallest long long, whose positive
        // counterpart does not fit the signed type.
        unsigned long long m = v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        AppendInteger(out, m, v < 0, 'd', conv);
        break;
      }
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        unsigned long long v;
        if (conv.size == Conversion::Long64) v = va_arg(args, unsigned long long);
        else if (conv.size == Conversion::PointerSized) v = va_arg(args, ULONG_PTR);
        else v = va_arg(args, unsigned int);
        if (conv.size == Conversion::Short) v = static_cast<unsigned short>(v);
        if (conv.size == Conversion::Char) v = static_cast<unsigned char>(v);
        AppendInteger(out, v, false, static_cast<char>(type), conv);
        break;
      }
      case 'p': {
        // Only width and '-' carry over. The precision fixes the digit count at two per byte, 16
        // for an 8-byte pointer, in upper case and without "0x".
        Conversion hex;
        hex.precision = static_cast<int>(sizeof(void*) * 2);
        hex.width = conv.width;
        hex.left = conv.left;
        AppendInteger(out, reinterpret_cast<ULONG_PTR>(va_arg(args, void*)), false, 'X', hex);
        break;
      }
      case 'c':
      case 'C': {
        int v = va_arg(args, int);
        // The lower-case letter takes the output's own kind and the upper-case one the opposite:
        // %c is wide in FormatWide and narrow in FormatNarrow. The size prefixes below override
        // this.
        bool wideArgument = (type == 'c') == kWideOutput;
        if (conv.size == Conversion::Short || conv.size == Conversion::Char) wideArgument = false;
        if (conv.size == Conversion::Long32 || conv.size == Conversion::Wide) wideArgument = true;
        Out body;
        if (wideArgument) {
          WCHAR w[2] = {static_cast<WCHAR>(v), 0};
          body = StringArgument<Out>(w, true, Conversion{});
        } else {
          char c[2] = {static_cast<char>(v), 0};
          body = StringArgument<Out>(c, false, Conversion{});
        }
        PadAndAppend(out, body, conv);
        break;
      }
      case 's':
      case 'S': {
        const void* p = va_arg(args, const void*);
        bool wideArgument = (type == 's') == kWideOutput;
        if (conv.size == Conversion::Short || conv.size == Conversion::Char) wideArgument = false;
        if (conv.size == Conversion::Long32 || conv.size == Conversion::Wide) wideArgument = true;
        PadAndAppend(out, StringArgument<Out>(p, wideArgument, conv), conv);
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A': {
        double v = va_arg(args, double);
        char fmt[32];
        // Rebuilds the conversion for snprintf with starred width and precision: "%-8.2f" becomes
        // "%-*.*f", called with 8 and 2.
        std::snprintf(fmt, sizeof fmt, "%%%s%s%s%s%s*.*%c", conv.left ? "-" : "", conv.plus ? "+" : "",
                      conv.space ? " " : "", conv.alt ? "#" : "", conv.zero ? "0" : "", static_cast<char>(type));
        char buf[512];
        // The caps keep the result within buf: the largest double in %f has 309 integer digits,
        // which with sign, point and 100 decimals makes 411 characters.
        int prec = conv.precision < 0 ? 6 : (conv.precision > 100 ? 100 : conv.precision);
        int width = conv.width < 0 ? 0 : (conv.width > 200 ? 200 : conv.width);
        std::snprintf(buf, sizeof buf, fmt, width, prec, v);
        out += Ascii<Out>(buf);
        break;
      }
      case 'n':
        (void)va_arg(args, void*);  // never written: a format from outside must not store
        break;
      default:
        // An unknown conversion is copied through, its letter included, and takes no argument for
        // that letter.
        for (const Char* p = start; p < f; ++p) out.push_back(*p);
        break;
    }
  }
  va_end(args);
  return out;
}

}  // namespace

std::u16string xlk::FormatWide(const WCHAR* format, va_list args) {
  return Format<std::u16string>(format, args);
}

std::string xlk::FormatNarrow(const char* format, va_list args) { return Format<std::string>(format, args); }
