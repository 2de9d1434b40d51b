// Item operations of the operations table that write job-attribute packet items: output
// handling and device control (entries 0 to 23), finishing records (1 to 10), the job identity
// and accounting items and the page-setup job items (24 to 52). Each encodes its item into the device's packet buffer
// and sends it through the packet output seam; an item the encoder refuses is not sent.
#pragma once

#include "contracts/model/model_ops_table.h"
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

// Entries 1 to 10: finishing records; the computing entries answer 1 when the record is used.
DWORD MOP_StapleRecord_C09(PDEV* device, USHORT paperSize, FinishingRecord* record);
DWORD MOP_StapleRecord_C25(PDEV* device, USHORT paperSize, FinishingRecord* record);
void MOP_StapleRecordDefault_C09(PDEV* device, FinishingRecord* record);
void MOP_StapleRecordDefault_C25(PDEV* device, FinishingRecord* record);
// The common staple record of entry 1: the position of property 315, turned with the sheet in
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

// Entry 36: the finishing list (item 0x28) built from entries 1 to 10.
void MOP_FinishingList_C09(PDEV* device);
void MOP_FinishingList_C35(PDEV* device);
void MOP_FinishingList_C55(PDEV* device);
void MOP_FinishingList_C60(PDEV* device);
// Entry 32: job-name items 0x2F and 0x30.
void MOP_JobNameItems_C10(PDEV* device);
// Entry 33: sheet count of the page-end packet (item 0x09 or 0x16).
void MOP_SheetCount_C10(PDEV* device);
void MOP_SheetCount_C35(PDEV* device);
// Entry 39: stored-job descriptor (item 0x32 or 0x33).
// PDL_GetCopyCount: sheet sides of `pages` pages times `factor` copies.
DWORD PRF_CopyCount(PDEV* device, DWORD pages, DWORD factor);

// Entry 24: job destination (opcode 17).
void MOP_JobDestination_C09(PDEV* device, JobAttributePacket* packet);
void MOP_JobDestination_C18(PDEV* device, JobAttributePacket* packet);
// Entry 29: secure job kind and password, by phase (0, 1, 2).
void MOP_SecureJobKind_C09(PDEV* device, JobAttributePacket* packet, DWORD phase);
void MOP_SecureJobKind_C18(PDEV* device, JobAttributePacket* packet, DWORD phase);
void MOP_SecureJobKind_C50(PDEV* device, JobAttributePacket* packet, DWORD phase);
// Entry 30: accounting value (item 0x10).
void MOP_StrItem10(PDEV* device, JobAttributePacket* packet);
// Entry 31: job copies (item 0x23).
void MOP_JobCopies_C10(PDEV* device);
// Entry 37: job identity record (item 0x13).
// Entry 38: document name (item 0x14).
// Entry 42: three blank list records (item 0x1E).
void MOP_StrItem1E(PDEV* device);
// Entry 45: identity value (item 0x08).
void MOP_StrItem08(PDEV* device, JobAttributePacket* packet, void* value);
// Entry 49: output-mode byte (item 0x11).
void MOP_StrItem11(PDEV* device, JobAttributePacket* packet, USHORT outputMode);

// The 48-byte identity record of entry 37.
inline constexpr int kIdentityRecordBytes = 48;
void PRF_BuildIdentityRecord(PDEV* device, BYTE (&record)[kIdentityRecordBytes]);
// A machine name without its leading backslashes, at most `limit` characters.
void PRF_TrimMachineName(const WCHAR* name, WCHAR* out, int limit);

// Entry 13: sheet insertion (item 0x2E or 0x34).
// Entry 14: front and back covers (items 0x5D, 0x5E).
void MOP_Covers_C45(PDEV* device);
// The common cover operation of entry 14: items 0x5D and 0x5E with the inserters' own source
// codes and the size code of the inserted paper.
void PDL_WriteCovers(PDEV* device);
// Position code of a cover mode (0 blank, 1 front, 2 back, 3 both) on a side (1 front, 2 back).
BYTE MOP_MapSlot14Code(SHORT mode, WORD side);
// Entry 15: tab-sheet insertion (item 0x5F or 0x35).
// Entry 23: pages on tab stock (item 0x5F).
// Classes 58 to 81 (and 55, 60 at their higher device levels): covers as items 0x86 and 0x87,
// the tab-sheet entry list 0x89, and the tab-stock page item 0x88.
void MOP_Slot14_C61(PDEV* device);
void MOP_Pkt5F_C65(PDEV* device);
void MOP_Pkt5F_b_C65(PDEV* device);

// Entry 35: the binding shift of the device-control section.
void MOP_BindingShift_C17(PDEV* device, LONG shift);
void MOP_BindingShift_C25(PDEV* device, LONG shift);
