// Item operations of the operations table that write job-attribute packet items: output
// handling and device control (entries 0 to 23), finishing records (1 to 10), the job identity
// and accounting items and the page-setup job items (24 to 52). Each encodes its item into the device's packet buffer
// and sends it through the packet output seam; an item the encoder refuses is not sent.
#pragma once

#include "contracts/model/model_ops_table.h"
#include "plat/basetypes.h"

// The output kind by the settings' output bin (OutputKind).
void MOP_OutputBin_C09(PDEV* device);
void MOP_OutputBin_C10(PDEV* device);
void MOP_OutputBin_C16(PDEV* device);
void MOP_OutputBin_C17(PDEV* device);
void MOP_OutputBin_C35(PDEV* device);
void MOP_OutputBin_C38(PDEV* device);
void MOP_OutputBin_C45(PDEV* device);
void MOP_OutputBin_C55(PDEV* device);
void MOP_OutputBin_C60(PDEV* device);
// The sort-offset mode (SortOffsetMode).
void MOP_SortOffset_C09(PDEV* device);
void MOP_SortOffset_C10(PDEV* device);
void MOP_SortOffset_C25(PDEV* device);
void MOP_SortOffset_C30(PDEV* device);
void MOP_SortOffset_C55(PDEV* device);
// Face down or face up (PrintFace).
void MOP_PrintFace_C35(PDEV* device);
// The page-setup section's fixed switch (FixedSwitch): byte 1 and a zero long.
void MOP_Pkt2D_C10(PDEV* device);
// Line control (LineControl).
void MOP_LineControl_C10(PDEV* device);
// The box records of box storage (BoxStore).
void MOP_BoxStore_C10(PDEV* device);
void MOP_BoxStore_C35(PDEV* device);
// The resolution (Resolution; the first variant also sends ResolutionMode).
void MOP_Resolution_C18(PDEV* device);
void MOP_Resolution_C55(PDEV* device);
// The device keyword packets.
void MOP_DeviceKeywords_C18(PDEV* device, JobAttributePacket* packet);
void MOP_DeviceKeywords_C25(PDEV* device, JobAttributePacket* packet);
void MOP_DeviceKeywords_C54(PDEV* device, JobAttributePacket* packet);

// Finishing records; the computing operations answer 1 when the record is used.
DWORD MOP_StapleRecord_C09(PDEV* device, USHORT paperSize, FinishingRecord* record);
DWORD MOP_StapleRecord_C25(PDEV* device, USHORT paperSize, FinishingRecord* record);
void MOP_StapleRecordDefault_C09(PDEV* device, FinishingRecord* record);
void MOP_StapleRecordDefault_C25(PDEV* device, FinishingRecord* record);
// The common staple record: the position of property 315, turned with the sheet in
// mixed-size jobs, as {1, count, position code}; the paper size is not read. Returns 1.
DWORD PDL_BuildStapleRecord(PDEV* device, USHORT paperSize, FinishingRecord* record);
// The staple position after the mixed-size turn (the staple ticket line turns it the same way).
BYTE PDL_TurnStaplePosition(PDEV* device, BYTE position);
DWORD MOP_PunchRecord_C10(PDEV* device, USHORT paperSize, FinishingRecord* record);
DWORD MOP_PunchRecord_C16(PDEV* device, USHORT paperSize, FinishingRecord* record);
DWORD MOP_PunchRecord_C38(PDEV* device, USHORT paperSize, FinishingRecord* record);
DWORD MOP_PunchRecord_C60(PDEV* device, USHORT paperSize, FinishingRecord* record);
void MOP_PunchRecordDefault_C10(PDEV* device, FinishingRecord* record);
DWORD MOP_SaddleRecord_C10(PDEV* device, USHORT paperSize, DWORD layoutFlags, FinishingRecord* record);
DWORD MOP_SaddleRecord_C17(PDEV* device, USHORT paperSize, DWORD layoutFlags, FinishingRecord* record);
void MOP_SaddleRecordDefault_C10(PDEV* device, FinishingRecord* record);
DWORD MOP_ZFoldRecord_C10(PDEV* device, USHORT paperSize, FinishingRecord* record);
void MOP_ZFoldRecordDefault_C10(PDEV* device, FinishingRecord* record);
DWORD MOP_TrimRecord_C17(PDEV* device, USHORT paperSize, FinishingRecord* record);
DWORD MOP_TrimRecord_C35(PDEV* device, USHORT paperSize, FinishingRecord* record);
void MOP_TrimRecordDefault_C17(PDEV* device, FinishingRecord* record);

// The finishing list (FinishingList) built from the finishing records.
void MOP_FinishingList_C09(PDEV* device);
void MOP_FinishingList_C35(PDEV* device);
void MOP_FinishingList_C55(PDEV* device);
void MOP_FinishingList_C60(PDEV* device);
// The job kind and the job name (JobKind, JobName).
void MOP_JobNameItems_C10(PDEV* device);
// The sheet count of the page-end packet (SheetCount, or SheetCountLong).
void MOP_SheetCount_C10(PDEV* device);
void MOP_SheetCount_C35(PDEV* device);
// PDL_GetCopyCount: sheet sides of `pages` pages times `factor` copies.
DWORD PRF_CopyCount(PDEV* device, DWORD pages, DWORD factor);

// The job destination (opcode 17).
void MOP_JobDestination_C09(PDEV* device, JobAttributePacket* packet);
void MOP_JobDestination_C18(PDEV* device, JobAttributePacket* packet);
// The secure job kind and password (SecureJobKind, SecurePassword), by phase (0, 1, 2).
void MOP_SecureJobKind_C09(PDEV* device, JobAttributePacket* packet, DWORD phase);
void MOP_SecureJobKind_C18(PDEV* device, JobAttributePacket* packet, DWORD phase);
void MOP_SecureJobKind_C50(PDEV* device, JobAttributePacket* packet, DWORD phase);
// The accounting value (AccountingValue).
void MOP_StrItem10(PDEV* device, JobAttributePacket* packet);
// The job's copies (Copies).
void MOP_JobCopies_C10(PDEV* device);
// Three blank list records (BlankRecords).
void MOP_StrItem1E(PDEV* device);
// The job-identity reply value (IdentityValue).
void MOP_StrItem08(PDEV* device, JobAttributePacket* packet, void* value);
// The output-mode byte (OutputModeByte).
void MOP_StrItem11(PDEV* device, JobAttributePacket* packet, USHORT outputMode);

// The 48-byte identity record of JobIdentityRecord.
inline constexpr int kIdentityRecordBytes = 48;
void PRF_BuildIdentityRecord(PDEV* device, BYTE (&record)[kIdentityRecordBytes]);
// A machine name without its leading backslashes, at most `limit` characters.
void PRF_TrimMachineName(const WCHAR* name, WCHAR* out, int limit);

// The front and back covers (FrontCover, BackCover).
void MOP_Covers_C45(PDEV* device);
// The common cover operation: FrontCover and BackCover with the inserters' own source
// codes and the size code of the inserted paper.
void PDL_WriteCovers(PDEV* device);
// Position code of a cover mode (0 blank, 1 front, 2 back, 3 both) on a side (1 front, 2 back).
BYTE MOP_MapSlot14Code(SHORT mode, WORD side);
// Classes 58 to 81 (and 55, 60 at their higher device levels): covers with their sources
// (FrontCoverSource, BackCoverSource), the tab-sheet entry list (TabSheetEntries) and the
// tab-stock page (TabStockSource).
void MOP_Slot14_C61(PDEV* device);
void MOP_Pkt5F_C65(PDEV* device);
void MOP_Pkt5F_b_C65(PDEV* device);

// The binding shift of the device-control section (BindingShift).
void MOP_BindingShift_C17(PDEV* device, LONG shift);
void MOP_BindingShift_C25(PDEV* device, LONG shift);
