// Text from outside (file names, job texts, option values, names from printer descriptions) as
// it may be shown on a terminal: control characters, which could end a line early or drive the
// terminal, are written as escapes ("\n", "\x1b", "\u009b"), and so are bytes that are not
// UTF-8. Everything else, including letters of any script, is shown as it is.
#pragma once

#include <cstddef>
#include <string>

std::string Shown(const std::string& text);
// A value echoed in a one-line message: at most kShownValueBytes of it (cut before a whole UTF-8
// character), and then how long it was.
inline constexpr std::size_t kShownValueBytes = 80;
std::string CutValue(const std::string& value);
