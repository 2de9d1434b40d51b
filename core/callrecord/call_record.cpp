/*
 * Keeps a per-device description of the drawing call in progress: its arguments, its object class
 * and the pen width or text size measured from them. A table gives each recorded DDI index its
 * argument count, argument widths and the positions of the objects to measure. The pre-hook path
 * resets the record, reads the arguments through that table, lets an optional step replace them,
 * then classifies and measures. A sub-call is bracketed by a push and a pop, which save and
 * restore the whole record in the PDEV.
 */
#include "contracts/device/call_record.h"

#include <array>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "contracts/services/gdi_services_interface.h"
#include "contracts/device/pdev.h"
#include "contracts/rop3.h"
#include "plat/heap.h"
#include "core/callrecord/call_recording.h"

namespace {

// BitBlt has no fixed class: the raster operation and the source surface of each call decide
// between image and graphics.
enum class ClassRule : BYTE { Text, Graphics, Image, BitBlt };
enum class Measure : BYTE { None, Pen, Text };

// How one recorded DDI call is kept. Argument positions count from 1; `narrow` marks the
// arguments that are 32-bit values rather than pointers (bit n-1 for argument n).
struct RecordedCall {
  DWORD iDdi;
  BYTE cArgs;
  ClassRule objectClass;
  Measure measure;
  // Positions of the line attributes, transform, font and clip arguments; 0 marks one that is not
  // used here, and ArgAs turns it into a null pointer.
  BYTE iLineAttrs;
  BYTE iXform;
  BYTE iFont;
  BYTE iClip;
  DWORD narrow;
};

constexpr DWORD Arg(DWORD n) { return 1u << (n - 1); }

// Positions and narrow bits have to agree with the DDI prototypes, as nothing checks them.
// DrvTextOut, for instance, takes the font third and the clip fourth, and its tenth argument, the
// mix, is its one 32-bit value.
constexpr RecordedCall kRecordedCalls[] = {
    {INDEX_DrvStrokePath, 8, ClassRule::Graphics, Measure::Pen, 7, 4, 0, 3, Arg(8)},
    {INDEX_DrvFillPath, 7, ClassRule::Graphics, Measure::None, 0, 0, 0, 3, Arg(6) | Arg(7)},
    {INDEX_DrvStrokeAndFillPath, 10, ClassRule::Graphics, Measure::Pen, 6, 4, 0, 3, Arg(9) | Arg(10)},
    {INDEX_DrvPaint, 5, ClassRule::Graphics, Measure::None, 0, 0, 0, 2, Arg(5)},
    {INDEX_DrvBitBlt, 11, ClassRule::BitBlt, Measure::None, 0, 0, 0, 4, Arg(11)},
    {INDEX_DrvCopyBits, 6, ClassRule::Image, Measure::None, 0, 0, 0, 3, 0},
    {INDEX_DrvStretchBlt, 11, ClassRule::Image, Measure::None, 0, 0, 0, 4, Arg(11)},
    {INDEX_DrvTextOut, 10, ClassRule::Text, Measure::Text, 0, 0, 3, 4, Arg(10)},
    {INDEX_DrvGradientFill, 10, ClassRule::Graphics, Measure::None, 0, 0, 0, 2, Arg(5) | Arg(7) | Arg(10)},
    {INDEX_DrvStretchBltROP, 13, ClassRule::Image, Measure::None, 0, 0, 0, 4, Arg(11) | Arg(13)},
    {INDEX_DrvPlgBlt, 11, ClassRule::Image, Measure::None, 0, 0, 0, 4, Arg(11)},
    {INDEX_DrvAlphaBlend, 7, ClassRule::Image, Measure::None, 0, 0, 0, 3, 0},
    {INDEX_DrvTransparentBlt, 8, ClassRule::Image, Measure::None, 0, 0, 0, 3, Arg(7) | Arg(8)},
};

// Where each DDI index stands in the table, found once: every drawing call looks its index up.
constexpr DWORD kIndexSlots = 128;
constexpr BYTE kNotRecorded = 0xFF;
// Built at compile time, so an index of 128 or more in the table stops the build. Rows are held as
// bytes, with 0xFF reserved for indices without a row.
constexpr auto kRecordedCallAt = [] {
  std::array<BYTE, kIndexSlots> at{};
  at.fill(kNotRecorded);
  for (std::size_t i = 0; i < std::size(kRecordedCalls); ++i) at[kRecordedCalls[i].iDdi] = static_cast<BYTE>(i);
  return at;
}();

const RecordedCall* FindRecordedCall(DWORD iDdi) {
  if (iDdi >= kIndexSlots || kRecordedCallAt[iDdi] == kNotRecorded) return nullptr;
  return &kRecordedCalls[kRecordedCallAt[iDdi]];
}

// A sub-call that the entry points never record but a slot brackets: the raster path's LineTo,
// which the engine breaks into calls of the other slots.
constexpr RecordedCall kLineToSubCall = {
    INDEX_DrvLineTo, 9, ClassRule::Graphics, Measure::None, 0, 0, 0, 2, Arg(4) | Arg(5) | Arg(6) | Arg(7) | Arg(9)};

const RecordedCall* FindSubCall(DWORD iDdi) {
  return iDdi == kLineToSubCall.iDdi ? &kLineToSubCall : FindRecordedCall(iDdi);
}

ULONG_PTR ReadArgument(const RecordedCall& call, void* const* ppArgs, DWORD n) {
  const void* address = ppArgs[n - 1];
  if (address == nullptr) return 0;
  // ppArgs holds the addresses of the arguments, so a 32-bit one must be read as four bytes: on a
  // 64-bit build a pointer-sized read would take in whatever lies next to it. The value is
  // zero-extended, so -1 is kept as 0xFFFFFFFF.
  if (call.narrow & Arg(n)) {
    ULONG value;
    std::memcpy(&value, address, sizeof(value));
    return value;
  }
  ULONG_PTR value;
  std::memcpy(&value, address, sizeof(value));
  return value;
}

template <typename T>
T* ArgAs(const DdiCallRecord& record, DWORD n) {
  return n == 0 ? nullptr : reinterpret_cast<T*>(record.args[n - 1]);
}

// Integer length of a vector, exact to the rounding the measurements rely on.
LONG IntegerHypot(LONG a, LONG b) {
  if (a == 0) return std::labs(b);
  if (b == 0) return std::labs(a);
  LONG big = std::labs(a), small = std::labs(b);
  if (small > big) std::swap(big, small);
  LONG square = static_cast<LONG>(static_cast<DWORD>(small) * static_cast<DWORD>(small));
  // The square is read as signed, so a short side of 46341 gives 2147488281, which turns negative,
  // and the long side alone is returned.
  if (square <= 0) return big;
  // Finds the smallest k for which (big + 1 + k) squared reaches (big + 1) squared plus small
  // squared. For 4 and 3, k = 0 gives 0 and k = 1 gives 11, which reaches 9, so the result is 6.
  LONGLONG k = 0;
  while ((2LL * big + 2 + k) * k < square) ++k;
  return static_cast<LONG>(big + k + 1);
}

IFIMETRICS* FontMetrics(PDEV* pdev, FONTOBJ* pfo) {
  GdiServicesInterface* gdi = pdev->pGdiServices;
  return gdi != nullptr ? gdi->entries.pfnFONTOBJ_pifi(gdi, pfo) : FONTOBJ_pifi(pfo);
}

XFORMOBJ* FontXform(PDEV* pdev, FONTOBJ* pfo) {
  GdiServicesInterface* gdi = pdev->pGdiServices;
  return gdi != nullptr ? gdi->entries.pfnFONTOBJ_pxoGetXform(gdi, pfo) : FONTOBJ_pxoGetXform(pfo);
}

BOOL ApplyXform(PDEV* pdev, XFORMOBJ* pxo, POINTL* in, POINTFIX* out) {
  GdiServicesInterface* gdi = pdev->pGdiServices;
  return gdi != nullptr ? gdi->entries.pfnXFORMOBJ_bApplyXform(gdi, pxo, XF_LTOFX, 1, in, out)
                        : XFORMOBJ_bApplyXform(pxo, XF_LTOFX, 1, in, out);
}

ULONG GetXform(PDEV* pdev, XFORMOBJ* pxo, XFORML* pxform) {
  GdiServicesInterface* gdi = pdev->pGdiServices;
  return gdi != nullptr ? gdi->entries.pfnXFORMOBJ_iGetXform(gdi, pxo, pxform) : XFORMOBJ_iGetXform(pxo, pxform);
}

WORD RecordResolution(const PDEV* pdev) {
  DWORD dpi = pdev->Caps[PDEV_CAPS_DEFAULT] != 0 ? pdev->Caps[PDEV_CAPS_DEFAULT] : pdev->GdiInfo.ulLogPixelsY;
  return static_cast<WORD>(dpi);
}

// Measures go back to -1, meaning not measured, so no value of the previous call survives. Both
// indices start equal; DdiRec_Push later changes callIndex alone.
void BeginRecord(DdiCallRecord& record, DWORD iDdi) {
  record.textPoints = -1;
  record.penWidth = -1;
  ++record.callCount;
  record.entryIndex = iDdi;
  record.callIndex = iDdi;
}

// Measures into a local and stores it on success, because the measuring functions write 0 when
// they fail and the record has to keep -1.
void MeasureCall(PDEV* pdev, const RecordedCall& call) {
  DdiCallRecord& record = pdev->CallRecord;
  if (call.measure == Measure::Pen) {
    LONG width = -1;
    if (DdiRec_PenWidth(pdev, ArgAs<XFORMOBJ>(record, call.iXform), ArgAs<LINEATTRS>(record, call.iLineAttrs),
                        &width)) {
      record.penWidth = width;
    }
  } else if (call.measure == Measure::Text) {
    LONG points = -1;
    if (DdiRec_TextPointSize(pdev, ArgAs<FONTOBJ>(record, call.iFont), RecordResolution(pdev), &points)) {
      record.textPoints = points;
    }
  }
}

DWORD ObjectClassOf(const RecordedCall& call, const DdiCallRecord& record) {
  switch (call.objectClass) {
    case ClassRule::Text: return DDIREC_CLASS_TEXT;
    case ClassRule::Graphics: return DDIREC_CLASS_GRAPHICS;
    case ClassRule::Image: return DDIREC_CLASS_IMAGE;
    case ClassRule::BitBlt: {
      // The eleventh argument is the ROP4, whose two low bytes are two ROP3s; either may read the
      // source. 0xCCCC with a source surface counts as image, 0xF0F0 as graphics, since a pattern
      // copy reads no source.
      DWORD rop4 = static_cast<DWORD>(record.args[10]);
      bool usesSource = DdiRec_Rop3UsesSource(rop4 & 0xFF) || DdiRec_Rop3UsesSource((rop4 >> 8) & 0xFF);
      return record.args[1] != 0 && usesSource ? DDIREC_CLASS_IMAGE : DDIREC_CLASS_GRAPHICS;
    }
  }
  return DDIREC_CLASS_GRAPHICS;
}

}  // namespace

DWORD DdiRec_ArgumentCount(DWORD iDdi) {
  const RecordedCall* call = FindRecordedCall(iDdi);
  return call != nullptr ? call->cArgs : 0;
}

BOOL DdiRec_Rop3UsesSource(DWORD rop3) { return Rop3UsesSource(rop3 & 0xFF) ? TRUE : FALSE; }

DWORD DdiRec_Record(PDEV* pdev, DWORD iDdi, void* const* ppArgs) {
  const DWORD dwResult = DdiRec_RecordThrough(pdev, iDdi, ppArgs, nullptr);
  if (dwResult != 0) DdiRec_NoteClip(pdev, iDdi, DdiRec_Clip(pdev));
  return dwResult;
}

DWORD DdiRec_RecordThrough(PDEV* pdev, DWORD iDdi, void* const* ppArgs, PFN_DdiRecArgs pfnArgs) {
  if (pdev == nullptr) return 0;
  DdiCallRecord& record = pdev->CallRecord;
  // Runs before the index is looked up, so a call that is not recorded still counts and leaves its
  // index behind, with the old arguments in place.
  BeginRecord(record, iDdi);
  const RecordedCall* call = FindRecordedCall(iDdi);
  if (call == nullptr || ppArgs == nullptr) return 0;
  for (DWORD n = 1; n <= call->cArgs; ++n) record.args[n - 1] = ReadArgument(*call, ppArgs, n);
  if (pfnArgs != nullptr && !pfnArgs(pdev, iDdi, record)) return 0;
  record.objectClass = ObjectClassOf(*call, record);
  MeasureCall(pdev, *call);
  return 1;
}

CLIPOBJ* DdiRec_Clip(const PDEV* pdev) {
  if (pdev == nullptr) return nullptr;
  const DdiCallRecord& record = pdev->CallRecord;
  const RecordedCall* call = FindRecordedCall(record.entryIndex);
  return call != nullptr ? ArgAs<CLIPOBJ>(record, call->iClip) : nullptr;
}

BOOL DdiRec_NoteClip(PDEV* pdev, DWORD iDdi, CLIPOBJ* pco) {
  if (pdev == nullptr || pco == nullptr) return FALSE;
  if ((pdev->Caps[PDEV_CAPS_FLCAPS2] & PDEV_FLCAPS2_PAGE_TRANSFORM) == 0) return FALSE;
  ClipMemo& memo = pdev->Clip;
  // An iUniq of 0 marks a clip that must not be cached, so it never counts as a repeat. The DDI
  // index and the complexity have to match too.
  const BOOL bSame = pdev->bXformMode && pco->iUniq != 0 && memo.iLastUniq != 0 && memo.iLastUniq == pco->iUniq &&
                     memo.iLastDdi == iDdi && memo.iLastComplexity == pco->iDComplexity;
  memo.bSameClip = bSame ? 1 : 0;
  memo.iLastDdi = iDdi;
  memo.iLastUniq = pco->iUniq;
  memo.iLastComplexity = pco->iDComplexity;
  return TRUE;
}

DWORD DdiRec_RecordDone(PDEV*, DWORD, void* const*) { return 1; }

DdiCallRecord* DdiRec_Push(PDEV* pdev, DWORD iDdi, DWORD dwPath, ...) {
  if (pdev == nullptr) return nullptr;
  pdev->dwDrawingPath = dwPath;
  auto* saved = static_cast<DdiCallRecord*>(HeapAlloc(pdev->hHeap, 0, sizeof(DdiCallRecord)));
  if (saved == nullptr) return nullptr;
  DdiCallRecord& record = pdev->CallRecord;
  *saved = record;
  record.callIndex = iDdi;
  // A sub-call of an index without arguments to keep is still described by its index, and the
  // caller's record comes back at the pop: a null here would leave the sub-call's index behind.
  const RecordedCall* call = FindSubCall(iDdi);
  if (call == nullptr) return saved;
  va_list ap;
  va_start(ap, dwPath);
  for (DWORD n = 1; n <= call->cArgs; ++n) {
    // Each argument has to be fetched with the width the caller passed, or the rest of the list is
    // misread; the narrow bits decide that.
    record.args[n - 1] = (call->narrow & Arg(n)) ? static_cast<ULONG_PTR>(va_arg(ap, ULONG))
                                                 : reinterpret_cast<ULONG_PTR>(va_arg(ap, void*));
  }
  va_end(ap);
  return saved;
}

BOOL DdiRec_Pop(PDEV* pdev, DdiCallRecord* pSaved) {
  if (pSaved == nullptr || pdev == nullptr) return FALSE;
  // This value is a marker, not a heap block: the pop succeeds with no record restored and nothing
  // freed.
  if (pSaved == DDIREC_POP_NOTHING) return TRUE;
  pdev->CallRecord = *pSaved;
  HeapFree(pdev->hHeap, 0, pSaved);
  return TRUE;
}

BOOL DdiRec_TextEmPixels(PDEV* pdev, FONTOBJ* pfo, LONG* plPixels) {
  if (plPixels != nullptr) *plPixels = 0;
  if (pdev == nullptr || pfo == nullptr) return FALSE;
  IFIMETRICS* pifi = FontMetrics(pdev, pfo);
  if (pifi == nullptr) return FALSE;
  POINTL em = {0, pifi->fwdUnitsPerEm};
  POINTFIX mapped = {0, 0};
  XFORMOBJ* pxo = FontXform(pdev, pfo);
  if (pxo != nullptr) ApplyXform(pdev, pxo, &em, &mapped);
  // The transform gives 28.4 fixed point, so the shift leaves whole pixels: 1600 becomes 100.
  // Without a transform the point is still zero and the size comes out as 0.
  if (plPixels != nullptr) *plPixels = IntegerHypot(mapped.x >> 4, mapped.y >> 4);
  return TRUE;
}

BOOL DdiRec_TextPointSize(PDEV* pdev, FONTOBJ* pfo, WORD wResolution, LONG* plPoints) {
  if (plPoints != nullptr) *plPoints = 0;
  LONG length = 0;
  if (!DdiRec_TextEmPixels(pdev, pfo, &length)) return FALSE;
  // A resolution of 0 cannot size anything; report no size rather than divide by it.
  if (wResolution == 0) return FALSE;
  // An em of 100 pixels at 600 dpi is 100 * 72 / 600 = 12 points; a fraction is dropped.
  if (plPoints != nullptr) *plPoints = static_cast<LONG>((static_cast<LONGLONG>(length) * 72) / wResolution);
  return TRUE;
}

BOOL DdiRec_PenWidth(PDEV* pdev, XFORMOBJ* pxo, LINEATTRS* pla, LONG* plWidth) {
  if (plWidth != nullptr) *plWidth = 0;
  if (pla == nullptr) return FALSE;
  // A cosmetic pen carries its width as an integer in device units, so it needs neither the
  // transform nor the device.
  if ((pla->fl & LA_GEOMETRIC) == 0) {
    if (plWidth != nullptr) *plWidth = pla->elWidth.l;
    return TRUE;
  }
  if (pdev == nullptr || pxo == nullptr) return FALSE;
  XFORML m{};
  GetXform(pdev, pxo, &m);
  FLOAT width = pla->elWidth.e;
  LONG result;
  if (m.eM12 == 0.0f && m.eM21 == 0.0f) {
    // A mirrored page has eM22 = -eM11; the pen is as wide either way.
    LONG w1 = std::labs(static_cast<LONG>(width * m.eM11));
    LONG w2 = std::labs(static_cast<LONG>(width * m.eM22));
    if (w1 != w2) return FALSE;
    result = w1;
  } else {
    // Only a rotation with one scale for both axes passes here; a shear fails, and so does a
    // rotation combined with a mirror.
    if (m.eM11 != m.eM22 || m.eM12 != -m.eM21) return FALSE;
    LONG scale = IntegerHypot(static_cast<LONG>(16.0f * m.eM11), static_cast<LONG>(16.0f * m.eM12));
    // The scale is in sixteenths, and the shifts round to the nearest pixel. A quarter turn at
    // scale 2 gives 32; a width of 3 makes 96, then 12, 13 and finally 6.
    result = ((static_cast<LONG>(static_cast<FLOAT>(scale) * width) >> 3) + 1) >> 1;
  }
  if (result < 1) result = 1;
  if (plWidth != nullptr) *plWidth = result;
  return TRUE;
}
