// The job-ticket entries 71 to 94 and 105 of the per-model operations table, by variant. Each
// takes the device, reads the job's settings fresh, keeps no state and never fails; the PJL job
// header of the PDL module calls them once per job, in its fixed order.
#pragma once

#include "contracts/model/model_ops_table.h"

// Entry 71, layout group (mixed sizes, interleaving, image and tab shift, refine, line
// control, toner reduction, output bin), and entry 72, finishing group (copies, sorting,
// punching, folding, slip sheets, saddle stitch, output bin).
void PJLEXT_WriteLayoutGroup_C15(PDEV* device);
void PJLEXT_WriteLayoutGroup_C20(PDEV* device);
void PJLEXT_WriteLayoutGroup_C21(PDEV* device);
void PJLEXT_WriteLayoutGroup_C26(PDEV* device);
void PJLEXT_WriteLayoutGroup_C27(PDEV* device);
void PJLEXT_WriteLayoutGroup_C34(PDEV* device);
void PJLEXT_WriteLayoutGroup_C40(PDEV* device);
void PJLEXT_WriteLayoutGroup_C46(PDEV* device);
void PJLEXT_WriteLayoutGroup_C56(PDEV* device);
void PJLEXT_WriteLayoutGroup_C63(PDEV* device);
void PJLEXT_WriteLayoutGroup_C64(PDEV* device);
void PJLEXT_WriteLayoutGroup_C73(PDEV* device);
void PJLEXT_WriteFinishingGroup_C20(PDEV* device);
void PJLEXT_WriteFinishingGroup_C21(PDEV* device);
void PJLEXT_WriteFinishingGroup_C26(PDEV* device);
void PJLEXT_WriteFinishingGroup_C34(PDEV* device);
void PJLEXT_WriteFinishingGroup_C40(PDEV* device);
void PJLEXT_WriteFinishingGroup_C56(PDEV* device);

// Plain "@PJL SET" lines of the older models (entries 73 to 76 and the class-15 job offset).
void PJL_WriteJobOffset(PDEV* device);
void PJL_WriteStaple_C15(PDEV* device);
void PJL_WriteQty_C15(PDEV* device);
void PJL_WriteOutBin_C15(PDEV* device);

// Single job-ticket options.
void PJLEXT_WriteNupHint_C21(PDEV* device);
void PJLEXT_WriteTrimming_C21(PDEV* device);
void PJLEXT_WriteComposite_C21(PDEV* device);
void PJLEXT_WriteChapter_C40(PDEV* device);
void PJLEXT_WritePrintFace_C40(PDEV* device);
void PJLEXT_WriteBarcode_C46(PDEV* device);
void PJLEXT_WriteClientId_C40(PDEV* device);

// Covers and sheet insertion (entries 80, 81), tab-stock insertion (entry 82).

// Secure print, page order, shift number, gutter shift, QUILLPRINT, perfect-binding adjustments.
void PJLEXT_WritePageOrder_C56(PDEV* device);
void PJLEXT_WriteShiftNumber_C56(PDEV* device);
void PJLEXT_WriteGutterShift_C56(PDEV* device);
void PJLEXT_WriteQuillPrint_C63(PDEV* device);
void PJLEXT_WritePBAdjust_C63(PDEV* device);
