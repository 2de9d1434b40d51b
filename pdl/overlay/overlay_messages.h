// What the user is told about overlay files and the job file of a recording job.
#pragma once

#include "plat/basetypes.h"

struct PDEV;

// String ids of the driver's resources.
inline constexpr UINT kOvTitle = 10735;
inline constexpr UINT kOvNotJobFile = 10715;
inline constexpr UINT kOvWrongMarker = 10713;
inline constexpr UINT kOvResolution = 10718;
inline constexpr UINT kOvColour = 10719;
inline constexpr UINT kOvCannotOpen = 10714;
inline constexpr UINT kOvOther = 8019;
inline constexpr UINT kOvPaperQuestion = 10721;
inline constexpr UINT kOvCreateBadPath = 10716;
inline constexpr UINT kOvCreateFailed = 10717;
inline constexpr UINT kOvCreateExists = 10722;

inline constexpr UINT kOvStyleInformation = 0x30;
inline constexpr UINT kOvStyleQuestion = 0x34;

// Shows a message (title, text with the argument in place of its "%s"); TRUE when the user
// answered No.
BOOL PDL_OverlayMessage(PDEV* pdev, UINT titleId, UINT textId, const char* argument, UINT style);

// An overlay file the job cannot print with (status 1 to 7).
void PDL_ReportOverlayFile(PDEV* pdev, DWORD status, const char* name);
// The overlay's paper differs from the job's: TRUE when the user lets the job go on.
BOOL PDL_AskOverlayPaper(PDEV* pdev, const char* name);
// The job file check before a recording job (kJobSpace*): TRUE when the job may go on.
BOOL PDL_ReportCreation(PDEV* pdev, DWORD spaceCheck, const char* name);
// The job file could not be completed and was removed.
void PDL_ReportRecordingLost(PDEV* pdev, const char* name);
