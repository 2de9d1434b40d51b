// Raster operations, transfer modes and the clip rectangle. Each writer compares with what it
// last sent and stays silent on a repeat; the page start marks the caches unknown.
#include "contracts/device/driver_services.h"
#include "contracts/device/pdev.h"
#include "contracts/rop3.h"
#include "pdl/pclxl/state/pdl_general.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "encoding/pclxl/xl_emitter.h"
#include "pdl/pclxl/vector/xl_graphics.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/stream/xl_writer.h"

namespace {

constexpr DWORD kDdiTextOut = 23;
constexpr DWORD kProfileKeepTextRop = 0x8000;
constexpr DWORD kTxSelectorSource = 0x8000;
constexpr DWORD kRopSourceWherePatternSet = 0xE2;  // 226: destination where the source is 0
// By the ROP3 truth table this paints the pattern where the source is 0 and keeps the destination
// where it is 1, the reverse source polarity of 0xE2.
constexpr DWORD kRopTextOverPattern = 0xB8;

// A device without the call index service counts as outside a text call.
bool InTextCall(PDEV* pdev) {
  auto index = pdev->services.svc.pfnGetCallIndex;
  return index != nullptr && index(pdev) == kDdiTextOut;
}

}  // namespace

// Only the low byte counts, so 0xCCCC and 0xCC are the same operation here. XL_PaintPath reads
// this cache too, so a ROP sent by another route must also be stored in it.
void XL_SetROP(PDEV* pdev, DWORD rop) {
  PdlGraphicsCache& g = PDL_State(pdev)->gfx;
  const LONG value = static_cast<LONG>(rop & 0xFF);
  if (g.ropCache == value) return;
  XlEmitter(pdev).UByte(static_cast<BYTE>(value)).Attr(XlAttr::ROP3).Op(XlOp::SetROP);
  g.ropCache = value;
}

void XL_SetSourceTxMode(PDEV* pdev, XlTxMode mode, DWORD selector) {
  if (selector != kTxSelectorSource) return;
  LONG& cached = PDL_State(pdev)->page.transferModes[0];
  if (cached == static_cast<LONG>(mode)) return;
  XlEmitter(pdev).Enum(mode).Attr(XlAttr::TxMode).Op(XlOp::SetSourceTxMode);
  cached = static_cast<LONG>(mode);
}

void XL_SetPaintTxMode(PDEV* pdev, XlTxMode mode) {
  LONG& cached = PDL_State(pdev)->page.transferModes[1];
  if (cached == static_cast<LONG>(mode)) return;
  XlEmitter(pdev).Enum(mode).Attr(XlAttr::TxMode).Op(XlOp::SetPaintTxMode);
  cached = static_cast<LONG>(mode);
}

BOOL PDL_SetROP3(PDEV* pdev, DWORD rop) {
  PdlModuleState* s = PDL_State(pdev);
  // Cleared at the start of each call, so the flag stands only while 0xE2 is the last operation
  // set through here.
  s->vector.rop226 = 0;
  const BYTE code = static_cast<BYTE>(rop);
  if (code == kRopSourceWherePatternSet) {
    XL_SetSourceTxMode(pdev, XlTxMode::eOpaque, kTxSelectorSource);
    XL_SetPaintTxMode(pdev, XlTxMode::eOpaque);
    XL_SetROP(pdev, kRopSourceWherePatternSet);
    s->vector.rop226 = 1;
    return TRUE;
  }
  // An operand the operation reads is made opaque, one it ignores transparent: 0xF0 reads just the
  // pattern, so the source goes transparent and the paint opaque. The modes follow the requested
  // code even when the text branch below sends 0xB8 instead.
  XL_SetSourceTxMode(pdev, Rop3UsesSource(code) ? XlTxMode::eOpaque : XlTxMode::eTransparent, kTxSelectorSource);
  XL_SetPaintTxMode(pdev, Rop3UsesPattern(code) ? XlTxMode::eOpaque : XlTxMode::eTransparent);
  if (InTextCall(pdev) && (PDL_ProfileFlags(s) & kProfileKeepTextRop) == 0) {
    XL_SetROP(pdev, kRopTextOverPattern);
  } else {
    XL_SetROP(pdev, code);
  }
  return TRUE;
}

BOOL PDL_SetROP2(PDEV* pdev, LONG mix) {
  // 13 is the GDI copy-pen mix; 0 is let through to Rop3OfMix.
  if (mix < 0 || mix > 16) mix = 13;
  return PDL_SetROP3(pdev, Rop3OfMix(static_cast<DWORD>(mix)));
}

BOOL PDL_SetROPDefault(PDEV* pdev, DWORD mode) {
  // Text never gets 0xA4 from here: forcing 2 selects 0xF0, as does any mode but 1.
  if (InTextCall(pdev)) mode = 2;
  return PDL_SetROP3(pdev, mode == 1 ? 0xA4 : 0xF0);
}

BOOL PDL_SetClipRect(PDEV* pdev, const RECTL* rect) {
  if (rect == nullptr) return TRUE;
  PdlVectorCaches& v = PDL_State(pdev)->vector;
  RECTL r = *rect;
  if (r.left < 0) r.left = 0;
  if (r.top < 0) r.top = 0;
  // The clamped copy is compared, as that is what the cache holds: {-5, -3, 100, 50} is stored as
  // {0, 0, 100, 50}, so a repeat matches.
  const bool same = r.left == v.clipRect.left && r.top == v.clipRect.top && r.right == v.clipRect.right &&
                    r.bottom == v.clipRect.bottom;
  // PDL_ResetClipRect leaves clipRect as it was, so the state test is what sends the same
  // rectangle again after a page clip.
  if (v.clipState != kXlClipRectangle || !same) {
    v.clipRect = r;
    XL_SetClipRectangle(pdev, 0, &r);
  }
  v.clipState = kXlClipRectangle;
  v.clipCompanion = 1;
  return TRUE;
}

BOOL PDL_ResetClipRect(PDEV* pdev) {
  PdlVectorCaches& v = PDL_State(pdev)->vector;
  if (v.clipState != kXlClipPage) XL_ClipToPage(pdev);
  v.clipState = kXlClipPage;
  return TRUE;
}

void XL_SetCursorPoint(PDEV* pdev, const POINTL* point) {
  if (point != nullptr) XL_SetCursor(pdev, point->x, point->y, TRUE);
}

void XL_SetCursorForced(PDEV* pdev, const POINTL* point) { XL_SetCursorPoint(pdev, point); }

void PDL_MoveTextCursor(PDEV* pdev, const POINTL* point, BOOL /*absolute*/) {
  if (point == nullptr) return;
  // Only the page's own offset applies: the N-up layout word stays out of text positions.
  PdlPageState& page = PDL_State(pdev)->page;
  const DWORD layout = page.nupLayoutWord;
  page.nupLayoutWord = 0;
  POINTL moved = *point;
  PDL_NupPlacement(pdev, &moved.x, &moved.y);
  // Put back at once, because the word is shared page state that later placements still read.
  page.nupLayoutWord = layout;
  XL_SetCursorPoint(pdev, &moved);
}
