// The two error-diffusion kinds of screen: 16 levels with shift-register noise (first kind), and
// serpentine diffusion over three rows with 48 weights and a table of threshold noise (second
// kind). Both keep per-plane state across rows, so a plane's rows come in order.
#pragma once

#include "colour/halftone/ht_diffusion_tables.h"
#include "colour/halftone/ht_screen.h"

// Widest rows, in pixels from the start of the row (Phase + Count): wider runs are refused.
inline constexpr DWORD HT_DIFFUSION_A_MAX_PIXELS = 30000;
inline constexpr DWORD HT_DIFFUSION_B_MAX_PIXELS = 10000;
inline constexpr DWORD HT_NOISE_TABLE_ENTRIES = 32768;

// Per-plane state of the first kind; row arrays hold pixel x at x + 3.
struct HtPlaneA {
  SHORT* ErrorRows;  // 3 rows: forward, downward of even rows, downward of odd rows
  BYTE* DotRows;     // 3 rows
  SHORT* NoiseMemoryA;
  SHORT* NoiseMemoryB;
  SHORT* NoiseTableA;
  SHORT* NoiseTableB;
  DWORD NoiseIndex;
  LONG LastRow;
  LONG RowCounter;
};

struct HtDiffusionA {
  HtPlaneA Planes[HT_MAX_PLANES];
  BYTE ToneTable[HT_DIFFUSION_TABLE_BYTES];
};

struct HtDiffusionB {
  SHORT* ErrorRows[HT_MAX_PLANES];  // 3 rows each
  signed char NoiseThresholds[HT_NOISE_SIDE][HT_NOISE_SIDE];
  BYTE ToneTable[HT_DIFFUSION_TABLE_BYTES];
};

BOOL HT_SetupDiffusionA(HtScreen* screen);
BOOL HT_SetupDiffusionB(HtScreen* screen);
void HT_FreeDiffusionA(HtScreen* screen);
void HT_FreeDiffusionB(HtScreen* screen);

// The first kind's 1024-byte tone table (256 a plane) that a colour module may replace, or null.
BYTE* HT_DiffusionToneTable(HtScreen* screen);
// Puts the built-in tone table back.
void HT_RefillDiffusionToneTable(HtScreen* screen);

// The two noise tables of a plane of the first kind, from the 25-stage shift register.
void HT_GenerateDiffusionNoise(DWORD plane, SHORT* tableA, SHORT* tableB);

LONG HT_KernelDiffusionA(HtScreen* s, const void* src, BYTE* dst, DWORD plane, LONG row);
LONG HT_KernelDiffusionB(HtScreen* s, const void* src, BYTE* dst, DWORD plane, LONG row);
