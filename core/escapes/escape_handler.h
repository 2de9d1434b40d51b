// The core's escape handler: the standard and private printer escapes the core answers itself,
// and the offer of every other code to the add-ins. DrvEscape reaches it for whatever the PDL
// module leaves.
#pragma once

#include "plat/basetypes.h"
#include "plat/ddi.h"

struct PDEV;
struct AddinList;

// Escape codes the core knows by name.
inline constexpr ULONG ESC_QUERYESCSUPPORT = 8;
inline constexpr ULONG ESC_SETCOPYCOUNT = 17;
inline constexpr ULONG ESC_PASSTHROUGH = 19;
inline constexpr ULONG ESC_GETTECHNOLOGY = 20;
inline constexpr ULONG ESC_GETDEVICEUNITS = 42;
inline constexpr ULONG ESC_WATERMARK = 0x2300;
inline constexpr ULONG ESC_DEVMODE = 0x2400;
inline constexpr ULONG ESC_FILTER_DEVICE = 0x2401;
inline constexpr ULONG ESC_USER_NAME_ANSI = 0x2A00;
inline constexpr ULONG ESC_USER_NAME_WIDE = 0x2A01;

// The watermark record the watermark escape moves: the devmode's watermark block and one word.
inline constexpr DWORD ESC_WATERMARK_RECORD_BYTES = 232;

// 1 when the core (or an add-in) supports the escape on this device, 0 when not, -1 without a
// PDEV.
LONG ESC_QuerySupport(PDEV* pdev, ULONG iEsc);

// Answers an escape the PDL module left. Every size is checked against its buffer first: a
// missing or short buffer gives -1 (with error 87) for the standard escapes and 0 for the
// private ones; an unsupported escape gives 0 and sets no error.
ULONG ESC_Dispatch(PDEV* pdev, SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);

// What the escape handler asks of the add-in manager: whether an add-in declared the code, and
// the offer of the escape to the add-ins (*pbHandled 1 when one took it).
BOOL Addin_IsAddinEscape(PDEV* pdev, ULONG iEsc);
BOOL Addin_Escape(AddinList* pList, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut, DWORD* pbHandled);
