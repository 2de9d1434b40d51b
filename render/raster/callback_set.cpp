// The colour and memory tables of the module callback set. The colour entries reach the colour
// session through the PDEV's graphics slot table, so the rendering module never meets a colour
// engine itself; an empty slot answers as the session does without its engine.
#include "render/raster/callback_set.h"

#include <cstring>

#include "contracts/device/driver_services.h"
#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "contracts/services/halftone_interface.h"
#include "render/raster/raster_services.h"
#include "contracts/device/slot_table.h"
#include "plat/engine_services.h"
#include "plat/heap.h"
#include "render/raster/colour_session_calls.h"
#include "render/raster/module_callback_tables.h"
#include "render/raster/renderer_object.h"

namespace {

// The query that fills this block is not told its size, so the block must hold all that the query
// writes.
constexpr SIZE_T kEngineParameterBytes = 98704;
// Byte offsets into the engine parameter block, one for each entry of abPattern.
constexpr SIZE_T kPatternWordOffsets[3] = {108, 110, 112};
constexpr WORD kPatternPresent = 0x8000;
constexpr ULONG kDeviceInfoEngineParameters = 1;
constexpr DWORD kSpecialIdA = 0x8101;
constexpr DWORD kSpecialIdB = 0x8100;
constexpr DWORD kBytesPerPixel3 = 3;
constexpr DWORD kBytesPerPixel4 = 4;
constexpr DWORD kOneBytePerPixelModeStep = 3;
constexpr DWORD kConvertKindRefused = 2;
constexpr UINT kAllocZeroFillFlag = 1;

using PFN_QueryDeviceInfo = BOOL (*)(PDEV*, ULONG, PVOID);

// The signature is tested before the PDEV is taken, so a block that is not a callback set yields
// none.
PDEV* PdevOf(const ModuleCallbackSet* set) {
  return set != nullptr && set->dwSignature == CB_SET_SIGNATURE ? set->pdev : nullptr;
}

// The colour entries rest on this check: a context that is not null also proves that set->pdev is
// not null, which is why they use it without a further test.
ColourContext* ContextOf(const ModuleCallbackSet* set) {
  if (PdevOf(set) == nullptr || set->pColour == nullptr) return nullptr;
  return set->pColour->pContext;
}

// The index is not checked against the table, and F must be the signature the slot was filled
// with.
template <typename F>
F Slot(PDEV* pdev, DWORD iSlot) {
  return EntryAs<F>(pdev->slots.apfnSlot[iSlot]);
}

DWORD RenderOption(PDEV* pdev) { return RndSvc_GetRenderOption(pdev); }

// A renderer without the query method counts as one with colour output.
bool ColourOutput(PDEV* pdev) {
  auto query = EntryAs<ULONG (*)(PDEV*)>(Rnd_Method(Rnd_Object(pdev), RND_SLOT_COLOUR_OUTPUT_QUERY));
  return query == nullptr || query(pdev) != 0;
}

// Gives 1 when the type's bit is set in the mask or the output has no colour at all. Converting
// requests carry it as their fourth field.
DWORD GrayFlag(PDEV* pdev, DWORD dwType, DWORD flMask) {
  return (ClrCb_TypeMaskBit(dwType) & flMask) != 0 || !ColourOutput(pdev) ? 1 : 0;
}

// The type goes through the context's mapper, so pfnMapId must be set before a request is made.
ColourRequest Request(const ColourContext* ctx, DWORD dwType, DWORD dwMode, ULONG_PTR ulFourth) {
  return {sizeof(ColourRequest), ctx->pfnMapId(dwType), dwMode, ulFourth};
}

// A matching request carries the current ICM pointer where a converting one carries the gray flag,
// so the two kinds must not be exchanged.
ColourRequest MatchRequest(const ColourContext* ctx, DWORD dwType, DWORD dwMode) {
  return Request(ctx, dwType, dwMode, reinterpret_cast<ULONG_PTR>(ctx->pIcmCurrent));
}

// Without the slot the colour comes back as it was, whereas SessionConvertColour answers
// CLR_NO_COLOUR: an unmatched colour is still a colour of the same kind, an unconverted one is
// not.
DWORD SessionMatchColour(PDEV* pdev, ColourContext* ctx, const ColourRequest& request, DWORD dwColour) {
  auto match = Slot<PFN_ClrSessColour>(pdev, CLRSESS_SLOT_MATCH_COLOR);
  return match != nullptr ? match(pdev, &ctx->session, &request, dwColour) : dwColour;
}

BOOL SessionMatchScanline(PDEV* pdev, ColourContext* ctx, const ColourRequest& request, BYTE* pb, DWORD c) {
  auto match = Slot<PFN_ClrSessMatchScanline>(pdev, CLRSESS_SLOT_MATCH_SCANLINE);
  return match != nullptr ? match(pdev, &ctx->session, &request, pb, c) : FALSE;
}

DWORD SessionConvertColour(PDEV* pdev, ColourContext* ctx, const ColourRequest& request, DWORD dwColour) {
  auto convert = Slot<PFN_ClrSessColour>(pdev, CLRSESS_SLOT_CONVERT_COLOR_CMYK);
  return convert != nullptr ? convert(pdev, &ctx->session, &request, dwColour) : CLR_NO_COLOUR;
}

// The scanline call has no parameter for dwValue, so the value is put into the session before it
// and the session is reset after it; the order of the three calls matters. An empty slot skips its
// own step, and no result is reported.
void SessionConvert(PDEV* pdev, ColourContext* ctx, const ColourRequest& request, DWORD dwValue, DWORD iSlot,
                    PVOID pSrc, PVOID pDst) {
  if (auto set = Slot<PFN_ClrSessSetValue>(pdev, CLRSESS_SLOT_SET_CONVERT_VALUE)) {
    set(pdev, &ctx->session, &request, dwValue);
  }
  if (auto convert = Slot<PFN_ClrSessScanline>(pdev, iSlot)) convert(pdev, &ctx->session, pSrc, pDst);
  if (auto reset = Slot<PFN_ClrSessReset>(pdev, CLRSESS_SLOT_RESET_CONVERT)) reset(pdev, &ctx->session);
}

// Zero stands for no value, whether the slot is empty, the query fails or the engine itself
// answers zero.
WORD ObjectValue(PDEV* pdev, ColourContext* ctx, DWORD iSlot, DWORD dwObjectId) {
  auto query = Slot<PFN_ClrSessObjectValue>(pdev, iSlot);
  WORD wValue = 0;
  if (query == nullptr || !query(pdev, &ctx->session, dwObjectId, &wValue)) return 0;
  return wValue;
}

// The first non-zero of the three engines' values, and whether the halftoning engine has one.
void SpecialValue(PDEV* pdev, ColourContext* ctx, DWORD dwObjectId, WORD* pwValue, LONG* pbHalftone) {
  const WORD wIcc = ObjectValue(pdev, ctx, CLRSESS_SLOT_GET_ICC_OBJECT_VALUE, dwObjectId);
  const WORD wLut = ObjectValue(pdev, ctx, CLRSESS_SLOT_GET_LUT_OBJECT_VALUE, dwObjectId);
  // Asked even when an earlier engine has a value, because the halftone flag depends on this
  // answer alone.
  const WORD wHalftone = ObjectValue(pdev, ctx, CLRSESS_SLOT_GET_HALFTONE_OBJECT_VALUE, dwObjectId);
  *pwValue = wIcc != 0 ? wIcc : (wLut != 0 ? wLut : wHalftone);
  *pbHalftone = wHalftone != 0 ? 1 : 0;
}

// FALSE only when the block to read them into cannot be had.
bool ReadPatternFlags(PDEV* pdev, ColourContext* ctx) {
  // Cleared first, so that a missing or failing query leaves all three flags at 0 while the
  // function still returns true.
  ctx->abPattern[0] = ctx->abPattern[1] = ctx->abPattern[2] = 0;
  auto* block = static_cast<BYTE*>(HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, kEngineParameterBytes));
  if (block == nullptr) return false;
  auto query = EntryAs<PFN_QueryDeviceInfo>(pdev->pfnPdlHook.pfnQueryDeviceInfo);
  if (query != nullptr && query(pdev, kDeviceInfoEngineParameters, block) == 1) {
    for (int i = 0; i < 3; ++i) {
      const SIZE_T at = kPatternWordOffsets[i];
      // Put together low byte first, whatever the alignment. Bytes 0x01, 0x80 make 0x8001, whose
      // top bit marks the pattern as present; 0x01, 0x00 make 0x0001, which does not.
      const WORD w = static_cast<WORD>(block[at] | (block[at + 1] << 8));
      ctx->abPattern[i] = (w & kPatternPresent) != 0 ? 1 : 0;
    }
  }
  HeapFree(pdev->hHeap, 0, block);
  return true;
}

// Builds the mask one object type at a time, so engines that answer for some types still leave the
// others with their default bit.
DWORD TypeMaskFromEngines(PDEV* pdev, ColourContext* ctx, DWORD dwRenderOption) {
  const DWORD flDefault = ClrCb_DefaultTypeMask(dwRenderOption);
  auto test = Slot<PFN_ClrSessTestProperty>(pdev, CLRSESS_SLOT_TEST_OBJECT_PROPERTY);
  DWORD flMask = 0;
  for (const ObjectTypeCode& code : kObjectTypeCodes) {
    DWORD dwResult = 0;
    if (test != nullptr && test(pdev, &ctx->session, code.dwObjectId, dwRenderOption, &dwResult)) {
      // An answer of zero clears the type even if the default mask has it; the default counts just
      // where there was no answer.
      if (dwResult != 0) flMask |= code.flMaskBit;
    } else {
      flMask |= flDefault & code.flMaskBit;
    }
  }
  return flMask;
}

// Ten pixels take 30 bytes in mode 1 and 40 in mode 2. Callers must refuse unsuitable modes
// themselves, since larger numbers also give four.
DWORD BytesPerPixel(DWORD dwMode) { return dwMode <= 1 ? kBytesPerPixel3 : kBytesPerPixel4; }

}  // namespace

BOOL ClrCb_Build(HANDLE hHeap, ModuleCallbackSet* set, DWORD dwColourCallbackFlag) {
  // The set needs its signature and PDEV before this call, or nothing is built.
  PDEV* pdev = PdevOf(set);
  if (pdev == nullptr) return FALSE;
  const DWORD dwRenderOption = RenderOption(pdev);
  auto* table = static_cast<ColourCallbackTable*>(HeapAlloc(hHeap, HEAP_ZERO_MEMORY, sizeof(ColourCallbackTable)));
  if (table == nullptr) return FALSE;
  auto* ctx = static_cast<ColourContext*>(HeapAlloc(hHeap, HEAP_ZERO_MEMORY, sizeof(ColourContext)));
  if (ctx == nullptr) {
    HeapFree(hHeap, 0, table);
    set->pColour = nullptr;
    return FALSE;
  }
  table->ulVersion = CB_COLOUR_TABLE_VERSION;
  // An entry's position is its slot number, so the order is part of the contract with the module.
  // The three plain converting entries appear twice, in slots 4 to 6 and again in 7 to 9.
  const PFN entries[CB_COLOUR_ENTRY_COUNT] = {
      AsEntry(ClrCb_MatchColor),        AsEntry(ClrCb_MatchScanline),    AsEntry(ClrCb_MatchColors32),
      AsEntry(ClrCb_ConvertColor),      AsEntry(ClrCb_ConvertScanline),  AsEntry(ClrCb_ConvertColors),
      AsEntry(ClrCb_ConvertColor),      AsEntry(ClrCb_ConvertScanline),  AsEntry(ClrCb_ConvertColors),
      AsEntry(ClrCb_MatchScanlineEx),   AsEntry(ClrCb_MatchScanlineEx3), AsEntry(ClrCb_ConvertChannelScanline),
      AsEntry(ClrCb_ConvertScanlineEx),
  };
  std::memcpy(table->apfn, entries, sizeof(entries));
  table->pContext = ctx;
  // Bypass concerns the matching entries; the converting ones do not look at it.
  ctx->bBypass = dwColourCallbackFlag != 0 ? 1 : 0;
  // A colour table whose pattern flags could not be read would tell the module patterns are
  // absent that the printer has: no table at all.
  if (!ReadPatternFlags(pdev, ctx)) {
    HeapFree(hHeap, 0, ctx);
    HeapFree(hHeap, 0, table);
    set->pColour = nullptr;
    return FALSE;
  }
  // Stored before the session is opened, so that ClrCb_Free finds both blocks even when the
  // opening fails.
  set->pColour = table;
  auto open = Slot<PFN_ClrSessOpen>(pdev, CLRSESS_SLOT_OPEN);
  const BOOL bOpened = open != nullptr && open(pdev, &ctx->session);
  ctx->wSpecialA = ctx->wSpecialB = 0;
  ctx->bSpecialHalftoneA = ctx->bSpecialHalftoneB = 0;
  // The mapper and mask get plain values before the result of the opening is looked at: the table
  // stays in the set on failure, and its entries call pfnMapId without testing it.
  ctx->pfnMapId = ClrCb_PlainMapper;
  ctx->flTypeMask = ClrCb_DefaultTypeMask(dwRenderOption);
  if (!bOpened) return FALSE;

  SpecialValue(pdev, ctx, kSpecialIdA, &ctx->wSpecialA, &ctx->bSpecialHalftoneA);
  SpecialValue(pdev, ctx, kSpecialIdB, &ctx->wSpecialB, &ctx->bSpecialHalftoneB);
  // One special value is enough to switch the mapper for all later requests. The values must be
  // read first, and they can only be asked for once the session is open.
  if (ctx->wSpecialA != 0 || ctx->wSpecialB != 0) ctx->pfnMapId = ClrCb_SpecialMapper;
  ctx->flTypeMask = TypeMaskFromEngines(pdev, ctx, dwRenderOption);
  return TRUE;
}

void ClrCb_Free(HANDLE hHeap, ModuleCallbackSet* set) {
  if (set == nullptr || set->pColour == nullptr) return;
  ColourContext* ctx = set->pColour->pContext;
  if (ctx != nullptr) {
    if (PDEV* pdev = PdevOf(set)) {
      // The session lies inside the context, so it is closed before that block is freed.
      if (auto close = Slot<PFN_ClrSessClose>(pdev, CLRSESS_SLOT_CLOSE)) close(pdev, &ctx->session);
    }
    HeapFree(hHeap, 0, ctx);
  }
  HeapFree(hHeap, 0, set->pColour);
  set->pColour = nullptr;
}

DWORD ClrCb_MatchColor(ModuleCallbackSet* set, DWORD dwColour, DWORD dwType, DWORD dwMode) {
  ColourContext* ctx = ContextOf(set);
  if (ctx == nullptr) return CLR_NO_COLOUR;
  // The colour is returned whole here, top byte included.
  if (ctx->bBypass) return dwColour;
  return SessionMatchColour(set->pdev, ctx, MatchRequest(ctx, dwType, dwMode), dwColour);
}

BOOL ClrCb_MatchScanline(ModuleCallbackSet* set, const BYTE* pbSrc, BYTE* pbDst, DWORD cPixels, DWORD dwType,
                         DWORD dwMode) {
  ColourContext* ctx = ContextOf(set);
  if (ctx == nullptr || pbSrc == nullptr || pbDst == nullptr) return FALSE;
  if (ctx->bBypass) {
    // The step beyond mode 3 is undefined: such modes are refused like the converting path does.
    if (dwMode > 3) return FALSE;
    const DWORD step = BytesPerPixel(dwMode);
    // Three bytes of each pixel are copied, so in the four-byte modes the fourth byte of the
    // destination keeps its value: in mode 2, pixel 1 writes bytes 4 to 6 and leaves byte 7.
    // memmove allows source and destination to be the same buffer.
    for (DWORD i = 0; i < cPixels; ++i) std::memmove(pbDst + SIZE_T{i} * step, pbSrc + SIZE_T{i} * step, 3);
    return TRUE;
  }
  if (dwMode > 3) return FALSE;
  const SIZE_T cb = SIZE_T{cPixels} * BytesPerPixel(dwMode);
  // The session matches in place, so the source is copied over first and is itself left unchanged
  // when the buffers are separate.
  if (pbSrc != pbDst) std::memmove(pbDst, pbSrc, cb);
  return SessionMatchScanline(set->pdev, ctx, MatchRequest(ctx, dwType, dwMode), pbDst, cPixels);
}

BOOL ClrCb_MatchColors32(ModuleCallbackSet* set, const DWORD* pSrc, DWORD* pDst, DWORD cColours, DWORD dwType,
                         DWORD dwMode) {
  ColourContext* ctx = ContextOf(set);
  if (ctx == nullptr || pSrc == nullptr || pDst == nullptr) return FALSE;
  for (DWORD i = 0; i < cColours; ++i) {
    if (ctx->bBypass) {
      // Drops the top byte, unlike ClrCb_MatchColor: 0xFF102030 becomes 0x00102030.
      pDst[i] = pSrc[i] & 0x00FFFFFF;
      continue;
    }
    const DWORD dwResult = SessionMatchColour(set->pdev, ctx, MatchRequest(ctx, dwType, dwMode), pSrc[i]);
    // Stops at the first colour without a match; the entries before it have already been written.
    if (dwResult == CLR_NO_COLOUR) return FALSE;
    pDst[i] = dwResult;
  }
  return TRUE;
}

DWORD ClrCb_ConvertColor(ModuleCallbackSet* set, DWORD dwColour, DWORD dwType, DWORD dwMode) {
  ColourContext* ctx = ContextOf(set);
  if (ctx == nullptr) return CLR_NO_COLOUR;
  PDEV* pdev = set->pdev;
  // The gray decision uses the default mask of the render option, not the mask the engines gave,
  // which ClrCb_ConvertScanlineEx uses. The two entries can therefore differ for the same type.
  const DWORD flDefault = ClrCb_DefaultTypeMask(RenderOption(pdev));
  return SessionConvertColour(pdev, ctx, Request(ctx, dwType, dwMode, GrayFlag(pdev, dwType, flDefault)), dwColour);
}

BOOL ClrCb_ConvertScanline(ModuleCallbackSet* set, PVOID pSrc, PVOID pDst, DWORD dwValue, DWORD dwType, DWORD dwMode) {
  ColourContext* ctx = ContextOf(set);
  if (ctx == nullptr) return TRUE;
  PDEV* pdev = set->pdev;
  const DWORD flDefault = ClrCb_DefaultTypeMask(RenderOption(pdev));
  // dwValue is handed to the session as it comes; no length is checked here.
  SessionConvert(pdev, ctx, Request(ctx, dwType, dwMode, GrayFlag(pdev, dwType, flDefault)), dwValue,
                 CLRSESS_SLOT_CONVERT_SCANLINE, pSrc, pDst);
  return TRUE;
}

BOOL ClrCb_ConvertColors(ModuleCallbackSet* set, const DWORD* pSrc, DWORD* pDst, DWORD cColours, DWORD dwType,
                         DWORD dwMode) {
  if (pSrc == nullptr || pDst == nullptr) return TRUE;
  // A colour that cannot be converted is stored as CLR_NO_COLOUR and the loop goes on, so the
  // caller must look at the entries and not at the result.
  for (DWORD i = 0; i < cColours; ++i) pDst[i] = ClrCb_ConvertColor(set, pSrc[i], dwType, dwMode);
  return TRUE;
}

BOOL ClrCb_MatchScanlineEx(ModuleCallbackSet* set, const BYTE* pbSrc, BYTE* pbDst, DWORD cPixels, DWORD dwType,
                           DWORD dwMode) {
  ColourContext* ctx = ContextOf(set);
  if (ctx == nullptr || pbSrc == nullptr || pbDst == nullptr || ClrCb_CheckMode(dwMode) == CLR_MODE_REFUSED) {
    return FALSE;
  }
  const SIZE_T cb = SIZE_T{cPixels} * BytesPerPixel(dwMode);
  if (pbSrc != pbDst) std::memmove(pbDst, pbSrc, cb);
  // In bypass the whole pixels have been copied, fourth byte included, which ClrCb_MatchScanline
  // leaves out.
  if (ctx->bBypass) return TRUE;
  // Only the pixels asked for are written: the module's buffer may end right after them.
  return SessionMatchScanline(set->pdev, ctx, MatchRequest(ctx, dwType, dwMode), pbDst, cPixels);
}

BOOL ClrCb_MatchScanlineEx3(ModuleCallbackSet* set, const BYTE* pbSrc, BYTE* pbDst, DWORD cPixels, DWORD dwType,
                            DWORD dwMode) {
  ColourContext* ctx = ContextOf(set);
  // Bypass is refused because this entry delivers one byte per pixel, which a plain copy of the
  // source pixels would not give.
  if (ctx == nullptr || pbSrc == nullptr || pbDst == nullptr || ctx->bBypass ||
      ClrCb_CheckMode(dwMode) == CLR_MODE_REFUSED) {
    return FALSE;
  }
  PDEV* pdev = set->pdev;
  // The caller's mode is checked before the shift, and the session sees the shifted one: mode 1
  // goes out as 4. The source size below still follows the caller's mode.
  const ColourRequest request = MatchRequest(ctx, dwType, dwMode + kOneBytePerPixelModeStep);
  if (pbSrc == pbDst) return SessionMatchScanline(pdev, ctx, request, pbDst, cPixels);
  const SIZE_T cb = SIZE_T{cPixels} * BytesPerPixel(dwMode);
  // A single pixel takes 3 or 4 bytes and fits here, which spares the heap; two pixels need at
  // least 6 and go to an allocated block.
  DWORD dwLocal = 0;
  BYTE* work = reinterpret_cast<BYTE*>(&dwLocal);
  if (cb > sizeof(dwLocal)) {
    work = static_cast<BYTE*>(HeapAlloc(pdev->hHeap, 0, cb));
    if (work == nullptr) return FALSE;
  }
  // The session works in place on full-size pixels, but the destination need hold only one byte
  // for each. 100 pixels in mode 0 are 300 bytes in the work block, of which the first 100 are
  // copied out.
  std::memcpy(work, pbSrc, cb);
  const BOOL bResult = SessionMatchScanline(pdev, ctx, request, work, cPixels);
  // With separate buffers a failed match leaves the destination untouched.
  if (bResult) std::memcpy(pbDst, work, cPixels);
  if (work != reinterpret_cast<BYTE*>(&dwLocal)) HeapFree(pdev->hHeap, 0, work);
  return bResult;
}

BOOL ClrCb_ConvertChannelScanline(ModuleCallbackSet* set, PVOID pSrc, PVOID pDst, DWORD cBytes, DWORD dwType) {
  ColourContext* ctx = ContextOf(set);
  if (ctx == nullptr) return TRUE;
  // A channel has no mode or gray choice of its own: mode 0 and gray flag 1 are fixed, and the
  // byte count travels as the session's convert value.
  SessionConvert(set->pdev, ctx, Request(ctx, dwType, 0, 1), cBytes, CLRSESS_SLOT_CONVERT_CHANNEL_SCANLINE, pSrc, pDst);
  return TRUE;
}

BOOL ClrCb_ConvertScanlineEx(ModuleCallbackSet* set, PVOID pSrc, PVOID pDst, DWORD dwValue, DWORD dwType, DWORD dwMode,
                             DWORD dwKind) {
  ColourContext* ctx = ContextOf(set);
  if (ctx == nullptr || dwKind == kConvertKindRefused || ClrCb_CheckMode(dwMode) == CLR_MODE_REFUSED) return FALSE;
  PDEV* pdev = set->pdev;
  // Uses the mask built from the engines' answers, so a type they answered for follows them and
  // not the default.
  SessionConvert(pdev, ctx, Request(ctx, dwType, dwMode, GrayFlag(pdev, dwType, ctx->flTypeMask)), dwValue,
                 CLRSESS_SLOT_CONVERT_SCANLINE, pSrc, pDst);
  return TRUE;
}

// One missing pattern, or no context, makes the answer FALSE.
BOOL ClrCb_HasAllPatternFlags(const ModuleCallbackSet* set) {
  const ColourContext* ctx = ContextOf(set);
  return ctx != nullptr && ctx->abPattern[0] && ctx->abPattern[1] && ctx->abPattern[2];
}

WORD ClrCb_GetSpecialValueA(const ModuleCallbackSet* set) {
  const ColourContext* ctx = ContextOf(set);
  return ctx != nullptr ? ctx->wSpecialA : 0;
}

WORD ClrCb_GetSpecialValueB(const ModuleCallbackSet* set) {
  const ColourContext* ctx = ContextOf(set);
  return ctx != nullptr ? ctx->wSpecialB : 0;
}

BOOL ClrCb_HasSpecialHalftoneA(const ModuleCallbackSet* set) {
  const ColourContext* ctx = ContextOf(set);
  return ctx != nullptr && ctx->bSpecialHalftoneA;
}

BOOL ClrCb_HasSpecialHalftoneB(const ModuleCallbackSet* set) {
  const ColourContext* ctx = ContextOf(set);
  return ctx != nullptr && ctx->bSpecialHalftoneB;
}

// Derived from the type mask on each call; 0 also stands for a set without a colour context.
BYTE ClrCb_GetModeCode(const ModuleCallbackSet* set) {
  const ColourContext* ctx = ContextOf(set);
  return ctx != nullptr ? ClrCb_ModeCodeOfMask(ctx->flTypeMask) : 0;
}

BOOL MemCb_Build(HANDLE hHeap, ModuleCallbackSet* set) {
  if (set == nullptr) return FALSE;
  auto* table = static_cast<MemoryCallbackTable*>(HeapAlloc(hHeap, HEAP_ZERO_MEMORY, sizeof(MemoryCallbackTable)));
  // Stored before the test, so a failed allocation leaves the pointer null and MemCb_FreeTable has
  // nothing to do.
  set->pMemory = table;
  if (table == nullptr) return FALSE;
  table->ulVersion = CB_MEMORY_TABLE_VERSION;
  // The module calls these by position: path deletion, allocation, release.
  table->apfn[0] = AsEntry(MemCb_DeletePath);
  table->apfn[1] = AsEntry(MemCb_Alloc);
  table->apfn[2] = AsEntry(MemCb_GlobalFree);
  table->ulEnd = 0;
  return TRUE;
}

void MemCb_FreeTable(HANDLE hHeap, ModuleCallbackSet* set) {
  if (set == nullptr || set->pMemory == nullptr) return;
  HeapFree(hHeap, 0, set->pMemory);
  set->pMemory = nullptr;
}

VOID MemCb_DeletePath(ModuleCallbackSet*, PATHOBJ* ppo) { EngDeletePath(ppo); }

HGLOBAL MemCb_Alloc(ModuleCallbackSet*, DWORD flFlags, SIZE_T cb) {
  // GMEM_FIXED is zero, so both choices give fixed memory and the handle can be used as a pointer;
  // the flag decides just whether it is zero-filled.
  return GlobalAlloc((flFlags & kAllocZeroFillFlag) != 0 ? GMEM_ZEROINIT : GMEM_FIXED, cb);
}

// Takes blocks from MemCb_Alloc. GlobalFree returns null on success and the handle itself on
// failure.
HGLOBAL MemCb_GlobalFree(ModuleCallbackSet*, HGLOBAL hMem) { return GlobalFree(hMem); }

ModuleCallbackSet* Rnd_BuildCallbackSet(PDEV* pdev, DWORD dwColourCallbackFlag, DWORD dwEngineCallbackFlag) {
  if (pdev == nullptr) return nullptr;
  auto* set = static_cast<ModuleCallbackSet*>(HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, sizeof(ModuleCallbackSet)));
  if (set == nullptr) return nullptr;
  // The signature and PDEV come before the tables, because ClrCb_Build reaches the driver through
  // them.
  set->dwSignature = CB_SET_SIGNATURE;
  set->dwVersion = CB_SET_VERSION;
  set->pdev = pdev;
  // A table that cannot be built is left out; the module is handed the set all the same.
  ClrCb_Build(pdev->hHeap, set, dwColourCallbackFlag);
  ImgCb_Build(pdev->hHeap, set, dwEngineCallbackFlag);
  EngCb_Build(pdev->hHeap, set);
  MemCb_Build(pdev->hHeap, set);
  return set;
}

void Rnd_FreeCallbackSet(PDEV* pdev, ModuleCallbackSet* set) {
  if (pdev == nullptr || set == nullptr) return;
  // The tables go before the set: ClrCb_Free still needs the set's signature and PDEV to close the
  // session. The heap must be the one the set was built on.
  ClrCb_Free(pdev->hHeap, set);
  ImgCb_Free(pdev->hHeap, set);
  EngCb_Free(pdev->hHeap, set);
  MemCb_FreeTable(pdev->hHeap, set);
  HeapFree(pdev->hHeap, 0, set);
}

namespace {

// The engine belongs to the colour session and is borrowed here; none means the session holds no
// halftoning engine.
HalftoneInterface* HalftoneEngineOf(const ModuleCallbackSet* set) {
  const ColourContext* ctx = ContextOf(set);
  return ctx != nullptr ? static_cast<HalftoneInterface*>(ctx->session.pHalftoneEngine) : nullptr;
}

}  // namespace

LONG ClrCb_GetScreenExportSize(const ModuleCallbackSet* set, DWORD dwType, DWORD) {
  HalftoneInterface* ht = HalftoneEngineOf(set);
  if (ht == nullptr) return -1;
  // The engine exports the screen of its current class, so the class is set first, with the type
  // mapped as in the colour requests.
  ht->entries.pfnSetClass(ht, static_cast<LONG>(ContextOf(set)->pfnMapId(dwType)), 0);
  // A null buffer asks for the size alone.
  return ht->entries.pfnExportScreen(ht, nullptr, 0);
}

LONG ClrCb_GetScreenExport(const ModuleCallbackSet* set, BYTE* pbBuffer, DWORD dwType, DWORD dwColourForm) {
  HalftoneInterface* ht = HalftoneEngineOf(set);
  if (ht == nullptr || pbBuffer == nullptr) return -1;
  // The engine fills without saying how much: the size is the one it asks for.
  const LONG cb = ClrCb_GetScreenExportSize(set, dwType, dwColourForm);
  if (cb <= 0) return -1;
  // The size query above has already set the class, so the export follows it directly; nothing may
  // change the class in between.
  return ht->entries.pfnExportScreen(ht, pbBuffer, 0) < 0 ? -1 : cb;
}
