// A held job: when the printer's data value "HoldJob" is 1, the device's output of a document
// goes into the temporary work file (interface 12) and reaches the printer in one piece when the
// document ends well; a document that is aborted or whose output failed never reaches it. The
// work file follows the document across a reset of the device.
#pragma once

#include "plat/basetypes.h"

struct PDEV;

inline constexpr WCHAR HELD_JOB_VALUE[] = u"HoldJob";

// At the start of a document (not a continued one). FALSE only when the job is to be held and
// the work file cannot be made.
BOOL HELD_StartDocument(PDEV* pdev);
// At the end of a document, after the last byte was written: replays the held output unless the
// document was aborted, then deletes the work file. FALSE when the replay failed.
BOOL HELD_EndDocument(PDEV* pdev, BOOL bAbort);
// The re-created device takes the work file over.
void HELD_ResetDevice(PDEV* pdevOld, PDEV* pdevNew);
// The device goes away: a work file it still holds is deleted without a replay.
void HELD_DisableDevice(PDEV* pdev);
