// The debugger output: kept in the process for tests, echoed to stderr on request.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "plat/path_translation.h"
#include "platform/kernel/kernel_internal.h"

namespace {

// Only the most recent text is kept so that a long run cannot grow it without bound.
constexpr std::size_t kKeptCharacters = 1 << 20;

// Text and echo switch share one lock. The environment is read once, when the object is created;
// after that XlSetDebugOutputEcho alone changes the switch.
struct DebugOutput {
  std::mutex lock;
  std::u16string text;
  bool echo = [] {
    const char* v = std::getenv("XL_DEBUG_OUTPUT");
    return v != nullptr && std::strcmp(v, "1") == 0;
  }();
};

DebugOutput& Output() {
  static auto* output = new DebugOutput;
  return *output;
}

// The single way into the kept text for all output calls. Writing to stderr under the lock keeps
// the pieces from different threads whole and in order.
void Append(const std::u16string& s) {
  DebugOutput& out = Output();
  std::lock_guard<std::mutex> hold(out.lock);
  out.text += s;
  // Cuts from the front: ten characters over the limit drop the ten oldest.
  if (out.text.size() > kKeptCharacters) out.text.erase(0, out.text.size() - kKeptCharacters);
  if (out.echo) {
    // The driver's text may quote the job's: its lines stay lines, its other controls are shown.
    std::string utf8 = xlk::TerminalText(s, true);
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  }
}

}  // namespace

std::string xlk::TerminalText(const std::u16string& s, bool keepLineEnds) {
  std::u16string plain;
  std::string out;
  // Ordinary text is gathered and converted in runs, because the halves of a surrogate pair must
  // reach the UTF-8 conversion together.
  auto flush = [&] {
    out += XlUtf8FromUtf16(plain);
    plain.clear();
  };
  for (char16_t c : s) {
    const bool lineEnd = keepLineEnds && (c == u'\n' || c == u'\r');
    if ((c < 0x20 && c != u'\t' && !lineEnd) || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) {
      flush();
      // Room for the backslash, the u, four hex digits and the terminator.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    } else {
      plain += c;
    }
  }
  flush();
  return out;
}

void OutputDebugStringW(LPCWSTR lpOutputString) {
  if (lpOutputString != nullptr) Append(lpOutputString);
}

void OutputDebugStringA(LPCSTR lpOutputString) {
  if (lpOutputString != nullptr) Append(xlk::FromAnsi(lpOutputString));
}

// Formats as narrow text, then widens it through the ANSI code page. The result is 0 in both
// cases, even for a null format.
ULONG DbgPrint(PCSTR Format, ...) {
  if (Format == nullptr) return 0;
  va_list args;
  va_start(args, Format);
  std::string text = xlk::FormatNarrow(Format, args);
  va_end(args);
  Append(xlk::FromAnsi(text.c_str()));
  return 0;
}

// Hands out a copy taken under the lock, so later output does not change it.
std::u16string XlDebugOutput() {
  DebugOutput& out = Output();
  std::lock_guard<std::mutex> hold(out.lock);
  return out.text;
}

std::string XlDebugOutputUtf8() { return XlUtf8FromUtf16(XlDebugOutput()); }

void XlClearDebugOutput() {
  DebugOutput& out = Output();
  std::lock_guard<std::mutex> hold(out.lock);
  out.text.clear();
}

void XlSetDebugOutputEcho(bool toStderr) {
  DebugOutput& out = Output();
  std::lock_guard<std::mutex> hold(out.lock);
  out.echo = toStderr;
}

// Clears the text but leaves the echo switch as it was.
void xlk::DebugOutputResetForTest() { XlClearDebugOutput(); }
