// The end of a document's download-font cache, as the device session meets it: a device reset
// in the middle of a document removes the fonts from the printer, the end of the job only
// forgets them.
#pragma once

struct PDEV;

// Writes RemoveFont for every font of the cache and destroys it.
void Vec_CloseDownloadCache(PDEV* pdev);
// Destroys the cache without writing anything (the job has ended: the printer forgets the fonts).
void Vec_ReleaseDownloadCache(PDEV* pdev);
