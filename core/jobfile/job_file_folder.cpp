/*
 * Turns bare job-file names into full paths inside a JobFiles folder below the user's temp folder.
 * JobFile_ResolvePath checks the name first, then has JobFile_UserFolder build the folder path and
 * create the folder if needed, and joins the two. Paths are built in the ANSI code page and
 * limited to kJobFilePathBytes, terminator included.
 */
#include "core/jobfile/job_file_folder.h"

#include <cstring>

#include "config/util/ut_last_error.h"
#include "contracts/services/job_file_names.h"
#include "plat/codepage.h"
#include "plat/fileio.h"

namespace {

constexpr char kFolderName[] = "JobFiles";

}  // namespace

BOOL JobFile_IsBareName(const char* name) {
  // The bounded scan also stops on an unterminated name. 259 characters pass, 260 do not.
  if (name == nullptr || strnlen(name, kJobFilePathBytes) >= kJobFilePathBytes) return FALSE;
  return JobFileNameFaultOf(name) == JobFileNameFault::None ? TRUE : FALSE;
}

BOOL JobFile_UserFolder(char* out, DWORD capacity) {
  if (out == nullptr || capacity == 0) return FALSE;
  out[0] = 0;
  WCHAR folder[MAX_PATH] = {};
  const DWORD cch = UT_GetUserTempPath(MAX_PATH, folder);
  if (cch == 0 || cch >= MAX_PATH) return FALSE;
  char ansi[kJobFilePathBytes] = {};
  const int bytes = WideCharToMultiByte(CP_ACP, 0, folder, -1, ansi, static_cast<int>(sizeof(ansi)), nullptr, nullptr);
  if (bytes <= 0) return FALSE;
  ansi[sizeof(ansi) - 1] = 0;
  const size_t base = std::strlen(ansi);
  // sizeof(kFolderName) is 9 with its NUL, so a base of 20 needs 30 bytes: 20, 8 letters,
  // backslash and NUL.
  const size_t need = base + sizeof(kFolderName) + 1;  // the name, its backslash and the NUL
  if (need > capacity || need > kJobFilePathBytes) return FALSE;
  std::memcpy(out, ansi, base);
  std::memcpy(out + base, kFolderName, sizeof(kFolderName) - 1);
  // Ends without the backslash for now, since the folder itself is looked up and created under
  // this name.
  out[base + sizeof(kFolderName) - 1] = 0;
  const DWORD attributes = GetFileAttributesA(out);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // Converted back from the ANSI text, so that the folder created is the one `out` names even if
    // the code page replaced characters.
    WCHAR wide[MAX_PATH] = {};
    if (MultiByteToWideChar(CP_ACP, 0, out, -1, wide, MAX_PATH) <= 0) return FALSE;
    if (!CreateDirectoryW(wide, nullptr)) {
      // Another process may have made it meanwhile.
      const DWORD again = GetFileAttributesA(out);
      if (again == INVALID_FILE_ATTRIBUTES || (again & FILE_ATTRIBUTE_DIRECTORY) == 0) return FALSE;
    }
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    // The name is taken by something that is not a folder.
    return FALSE;
  }
  out[base + sizeof(kFolderName) - 1] = '\\';
  out[base + sizeof(kFolderName)] = 0;
  return TRUE;
}

BOOL JobFile_ResolvePath(const char* name, char* out, DWORD capacity) {
  if (out == nullptr || capacity == 0) return FALSE;
  out[0] = 0;
  if (!JobFile_IsBareName(name)) return FALSE;
  char folder[kJobFilePathBytes];
  if (!JobFile_UserFolder(folder, sizeof(folder))) return FALSE;
  const size_t a = std::strlen(folder);
  const size_t b = std::strlen(name);
  if (a + b + 1 > capacity || a + b + 1 > kJobFilePathBytes) return FALSE;
  std::memcpy(out, folder, a);
  // The extra byte copies the terminator.
  std::memcpy(out + a, name, b + 1);
  return TRUE;
}
