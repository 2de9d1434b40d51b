/*
 * Describes the printer to the graphics engine by filling GDIINFO and DEVINFO from the devmode,
 * the printer description and the device state. Page geometry comes from the description's paper
 * entry when one matches, otherwise from the sizes stored in the devmode, and is turned for
 * landscape in both cases. Both builders work on a local structure and copy it out only on
 * success, up to the size the caller gives. The default palette also passes through the device,
 * which holds the handle so that a rebuild can delete the old one.
 */
#include "core/device/device_caps.h"
#include "contracts/config/devmode_items.h"
#include "runtime/driver_state.h"

#include <algorithm>
#include <cstring>

#include "contracts/config/driver_config_interface.h"
#include "config/qmd/qmd_description.h"
#include "contracts/device/pdev.h"
#include "plat/codepage.h"
#include "plat/engine.h"
#include "plat/spooler.h"

namespace {

constexpr DWORD kDescColourFeature = 0x2000001;
// The same value as DMPAPER_USER: the page is measured by the devmode and not looked up in the
// description.
constexpr DWORD kUserDefinedPaper = 256;

constexpr LONGLONG kMicrometresPerInch = 25400;

struct CodePageCharSet {
  UINT uCodePage;
  BYTE bCharSet;
};
// Windows code pages with their GDI character sets, for example 932 (Japanese) with 128,
// SHIFTJIS_CHARSET.
constexpr CodePageCharSet kCharSets[] = {
    {1252, 0},   {932, 128},  {949, 129},  {1361, 130}, {936, 134},  {950, 136},  {1255, 177},
    {1256, 178}, {1253, 161}, {1254, 162}, {1257, 186}, {1250, 238}, {1251, 204}, {874, 222},
};

// COLORINFO holds fixed-point values with four decimals: 3127 and 3290 are the white point x
// 0.3127, y 0.3290.
const COLORINFO kDeviceColours = {
    {6380, 3350, 0},
    {2345, 6075, 0},
    {1410, 932, 0},
    {2000, 2450, 0},
    {5210, 2100, 0},
    {4750, 5100, 0},
    {3127, 3290, 0},
    0,
    0,
    0,
    585,
    120,
    0,
    0,
    0,
    10000,
};

const DEVMODEW* Devmode(const PDEV* pdev) { return static_cast<const DEVMODEW*>(pdev->pDevmode); }

// dmPrintQuality can also hold a negative quality code in place of a resolution, and a missing
// devmode gives 0. The CAPS functions that build the geometry therefore refuse anything not above
// 0.
LONG DeviceDpi(const PDEV* pdev) { return Devmode(pdev) != nullptr ? Devmode(pdev)->dmPrintQuality : 0; }

bool IsLandscape(const PDEV* pdev) {
  const DEVMODEW* dm = Devmode(pdev);
  // The orientation counts only when dmFields marks it as set; otherwise the page is portrait.
  return dm != nullptr && (dm->dmFields & DM_ORIENTATION) != 0 && dm->dmOrientation == 2;
}

bool ReadProperty(PDEV* pdev, DWORD dwId, void* pvBuffer, DWORD cb) {
  DriverConfigInterface* config = pdev->pConfig;
  // Without a configuration interface the buffer is not touched, so callers set their variables to
  // a usable value first.
  if (config == nullptr || config->GetDevmodeProperty == nullptr) return false;
  return config->GetDevmodeProperty(config, static_cast<DEVMODEW*>(pdev->pDevmode), dwId, pvBuffer, cb) != FALSE;
}

const PrinterDescription* Description(const PDEV* pdev) {
  return static_cast<const PrinterDescription*>(pdev->pDescription);
}

const PaperEntry* FindDescriptionPaper(const PDEV* pdev, WORD wPaperId) {
  const PrinterDescription* d = Description(pdev);
  if (d == nullptr || d->device.papers.items == nullptr) return nullptr;
  // The first entry with the id wins if it is listed twice.
  for (WORD i = 0; i < d->device.papers.count; ++i) {
    if (d->device.papers.items[i].paper == wPaperId) return &d->device.papers.items[i];
  }
  return nullptr;
}

LONG HighestResolution(const PDEV* pdev) {
  const PrinterDescription* d = Description(pdev);
  if (d == nullptr || d->device.resolutions.items == nullptr) return 0;
  LONG lHighest = 0;
  for (WORD i = 0; i < d->device.resolutions.count; ++i) {
    // Read as signed, so a value of 0x8000 or more turns negative and cannot become the highest.
    // An empty list gives 0, which FillDescriptionGeometry refuses.
    lHighest = std::max<LONG>(lHighest, static_cast<SHORT>(d->device.resolutions.items[i].dotsPerInch));
  }
  return lHighest;
}

// Devmode sizes in tenths of a millimetre to device pixels, through micrometres.
LONG Pixels(LONG lDpi, LONG lTenths) {
  // A width of 2100 tenths at 600 dpi is 210000 micrometres and gives 4960 pixels, with the
  // fraction dropped. The product is formed in 64 bits so that large sheets at high resolutions do
  // not overflow.
  return static_cast<LONG>(static_cast<LONGLONG>(lDpi) * (static_cast<LONGLONG>(lTenths) * 100) / kMicrometresPerInch);
}

// Width in millimetres, rounded half up, of a pixel count at a resolution.
ULONG Millimetres(LONG lPixels, LONG lDpi) {
  // Counts in sixteenths of a millimetre, as 40640 / 100 is 25.4 * 16. For 4960 pixels at 600 dpi
  // that is 3359; 3359 / 8 + 1 is 420, and half of it 210. The resolution must not be 0.
  ULONGLONG ull = static_cast<ULONGLONG>(static_cast<ULONG>(lPixels)) * 40640 / (static_cast<ULONGLONG>(lDpi) * 100);
  return static_cast<ULONG>((ull / 8 + 1) / 2);
}

BOOL FillUserGeometry(PDEV* pdev, LONG lDpi, GDIINFO* gi) {
  LONG size[2] = {};
  LONG area[4] = {};
  ReadProperty(pdev, DM_Id(DevmodeItem::DocumentPaperSize), size, sizeof(size));
  ReadProperty(pdev, DM_Id(DevmodeItem::DocumentPrintableArea), area, sizeof(area));
  const LONG w = size[0], h = size[1];
  const LONG l = area[0], t = area[1], r = area[2], b = area[3];
  if (!IsLandscape(pdev)) {
    gi->szlPhysSize = {Pixels(lDpi, w), Pixels(lDpi, h)};
    gi->ptlPhysOffset = {Pixels(lDpi, l), Pixels(lDpi, t)};
    // The area holds edges, not margins. Each edge is converted on its own before subtracting, so
    // offset plus extent lands exactly on the converted far edge.
    gi->ulHorzRes = static_cast<ULONG>(Pixels(lDpi, r) - Pixels(lDpi, l));
    gi->ulVertRes = static_cast<ULONG>(Pixels(lDpi, b) - Pixels(lDpi, t));
  } else {
    gi->szlPhysSize = {Pixels(lDpi, h), Pixels(lDpi, w)};
    // The turned page starts at the portrait bottom edge, so the unprintable strip below the area
    // becomes the left offset. With h 2970 and b 2900 that is 70 tenths.
    gi->ptlPhysOffset = {Pixels(lDpi, h - b), Pixels(lDpi, l)};
    gi->ulHorzRes = static_cast<ULONG>(Pixels(lDpi, b) - Pixels(lDpi, t));
    gi->ulVertRes = static_cast<ULONG>(Pixels(lDpi, r) - Pixels(lDpi, l));
  }
  gi->ulHorzSize = Millimetres(static_cast<LONG>(gi->ulHorzRes), lDpi);
  gi->ulVertSize = Millimetres(static_cast<LONG>(gi->ulVertRes), lDpi);
  return TRUE;
}

BOOL FillDescriptionGeometry(PDEV* pdev, const PaperEntry& paper, GDIINFO* gi) {
  const LONG lHighest = HighestResolution(pdev);
  if (lHighest <= 0) return FALSE;
  const LONGLONG scale = pdev->dwResScale;
  // The scale is in thousandths: 500 halves the description's pixel counts. Sums are formed before
  // scaling, so the fraction is dropped once and not for each part.
  auto s = [scale](LONGLONG v) { return static_cast<LONG>(v * scale / 1000); };
  // The driver interface reads a negative size as micrometres, hence the minus sign. 4800 pixels
  // at a highest resolution of 600 give -203200, or 203.2 mm. The unscaled count is used because
  // the description is measured at its highest resolution.
  auto micrometres = [lHighest](LONGLONG v) { return static_cast<ULONG>(static_cast<LONG>(v * -25400 / lHighest)); };
  const PaperGeometry& g = paper.geometry;
  const LONGLONG W = static_cast<LONG>(g.printableSize.a), H = static_cast<LONG>(g.printableSize.b);
  const LONGLONG L = static_cast<LONG>(g.printableMargins.left), T = static_cast<LONG>(g.printableMargins.top);
  const LONGLONG R = static_cast<LONG>(g.printableMargins.right), B = static_cast<LONG>(g.printableMargins.bottom);
  if (!IsLandscape(pdev)) {
    gi->szlPhysSize = {s(W + L + R), s(H + T + B)};
    gi->ulHorzRes = static_cast<ULONG>(s(W));
    gi->ulVertRes = static_cast<ULONG>(s(H));
    gi->ptlPhysOffset = {s(L), s(T)};
    gi->ulHorzSize = micrometres(W);
    gi->ulVertSize = micrometres(H);
  } else {
    gi->szlPhysSize = {s(H + T + B), s(W + L + R)};
    gi->ulHorzRes = static_cast<ULONG>(s(H));
    gi->ulVertRes = static_cast<ULONG>(s(W));
    // Same turn as in FillUserGeometry: the bottom margin becomes the left offset and the left
    // margin the top one.
    gi->ptlPhysOffset = {s(B), s(L)};
    gi->ulHorzSize = micrometres(H);
    gi->ulVertSize = micrometres(W);
  }
  return TRUE;
}

bool DescriptionHasColour(PDEV* pdev) {
  DriverConfigInterface* config = pdev->pConfig;
  if (config == nullptr || config->GetDescProperty == nullptr) return false;
  return config->GetDescProperty(config, kDescColourFeature) != 0;
}

}  // namespace

BYTE CAPS_CharSetOfCodePage(UINT uCodePage) {
  for (const CodePageCharSet& entry : kCharSets) {
    if (entry.uCodePage == uCodePage) return entry.bCharSet;
  }
  // An unlisted code page falls back to 0, ANSI_CHARSET, which is also the entry for 1252.
  return 0;
}

BOOL CAPS_FillPageGeometry(PDEV* pdev, GDIINFO* gi) {
  const LONG lDpi = DeviceDpi(pdev);
  if (lDpi <= 0) return FALSE;
  // Both are cleared first because only a WORD is read into each.
  DWORD dwKind = 0, dwPaperId = 0;
  ReadProperty(pdev, DM_Id(DevmodeItem::DocumentPaperKind), &dwKind, sizeof(WORD));
  ReadProperty(pdev, DM_Id(DevmodeItem::DocumentPaperId), &dwPaperId, sizeof(WORD));
  const PaperEntry* paper =
      dwKind != kUserDefinedPaper ? FindDescriptionPaper(pdev, static_cast<WORD>(dwPaperId)) : nullptr;
  // A paper id that the description does not list also ends up with the devmode's own sizes.
  BOOL bResult = paper != nullptr ? FillDescriptionGeometry(pdev, *paper, gi) : FillUserGeometry(pdev, lDpi, gi);
  // The panning size equals the page size, as there is no larger desktop to pan over.
  gi->ulPanningHorzRes = gi->ulHorzRes;
  gi->ulPanningVertRes = gi->ulVertRes;
  return bResult;
}

BOOL CAPS_BuildDefaultGdiInfo(PDEV* pdev, ULONG cb, GDIINFO* pGdiInfo) {
  if (pdev == nullptr || pGdiInfo == nullptr) return FALSE;
  GDIINFO gi;
  std::memset(&gi, 0, sizeof(gi));
  const LONG lDpi = DeviceDpi(pdev);
  if (lDpi <= 0 || !CAPS_FillPageGeometry(pdev, &gi)) return FALSE;
  const ULONG ulDpi = static_cast<ULONG>(lDpi);
  gi.ulVersion = 0x500;
  gi.ulTechnology = DT_RASPRINTER;
  gi.cBitsPixel = pdev->wRenderBpp == 24 ? 24 : 1;
  gi.cPlanes = 1;
  // Two colours are reported only for a one-bit surface without colour; a colour device reports 8
  // whatever its depth.
  if (DescriptionHasColour(pdev) && pdev->bColor) {
    gi.ulNumColors = 8;
  } else {
    gi.ulNumColors = pdev->wRenderBpp == 24 ? 8 : 2;
  }
  gi.ulLogPixelsX = gi.ulLogPixelsY = ulDpi;
  gi.ulAspectX = gi.ulAspectY = ulDpi;
  // The diagonal is the resolution times the square root of 2: 600 gives 848.
  gi.ulAspectXY = ulDpi * 1414 / 1000;
  gi.xStyleStep = gi.yStyleStep = 1;
  gi.denStyleStep = lDpi / 25;
  gi.ciDevice = kDeviceColours;
  gi.ulHTPatternSize = CAPS_DEFAULT_HT_PATTERN_SIZE;
  gi.ulHTOutputFormat = pdev->bColor ? HT_FORMAT_24BPP : HT_FORMAT_1BPP;
  gi.flHTFlags = HT_FLAG_HAS_BLACK_DYE;
  // A caller with a shorter structure gets just the leading part that fits.
  std::memcpy(pGdiInfo, &gi, std::min<SIZE_T>(cb, sizeof(gi)));
  return TRUE;
}

BOOL CAPS_BuildDefaultDevInfo(PDEV* pdev, ULONG cb, DEVINFO* pDevInfo, ULONG ulPatternSize) {
  if (pdev == nullptr || pDevInfo == nullptr) return FALSE;
  DEVINFO di;
  std::memset(&di, 0, sizeof(di));

  if (pdev->wRenderPath == 0) {
    di.flGraphicsCaps = pdev->wOutputBpp == 1 ? 0x1000843F : 0x1000011F;
  } else {
    di.flGraphicsCaps = pdev->wOutputBpp == 1 ? 0x8430 : 0x15E;
  }
  DWORD dwFlags = 0;
  // Either test alone is enough to forbid journaling: flags that can be read and have bit 0x10000
  // clear, or output mode 2. A property that cannot be read does not set it.
  if (ReadProperty(pdev, DM_Id(DevmodeItem::RenderingFlags), &dwFlags, sizeof(dwFlags)) && (dwFlags & 0x10000) == 0) {
    di.flGraphicsCaps |= GCAPS_DONTJOURNAL;
  }
  DWORD dwMode = 0;
  if (ReadProperty(pdev, DM_Id(DevmodeItem::OutputMode), &dwMode, sizeof(WORD)) && dwMode == 2)
    di.flGraphicsCaps |= GCAPS_DONTJOURNAL;
  di.flGraphicsCaps |= GCAPS_SCREENPRECISION;
  // A colour device offers colour management. The DDI table carries every colour-managed entry
  // the engine then calls (its test holds it to that): a refused call would lose the bitmap.
  if (pdev->bColor) di.flGraphicsCaps |= GCAPS_ICM;

  // Ten points at the device resolution: 600 dpi gives -83. The negative sign asks for character
  // height and not cell height.
  di.lfDefaultFont.lfHeight = DeviceDpi(pdev) * -10 / 72;
  di.lfDefaultFont.lfWeight = 400;
  di.lfDefaultFont.lfCharSet = CAPS_CharSetOfCodePage(GetACP());
  di.lfDefaultFont.lfPitchAndFamily = 0x11;
  di.lfAnsiVarFont = di.lfDefaultFont;
  di.lfAnsiFixFont = di.lfDefaultFont;

  // The palette of an earlier call is deleted before a new one is made, or it would leak. Clearing
  // the field keeps a deleted handle from staying behind if the creation below fails.
  if (pdev->hpal != nullptr) {
    EngDeletePalette(pdev->hpal);
    pdev->hpal = nullptr;
  }
  HPALETTE hpal;
  if (pdev->wOutputBpp == 24) {
    di.iDitherFormat = BMF_24BPP;
    hpal = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  } else {
    di.iDitherFormat = BMF_1BPP;
    // Two neighbouring pattern numbers share one cell size: 0 and 1 give 2, 6 and 7 give 8.
    const USHORT cDither = static_cast<USHORT>(2 * ((ulPatternSize & 0xF) / 2 + 1));
    di.cxDither = di.cyDither = cDither;
    // The order fixes the meaning of a bit in the one-bit surface: 0 is black and 1 is white.
    ULONG aulColours[2] = {0x000000, 0xFFFFFF};
    hpal = EngCreatePalette(PAL_INDEXED, 2, aulColours, 0, 0, 0);
  }
  if (hpal == nullptr) return FALSE;
  di.hpalDefault = hpal;
  pdev->hpal = hpal;
  std::memcpy(pDevInfo, &di, std::min<SIZE_T>(cb, sizeof(di)));
  return TRUE;
}
