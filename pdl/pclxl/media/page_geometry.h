// The page geometry of a device: the document paper (block 0, the page GDI draws on) and the
// output paper (block 1), each with its physical size and printable rectangles in device pixels,
// from a form record of the configuration or from the devmode's size and the printer's margins,
// turned for landscape. Also the byte transfer the rendering layer applies (identity tables).
#pragma once

#include "plat/basetypes.h"

struct PDEV;
struct PdlModuleState;
struct PdlPageGeometry;

// The configuration's form record of a paper (query kind 10).
inline constexpr DWORD kFormRecordBytes = 156;
// The printer description's margin record (item 2): four minimum margins, the largest paper.
inline constexpr DWORD kMarginRecordBytes = 40;

// Both blocks from the devmode's paper items at the devmode's real resolution; FALSE (the
// device cannot be enabled) for a resolution of 0 or below.
BOOL PDL_ComputePageGeometry(PDEV* pdev);
// One block for a paper id and its size (tenths of a millimetre); `devmodeArea` (the devmode's
// printable rectangle, tenths of a millimetre) gives the margins when the printer description
// has no margin record.
void PDL_ComputePaperGeometry(PDEV* pdev, DWORD block, WORD paperId, LONG width, LONG height, const RECTL* devmodeArea);
// One block from a form record (`size` bytes); FALSE when the record is too short.
BOOL PDL_FormGeometry(PDEV* pdev, DWORD block, const BYTE* record, DWORD size);
void PDL_RotateGeometry(PDEV* pdev, DWORD block, WORD paperId);
// Device pixels per thousand dots of the configuration's base resolution.
LONG PDL_GetUnitsPerDot(PDEV* pdev);
// The largest paper the printer takes, in pixels at `dpi`; FALSE without a margin record.
BOOL PDL_GetMaxPaperSize(PDEV* pdev, LONG dpi, LONG* width, LONG* height);
// Tenths of a millimetre to pixels at `dpi`, in 64-bit (a saturating 32-bit result).
LONG PDL_TenthsToPixels(LONG tenths, LONG dpi);
// Pixels of a geometry block back to tenths of a millimetre, rounded, at the resolution the block
// was computed for; a block that does not say is at the devmode's (2400 counted as 600).
LONG PDL_GeometryPixelsToTenths(PDEV* pdev, const PdlPageGeometry& block, LONG pixels);

DWORD PDL_LutPixel(DWORD color);
void PDL_LutTriples(BYTE* buffer, DWORD count);
void PDL_LutBytes(BYTE* buffer, DWORD count);
// The three transforms and their table into the state.
void PDL_InstallLutTransforms(PdlModuleState* state);
