// The interface of the page-holding rendering modules (digital registration and the two page
// description modules): the table the driver hands the module's QRD_InitInterface, the records
// passed through it, and the signatures the renderer calls the entries with. The module keeps
// the whole page; the renderer asks it for one band after another when the page is sent.
#pragma once

#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "plat/engine_objects.h"

inline constexpr char QRD_INIT_ENTRY[] = "QRD_InitInterface";
inline constexpr DWORD QRD_ENTRY_COUNT = 28;
// The digital-registration module's table: two more entries.
inline constexpr DWORD QRD_REGISTRATION_ENTRY_COUNT = 30;
inline constexpr DWORD QRD_VERSION_PAGE_MODULE = 0x20000;
inline constexpr DWORD QRD_VERSION_EXTENDED = 0x30100;

enum QrdEntry : DWORD {
  QRD_ENTRY_VERSION = 0,
  QRD_ENTRY_ALPHA_BLEND = 2,
  QRD_ENTRY_GRADIENT_FILL = 3,
  QRD_ENTRY_PLG_BLT = 4,
  QRD_ENTRY_STRETCH_BLT_ROP = 5,
  QRD_ENTRY_TRANSPARENT_BLT = 6,
  QRD_ENTRY_BIT_BLT = 7,
  QRD_ENTRY_COPY_BITS = 9,
  QRD_ENTRY_DELETE_SURFACE = 10,
  QRD_ENTRY_CREATE_SURFACE = 11,
  QRD_ENTRY_FILL_PATH = 12,
  QRD_ENTRY_BEGIN_PAGE_OUTPUT = 15,
  QRD_ENTRY_RENDER_NEXT_BAND = 16,
  QRD_ENTRY_PAINT = 17,
  QRD_ENTRY_REALIZE_BRUSH = 18,
  QRD_ENTRY_SET_ROTATION = 19,
  QRD_ENTRY_SET_HALFTONE_TABLES = 20,
  QRD_ENTRY_BAND_NOTIFY = 21,
  QRD_ENTRY_STRETCH_BLT = 22,
  QRD_ENTRY_STROKE_AND_FILL_PATH = 23,
  QRD_ENTRY_STROKE_PATH = 24,
  QRD_ENTRY_TEXT_OUT = 25,
  QRD_ENTRY_ACCEPT_PAGE_INFORMATION = 26,
  QRD_ENTRY_CREATE_SURFACE_EX = 28,
  QRD_ENTRY_SET_SHIFT_POINTS = 29,
};

// The module's answer to the band and page calls.
using QrdModuleSurface = DHSURF;

// Page information: two words of the module, its monochrome word, a word cleared at surface
// enable, the rotation code and the mode code.
struct QrdPageInformation {
  DWORD adwModule[2];
  DWORD dwMonochrome;
  DWORD dwCleared;
  DWORD dwRotationCode;
  DWORD dwModeCode;
};
static_assert(sizeof(QrdPageInformation) == 6 * sizeof(DWORD));

// A band as the module describes it, in the engine's surface-object layout; its first word is
// the module surface.
using QrdBandDescription = SURFOBJ;

// The creation parameters of the digital-registration module's surface.
inline constexpr DWORD QRD_RENDER_VALUE_COPIES = 4;
struct QrdCreationParameters {
  DWORD dwRotationCode;
  DWORD dwPageWord;
  DWORD dwZero;
  DWORD dwModeCode;
  WORD awRenderValue[QRD_RENDER_VALUE_COPIES];
  DWORD dwColourValues;
};

// Per-plane shift points: width, a second word, the plane size in bytes and the C, M, Y, K data.
inline constexpr DWORD QRD_SHIFT_PLANES = 4;
struct QrdShiftPoints {
  DWORD dwWidth;
  DWORD dwSecond;
  DWORD cbPlane;
  BYTE* apbPlane[QRD_SHIFT_PLANES];
};

// Rotation codes of the page-information record.
inline constexpr DWORD QRD_ROTATION_0 = 0;
inline constexpr DWORD QRD_ROTATION_270 = 1;
inline constexpr DWORD QRD_ROTATION_180 = 2;
inline constexpr DWORD QRD_ROTATION_90 = 3;

using PFN_QrdInitInterface = BOOL (*)(PFN* apfnTable);
using PFN_QrdDeleteSurface = BOOL (*)(QrdModuleSurface);
using PFN_QrdBeginPageOutput = BOOL (*)(QrdModuleSurface, QrdPageInformation*, DWORD*);
using PFN_QrdRenderNextBand = BOOL (*)(QrdModuleSurface, QrdBandDescription*, QrdBandDescription*, DWORD*);
using PFN_QrdAcceptPageInformation = BOOL (*)(QrdModuleSurface, QrdPageInformation*);
using PFN_QrdSetRotation = BOOL (*)(QrdModuleSurface, DWORD);
using PFN_QrdSetHalftoneTables = BOOL (*)(QrdModuleSurface, PVOID, PVOID, PVOID, PVOID);
using PFN_QrdBandNotify = BOOL (*)(QrdModuleSurface, POINTL*);
// (band buffer, size in/out, mode id, band rows, callback set, creation parameters, parameter block)
using PFN_QrdCreateSurfaceEx = QrdModuleSurface (*)(PVOID, SIZEL*, DWORD, DWORD, PVOID, const QrdCreationParameters*,
                                                    const BYTE*);
using PFN_QrdSetShiftPoints = BOOL (*)(QrdModuleSurface, DWORD, const QrdShiftPoints*);
