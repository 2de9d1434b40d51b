// Interface 12: the temporary work file. While it is open every byte the device writes goes into
// a file in the user's temporary folder instead of the spooler; later the file is replayed to
// the printer in one piece. The file holds the whole job, secure-print and accounting values of
// the job header included, so it is readable by its owner only, is gone once its handle is
// closed, and its handle stays open until the last object that holds the file lets it go.
#pragma once

#include "plat/basetypes.h"

struct PDEV;
struct WorkFileObject;

inline constexpr WCHAR TMP_FILE_PREFIX[] = u"TSP";
inline constexpr DWORD TMP_TRANSFER_BYTES = 4096;
// What the device finds in dwRedirectError when the work file could not be created.
inline constexpr DWORD TMP_CREATE_ERROR = 19;
// dwRedirectFlags while the work file receives the output.
inline constexpr DWORD TMP_REDIRECT_FLAGS = 0x21;

struct WorkFileMethods {
  void (*pfnDelete)(WorkFileObject* self, BOOL bDelete);
  BOOL (*pfnCreate)(WorkFileObject* self);
  BOOL (*pfnClose)(WorkFileObject* self);
  BOOL (*pfnReadAll)(WorkFileObject* self);
  BOOL (*pfnAdopt)(WorkFileObject* self, WorkFileObject* other);
};

// The open file that one or more objects hold (an object of a re-created device adopts it).
struct WorkFileShare {
  LONG cOwners;
  HANDLE hFile;
};

struct WorkFileObject {
  WorkFileMethods methods;
  PDEV* pdev;
  HANDLE hFile;  // INVALID_HANDLE_VALUE when this object has it closed
  LPWSTR pszName;
  DWORD cchName;
  BYTE* pTransfer;
  WorkFileShare* pShare;
};
