// The PDL module's side of the core: the query function that hands out its three tables of
// (index, function) pairs, and the lifecycle entries the core calls through the first of them.
// The PDL module implements PDL_QueryInterface; the core only reads what it returns.
#pragma once

#include "plat/basetypes.h"
#include "plat/ddi.h"

struct PDEV;
struct GDIINFO;
struct DEVINFO;
struct SURFOBJ;

// One (index, function) pair of any function table handed over between modules.
struct FunctionPair {
  DWORD iIndex;
  PFN pfn;
};

// What a table query returns: {version, count, address of `cPairs` pairs}.
struct FunctionTableRecord {
  DWORD dwVersion;
  DWORD cPairs;
  const FunctionPair* pPairs;
};

inline constexpr DWORD FUNCTION_TABLE_VERSION = 1;

// Kinds of PDL_QueryInterface.
inline constexpr DWORD PDL_TABLE_LIFECYCLE = 0;   // lifecycle entries, indices 0..28
inline constexpr DWORD PDL_TABLE_DRAW_HOOKS = 1;  // graphics slots, slot-index map of the slot table
inline constexpr DWORD PDL_TABLE_PRIMITIVES = 2;  // page-description primitives 0..48

// The PDL module's query: with cbResult below sizeof(FunctionTableRecord) it writes nothing and
// fails; otherwise it stores {1, count, table} (count 0 and no table for an unknown kind).
using PFN_PDL_QueryInterface = BOOL (*)(LPCWSTR pszPrinterName, DWORD dwKind, DWORD dwVersion, DWORD cbResult,
                                        FunctionTableRecord* pResult);
BOOL PDL_QueryInterface(LPCWSTR pszPrinterName, DWORD dwKind, DWORD dwVersion, DWORD cbResult,
                        FunctionTableRecord* pResult);

// Lifecycle indices (kind 0). The core calls the optional ones only when the module lists them.
enum PdlLifecycleIndex : DWORD {
  PDL_GET_STATE_SIZE = 0,
  PDL_ENABLE_PDEV = 1,
  PDL_DISABLE_PDEV = 2,
  PDL_FILL_GDIINFO = 3,
  PDL_FILL_DEVINFO = 4,
  PDL_GET_CAPS_BLOCK = 5,
  PDL_GET_DEVICE_FONTS = 6,
  PDL_SURFACE_HOOK = 7,
  PDL_SURFACE_HOOK2 = 8,
  PDL_START_DOC = 9,
  PDL_START_PAGE = 10,
  PDL_SEND_PAGE = 11,
  PDL_END_DOC = 12,
  PDL_RESET_PDEV = 13,
  PDL_ESCAPE = 14,
  PDL_FONT_MANAGEMENT = 15,
  PDL_QUERY_DEVICE_SUPPORT = 16,
  PDL_BAND_OUTPUT = 17,
  PDL_BAND_START = 18,
  PDL_CREATE_COLOR_TRANSFORM = 19,
  PDL_DELETE_COLOR_TRANSFORM = 20,
  PDL_QUERY_DEVICE_INFO = 21,
  PDL_GET_GLYPH_WIDTH = 22,
  PDL_GET_GLYPH_SET = 23,
  PDL_GET_GLYPH_MODE = 24,
  PDL_DOC_START_HOOK = 25,
  PDL_DOC_END_HOOK = 26,
  PDL_GET_PRINTABLE_AREA = 27,
  PDL_ORIENTATION_CHANGED = 28,
};
inline constexpr DWORD PDL_LIFECYCLE_COUNT = 29;

// Signatures of the lifecycle entries the core calls.
using PFN_PdlGetStateSize = ULONG (*)();
using PFN_PdlEnablePDEV = BOOL (*)(PDEV* pdev, PVOID pState);
using PFN_PdlDisablePDEV = void (*)(PDEV* pdev, PVOID pState);
using PFN_PdlFillGdiInfo = BOOL (*)(PDEV* pdev, ULONG cb, GDIINFO* pGdiInfo);
using PFN_PdlFillDevInfo = BOOL (*)(PDEV* pdev, ULONG cb, DEVINFO* pDevInfo);
using PFN_PdlGetCapsBlock = BOOL (*)(PDEV* pdev, ULONG cb, DWORD* pCaps);
using PFN_PdlGetDeviceFonts = BOOL (*)(PDEV* pdev, HDEV hdev, PVOID** ppFonts, ULONG* pcFonts);
using PFN_PdlStartDoc = BOOL (*)(PDEV* pdev);
using PFN_PdlStartPage = BOOL (*)(PDEV* pdev);
using PFN_PdlSendPage = BOOL (*)(PDEV* pdev, SURFOBJ* pso);
using PFN_PdlEndDoc = BOOL (*)(PDEV* pdev, FLONG fl);
using PFN_PdlResetPDEV = BOOL (*)(PDEV* pdevOld, PDEV* pdevNew);
using PFN_PdlEscape = ULONG (*)(PDEV* pdev, SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut,
                                DWORD* pbHandled);
using PFN_PdlQueryDeviceInfo = BOOL (*)(PDEV* pdev, ULONG iKind, PVOID pvOut);
using PFN_PdlGetPrintableArea = BOOL (*)(PDEV* pdev, PVOID pFilterRecord);
using PFN_PdlOrientationChanged = BOOL (*)(PDEV* pdev, PVOID pState, ULONG ulAngle);
