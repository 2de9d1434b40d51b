// The PDEV: the per-device structure handed to the engine as the device handle. It begins with
// the driver services block and ends its fixed part with a second signature; the PDL module's
// private state follows directly behind it in the same allocation.
#pragma once

#include "contracts/device/call_record.h"
#include "contracts/device/device_bridges.h"
#include "contracts/device/device_sources.h"
#include "contracts/device/driver_services.h"
#include "contracts/device/slot_table.h"
#include "contracts/owners/device_heap_block.h"
#include "contracts/owners/library_handle.h"
#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "plat/engine.h"

struct GdiServicesInterface;
struct TransformBlock;
struct DownloadFontCache;
struct DriverConfigInterface;
struct WorkFileObject;
struct JobControl;
struct ProfileView;

// Device state flags (dwState).
inline constexpr DWORD PDEV_STATE_DOC_STARTED = 0x01;
inline constexpr DWORD PDEV_STATE_OUTPUT_ABORTED = 0x02;
inline constexpr DWORD PDEV_STATE_JOB_HEADER_SENT = 0x10;
inline constexpr DWORD PDEV_STATE_PAGE_STARTED = 0x20;
inline constexpr DWORD PDEV_STATE_DOC_CONTINUED = 0x40;
inline constexpr DWORD PDEV_STATE_DRAWING_SUPPRESSED = 0x80;
inline constexpr DWORD PDEV_STATE_SKIP_PAGE_STARTS = 0x100;
inline constexpr DWORD PDEV_STATE_ALLOC_FAILED = 0x1000;
// Output of the document was lost (a band or a page the renderer could not send): the job goes on
// in order, but its page and document ends report the failure.
inline constexpr DWORD PDEV_STATE_OUTPUT_FAILED = 0x2000;

// Output destination flags (dwOutputMode).
inline constexpr DWORD PDEV_OUTPUT_SPOOLER = 0x1;
inline constexpr DWORD PDEV_OUTPUT_FILE = 0x2;
inline constexpr DWORD PDEV_OUTPUT_TEMPORARY = 0x100;

inline constexpr DWORD PDEV_INITIAL_HEAP_SIZE = 8192;
inline constexpr DWORD PDEV_CAPS_WORDS = 15;
inline constexpr DWORD PDEV_CAPS_FLCAPS = 3;
inline constexpr DWORD PDEV_CAPS_FLCAPS2 = 4;
inline constexpr DWORD PDEV_CAPS_OFFSET_X = 8;
inline constexpr DWORD PDEV_CAPS_OFFSET_Y = 9;
// The page transform's words of the capability block.
inline constexpr DWORD PDEV_CAPS_ORIENTATION = 7;
inline constexpr DWORD PDEV_CAPS_PAGE_WIDTH = 10;
inline constexpr DWORD PDEV_CAPS_PAGE_HEIGHT = 11;
inline constexpr DWORD PDEV_CAPS_SCALE_FLAGS = 12;
inline constexpr DWORD PDEV_CAPS_SCALE = 13;
inline constexpr DWORD PDEV_CAPS_DEFAULT = 14;
inline constexpr DWORD PDEV_FLCAPS2_PAGE_TRANSFORM = 0x8;

inline constexpr DWORD PDEV_PRINTER_INFO_LEVELS = 9;
inline constexpr DWORD PDEV_DRIVER_INFO_LEVELS = 6;
inline constexpr DWORD PDEV_JOB_INFO_LEVELS = 3;
inline constexpr DWORD PDEV_ESCAPE_TEXT_CHARS = 257;
inline constexpr DWORD PDEV_WATERMARK_BYTES = 228;
inline constexpr DWORD PDEV_PALETTE_WORK_ENTRIES = 256;
inline constexpr DWORD PDEV_MAX_ADDINS = 8;
inline constexpr DWORD PDEV_FILTER_STAGES = 6;

// The PDL module's lifecycle entries kept for later calls, in the order of the fixed part.
struct PdlHooks {
  PFN pfnOrientationChanged;     // 28
  PFN pfnDisablePDEV;            // 2
  PFN pfnSurfaceHook;            // 7
  PFN pfnSurfaceHook2;           // 8
  PFN pfnStartDoc;               // 9
  PFN pfnStartPage;              // 10
  PFN pfnSendPage;               // 11
  PFN pfnEndDoc;                 // 12
  PFN pfnResetPDEV;              // 13
  PFN pfnEscape;                 // 14
  PFN pfnFontManagement;         // 15
  PFN pfnQueryDeviceSupport;     // 16
  PFN pfnBandOutput;             // 17
  PFN pfnBandStart;              // 18
  PFN pfnCreateColourTransform;  // 19
  PFN pfnDeleteColourTransform;  // 20
  PFN dwHook17Result;            // what entry 17 returned at surface enable: the band-output function
  PFN pfnQueryDeviceInfo;        // 21
  PFN pfnGetGlyphWidth;          // 22
  PFN pfnGetGlyphSet;            // 23
  PFN pfnGetGlyphMode;           // 24
  PFN pfnDocStartHook;           // 25
  PFN pfnDocEndHook;             // 26
};

// Record for the filter module, filled by the PDL module's printable-area entry.
struct FilterRecord {
  DWORD cbSize;  // 96
  DWORD dwValue1;
  DWORD dwValue2;
  RECTL rclArea;
  WCHAR szModule[32];
  DWORD flOptions;  // bit 0: per-printer form of the filter module's file name
};

// A hold on the filter module: the module reference taken (the platform's module table counts
// the references of every device of the process) and the table its GetSPFNTBL returned. A device
// keeps one while it has a filter PDEV.
struct FilterModuleHold {
  HMODULE hModule;
  const PFN* pTable;
};

// The colour transforms a device made and has not yet deleted: a handle the engine hands back is
// read only when it is one of them.
struct ColourTransformList {
  HANDLE* phHandles;  // from the device's heap
  DWORD cHandles;
  DWORD cCapacity;
};

struct AddinRecord {
  PVOID pAddin;  // add-in interface
  PFN pfnDllCanUnloadNow;
  HMODULE hModule;
  DWORD flEvents;
  HRESULT hrLastEvent;
};

struct AddinList {
  LONG cAddins;
  LONG cFilters;
  AddinRecord aAddins[PDEV_MAX_ADDINS];
  PVOID apFilterChain[PDEV_MAX_ADDINS];
  LONG iChainDepth;
  DWORD dwSavedError;
};

struct ImageFilterStage {
  DWORD iKind;
  PFN pfnNext;
};

// Working state of the drawing and rendering layer inside the PDEV.
struct DrawingLayerState {
  FLONG flOutput;          // output flags of service 82 (the image filter flags)
  DWORD dwOutputValue;     // value of service 82 operation 3
  DWORD dwWorkResolution;  // service 83
  DWORD dwPaintType;       // 1 stroke, 2 fill, 3 stroke and fill
  DWORD bInAlphaBlend;
  DWORD bInTransparentBlt;
  PVOID pClipList;     // interface 7, created on first use
  PVOID pAreaFill;     // interface 16, created at surface enable
  PFN pfnReleaseFont;  // the vector layer's pending-font release
  DWORD cFilterStages;
  ImageFilterStage aFilterStages[PDEV_FILTER_STAGES];
  HBITMAP hbmFilterPixel;
  SURFOBJ* psoFilterPixel;
  DWORD cMaxCurves;  // vector capability block
  FLONG flVectorCaps;
  FLONG flVectorCaps2;
};

// Clip memo of the transform mode switch.
struct ClipMemo {
  DWORD iLastDdi;
  DWORD iLastUniq;
  DWORD iLastComplexity;
  BYTE bSameClip;
};

struct PDEV {
  DriverServices services;
  PdlHooks pfnPdlHook;
  GraphicsSlotTable slots;
  HANDLE hRedirectFile;
  DWORD dwRedirectFlags;
  DWORD dwRedirectError;
  DWORD bRedirectFailed;
  DWORD cbOutput;
  PVOID pDevmode;
  PVOID pDevmodeEnabled;
  DeviceHeapBlock<DEVMODEW> pXformWork;  // the page transform's turned devmode, the current one while it lasts
  PFN_DdiRecBegin pfnCallRecordBegin;
  PFN_DdiRecEnd pfnCallRecordEnd;
  DWORD bXformMode;
  PVOID pDeviceOptions;
  PVOID pDescription;
  DriverConfigInterface* pConfig;  // the configuration object's driver configuration interface
  PVOID pConfigHelper;             // its resource accessor, obtained on first use
  HANDLE hHeap;
  HANDLE hPrinter;
  HANDLE hPrinter2;
  HMODULE hModule;
  HMODULE hModule2;
  LibraryHandle hLibrary;
  LPWSTR pszDriverDir;
  WCHAR szDriverPath[MAX_PATH];
  WCHAR szDataFile[MAX_PATH];
  WCHAR szColorDir[MAX_PATH];
  DWORD dwDescProp1;
  LPWSTR pszPrinterName;
  DWORD cchPrinterName;
  LPWSTR pszDeviceName;
  DWORD cchDeviceName;
  DeviceHeapBlock<WCHAR> pszDocName;
  DWORD dwJobId;
  LONG dwResScale;
  DWORD cPages;
  LONG cCopies;
  HDEV hdev;
  HSURF hSurface;
  HPALETTE hpal;
  DWORD dwState;
  GDIINFO GdiInfo;
  DEVINFO DevInfo;
  DdiCallRecord CallRecord;
  DWORD Caps[PDEV_CAPS_WORDS];
  DWORD dwPathPass;
  DWORD dwBrushRealiseWord;
  DWORD bBrushRealised;
  PVOID pPrinterInfo[PDEV_PRINTER_INFO_LEVELS];
  PVOID pDriverInfo[PDEV_DRIVER_INFO_LEVELS];
  PVOID pJobInfo[PDEV_JOB_INFO_LEVELS];
  DWORD bFilterDocStarted;
  WCHAR szConfigFile[MAX_PATH];
  FilterRecord Filter;
  FilterModuleHold FilterModule;  // held from the filter PDEV's creation to its destruction
  AddinList Addins;
  DeviceHeapBlock<DWORD> pAddinCallbacks;  // the add-ins' escape list: size in bytes, count, the codes
  WCHAR szEscapeText[PDEV_ESCAPE_TEXT_CHARS];
  WORD wJobOutputMode;  // devmode item OutputMode: bit 0x1 print, 0x4 store in a mailbox, 0x10 secure print
  DWORD bForceBlack;    // bit 24 of devmode item RenderingFlags: everything that is not white prints black
  TransformBlock* pXform;
  DWORD dwOutputMode;
  HANDLE hOutputFile;
  DeviceHeapBlock<WCHAR> pszOutputFile;
  DWORD dwFontFlags;
  DWORD bFontSubst;
  PVOID pDeviceFonts;
  DWORD cDeviceFonts;
  PVOID pFontSubstTable;
  PVOID pFontSubstEnum;
  DeviceHeapBlock<BYTE> pDocBuffer;
  BYTE* pDocWrite;
  DWORD cbDocBuffer;
  DWORD dwReady;
  DWORD dwDrawingPath;  // 0 while a vector slot runs, 1 while a raster one runs
  WORD wRenderPath;
  WORD wRenderBpp;
  WORD wOutputBpp;
  DWORD bColor;
  DWORD bDitherRequest;
  DWORD* pXlatePalette;
  PVOID pRenderer;
  PVOID pDocObject;
  PVOID pXformInfo;
  PVOID pXformInfoWord;
  GdiServicesInterface* pGdiServices;
  WORD wLandscape;
  BYTE Watermark[PDEV_WATERMARK_BYTES];
  DWORD dwWatermarkExtra;
  DWORD PaletteWork[PDEV_PALETTE_WORK_ENTRIES];
  DownloadFontCache* pFontCache;
  DrawingLayerState Drawing;
  DWORD dwModeValue;  // the two mode words of service 56
  DWORD dwModeFlags;
  DWORD dwJobFlags;
  HBITMAP hDocBitmap;
  SURFOBJ* hDocLockedSurface;
  ClipMemo Clip;
  DWORD dwDrawingState[2];
  DeviceBridges Bridges;            // upward tables of the layers below the PDL module
  const JobControl* pJobControl;    // the job-section run in progress; null outside one
  const ProfileView* pProfileView;  // what the model profiles read of the PDL module; set at enable
  DeviceSources Sources;            // what the device was built from: the driver's own or its host's
  WorkFileObject* pHeldWorkFile;    // the work file of a held document, from its start to its end
  ColourTransformList ColourTransforms;
  DWORD dwReserved;  // keeps the tail signature the fixed part's last word
  DWORD dwTailSignature;
};

// The fixed part's size; the PDL module's state starts right behind it.
inline constexpr SIZE_T PDEV_FIXED_SIZE = sizeof(PDEV);

inline PVOID PDEV_PdlStateAddress(PDEV* pdev) { return reinterpret_cast<BYTE*>(pdev) + PDEV_FIXED_SIZE; }

// Whether both signatures hold.
inline BOOL PDEV_HasSignatures(const PDEV* pdev) {
  return pdev != nullptr && pdev->services.dwSignature == PDEV_SIGNATURE && pdev->dwTailSignature == PDEV_SIGNATURE;
}

static_assert(offsetof(PDEV, dwTailSignature) + sizeof(DWORD) == sizeof(PDEV),
              "the tail signature is the last word of the fixed part, right before the PDL state");
static_assert(offsetof(PDEV, services) == 0, "the services block is the head of the PDEV");
