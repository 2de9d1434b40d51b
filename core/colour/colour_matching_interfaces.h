// The colour matching interfaces of the registry: printer colour matching (number 3: the tone
// module, then the ICC engine), application colour management (10: the colour transform the
// graphics engine attaches to a brush or translation object) and the matching pipeline (11:
// chooses between them per drawing call).
#pragma once

#include "colour/tone/tone_module_interface.h"
#include "plat/ddi.h"
#include "plat/engine.h"

struct PDEV;
struct IccContext;
struct PrinterColourMatching;
struct AppColourManagement;
struct ColourPipeline;

inline constexpr DWORD ICCM_CALLER_PARAMS = 3;
inline constexpr DWORD ICCM_ENGINE_VALUES = 3;
inline constexpr DWORD ICCM_COLOUR_BLOCK_BYTES = 180;
inline constexpr DWORD ICCM_ENGINE_OPTION_BYTES = 40;
inline constexpr DWORD ICCM_MODEL_NAME_BYTES = 260;
inline constexpr DWORD ICCM_FORMAT_OPTIONS = 6;

struct PrinterColourMatchingEntries {
  void (*pfnRelease)(PrinterColourMatching*);
  BOOL (*pfnMatchLine)(PrinterColourMatching*, BYTE* pixels, DWORD count);
  ULONG (*pfnMatchOne)(PrinterColourMatching*, ULONG colour);
  DWORD (*pfnIsReady)(PrinterColourMatching*);
  void (*pfnSetOptions)(PrinterColourMatching*, LONG objectClass, LONG formatOption);
  void (*pfnGetParams)(PrinterColourMatching*, WORD* params);
  BOOL (*pfnInit)(PrinterColourMatching*, const WORD* params);
  void (*pfnGetEngineValues)(PrinterColourMatching*, DWORD* values);
  BOOL (*pfnToneLine)(PrinterColourMatching*, BYTE* pixels, DWORD count);
  ULONG (*pfnToneOne)(PrinterColourMatching*, ULONG colour);
  DWORD (*pfnGetValue)(PrinterColourMatching*, DWORD objectId, DWORD resolution, DWORD* result);
  // Each colour replaced by what pfnMatchOne, or pfnToneOne, gives it, asked in their order.
  void (*pfnMatchColours)(PrinterColourMatching*, ULONG* colours, DWORD count);
  void (*pfnToneColours)(PrinterColourMatching*, ULONG* colours, DWORD count);
};

struct ToneEntries {
  PFN_TNL_startExt start;
  PFN_TNL_endExt end;
  PFN_TNL_SetDefaultForPrinter setDefault;
  PFN_TNL_SetColour setColour;
  PFN_TNL_SetLC setLightnessContrast;
  PFN_TNL_1Line_S2S line;
  PFN_TNL_1color one;
};

struct PrinterColourMatching {
  PrinterColourMatchingEntries entries;
  HMODULE hModule;
  DWORD dwReady;
  WORD wRenderPath;
  LPCWSTR pszColourDir;
  LPCWSTR pszProfileDir;
  WORD wColourOutput;
  WORD wPaperKind;
  WORD wOrientation;
  CHAR szModelName[ICCM_MODEL_NAME_BYTES];
  WORD wEngineLevel;
  DWORD adwEngineValues[ICCM_ENGINE_VALUES];
  DWORD dwClass;
  DWORD dwFormatOption;
  BYTE abColourBlock[ICCM_COLOUR_BLOCK_BYTES];
  BYTE abEngineOptions[ICCM_ENGINE_OPTION_BYTES];
  DWORD dwToneOff;
  TNLHANDLE hTone;
  IccContext* pEngine;
  DWORD dwIccOff;
  DWORD dwDescValue;
  HMODULE hToneModule;
  ToneEntries tone;
};

struct AppColourManagementEntries {
  void (*pfnRelease)(AppColourManagement*);
  BOOL (*pfnMatchLine)(AppColourManagement*, BYTE* pixels, DWORD count);
  ULONG (*pfnMatchOne)(AppColourManagement*, ULONG colour);
  BOOL (*pfnIsOn)(AppColourManagement*);
  void (*pfnSetOptions)(AppColourManagement*, LONG objectClass, LONG formatOption);
  void (*pfnSelectBrush)(AppColourManagement*, BRUSHOBJ*);
  void (*pfnSelectXlate)(AppColourManagement*, XLATEOBJ*);
  HANDLE (*pfnGetTransform)(AppColourManagement*);
  DWORD (*pfnIsReady)(AppColourManagement*);
  // Each colour replaced by what pfnMatchOne gives it.
  void (*pfnMatchColours)(AppColourManagement*, ULONG* colours, DWORD count);
};

inline constexpr DWORD ICM_MODE_OFF = 0;
inline constexpr DWORD ICM_MODE_PASS = 1;
inline constexpr DWORD ICM_MODE_TRANSFORM = 2;
inline constexpr DWORD ICM_MODE_DEVICE_PASS = 3;
inline constexpr DWORD ICM_SOURCE_BRUSH = 1;
inline constexpr DWORD ICM_SOURCE_XLATE = 2;

struct AppColourManagement {
  AppColourManagementEntries entries;
  DWORD dwClass;
  DWORD dwSourceKind;
  DWORD dwFormatOption;
  DWORD dwMode;
  HANDLE hTransform;
  DWORD dwIcmMethod;
  DWORD dwCaps0;
  BRUSHOBJ* pbo;
  XLATEOBJ* pxlo;
  DWORD dwIcmAllowed;
  const PDEV* pdev;  // the device whose colour transforms it may read
};

struct ColourPipelineEntries {
  void (*pfnRelease)(ColourPipeline*);
  BOOL (*pfnMatchLine)(ColourPipeline*, BYTE* pixels, DWORD count);
  ULONG (*pfnMatchOne)(ColourPipeline*, ULONG colour);
  BOOL (*pfnIsActive)(ColourPipeline*);
  void (*pfnSelect)(ColourPipeline*, PrinterColourMatching* printer, AppColourManagement* app, LONG objectClass,
                    LONG formatOption);
  // Each colour replaced by what pfnMatchOne gives it, asked in their order.
  void (*pfnMatchColours)(ColourPipeline*, ULONG* colours, DWORD count);
};

struct ColourPipeline {
  ColourPipelineEntries entries;
  PVOID pSelected;
  PrinterColourMatching* pPrinter;
  BOOL (*pfnSelectedLine)(PVOID, BYTE*, DWORD);
  ULONG (*pfnSelectedOne)(PVOID, ULONG);
  DWORD dwActive;
  DWORD dwChained;
  void (*pfnSelectedColours)(PVOID, ULONG*, DWORD);
};

// The format codes of a format option 0 to 5: lines of the tone module and of the application's
// transform, single colours of both, and single colours of the ICC engine.
DWORD ICCM_LineCode(DWORD formatOption);
DWORD ICCM_SingleColourCode(DWORD formatOption);
DWORD ICCM_IccSingleColourCode(DWORD formatOption);
