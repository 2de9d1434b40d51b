// Conversion between the platform's paths ("C:\dir\file") and this system's ("/dir/file"),
// for the stand-in's own areas and the tools. Driver code never sees a Linux path.
#pragma once

#include <string>

#include "plat/basetypes.h"

// "C:\a\b" -> "/a/b"; "\a\b" -> "/a/b"; "a\b" -> "a/b"; "/a/b" stays. UTF-16 in, UTF-8 out.
std::string XlUnixPathFromWindows(const WCHAR* path);
std::string XlUnixPathFromWindows(const std::u16string& path);
// "/a/b" -> "C:\a\b"; a relative path only gets backslashes. UTF-8 in, UTF-16 out.
std::u16string XlWindowsPathFromUnix(const std::string& path);

// UTF-8 <-> UTF-16 (invalid sequences become U+FFFD).
std::u16string XlUtf16FromUtf8(const std::string& text);
std::string XlUtf8FromUtf16(const std::u16string& text);
std::string XlUtf8FromUtf16(const WCHAR* text);
