// The colour-session functions of the raster path's slot table (slots 55 to 67): renderers and
// rendering modules reach the colour engines only through these.
#pragma once

#include "plat/basetypes.h"
#include "render/raster/colour_context.h"

struct PDEV;

// Creates the engines the session lacks. FALSE keeps what was obtained: the caller closes.
BOOL ClrSess_Open(PDEV* pdev, ColourSession* session);
void ClrSess_Close(PDEV* pdev, ColourSession* session);
// The colour matched, unchanged without a post-conversion object, 0xFFFFFFFF when matching is
// off and no translation table exists.
DWORD ClrSess_MatchColor(PDEV* pdev, ColourSession* session, const ColourRequest* request, DWORD dwColour);
BOOL ClrSess_MatchScanline(PDEV* pdev, ColourSession* session, const ColourRequest* request, BYTE* pbLine,
                           DWORD cPixels);
// The four ink values packed (most significant first on a colour device), 0xFFFFFFFF when
// nothing could be converted.
DWORD ClrSess_ConvertColorCMYK(PDEV* pdev, ColourSession* session, const ColourRequest* request, DWORD dwColour);
BOOL ClrSess_SetConvertValue(PDEV* pdev, ColourSession* session, const ColourRequest* request, DWORD dwValue);
void ClrSess_ConvertScanline(PDEV* pdev, ColourSession* session, PVOID a, PVOID b);
void ClrSess_ConvertChannelScanline(PDEV* pdev, ColourSession* session, PVOID a, PVOID b);
void ClrSess_ResetConvert(PDEV* pdev, ColourSession* session);
// Object values: 0 and TRUE when the session has no such engine.
BOOL ClrSess_GetIccObjectValue(PDEV* pdev, ColourSession* session, DWORD dwObjectId, WORD* pwValue);
BOOL ClrSess_GetLutObjectValue(PDEV* pdev, ColourSession* session, DWORD dwObjectId, WORD* pwValue);
BOOL ClrSess_GetHalftoneObjectValue(PDEV* pdev, ColourSession* session, DWORD dwObjectId, WORD* pwValue);
BOOL ClrSess_TestObjectProperty(PDEV* pdev, ColourSession* session, DWORD dwObjectId, DWORD dwTest, DWORD* pdwResult);
