// Entry points not built yet: each fails cleanly.
#include "plat/bitmap_io.h"
#include "plat/engine.h"
#include "plat/engine_builders.h"
#include "plat/engine_control.h"
#include "plat/usergdi.h"

VOID PATHOBJ_vEnumStartClipLines(PATHOBJ*, CLIPOBJ*, SURFOBJ*, LINEATTRS*) {}
BOOL PATHOBJ_bEnumClipLines(PATHOBJ*, ULONG, CLIPLINE*) { return FALSE; }
VOID STROBJ_vEnumStart(STROBJ*) {}
BOOL STROBJ_bEnum(STROBJ*, ULONG* pc, GLYPHPOS** pp) { if (pc) *pc = 0; if (pp) *pp = nullptr; return FALSE; }
BOOL STROBJ_bEnumPositionsOnly(STROBJ*, ULONG* pc, GLYPHPOS** pp) { if (pc) *pc = 0; if (pp) *pp = nullptr; return FALSE; }
DWORD STROBJ_dwGetCodePage(STROBJ*) { return 0; }
BOOL STROBJ_bGetAdvanceWidths(STROBJ*, ULONG, ULONG, POINTQF*) { return FALSE; }
ULONG FONTOBJ_cGetGlyphs(FONTOBJ*, ULONG, ULONG, HGLYPH*, PVOID*) { return 0; }
IFIMETRICS* FONTOBJ_pifi(FONTOBJ*) { return nullptr; }
XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ*) { return nullptr; }
VOID FONTOBJ_vGetInfo(FONTOBJ*, ULONG, FONTINFO*) {}
PVOID FONTOBJ_pvTrueTypeFontFile(FONTOBJ*, ULONG* pcj) { if (pcj) *pcj = 0; return nullptr; }
ULONG FONTOBJ_cGetAllGlyphHandles(FONTOBJ*, HGLYPH*) { return 0; }
FD_GLYPHATTR* FONTOBJ_pQueryGlyphAttrs(FONTOBJ*, ULONG) { return nullptr; }
FD_GLYPHSET* FONTOBJ_pfdg(FONTOBJ*) { return nullptr; }
FD_GLYPHSET* EngComputeGlyphSet(INT, INT, INT) { return nullptr; }
BOOL EngTextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX) { return FALSE; }
VOID EngCtl_SetFontDirectory(const char*) {}
FONTOBJ* EngBld_CreateFontFromFile(const char*, LONG, const XFORML*, FLONG, LONG) { return nullptr; }
FONTOBJ* EngBld_CreateFontFromFace(LPCWSTR, BOOL, BOOL, LONG, const XFORML*, LONG) { return nullptr; }
VOID EngBld_DeleteFont(FONTOBJ*) {}
const char* EngBld_FindFontFile(LPCWSTR, BOOL, BOOL) { return nullptr; }
STROBJ* EngBld_CreateString(FONTOBJ*, LPCWSTR, ULONG, POINTL, const LONG*, BOOL) { return nullptr; }
VOID EngBld_DeleteString(STROBJ*) {}
BOOL EngIO_WritePng(SURFOBJ*, const char*) { return FALSE; }
BOOL EngIO_WritePnm(SURFOBJ*, const char*) { return FALSE; }
HDC CreateCompatibleDC(HDC) { return nullptr; }
BOOL DeleteDC(HDC) { return FALSE; }
HGDIOBJ SelectObject(HDC, HGDIOBJ) { return nullptr; }
BOOL DeleteObject(HGDIOBJ) { return FALSE; }
HBITMAP CreateBitmap(INT, INT, UINT, UINT, const VOID*) { return nullptr; }
LONG SetBitmapBits(HBITMAP, DWORD, const VOID*) { return 0; }
LONG GetBitmapBits(HBITMAP, LONG, LPVOID) { return 0; }
INT GetDIBits(HDC, HBITMAP, UINT, UINT, LPVOID, BITMAPINFO*, UINT) { return 0; }
UINT SetTextAlign(HDC, UINT) { return GDI_ERROR; }
INT SetBkMode(HDC, INT) { return 0; }
COLORREF SetTextColor(HDC, COLORREF) { return 0xFFFFFFFFu; }
HFONT CreateFontIndirectW(const LOGFONTW*) { return nullptr; }
BOOL GetTextMetricsW(HDC, TEXTMETRICW*) { return FALSE; }
DWORD GetGlyphOutlineW(HDC, UINT, UINT, GLYPHMETRICS*, DWORD, LPVOID, const MAT2*) { return GDI_ERROR; }
BOOL ExtTextOutW(HDC, INT, INT, UINT, const RECT*, LPCWSTR, UINT, const INT*) { return FALSE; }
INT StretchDIBits(HDC, INT, INT, INT, INT, INT, INT, INT, INT, const VOID*, const BITMAPINFO*, UINT, DWORD) { return 0; }
