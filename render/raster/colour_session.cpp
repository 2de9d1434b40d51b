// The colour session: the engines a renderer's colours go through (the ICC post-conversion and
// matching objects, the PDL module's byte translation table, the LUT conversion engine and the
// halftoning engine), created on demand, each at most once, and the conversions over them.
#include "render/raster/colour_session.h"

#include "contracts/device/driver_services.h"
#include "contracts/function_cast.h"
#include "contracts/services/halftone_interface.h"
#include "contracts/services/lut_conversion_interface.h"
#include "contracts/device/pdev.h"
#include "render/raster/raster_services.h"
#include "contracts/services/service_objects.h"
#include "plat/heap.h"
#include "render/raster/colour_session_calls.h"

namespace {

// Size of the one parameter block that the LUT and the halftone engine are both set up from.
constexpr SIZE_T kEngineParameterBytes = 98704;
constexpr ULONG kDeviceInfoEngineParameters = 1;
constexpr ULONG kDeviceInfoMatchingParameters = 2;
constexpr ULONG kDeviceInfoTranslationTable = 8;

// Entries of the ICC post-conversion object (interface 11) and of the matching engine (3).
constexpr unsigned kPostMapScanline = 1;
constexpr unsigned kPostMapColour = 2;
constexpr unsigned kPostIsActive = 3;
constexpr unsigned kPostSetup = 4;
constexpr unsigned kIccDefaultRecord = 5;
constexpr unsigned kIccCreate = 6;
constexpr unsigned kIccLutDescriptor = 7;
constexpr unsigned kIccObjectValue = 10;
constexpr unsigned kRelease = 0;
constexpr SIZE_T kIccRecordBytes = 4096;
constexpr SIZE_T kLutDescriptorWords = 64;

using PFN_QueryDeviceInfo = BOOL (*)(PDEV*, ULONG, PVOID);

// A hook that the PDL module does not supply counts as FALSE. Callers put defaults into pvOut
// first, so a query that leaves it alone leaves those defaults in force.
BOOL QueryDeviceInfo(PDEV* pdev, ULONG ulQuery, PVOID pvOut) {
  auto query = EntryAs<PFN_QueryDeviceInfo>(pdev->pfnPdlHook.pfnQueryDeviceInfo);
  return query != nullptr && query(pdev, ulQuery, pvOut);
}

// Fetches entry i of an object's function table as type F. The compiler cannot check F against the
// real entry, so the signature at each use has to match it; callers test the result for null
// before the call.
template <typename F>
F Entry(PVOID object, unsigned i) {
  return EntryAs<F>(EntryAt(object, i));
}

// Clearing the pointer keeps a second close from releasing the object twice and lets a later open
// create it anew.
void Release(PVOID* ppObject) {
  if (*ppObject == nullptr) return;
  if (auto release = Entry<void (*)(PVOID)>(*ppObject, kRelease)) release(*ppObject);
  *ppObject = nullptr;
}

// The cast holds because pLutEngine is filled here only by the QIF_LUT_CONVERSION query. Null is
// not tested; callers do that first.
LutConversionInterface* Lut(const ColourSession* session) {
  return static_cast<LutConversionInterface*>(session->pLutEngine);
}

HalftoneInterface* Halftone(const ColourSession* session) {
  return static_cast<HalftoneInterface*>(session->pHalftoneEngine);
}

// Sets the post-conversion object up for the request; TRUE when ICC matching then applies.
bool PostConversionActive(ColourSession* session, const ColourRequest* request) {
  PVOID post = session->pIccPostConversion;
  // Setup runs again for each colour or line, because the object id, mode and matching object may
  // differ between requests. The active test and the mapping entries receive no request, so they
  // depend on this call having come first.
  if (auto setup = Entry<BOOL (*)(PVOID, PVOID, PVOID, LONG, LONG)>(post, kPostSetup)) {
    setup(post, session->pIccEngine, reinterpret_cast<PVOID>(request->ulFourth), static_cast<LONG>(request->dwObjectId),
          static_cast<LONG>(request->dwMode));
  }
  auto active = Entry<BOOL (*)(PVOID)>(post, kPostIsActive);
  return active != nullptr && active(post) != 0;
}

// One table serves all three channels: 0x00112233 becomes table[0x11], table[0x22], table[0x33] in
// the same places. The top byte comes out as zero, so a translated colour can never equal
// CLR_NO_COLOUR.
DWORD TranslateColour(const BYTE* table, DWORD dwColour) {
  return static_cast<DWORD>(table[(dwColour >> 16) & 0xFF]) << 16 |
         static_cast<DWORD>(table[(dwColour >> 8) & 0xFF]) << 8 | table[dwColour & 0xFF];
}

// The LUT engine keeps these options between calls, so they are set before each conversion or
// channel mode that depends on the request. Here the fourth field is passed as a 32-bit value,
// whereas the post-conversion setup reads it as a pointer.
void ConfigureLut(LutConversionInterface* lut, const ColourRequest* request) {
  lut->entries.pfnSetOptions(lut, static_cast<LONG>(request->dwObjectId), static_cast<LONG>(request->dwMode),
                             static_cast<DWORD>(request->ulFourth));
}

bool OpenIccEngine(PDEV* pdev, ColourSession* session) {
  if (!RndSvc_QueryInterface(pdev, QIF_PRINTER_COLOR_MATCHING, &session->pIccEngine) ||
      session->pIccEngine == nullptr) {
    // Back to null, so that the next open asks for the interface again.
    session->pIccEngine = nullptr;
    return false;
  }
  // The record is built in layers: zeros, then the engine's defaults, then what the PDL module
  // changes. Creation comes last because it consumes the finished record.
  BYTE record[kIccRecordBytes] = {};
  if (auto defaults = Entry<BOOL (*)(PVOID, PVOID)>(session->pIccEngine, kIccDefaultRecord)) {
    defaults(session->pIccEngine, record);
  }
  QueryDeviceInfo(pdev, kDeviceInfoMatchingParameters, record);
  if (auto create = Entry<BOOL (*)(PVOID, PVOID, DWORD)>(session->pIccEngine, kIccCreate)) {
    create(session->pIccEngine, record, 0);
  }
  return true;
}

// The defaults leave the engine's ink limits at 0 percent, which the highest module levels apply
// to every colour: no ink at all. The printer's own limits are in its module's tables, so the
// engine's clamps stay open unless the PDL module's adjustment sets them.
void OpenInkLimits(BYTE* block) {
  // Each limit is written as four bytes, low byte first: 100 becomes 0x64, 0, 0, 0. Bytes are used
  // because the block is an untyped buffer.
  constexpr DWORD kFullInk = 100;
  for (DWORD ch = 0; ch < 4; ++ch) {
    BYTE* at = block + LUT_SETUP_ENGINE_VALUES + 4 * ch;
    for (DWORD b = 0; b < 4; ++b) at[b] = static_cast<BYTE>(kFullInk >> (8 * b));
  }
}

}  // namespace

// Each step is skipped when its pointer is already set, so a repeated open only fills the gaps.
// The ICC engine has to come before the LUT engine, whose descriptor is read from it.
BOOL ClrSess_Open(PDEV* pdev, ColourSession* session) {
  if (pdev == nullptr || session == nullptr) return FALSE;
  if (session->pIccPostConversion == nullptr &&
      (!RndSvc_QueryInterface(pdev, QIF_COLOR_PIPELINE, &session->pIccPostConversion) ||
       session->pIccPostConversion == nullptr)) {
    session->pIccPostConversion = nullptr;
    return FALSE;
  }
  if (session->pIccEngine == nullptr && !OpenIccEngine(pdev, session)) return FALSE;
  // The table is optional: without it the open still succeeds, and only matching with an inactive
  // post-conversion object has nothing to work with.
  if (session->pbTranslation == nullptr) {
    const BYTE* table = nullptr;
    if (QueryDeviceInfo(pdev, kDeviceInfoTranslationTable, &table)) session->pbTranslation = table;
  }
  // With both engines present there is nothing to set up, and the large parameter block need not
  // be allocated.
  if (session->pLutEngine != nullptr && session->pHalftoneEngine != nullptr) return TRUE;

  // Needed only while the engines are created; every path from here on frees it before returning.
  auto* block = static_cast<BYTE*>(HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, kEngineParameterBytes));
  if (block == nullptr) return FALSE;
  BOOL bResult = TRUE;
  if (session->pLutEngine == nullptr) {
    if (!RndSvc_QueryInterface(pdev, QIF_LUT_CONVERSION, &session->pLutEngine) || session->pLutEngine == nullptr) {
      session->pLutEngine = nullptr;
      HeapFree(pdev->hHeap, 0, block);
      return FALSE;
    }
    LutConversionInterface* lut = Lut(session);
    lut->entries.pfnGetDefaults(lut, block);
    // Has to stand between the defaults, which it overrides, and the PDL module's query, which may
    // still set real limits.
    OpenInkLimits(block);
    QueryDeviceInfo(pdev, kDeviceInfoEngineParameters, block);
    // The descriptor is handed on only if the ICC engine reports that it wrote one; otherwise the
    // LUT engine is created with null in its place.
    DWORD descriptor[kLutDescriptorWords] = {};
    bool bDescriptor = false;
    if (auto write = Entry<BOOL (*)(PVOID, DWORD*)>(session->pIccEngine, kIccLutDescriptor)) {
      bDescriptor = write(session->pIccEngine, descriptor) != 0;
    }
    lut->entries.pfnCreateEngine(lut, block, bDescriptor ? descriptor : nullptr);
  }
  if (session->pHalftoneEngine == nullptr) {
    if (RndSvc_QueryInterface(pdev, QIF_HALFTONE, &session->pHalftoneEngine) && session->pHalftoneEngine != nullptr) {
      HalftoneInterface* halftone = Halftone(session);
      // The block may still hold the LUT engine's values, so the halftone defaults and the PDL
      // module's adjustment are applied again for this engine.
      halftone->entries.pfnGetDefaults(halftone, block);
      QueryDeviceInfo(pdev, kDeviceInfoEngineParameters, block);
      halftone->entries.pfnCreateEngine(halftone, block);
    } else {
      // The LUT engine made above stays in the session although the open now reports FALSE;
      // ClrSess_Close releases it.
      session->pHalftoneEngine = nullptr;
      bResult = FALSE;
    }
  }
  HeapFree(pdev->hHeap, 0, block);
  return bResult;
}

// Works on a partly opened session too, since Release skips null pointers. The translation table
// is not released: the session only borrows the pointer that the PDL module gave it.
void ClrSess_Close(PDEV*, ColourSession* session) {
  if (session == nullptr) return;
  Release(&session->pIccEngine);
  Release(&session->pLutEngine);
  Release(&session->pHalftoneEngine);
  Release(&session->pIccPostConversion);
}

DWORD ClrSess_MatchColor(PDEV*, ColourSession* session, const ColourRequest* request, DWORD dwColour) {
  if (session == nullptr || request == nullptr || session->pIccPostConversion == nullptr) return dwColour;
  // The condition also hands the request to the post-conversion object, which is why the mapping
  // call below needs only the colour. Without a mapping entry the colour passes through unchanged.
  if (PostConversionActive(session, request)) {
    auto map = Entry<DWORD (*)(PVOID, DWORD)>(session->pIccPostConversion, kPostMapColour);
    return map != nullptr ? map(session->pIccPostConversion, dwColour) : dwColour;
  }
  return session->pbTranslation != nullptr ? TranslateColour(session->pbTranslation, dwColour) : CLR_NO_COLOUR;
}

// Converts the line in place. Unlike ClrSess_MatchColor, a missing post-conversion object or
// mapping entry is a failure here and not an unchanged result.
BOOL ClrSess_MatchScanline(PDEV*, ColourSession* session, const ColourRequest* request, BYTE* pbLine, DWORD cPixels) {
  if (session == nullptr || request == nullptr || pbLine == nullptr || session->pIccPostConversion == nullptr) {
    return FALSE;
  }
  if (PostConversionActive(session, request)) {
    auto map = Entry<BOOL (*)(PVOID, BYTE*, DWORD)>(session->pIccPostConversion, kPostMapScanline);
    return map != nullptr && map(session->pIccPostConversion, pbLine, cPixels);
  }
  // The mode limit applies to the table path only, because the pixel step below is known just for
  // modes 0 to 2.
  if (session->pbTranslation == nullptr || request->dwMode > 2) return FALSE;
  // Mode 2 pixels take four bytes, modes 0 and 1 three: pixel 5 starts at byte 20 or at byte 15.
  // The fourth byte of a mode 2 pixel is left as it is.
  const SIZE_T step = request->dwMode == 2 ? 4 : 3;
  for (SIZE_T i = 0; i < cPixels; ++i) {
    BYTE* pixel = pbLine + i * step;
    for (int c = 0; c < 3; ++c) pixel[c] = session->pbTranslation[pixel[c]];
  }
  return TRUE;
}

DWORD ClrSess_ConvertColorCMYK(PDEV* pdev, ColourSession* session, const ColourRequest* request, DWORD dwColour) {
  if (session == nullptr || request == nullptr || session->pLutEngine == nullptr) return CLR_NO_COLOUR;
  LutConversionInterface* lut = Lut(session);
  ConfigureLut(lut, request);
  if (request->dwMode > 2) return CLR_NO_COLOUR;
  const BYTE b0 = dwColour & 0xFF, b1 = (dwColour >> 8) & 0xFF, b2 = (dwColour >> 16) & 0xFF;
  // Mode 0 has red in the low byte, modes 1 and 2 have it in the third. For 0x00112233 red is 0x33
  // in mode 0 and 0x11 in the others; green is the middle byte in all three.
  const BYTE red = request->dwMode == 0 ? b0 : b2;
  const BYTE blue = request->dwMode == 0 ? b2 : b0;
  DWORD out[4] = {};
  if (!lut->entries.pfnConvertOneCMYK(lut, red, b1, blue, &out[0], &out[1], &out[2], &out[3],
                                      static_cast<DWORD>(request->ulFourth))) {
    return CLR_NO_COLOUR;
  }
  // The engine fills 32-bit values; cutting each to a byte keeps one ink from spilling into its
  // neighbour when they are packed.
  for (DWORD& o : out) o &= 0xFF;
  // Outputs 1, 2, 3, 4 pack to 0x01020304 on a colour device and to 0x04030201 otherwise.
  if (RndSvc_IsColourDevice(pdev) == 1) return out[0] << 24 | out[1] << 16 | out[2] << 8 | out[3];
  return out[3] << 24 | out[2] << 16 | out[1] << 8 | out[0];
}

// The scanline conversions below take no request, so the options and channel mode they run under
// are those left in the engine by earlier calls such as this one. ClrSess_ResetConvert resets the
// channel mode.
BOOL ClrSess_SetConvertValue(PDEV*, ColourSession* session, const ColourRequest* request, DWORD dwValue) {
  if (session == nullptr || request == nullptr || session->pLutEngine == nullptr) return FALSE;
  LutConversionInterface* lut = Lut(session);
  ConfigureLut(lut, request);
  return lut->entries.pfnSetChannelMode(lut, dwValue);
}

// Reads from a and writes to b. Without a LUT engine b stays untouched, and the void return gives
// the caller no sign of it.
void ClrSess_ConvertScanline(PDEV*, ColourSession* session, PVOID a, PVOID b) {
  if (session == nullptr || session->pLutEngine == nullptr) return;
  LutConversionInterface* lut = Lut(session);
  lut->entries.pfnConvertLine(lut, static_cast<const BYTE*>(a), static_cast<BYTE*>(b));
}

void ClrSess_ConvertChannelScanline(PDEV*, ColourSession* session, PVOID a, PVOID b) {
  if (session == nullptr || session->pLutEngine == nullptr) return;
  LutConversionInterface* lut = Lut(session);
  lut->entries.pfnConvertChannelLine(lut, static_cast<const BYTE*>(a), b);
}

void ClrSess_ResetConvert(PDEV*, ColourSession* session) {
  if (session == nullptr || session->pLutEngine == nullptr) return;
  LutConversionInterface* lut = Lut(session);
  lut->entries.pfnResetChannelMode(lut);
}

BOOL ClrSess_GetIccObjectValue(PDEV* pdev, ColourSession* session, DWORD dwObjectId, WORD* pwValue) {
  if (pwValue == nullptr) return FALSE;
  *pwValue = 0;
  if (session == nullptr || session->pIccEngine == nullptr) return TRUE;
  // The ICC object answers a 32-bit value; it is read whole and narrowed here, never written
  // into the caller's 16-bit word.
  auto query = Entry<BOOL (*)(PVOID, DWORD, DWORD, DWORD*)>(session->pIccEngine, kIccObjectValue);
  // The caller's word is already 0, so a missing or failing entry returns FALSE with 0 in it.
  // Narrowing keeps the low half: 0x00012345 would be stored as 0x2345.
  DWORD value = 0;
  if (query == nullptr || !query(session->pIccEngine, dwObjectId, RndSvc_GetRenderValue(pdev), &value)) return FALSE;
  *pwValue = static_cast<WORD>(value);
  return TRUE;
}

BOOL ClrSess_GetLutObjectValue(PDEV* pdev, ColourSession* session, DWORD dwObjectId, WORD* pwValue) {
  if (pwValue == nullptr) return FALSE;
  *pwValue = 0;
  if (session == nullptr || session->pLutEngine == nullptr) return TRUE;
  LutConversionInterface* lut = Lut(session);
  // This entry takes a WORD pointer, so the engine writes to the caller's word directly, with no
  // narrowing step as in the ICC query.
  return lut->entries.pfnGetValue(lut, dwObjectId, RndSvc_GetRenderValue(pdev), pwValue);
}

BOOL ClrSess_GetHalftoneObjectValue(PDEV* pdev, ColourSession* session, DWORD dwObjectId, WORD* pwValue) {
  if (pwValue == nullptr) return FALSE;
  *pwValue = 0;
  if (session == nullptr || session->pHalftoneEngine == nullptr) return TRUE;
  HalftoneInterface* halftone = Halftone(session);
  // This engine takes the object id and render value as 16-bit numbers; ids such as 0x8002 and
  // 0x8101 fit unchanged.
  return halftone->entries.pfnGetValue(halftone, static_cast<WORD>(dwObjectId),
                                       static_cast<WORD>(RndSvc_GetRenderValue(pdev)), pwValue);
}

// Without a LUT engine this is FALSE and *pdwResult is not written, whereas the object value
// queries above answer 0 and TRUE.
BOOL ClrSess_TestObjectProperty(PDEV*, ColourSession* session, DWORD dwObjectId, DWORD dwTest, DWORD* pdwResult) {
  if (session == nullptr || session->pLutEngine == nullptr) return FALSE;
  LutConversionInterface* lut = Lut(session);
  return lut->entries.pfnTestProperty(lut, dwObjectId, dwTest, pdwResult);
}
