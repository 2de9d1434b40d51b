// Entry points not built yet: each fails cleanly.
#include "plat/bitmap_io.h"
#include "plat/engine.h"
#include "plat/engine_builders.h"
#include "plat/engine_control.h"
#include "plat/usergdi.h"

VOID PATHOBJ_vEnumStartClipLines(PATHOBJ*, CLIPOBJ*, SURFOBJ*, LINEATTRS*) {}
BOOL PATHOBJ_bEnumClipLines(PATHOBJ*, ULONG, CLIPLINE*) { return FALSE; }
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
