// The PJL job header that opens every job ahead of the PCL XL stream, and its trailer. The
// model-independent lines are written here; every model-dependent line comes from an entry of
// the model profile's operations table, run in a fixed order (an empty entry is skipped).
//
// The primitive that writes a line fixes its end: XL_TextPrintf turns a "\n" of its format into
// CR LF, XL_WriteString and %s arguments keep a bare LF.
#pragma once

#include "plat/basetypes.h"

struct PDEV;

inline constexpr char kPjlTicketPrefix[] = "@PJL COMMENT KYRPJL SET ";

void PJL_WriteJobHeader(PDEV* pdev);
// ESC %-12345X, "@PJL EOJ" LF, ESC %-12345X; nothing for a bare stream. Always 1.
BOOL PJL_WriteEndOfJob(PDEV* pdev);

void PJL_WritePageProtect(PDEV* pdev, DWORD mode);
// Returns the devmode's print quality.
SHORT PJL_WriteResolution(PDEV* pdev);
void PJL_WriteDuplex(PDEV* pdev);
void PJL_WriteBinding(PDEV* pdev);
void PJLEXT_WriteDevice(PDEV* pdev);
void PJLEXT_WriteMailbox(PDEV* pdev);
void PJLEXT_WriteUserName(PDEV* pdev);
void PJL_CallBooklet(PDEV* pdev);
