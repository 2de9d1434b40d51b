// The per-document resources of a device and their set-up and release, used by the job and page
// entry points, the device reset and the device's end.
#pragma once

#include "plat/basetypes.h"

struct PDEV;

// Allocates the document buffer when there is none and builds the image-filter chain. The reset
// variant (bForgetFontCache) also forgets the download-font cache, which the old device keeps.
// FALSE after recording the error (8 for the buffer) in the configuration object's error word.
BOOL DOC_SetupResources(PDEV* pdev, BOOL bForgetFontCache);
// Releases every per-document resource and clears its field.
void DOC_ReleaseResources(PDEV* pdev);
// Font substitution for a job's first page and after a reset.
void DOC_SetupFontSubst(PDEV* pdev);
