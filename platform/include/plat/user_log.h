// Diagnostic logs that sibling modules keep for the user running them: one line at a time
// appended to NAME in the user's own folder of the temporary folder ("xlprint-UID", UID the
// effective user id; made readable by its owner only). A folder or a log that is a link, that
// belongs to someone else, or (the folder) that others may write into is refused, never written
// through; a log that reached kXlUserLogMaxBytes moves to NAME.old and starts afresh, so a log
// and its predecessor stay under twice that.
#pragma once

#include <string>

#include "plat/basetypes.h"

inline constexpr DWORD kXlUserLogMaxBytes = 1u << 20;

// FALSE when the line could not be written (the module carries on: a log is no part of a job).
BOOL XlAppendUserLog(LPCWSTR name, const char* line);
// The folder's path on this system, for the tools and tests that read the logs.
std::string XlUserLogFolder();
