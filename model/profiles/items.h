// Item operations of the operations table that write job-attribute packet items (entries 0 to
// 23): output handling and device control. Each encodes its item into the device's packet buffer
// and sends it through the packet output seam; an item the encoder refuses is not sent.
#pragma once

#include "model/profiles/model_ops_table.h"
#include "plat/basetypes.h"

// Entry 0: output bin (item 0x25).
void MOP_OutputBin_C09(PDEV* device);
void MOP_OutputBin_C10(PDEV* device);
void MOP_OutputBin_C16(PDEV* device);
void MOP_OutputBin_C17(PDEV* device);
void MOP_OutputBin_C35(PDEV* device);
void MOP_OutputBin_C38(PDEV* device);
void MOP_OutputBin_C45(PDEV* device);
void MOP_OutputBin_C55(PDEV* device);
void MOP_OutputBin_C60(PDEV* device);
// Entry 12: trimming position (item 0x31) for the paper size.
void MOP_Trimming_C17(PDEV* device, USHORT paperSize);
void MOP_Trimming_C35(PDEV* device, USHORT paperSize);
// Entry 19: sort-offset mode (item 0x27).
void MOP_SortOffset_C09(PDEV* device);
void MOP_SortOffset_C10(PDEV* device);
void MOP_SortOffset_C25(PDEV* device);
void MOP_SortOffset_C30(PDEV* device);
void MOP_SortOffset_C55(PDEV* device);
// Entry 20: print face (item 0x2B).
void MOP_PrintFace_C35(PDEV* device);
// Entry 21: fixed item 0x2D.
void MOP_Pkt2D_C10(PDEV* device);
// Entry 22: sheet-size item of mixed-size jobs (item 0x2C).
void MOP_MixedSizePage_C10(PDEV* device);
void MOP_MixedSizePage_C35(PDEV* device);

// Entry 11: line control (item 0x52).
void MOP_LineControl_C10(PDEV* device);
// Entry 16: box storage (item 0x51).
void MOP_BoxStore_C10(PDEV* device);
void MOP_BoxStore_C35(PDEV* device);
// Entry 17: resolution (item 0x49).
void MOP_Resolution_C18(PDEV* device);
void MOP_Resolution_C55(PDEV* device);
// Entry 18: device keyword packets.
void MOP_DeviceKeywords_C18(PDEV* device, JobAttributePacket* packet);
void MOP_DeviceKeywords_C25(PDEV* device, JobAttributePacket* packet);
void MOP_DeviceKeywords_C54(PDEV* device, JobAttributePacket* packet);
