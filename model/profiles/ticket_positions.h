// The page-position lines shared by the sheet-insertion and tab-stock insertion writers.
#pragma once

#include "plat/basetypes.h"

struct PDEV;

enum class TicketPositionForm {
  kOneLine,     // one "INSERTIONPOSITIONS=" line, at most 20 positions
  kBlocksOf20,  // "INSERTIONPOSITIONS=" then "INSERTIONPOSITIONS1=" .. "INSERTIONPOSITIONS4="
};

inline constexpr int kTicketPositionsPerLine = 20;

// Writes the positions held in bits shift..shift+9 of the first `count` InsertPages entries
// (count held to the 100 entries of the array); every line ends in CR LF. Nothing for 0.
void TKT_WritePositions(PDEV* device, DWORD count, int shift, TicketPositionForm form);
