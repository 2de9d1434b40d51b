// What the model profile code needs of its neighbours: the driver services of the core, the
// PDL module's state, heap and output formatters, and a few platform calls.
//
// The PDL module fills a ProfileServices table and sets it in each device it enables with
// PRF_SetServices; the table is constant afterwards. The device and the PDL module state
// stay opaque here: the profile code reaches their members only through this table.
#pragma once

#include "model/profiles/model_profile.h"
#include "plat/basetypes.h"

struct PDEV;
struct PdlModuleState;

// The device's private heap as the PDL module hands it out (allocation flag 8 = zero-filled).
struct ProfileHeap {
  void* (*Alloc)(ProfileHeap* heap, DWORD flags, SIZE_T size);  // null on failure
  void (*Free)(ProfileHeap* heap, void* block);
};
inline constexpr DWORD kProfileHeapZeroFill = 8;

// Page fields of the PDL module state that the page set-up entries read and write; the PDL
// module keeps one of these in its state.
struct PdlPageFields {
  DWORD nupLayout;     // 0 = no N-up, else layout 1..26
  DWORD sizeModeFlag;  // the layout-mode word
  DWORD pageNumber;    // page counter of the job
  USHORT lastFrontOrientation;
  LONG originLeft;  // page origin in device units before the binding shift
  LONG originTop;
  LONG pageOriginX;  // page origin after the shift
  LONG pageOriginY;
  LONG nupCellOffsetX;
  LONG nupCellOffsetY;
  USHORT mediaId;       // media code of the current sheet; 0x16 = tab stock
  USHORT brandMediaId;  // brand-media id of the current sheet; 0 = none
  SHORT paperSourceId;  // the model's paper-source number
  SHORT paperSizeId;    // platform paper number
  DWORD shiftTrimFlag;
};

// Name fields of the PDL module state that the job and document name lines read.
inline constexpr int kEscapeNameChars = 33;
inline constexpr int kEscapeJobNameChars = 32;
struct PdlJobNameFields {
  const CHAR* documentNameCopy;                  // ANSI copy made at job start; null when the job has none
  CHAR escapeName[kEscapeNameChars + 1];         // escape name record, private escape 0x3003
  DWORD escapeNameWantsDocument;                 // 1: the record asks for the document name instead
  WCHAR escapeJobName[kEscapeJobNameChars + 1];  // second text of private escape 0x3001
};

struct ProfileServices {
  // Driver services block of the core.
  void (*GetDevmodeProperty)(PDEV* device, DWORD number, void* buffer, DWORD size);
  const BYTE* (*GetSettingsBlock)(PDEV* device);
  const BYTE* (*GetPrivateBlock)(PDEV* device);
  void (*GetPrivateBlockProperty)(PDEV* device, DWORD id, void* buffer, DWORD size);
  SHORT (*GetDevmodeOrientation)(PDEV* device);   // dmOrientation of the current devmode
  SHORT (*GetDevmodePrintQuality)(PDEV* device);  // dmPrintQuality of the current devmode
  DWORD (*GetModelId)(PDEV* device);
  DWORD (*GetDeviceResolution)(PDEV* device);
  const WCHAR* (*GetDocumentName)(PDEV* device);

  // PDL module.
  PdlModuleState* (*GetPdlState)(PDEV* device);
  ModelProfile* (*GetModelProfile)(PdlModuleState* state);
  ProfileHeap* (*GetHeap)(PdlModuleState* state);
  DWORD (*GetStateModelId)(PdlModuleState* state);
  PdlPageFields* (*GetPageFields)(PdlModuleState* state);
  PdlJobNameFields* (*GetJobNameFields)(PdlModuleState* state);
  // The PDL module's binary output: PCL XL elements composed with its typed emitter.
  BOOL (*XL_WriteData)(PDEV* device, const void* data, DWORD length);
  BOOL (*PJL_Printf)(PDEV* device, const char* format, ...);
  void (*PDL_NupPlacement)(PDEV* device, LONG* x, LONG* y);
  void (*ReportError)(PDEV* device, const WCHAR* text);  // one line in the event log

  // Platform.
  void (*SetLastError)(DWORD error);
  UINT (*GetACP)();
  BOOL (*IsDBCSLeadByteEx)(UINT codePage, BYTE value);
  int (*WideCharToMultiByte)(UINT codePage, DWORD flags, LPCWSTR wide, int wideCount, LPSTR bytes, int byteCount,
                             LPCSTR defaultChar, BOOL* usedDefaultChar);

  // Platform: the computer's name and the logged-on user's workstation information (level 1),
  // freed with NetApiBufferFree.
  BOOL (*GetComputerNameW)(LPWSTR buffer, DWORD* chars);
  DWORD (*NetWkstaUserGetInfo)(LPWSTR reserved, DWORD level, LPBYTE* buffer);
  DWORD (*NetApiBufferFree)(LPVOID buffer);
};

// The device's table, held in the device: set when the PDL module enables it, read by every
// profile entry from the device it is handed.
void PRF_SetServices(PDEV* device, const ProfileServices* services);
const ProfileServices* PRF_Services(PDEV* device);
