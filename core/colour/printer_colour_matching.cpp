// Printer colour matching (interface 3): the tone module's adjustment, then the ICC engine.
#include <cstring>

#include "colour/icc/icc_engine.h"
#include "contracts/config/devmode_items.h"
#include "contracts/config/driver_config_interface.h"
#include "config/qmd/qmd_query.h"
#include "core/colour/colour_interface_values.h"
#include "core/colour/colour_matching_interfaces.h"
#include "contracts/device/driver_services.h"
#include "contracts/device/pdev.h"
#include "contracts/services/service_objects.h"
#include "plat/heap.h"
#include "plat/spooler.h"
#include "plat/module.h"
#include "core/services/service_functions.h"
#include "core/services/service_providers.h"

namespace {

// The three bytes of a colour held as 0x00BBGGRR.
constexpr DWORD kRgbBits = 0xFFFFFF;

// The page arrangement value that switches tone adjustment off for the object.
constexpr DWORD kArrangementWithoutTone = 4;
constexpr DWORD kDescValueWithFlag = 4;
constexpr WORD kEngineFlagForDesc = 0x8;
constexpr DWORD kCapsIccOff = 1;
constexpr LONG kKeep = -1;
// The engine options: where each value sits.
constexpr DWORD kOptColourOutput = 8, kOptColourFlag = 28, kOptCaller0 = 30, kOptQuality0 = 32, kOptQuality1 = 34,
                kOptCaller1 = 36, kOptCaller2 = 38;
// The three caller parameters are not adjacent: the two quality words at 32 and 34 lie between the
// first and the second. They have to be copied one by one through this table, never as a block.
constexpr DWORD kCallerOffsets[ICCM_CALLER_PARAMS] = {kOptCaller0, kOptCaller1, kOptCaller2};
constexpr WORD kCallerDefaults[ICCM_CALLER_PARAMS] = {1, 0, 0};
// The colour block: each class part's four tone values and its tone switch.
constexpr DWORD kTonePartBytes = 56;
constexpr DWORD kToneValues = 32;
// The switches run backwards while the parts run forwards. Class 0 has its values at 32 and its
// switch at 174, class 1 at 88 and 173, class 2 at 144 and 172.
constexpr DWORD kToneSwitchBase = 174;
constexpr DWORD kLineCodes[ICCM_FORMAT_OPTIONS] = {0, 1, 2, 0, 1, 2};
constexpr DWORD kSingleCodes[ICCM_FORMAT_OPTIONS] = {0, 1, 1, 0, 1, 1};
// The engine tells options 3 to 5 apart for single colours, while the tone module's codes repeat
// after 2. Option 5 is line code 2, tone code 1 and engine code 5.
constexpr DWORD kIccSingleCodes[ICCM_FORMAT_OPTIONS] = {0, 1, 1, 3, 4, 5};

WORD LoadU16(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }
void StoreU16(BYTE* p, WORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}

// Keeps the code tables from being read past their end: an option out of range counts as 0.
DWORD Option(DWORD formatOption) { return formatOption < ICCM_FORMAT_OPTIONS ? formatOption : 0; }

// A class is tone-adjusted when its switch is on and one of its tone values is not 0.
bool ToneAdjusted(const PrinterColourMatching* self, DWORD objectClass) {
  // Only the low two bits choose the class, so 4 is treated as 0. The value 3 has no part in the
  // colour block and is never adjusted.
  const DWORD c = objectClass & 3;
  if (c == 3) return false;
  if (self->abColourBlock[kToneSwitchBase - c] == 0) return false;
  const BYTE* v = self->abColourBlock + kTonePartBytes * c + kToneValues;
  return v[0] != 0 || v[1] != 0 || v[2] != 0 || v[3] != 0;
}

// The handle is null until ICC_Init has started the module, so before that the matching entries
// pass over the tone step.
bool ToneOn(const PrinterColourMatching* self) { return self->hTone != nullptr && self->dwToneOff == 0; }
bool IccOn(const PrinterColourMatching* self) { return self->dwIccOff == 0 && self->pEngine != nullptr; }

void ICC_Release(PrinterColourMatching* self) {
  if (self == nullptr) return;
  // The tone handle is ended before its module is unloaded, because the end function lives in that
  // module.
  if (self->hTone != nullptr) self->tone.end(self->hTone);
  if (self->pEngine != nullptr) ICC_Delete(self->pEngine);
  if (self->hToneModule != nullptr) FreeLibrary(self->hToneModule);
  HeapFree(QIF_DriverHeap(), 0, self);
}

// The tone module takes at most a 16-bit count a call: longer lines go in pieces, each starting
// at the pixel the format option's layout puts it at, whatever code the module is handed.
bool ToneLine(PrinterColourMatching* self, BYTE* pixels, DWORD count, DWORD formatOption, DWORD lineCode) {
  // The step comes from the format option and not from lineCode, since ICC_ToneLine passes its
  // option through as a raw code.
  const DWORD step = kLineCodes[Option(formatOption)] == TNL_LINE_BGRX ? 4 : 3;
  for (DWORD done = 0; done < count;) {
    const DWORD n = count - done < static_cast<DWORD>(TNL_MAX_LINE_PIXELS) ? count - done : TNL_MAX_LINE_PIXELS;
    // A failure in a later piece leaves the earlier ones already adjusted in the caller's buffer.
    // The offset is widened to SIZE_T before the multiplication so that a long line cannot wrap
    // it.
    if (self->tone.line(self->hTone, pixels + static_cast<SIZE_T>(done) * step, static_cast<SHORT>(n), lineCode) < 0)
      return false;
    done += n;
  }
  return true;
}

BOOL ICC_MatchLine(PrinterColourMatching* self, BYTE* pixels, DWORD count) {
  if (self == nullptr || pixels == nullptr) return FALSE;
  const DWORD option = Option(self->dwFormatOption);
  // Tone comes first and works in place, so the engine then matches the adjusted pixels. If the
  // tone step fails, the engine is not run.
  if (ToneOn(self) && ToneAdjusted(self, self->dwClass) && !ToneLine(self, pixels, count, option, kLineCodes[option]))
    return FALSE;
  if (!IccOn(self)) return TRUE;
  // The engine's result says whether the line was matched; it is handed on as it is.
  return ICC_MatchScanline(self->pEngine, pixels, pixels, count, self->dwClass, option) > 0 ? TRUE : FALSE;
}

ULONG ICC_MatchOne(PrinterColourMatching* self, ULONG colour) {
  if (self == nullptr) return colour;
  colour &= kRgbBits;
  const DWORD option = Option(self->dwFormatOption);
  if (ToneOn(self) && ToneAdjusted(self, self->dwClass))
    colour = self->tone.one(self->hTone, colour, kSingleCodes[option]) & kRgbBits;
  // With the engine off, the tone-adjusted colour, or the plain one without its top byte, is the
  // answer.
  if (!IccOn(self)) return colour;
  return static_cast<ULONG>(ICC_MatchColor(self->pEngine, colour, self->dwClass, kIccSingleCodes[option]));
}

// Tone adjustment of single colours as ICC_ToneOne gives it; the module is asked colour by colour.
void ICC_ToneColours(PrinterColourMatching* self, ULONG* colours, DWORD count) {
  if (self == nullptr || colours == nullptr) return;
  // Class and options cannot change within the loop, so the decision is made once for the whole
  // array.
  const bool adjusted = ToneOn(self) && ToneAdjusted(self, self->dwClass);
  const DWORD code = kSingleCodes[Option(self->dwFormatOption)];
  for (DWORD i = 0; i < count; ++i) {
    // The top byte is cleared even when no tone is applied; ICC_MatchColours relies on this to
    // give the engine clean 24-bit colours.
    colours[i] &= kRgbBits;
    if (adjusted) colours[i] = self->tone.one(self->hTone, colours[i], code) & kRgbBits;
  }
}

void ICC_MatchColours(PrinterColourMatching* self, ULONG* colours, DWORD count) {
  if (self == nullptr || colours == nullptr) return;
  ICC_ToneColours(self, colours, count);
  if (!IccOn(self)) return;
  // Same steps as ICC_MatchOne, but the engine gets the whole array in one call.
  ICC_MatchColors(self->pEngine, colours, count, self->dwClass, kIccSingleCodes[Option(self->dwFormatOption)]);
}

DWORD ICC_IsReady(PrinterColourMatching* self) { return self != nullptr ? self->dwReady : 0; }

void ICC_SetOptions(PrinterColourMatching* self, LONG objectClass, LONG formatOption) {
  if (self == nullptr) return;
  // -1 leaves a setting as it is. Other values are stored unchecked; Option and ToneAdjusted deal
  // with odd ones when they are used.
  if (objectClass != kKeep) self->dwClass = static_cast<DWORD>(objectClass);
  if (formatOption != kKeep) self->dwFormatOption = static_cast<DWORD>(formatOption);
}

void ICC_GetParams(PrinterColourMatching* self, WORD* params) {
  if (self == nullptr || params == nullptr) return;
  // Before ICC_Init this gives the defaults 1, 0, 0 set at creation, in the same order in which
  // ICC_Init takes them.
  for (DWORD i = 0; i < ICCM_CALLER_PARAMS; ++i) params[i] = LoadU16(self->abEngineOptions + kCallerOffsets[i]);
}

BOOL ICC_Init(PrinterColourMatching* self, const WORD* params) {
  if (self == nullptr) return FALSE;
  if (self->hTone != nullptr || (self->pEngine != nullptr && self->dwIccOff == 0)) return TRUE;
  // The tone module is started even when tone is switched off for the page, and a failure here
  // ends the call before an engine is made.
  self->hTone = self->tone.start(self->szModelName, self->wEngineLevel);
  if (self->hTone == nullptr) return FALSE;
  self->tone.setDefault(self->hTone);
  // The caller's words have to be stored before the parameter block is built from the options
  // below.
  if (params != nullptr)
    for (DWORD i = 0; i < ICCM_CALLER_PARAMS; ++i) StoreU16(self->abEngineOptions + kCallerOffsets[i], params[i]);
  if (self->dwIccOff == 0) {
    WORD flags = self->wEngineLevel;
    // Added to the level, not or-ed in: level 1 becomes 9.
    if (self->dwDescValue == kDescValueWithFlag) flags = static_cast<WORD>(flags + kEngineFlagForDesc);
    IccEngineParams p{};
    // Packs pairs of 16-bit options into one word, the lower offset in the low half. The colour
    // flag at 28 and the first caller word at 30 become the low and high half of Words[7].
    for (DWORD w = 0; w < ICC_PARAM_WORDS; ++w)
      p.Words[w] =
          LoadU16(self->abEngineOptions + 4 * w) | static_cast<DWORD>(LoadU16(self->abEngineOptions + 4 * w + 2)) << 16;
    self->pEngine = ICC_Create(&p, self->abColourBlock, self->pszColourDir, self->pszProfileDir, self->adwEngineValues,
                               self->szModelName, flags);
    if (self->pEngine == nullptr) return FALSE;
  }
  if (self->dwToneOff != 0) return TRUE;
  // The module is given one set of values, that of the highest adjusted class: the loop runs from
  // 2 down to 0 and returns at the first hit. If classes 0 and 2 are both adjusted, the values of
  // class 2 are sent.
  for (LONG c = 2; c >= 0; --c) {
    if (!ToneAdjusted(self, static_cast<DWORD>(c))) continue;
    // The values are signed, so a stored byte 0xF6 means -10.
    const auto* v = reinterpret_cast<const signed char*>(self->abColourBlock + kTonePartBytes * c + kToneValues);
    if (!self->tone.setColour(self->hTone, v[0], v[1])) return FALSE;
    return self->tone.setLightnessContrast(self->hTone, v[2], v[3]);
  }
  return TRUE;
}

void ICC_GetEngineValues(PrinterColourMatching* self, DWORD* values) {
  if (self == nullptr || values == nullptr) return;
  // The caller's array must have room for all of adwEngineValues; no size is passed in.
  std::memcpy(values, self->adwEngineValues, sizeof(self->adwEngineValues));
}

BOOL ICC_ToneLine(PrinterColourMatching* self, BYTE* pixels, DWORD count) {
  if (self == nullptr || pixels == nullptr) return FALSE;
  // Nothing to adjust counts as success, and the line stays as it was.
  if (!ToneOn(self) || !ToneAdjusted(self, self->dwClass)) return TRUE;
  // The option goes to the module as it is: the pipeline's options are line codes already.
  return ToneLine(self, pixels, count, self->dwFormatOption, self->dwFormatOption) ? TRUE : FALSE;
}

ULONG ICC_ToneOne(PrinterColourMatching* self, ULONG colour) {
  if (self == nullptr) return colour;
  colour &= kRgbBits;
  // Without an adjustment the colour still comes back with its top byte cleared.
  if (!ToneOn(self) || !ToneAdjusted(self, self->dwClass)) return colour;
  return self->tone.one(self->hTone, colour, kSingleCodes[Option(self->dwFormatOption)]) & kRgbBits;
}

DWORD ICC_GetValue(PrinterColourMatching* self, DWORD objectId, DWORD resolution, DWORD* result) {
  // A missing object is passed on as a null engine, so the answer for that case is left to
  // ICC_GetObjectValue.
  return ICC_GetObjectValue(self != nullptr ? self->pEngine : nullptr, objectId, resolution, result);
}

// Filled by position, so a new entry must take the same place here as in
// PrinterColourMatchingEntries.
constexpr PrinterColourMatchingEntries kTemplate = {
    ICC_Release,         ICC_MatchLine, ICC_MatchOne, ICC_IsReady,  ICC_SetOptions,   ICC_GetParams,   ICC_Init,
    ICC_GetEngineValues, ICC_ToneLine,  ICC_ToneOne,  ICC_GetValue, ICC_MatchColours, ICC_ToneColours,
};

DWORD ReadProperty(PDEV* pdev, DWORD id, DWORD bytes) {
  DWORD value = 0;
  // A two-byte property fills only the low half of the zeroed value. The reset after a failure
  // discards anything a refused read may have left there.
  if (!SVC_GetDevmodeProperty(pdev, id, &value, bytes)) value = 0;
  return value;
}

bool LoadTone(PDEV* pdev, PrinterColourMatching* self) {
  self->hToneModule = SVC_LoadDriverLibrary(pdev, TNL_MODULE_FILE);
  if (self->hToneModule == nullptr) return false;
  FARPROC e[TNL_ENTRY_COUNT];
  // All entries or none: one missing name unloads the module and clears its handle. The casts
  // below go by index, so TNL_ENTRY_NAMES must keep the same order.
  for (DWORD i = 0; i < TNL_ENTRY_COUNT; ++i) {
    e[i] = GetProcAddress(self->hToneModule, TNL_ENTRY_NAMES[i]);
    if (e[i] == nullptr) {
      FreeLibrary(self->hToneModule);
      self->hToneModule = nullptr;
      return false;
    }
  }
  self->tone.start = reinterpret_cast<PFN_TNL_startExt>(e[0]);
  self->tone.end = reinterpret_cast<PFN_TNL_endExt>(e[1]);
  self->tone.setDefault = reinterpret_cast<PFN_TNL_SetDefaultForPrinter>(e[2]);
  self->tone.setColour = reinterpret_cast<PFN_TNL_SetColour>(e[3]);
  self->tone.setLightnessContrast = reinterpret_cast<PFN_TNL_SetLC>(e[4]);
  self->tone.line = reinterpret_cast<PFN_TNL_1Line_S2S>(e[5]);
  self->tone.one = reinterpret_cast<PFN_TNL_1color>(e[6]);
  return true;
}

}  // namespace

// These three let other code use the same option-to-code tables, with the same fallback to option
// 0.
DWORD ICCM_LineCode(DWORD formatOption) { return kLineCodes[Option(formatOption)]; }
DWORD ICCM_SingleColourCode(DWORD formatOption) { return kSingleCodes[Option(formatOption)]; }
DWORD ICCM_IccSingleColourCode(DWORD formatOption) { return kIccSingleCodes[Option(formatOption)]; }

BOOL QIF_CreatePrinterColourMatching(PDEV* pdev, PVOID* ppObject) {
  if (ppObject == nullptr) return FALSE;
  *ppObject = nullptr;
  if (pdev == nullptr) return FALSE;
  auto* self =
      static_cast<PrinterColourMatching*>(HeapAlloc(QIF_DriverHeap(), HEAP_ZERO_MEMORY, sizeof(PrinterColourMatching)));
  if (self == nullptr) return FALSE;
  self->entries = kTemplate;
  self->hModule = SVC_GetModuleHandle(pdev);
  self->dwReady = pdev->dwReady;
  self->wRenderPath = pdev->wRenderPath;
  // The directories are kept as pointers, not copied, and ICC_Init uses them later, so the device
  // must outlive this object.
  self->pszColourDir = pdev->szColorDir;
  self->pszProfileDir = pdev->bColor ? pdev->szColorDir : SVC_GetDriverDirectory(pdev);
  self->wColourOutput = pdev->bColor ? 1 : 0;
  self->wPaperKind = static_cast<WORD>(ReadProperty(pdev, DM_Id(DevmodeItem::DocumentPaperKind), sizeof(WORD)));
  self->wOrientation = CIV_Orientation(pdev);
  CIV_ReadModelName(pdev, self->szModelName, sizeof(self->szModelName));
  self->wEngineLevel = CIV_EngineLevel(pdev);
  self->dwClass = pdev->wRenderPath != 0 ? 2 : SVC_GetCallClass(pdev);
  if (!SVC_GetDevmodeProperty(pdev, DM_Id(DevmodeItem::ColourMatchingSettings), self->abColourBlock,
                              ICCM_COLOUR_BLOCK_BYTES))
    std::memset(self->abColourBlock, 0, ICCM_COLOUR_BLOCK_BYTES);
  // Stored one higher than the flag: 1 for monochrome, 2 for colour.
  StoreU16(self->abEngineOptions + kOptColourOutput, static_cast<WORD>(self->wColourOutput + 1));
  // Takes bit 1 of the rendering flags, so 0x2 and 0x3 give 1 while 0x1 gives 0.
  StoreU16(self->abEngineOptions + kOptColourFlag,
           static_cast<WORD>((ReadProperty(pdev, DM_Id(DevmodeItem::RenderingFlags), 4) >> 1) & 1));
  for (DWORD i = 0; i < ICCM_CALLER_PARAMS; ++i)
    StoreU16(self->abEngineOptions + kCallerOffsets[i], kCallerDefaults[i]);
  const auto* dm = static_cast<const DEVMODEW*>(pdev->pDevmode);
  // The devmode's single quality value goes into both quality words; without a devmode both are 0.
  const WORD quality = dm != nullptr ? static_cast<WORD>(dm->dmPrintQuality) : 0;
  StoreU16(self->abEngineOptions + kOptQuality0, quality);
  StoreU16(self->abEngineOptions + kOptQuality1, quality);
  self->dwToneOff =
      ReadProperty(pdev, DM_Id(DevmodeItem::PageArrangement), sizeof(WORD)) == kArrangementWithoutTone ? 1 : 0;
  self->dwIccOff = pdev->Caps[kCapsIccOff];
  DriverConfigInterface* config = pdev->pConfig;
  if (config != nullptr && config->GetDescProperty != nullptr)
    self->dwDescValue = static_cast<DWORD>(config->GetDescProperty(config, QMD_PROP_PRINTER_CLASS));
  // Done last, so that failure needs no more than freeing the memory: LoadTone has already
  // unloaded its module, and no tone handle or engine exists yet. Anything owned that is acquired
  // above this point would have to be freed here as well.
  if (!LoadTone(pdev, self)) {
    HeapFree(QIF_DriverHeap(), 0, self);
    return FALSE;
  }
  *ppObject = self;
  return TRUE;
}
