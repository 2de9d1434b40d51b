// The system's colour-profile directory.
#include <cstdlib>

#include "plat/path_translation.h"
#include "platform/kernel/kernel_internal.h"

// Returns the local colour directory as a terminated Windows path, taken from XL_COLOR_DIR or else
// from "color" under the system module directory; machine names are refused.
BOOL GetColorDirectoryW(LPCWSTR pMachineName, LPWSTR pBuffer, LPDWORD pdwSize) {
  if (pdwSize == nullptr || (pMachineName != nullptr && pMachineName[0] != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const char* env = std::getenv("XL_COLOR_DIR");
  std::string dir = env != nullptr && env[0] != 0 ? env : xlk::SystemModuleDirectory() + "/color";
  std::u16string path = XlWindowsPathFromUnix(dir);
  // Bytes including the terminator: a path of 20 characters needs 42.
  DWORD needed = static_cast<DWORD>((path.size() + 1) * sizeof(WCHAR));
  if (pBuffer == nullptr || *pdwSize < needed) {
    *pdwSize = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  for (std::size_t i = 0; i < path.size(); ++i) pBuffer[i] = path[i];
  pBuffer[path.size()] = 0;
  *pdwSize = needed;
  return TRUE;
}
