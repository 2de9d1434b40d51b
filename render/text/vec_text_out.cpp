// The text entry of the vector path and the small services of device text: code pages, byte
// counts, glyph kinds, glyph matrices and the font substitution lookup.
#include "config/object/enumerators.h"
#include "contracts/services/gdi_services_calls.h"
#include "contracts/device/pdev.h"
#include "pdl/pclxl/fonts/device_fonts.h"
#include "plat/kernel.h"
#include "render/text/vec_text.h"
#include "render/vector/vec_layer.h"

namespace {

// Checks a text call, sets up its clip and opaque background, then hands the string to
// device-font, downloaded-font or glyph-image output. Vec_TextOut drives this: it asks
// Vec_FindSubstituteDeviceFont whether a printer font can stand in, and takes its steps from
// device slots, with a built-in function where a slot is empty. The clip must be selected before
// the fill and the text, and its outcome stays in pdev->dwFontFlags. The remaining functions are
// lookups and conversions that keep no state of their own.
struct CharsetCodePage {
  BYTE charSet;
  UINT codePage;
};
const CharsetCodePage kCodePages[16] = {
    {0, 1252},   {2, 42},     {128, 932},  {129, 949},  {130, 1361}, {134, 936},  {136, 950}, {177, 1255},
    {178, 1256}, {161, 1253}, {162, 1254}, {186, 1257}, {238, 1250}, {204, 1251}, {222, 874}, {163, 1258},
};
constexpr double kItalicShear = 0.2923716902732849;
constexpr DWORD kSlotDeviceText = 47;
constexpr DWORD kSlotDownloadText = 48;
constexpr DWORD kSlotBitmapText = 49;
constexpr DWORD kSlotSelectClip = 35;
constexpr DWORD kSlotFillOpaque = 41;
// The most characters one text call may hold: the stream counts them in 16 bits.
constexpr ULONG kMaxTextGlyphs = 0xFFFF;

using PFN_TextPath = BOOL (*)(PDEV*, SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, BRUSHOBJ*);
using PFN_DeviceText = BOOL (*)(PDEV*, SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, BRUSHOBJ*, DWORD);
using PFN_SelectClip = BOOL (*)(PDEV*, CLIPOBJ*, RECTL*, RECTL*, BOOL*);
using PFN_FillOpaque = BOOL (*)(PDEV*, CLIPOBJ*, RECTL*, BRUSHOBJ*, POINTL*);

}  // namespace

// The font object's flag wins; without it the charset decides. Either pointer may be null, and two
// nulls give false.
bool Vec_IsDbcsFont(const IFIMETRICS* ifi, const FONTOBJ* pfo) {
  if (pfo != nullptr && (pfo->flFontType & FO_DBCS_FONT)) return true;
  if (ifi == nullptr) return false;
  const BYTE cs = ifi->jWinCharSet;
  return cs == 128 || cs == 129 || cs == 134 || cs == 136;
}

UINT Vec_CharSetToCodePage(PDEV* /*pdev*/, STROBJ* pstro, BYTE charSet) {
  for (const CharsetCodePage& e : kCodePages) {
    if (e.charSet != charSet) continue;
    // Charset 2 does not take its table value directly: the high byte of the first character
    // decides. A string starting with 0xF041 gives 42, one starting with 0x0041 gives 1252, and so
    // does a null string.
    if (charSet == 2)
      return (pstro != nullptr && pstro->pwszOrg != nullptr && (pstro->pwszOrg[0] >> 8) == 0xF0) ? 42 : 1252;
    return e.codePage;
  }
  return 1252;
}

DWORD Vec_GetCharByteCount(PDEV* pdev, WCHAR /*wc*/, const BYTE* mb, const IFIMETRICS* ifi) {
  if (mb == nullptr) return 0;
  // A null ifi leaves here with 1, which is why the charset can be read below without a check of
  // its own. With charset 128 the code page is 932, where a lead byte such as 0x81 counts 2 and an
  // ASCII letter 1.
  if (!Vec_IsDbcsFont(ifi, nullptr)) return 1;
  return IsDBCSLeadByteEx(Vec_CharSetToCodePage(pdev, nullptr, ifi->jWinCharSet), *mb) ? 2 : 1;
}

DWORD Vec_IsNotPrivateUseChar(PDEV* /*pdev*/, WCHAR wc, const BYTE* /*mb*/, const DeviceTextFont* font) {
  if (font != nullptr && font->substituted && font->ifi != nullptr && font->ifi->jWinCharSet != 2 && wc >= 0xE000 &&
      wc <= 0xF8FF)
    return 0;
  return 1;
}

BOOL Vec_GetGlyphMatrix(PDEV* /*pdev*/, const XFORML* x, DWORD flags, const IFIMETRICS* ifi, FLOAT out[6]) {
  const FLOAT u = static_cast<FLOAT>(ifi->fwdUnitsPerEm);
  FLOAT m[6] = {x->eM11 * u, x->eM12 * u, x->eM21 * u, x->eM22 * u, x->eDx * u, x->eDy * u};
  // The shear must come before the axis changes because it uses the first row as it stands. With
  // an identity transform and 1000 units per em, m[2] becomes about -292.4 and m[3] stays 1000.
  if (flags & VEC_MATRIX_ITALIC) {
    m[2] = static_cast<FLOAT>(m[2] - kItalicShear * m[0]);
    m[3] = static_cast<FLOAT>(m[3] - kItalicShear * m[1]);
  }
  // Swaps the two rows and negates both, so {1000, 0, 0, 1000} turns into {0, -1000, -1000, 0}.
  // The first row is saved beforehand since it is overwritten first. Vertical takes precedence
  // when both direction flags are set.
  if (flags & VEC_MATRIX_VERTICAL) {
    const FLOAT r1[2] = {m[0], m[1]};
    m[0] = -m[2];
    m[1] = -m[3];
    m[2] = -r1[0];
    m[3] = -r1[1];
  } else if (flags & VEC_MATRIX_HORIZONTAL) {
    m[2] = -m[2];
    m[3] = -m[3];
  }
  for (int i = 0; i < 6; ++i) out[i] = m[i];
  return TRUE;
}

// The substitution table's entry of a face carries the device font id of its record.
BOOL Vec_FindSubstituteDeviceFont(PDEV* pdev, FONTOBJ* pfo, DWORD* index) {
  *index = 0;
  auto* table = static_cast<StringTableEnumerator*>(pdev->pFontSubstEnum);
  if (pdev->cDeviceFonts == 0 || table == nullptr || !pdev->bFontSubst) return FALSE;
  const IFIMETRICS* ifi = GdiSvc_FONTOBJ_pifi(pdev, pfo);
  if (ifi == nullptr) return FALSE;
  // dpwszFaceName is a byte offset from the start of the IFIMETRICS, hence the byte pointer
  // arithmetic.
  const WCHAR* face = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFaceName);
  if (table->Lookup == nullptr || table->Value == nullptr || !table->Lookup(table, face, 1)) return FALSE;
  const DWORD id = table->Value(table, 2) & 0xFFFF;
  // Record numbers start at 1, so an *index of 0 tells the caller that no substitute was found.
  for (DWORD i = 1; i <= pdev->cDeviceFonts; ++i) {
    const DeviceFontRecord* r = PDL_DeviceFontRecord(pdev, i);
    if (r != nullptr && r->dwDeviceFontId == id) {
      *index = i;
      return TRUE;
    }
  }
  return FALSE;
}

BOOL Vec_DeviceTextBeginHook(PDEV*, STROBJ*, FONTOBJ*, CLIPOBJ*, BRUSHOBJ*, const DeviceTextFont*) { return TRUE; }

BOOL Vec_TextOut(PDEV* pdev, SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                 RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  if (pdev == nullptr || pstro == nullptr || pfo == nullptr) return FALSE;
  // The record keeps the call as the engine made it, extra rectangles and mix included, although
  // this path draws neither.
  DdiCallRecord* saved = Vec_Push(pdev, INDEX_DrvTextOut, pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore,
                                  pboOpaque, pptlOrg, static_cast<ULONG>(mix));
  BOOL result = FALSE;
  // The single-pass loop lets every early break reach Vec_Pop, which must undo the Vec_Push above;
  // a plain return in here would leave the call record in place.
  do {
    // A string with no characters has nothing to place, and one past what a text operator's
    // 16-bit count carries cannot be sent: both are refused with their reason.
    const ULONG glyphs = pstro->cGlyphs & 0x7FFFFFFF;
    if (glyphs == 0 || glyphs > kMaxTextGlyphs) {
      SetLastError(ERROR_INVALID_PARAMETER);
      break;
    }
    const bool deviceFont = (pfo->flFontType & FO_TYPE_DEVICE) != 0;
    // Device fonts are numbered from 1: face 0 names no font, like a face above the count.
    if (deviceFont && (pfo->iFace == 0 || pfo->iFace > pdev->cDeviceFonts)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      break;
    }
    if ((pfo->flFontType & 0xF) == 0) break;
    bool devicePath = deviceFont;
    DWORD index = 0;
    if (!deviceFont && pdev->cDeviceFonts != 0) devicePath = Vec_FindSubstituteDeviceFont(pdev, pfo, &index) != FALSE;
    // Such a string carries glyph indices instead of characters, so it leaves the device-font path
    // even when the font itself is a device font.
    if (pstro->flAccel & SO_GLYPHINDEX_TEXTOUT) devicePath = false;

    BOOL visible = TRUE;
    RECTL bk = pstro->rclBkGround;
    auto selectClip = Vec_Slot<PFN_SelectClip>(pdev, kSlotSelectClip);
    if (selectClip == nullptr) selectClip = &Vec_SelectClip;
    const BOOL clipOk = selectClip(pdev, pco, &bk, nullptr, &visible);
    // A failed clip does not end the call. The flag is set or cleared for each string that gets
    // this far, so a complex clip from an earlier string cannot linger.
    if (!clipOk && pco != nullptr && pco->iDComplexity == DC_COMPLEX)
      pdev->dwFontFlags |= VEC_TEXT_COMPLEX_CLIP;
    else
      pdev->dwFontFlags &= ~VEC_TEXT_COMPLEX_CLIP;
    if (!visible) {
      result = TRUE;
      break;
    }
    // The background goes out before the text so that the glyphs land on top of it. A brush with
    // neither a solid colour nor a realisation is skipped.
    if (prclOpaque != nullptr && pboOpaque != nullptr &&
        (pboOpaque->iSolidColor != 0xFFFFFFFF || BRUSHOBJ_pvGetRbrush(pboOpaque) != nullptr)) {
      auto fill = Vec_Slot<PFN_FillOpaque>(pdev, kSlotFillOpaque);
      if (fill == nullptr) fill = &Vec_FillOpaqueRect;
      fill(pdev, pco, prclOpaque, pboOpaque, pptlOrg);
    }
    VecP_SetRopDefault(pdev, 1);
    if (devicePath) {
      auto text = Vec_Slot<PFN_DeviceText>(pdev, kSlotDeviceText);
      if (text == nullptr) text = &Vec_DeviceFontTextOut;
      // Index 0 means the font object is itself the device font; a substitute passes its record
      // number from 1 up.
      result = text(pdev, pso, pstro, pfo, pco, pboFore, deviceFont ? 0 : index);
    } else {
      const bool download = Vec_CanDownloadText(pdev, pfo, pstro) != FALSE;
      auto text = Vec_Slot<PFN_TextPath>(pdev, download ? kSlotDownloadText : kSlotBitmapText);
      if (text == nullptr) text = &Vec_BitmapTextOut;
      result = text(pdev, pso, pstro, pfo, pco, pboFore);
    }
  } while (false);
  Vec_Pop(pdev, saved);
  return result;
}
