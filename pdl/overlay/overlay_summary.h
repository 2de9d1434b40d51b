// The page settings of a job as they stand, kept across a device reset so that the first page
// after it can tell what changed: the devmode's page and form settings, the device's state, its
// two page geometries, and the overlay settings with the name and mark of each overlay.
#pragma once

#include "pdl/pclxl/state/pdl_state.h"
#include "plat/basetypes.h"

struct PDEV;

inline constexpr DWORD kOverlaySummaryVersion = 3;
inline constexpr DWORD kOverlaySummaryRecordBytes = 312;  // the head of the overlay settings record

struct OverlaySummaryEntry {
  char name[260];
  DWORD defined;
};

struct OverlaySummary {
  DWORD valid;
  WORD printQuality, color, copies, orientation;
  DWORD pageOptionFlags;
  WORD bindingEdge, bindingMargin, pagesPerSheet, pageArrangement, scalePercent, nupSelector, nupOrder, resolution;
  DWORD settingsWordA, settingsWordB;
  DWORD finishingFlags;
  WORD staplePosition, bindingCode, finishingOption6, finishingOption8;
  DWORD jobFileFlags;
  WORD jobFileMode, jobFileNoDefault, jobFileOption6, jobFileOption8;
  char jobFileName[128];
  WORD traySelection;
  DWORD settingsFlags;
  WORD qualityOption2, qualityOption3;
  DWORD renderOption, jobState, renderPath, colorDevice;
  PdlPageGeometry geometry[2];
  // The overlay settings.
  DWORD selection, recording, singleEntry;
  char recordingName[260];
  DWORD overlayCount, entryCount;
  OverlaySummaryEntry* entries;  // entryCount entries from the module's heap
  BYTE record[kOverlaySummaryRecordBytes];
  DWORD version;
  WORD paperValueA, paperValueB;
  WORD pageWord;
};

// Change bits of a comparison.
inline constexpr DWORD kSummaryVersionUp = 0x2;
inline constexpr DWORD kSummaryVersionDown = 0x4;
inline constexpr DWORD kSummaryPaperA = 0x10;
inline constexpr DWORD kSummaryPaperB = 0x20;
inline constexpr DWORD kSummaryPageWord = 0x40;
inline constexpr DWORD kSummaryPagesPerSheet = 0x80;
inline constexpr DWORD kSummaryDuplex = 0x100;
inline constexpr DWORD kSummaryLayout = 0x200;
inline constexpr DWORD kSummaryForm = 0x400;
inline constexpr DWORD kSummaryCopies = 0x800;
inline constexpr DWORD kSummarySettingsBlock = 0x1000;
inline constexpr DWORD kSummaryOrientation = 0x4000;
inline constexpr DWORD kSummaryResolution = 0x10000;
inline constexpr DWORD kSummaryColour = 0x20000 | 0x400000;
inline constexpr DWORD kSummaryQualityOption2 = 0x40000;
inline constexpr DWORD kSummaryQualityOption3 = 0x100000;
inline constexpr DWORD kSummaryFinishing = 0x1000000;
// Changes that close an overlay form: the job starts again.
inline constexpr DWORD kSummaryClosesForm = 0x53F4;

// Fills the snapshot of `pdev` (device: the PDEV whose devmode it reads). FALSE when the entry
// table cannot be allocated (the snapshot stays empty).
BOOL PDL_BuildOverlaySummary(PDEV* pdev, PDEV* device, OverlaySummary* summary);
// A copy with an entry table of its own; FALSE (and `summary` empty) when it cannot be made.
BOOL PDL_CopyOverlaySummary(PDEV* pdev, OverlaySummary* summary, const OverlaySummary* from);
// What differs between two snapshots; 0 when either is not valid.
DWORD PDL_CompareOverlaySummary(const OverlaySummary* before, const OverlaySummary* after);
// Frees the entry table and empties the snapshot.
void PDL_FreeOverlaySummary(PDEV* pdev, OverlaySummary* summary);

// Device reset: the snapshot the new device keeps of the page settings before the reset.
BOOL PDL_KeepOverlaySummary(PDEV* newPdev, PDEV* oldPdev);
// The first page after a reset: the change bits since the kept snapshot (none kept: FALSE), and
// the kept snapshot is let go. *hadForm: the kept settings printed over or recorded an overlay.
BOOL PDL_TakeOverlayChanges(PDEV* pdev, DWORD* changes, BOOL* hadForm);
