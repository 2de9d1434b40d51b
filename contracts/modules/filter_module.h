// The DDI filter module: an optional sibling module of the driver directory that sits in front of
// the driver's own DDI implementation. When the devmode asks for it, each device gets a filter
// PDEV from the module, and the routers of the DDI table hand the calls to the module's entries,
// which reach the driver's own implementations through the list the driver fills in.
#pragma once

#include "plat/basetypes.h"
#include "plat/ddi.h"

struct PDEV;

// Entries of the filter table the module's GetSPFNTBL(1) returns; NULL: not handled.
enum FilterEntry : DWORD {
  FLT_ENABLE_PDEV = 0,
  FLT_COMPLETE_PDEV = 1,
  FLT_RESET_PDEV = 2,
  FLT_DISABLE_PDEV = 3,
  FLT_ENABLE_SURFACE = 4,
  FLT_DISABLE_SURFACE = 5,
  FLT_START_DOC = 6,
  FLT_END_DOC = 7,
  FLT_START_PAGE = 8,
  FLT_SEND_PAGE = 9,
  FLT_REALIZE_BRUSH = 10,
  FLT_BITBLT = 11,
  FLT_COPYBITS = 12,
  FLT_STRETCHBLT = 13,
  FLT_FILLPATH = 14,
  FLT_PAINT = 15,
  FLT_STROKE_AND_FILL_PATH = 16,
  FLT_STROKEPATH = 17,
  FLT_TEXTOUT = 18,
  FLT_DRAWESCAPE = 19,
  FLT_ESCAPE = 20,
  FLT_GRADIENTFILL = 21,
  FLT_STRETCHBLTROP = 22,
  FLT_PLGBLT = 23,
  FLT_ALPHABLEND = 24,
  FLT_TRANSPARENTBLT = 25,
  FLT_ICM_CREATE_TRANSFORM = 26,
  FLT_ICM_DELETE_TRANSFORM = 27,
};
inline constexpr DWORD FILTER_TABLE_ENTRIES = 28;
using FilterTable = PFN[FILTER_TABLE_ENTRIES];
using PFN_GetSPFNTBL = const PFN* (*)(DWORD dwVersion);

// The driver's own implementations handed to the filter module, in this order.
enum DriverDdiListEntry : DWORD {
  DDL_EnableDriver,
  DDL_DisableDriver,
  DDL_EnablePDEV,
  DDL_CompletePDEV,
  DDL_ResetPDEV,
  DDL_DisablePDEV,
  DDL_EnableSurface,
  DDL_DisableSurface,
  DDL_StartDoc,
  DDL_EndDoc,
  DDL_StartPage,
  DDL_SendPage,
  DDL_StartBanding,
  DDL_NextBand,
  DDL_QueryFont,
  DDL_QueryFontTree,
  DDL_QueryFontData,
  DDL_RealizeBrush,
  DDL_LineTo,
  DDL_BitBlt,
  DDL_CopyBits,
  DDL_StretchBlt,
  DDL_FillPath,
  DDL_Paint,
  DDL_StrokeAndFillPath,
  DDL_StrokePath,
  DDL_TextOut,
  DDL_DrawEscape,
  DDL_Escape,
  DDL_DitherColor,
  DDL_GetGlyphMode,
  DDL_FontManagement,
  DDL_QueryAdvanceWidths,
  DDL_GradientFill,
  DDL_QueryDeviceSupport,
  DDL_AlphaBlend,
  DDL_TransparentBlt,
  DDL_StretchBltROP,
  DDL_PlgBlt,
  DDL_IcmCreateColorTransform,
  DDL_IcmDeleteColorTransform,
  DDL_IcmCheckBitmapBits,
  DDL_COUNT
};
static_assert(DDL_COUNT == 42, "the list holds 42 entry points");

struct DriverDdiList {
  DWORD cbSize;  // the list's byte size
  PFN apfn[DDL_COUNT];
};

// The words the driver fills at the start of every filter PDEV (and refills on reset).
struct FilterPdevHead {
  const DriverDdiList* pDdiList;  // 0
  PVOID pUiData400;               // 1: UI data kind 0x400 (driver heap) or NULL
  PVOID pUiData42F;               // 2: UI data kind 0x42F (driver heap) or NULL
  PVOID pExportedDevmode;         // 3: the device's exported devmode (driver heap)
  DWORD cbExportedDevmode;        // 4
  DWORD dwUiData412;              // 5: low 16 bits 1 when kind 0x412 answered 1
  DWORD adwFilterRecord[4];       // 6..9: the PDL module's four words of the filter record
  DWORD dwHostKind;               // 10
  LPCWSTR pszDriverDir;           // 11
};

// Host kinds of word 10.
inline constexpr DWORD FILTER_HOST_OTHER = 0;
inline constexpr DWORD FILTER_HOST_BINDER = 1;
inline constexpr DWORD FILTER_HOST_READER = 2;

// UI data kinds of the driver UI module and the word of kind 0x400 that asks for kind 0x42F.
inline constexpr DWORD UI_DATA_MAIN = 0x400;
inline constexpr DWORD UI_DATA_EXTRA = 0x42F;
inline constexpr DWORD UI_DATA_FLAG = 0x412;
inline constexpr DWORD UI_DATA_MAIN_EXTRA_WORD = 62;
inline constexpr DWORD UI_OP_SIZE = 0;
inline constexpr DWORD UI_OP_FETCH = 2;
using PFN_KyrelDeviceModeW = DWORD (*)(DWORD, LPCWSTR, DWORD, DWORD, DWORD, PVOID, PVOID);
