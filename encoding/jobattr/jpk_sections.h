// The job-attribute sections of a bare-stream job: identity, page and finishing sections at the
// job start (single packets, or attribute lists with general flag 0x1), and the closing section.
// Every model-dependent attribute comes from an entry of the operations table; the sections fix
// when each entry runs and write the model-independent attributes themselves.
//
// What the sections read of the running job comes through JpkSectionServices, which the PDL
// module installs beside the packet output seam; an entry left null gives the neutral value
// named with it.
#pragma once

#include "contracts/model/model_ops_table.h"
#include "encoding/jobattr/jpk_packet.h"
#include "plat/basetypes.h"

struct ModelGeneralBlock;

// Header flag bits of the job.
inline constexpr WORD kJpkHeaderIdentity = 0x0010;
inline constexpr WORD kJpkHeaderPageOpen = 0x0100;
inline constexpr WORD kJpkHeaderFinishing = 0x1000;
inline constexpr WORD kJpkHeaderFraming = 0x2000;

struct JpkSectionServices {
  // SVC_GetSetting: the buffer is preset to the default and the result is not looked at.
  void (*GetSetting)(PDEV* device, DWORD number, void* buffer, DWORD size);
  const BYTE* (*GetPrivateBlock)(PDEV* device);            // null: every field reads 0
  const BYTE* (*GetSettingsBlock)(PDEV* device);           // null: every field reads 0
  SHORT (*GetOrientation)(PDEV* device);                   // dmOrientation; 1
  // Wide text to the ANSI code page, at most `limit` bytes and terminated; the byte count.
  int (*WideToAnsi)(const WCHAR* wide, char* out, int limit);
  const ModelOpsTable* (*GetOps)(PDEV* device);            // null: no entry runs
  const ModelGeneralBlock* (*GetGeneral)(PDEV* device);    // null: flags 0
  WORD (*GetHeaderFlags)(PDEV* device);
  void (*SetHeaderFlags)(PDEV* device, WORD flags);
  BYTE (*GetResetMode)(PDEV* device);                      // 0
  BOOL (*SendsCopies)(PDEV* device);                       // PDEV flag 11; FALSE
  // The copy count of the overlay's current form record when the overlay object is present,
  // not busy and its form record has the kind 2; FALSE otherwise.
  BOOL (*GetOverlayFormCopies)(PDEV* device, LONG* copies);
  void (*ResetPageCounter)(PDEV* device);
  const CHAR* (*GetShortJobName)(PDEV* device);            // ""
  const CHAR* (*GetOwnerName)(PDEV* device);               // ""
  const SYSTEMTIME* (*GetSubmissionTime)(PDEV* device);    // null: no time item
  const CHAR* (*GetIdentityReplyText)(PDEV* device);       // "" (from the job-identity reply)
  DWORD (*GetIdentityReplyValue)(PDEV* device);            // 0
  DWORD (*GetSheetCount)(PDEV* device);                    // 0
  DWORD (*GetBytesSent)(PDEV* device);                     // SVC_GetBytesSent; 0
  DWORD* (*GetReportedSize)(PDEV* device);                 // the job size already reported
  BYTE (*GetStapleRemapMode)(PDEV* device);                // 0
  BYTE (*GetLayoutBindingCode)(PDEV* device);              // binding code of the layout set-up
  void (*SetFraming)(PDEV* device, BOOL on);               // packet framing of the output stream
  void* (*HeapAlloc)(PDEV* device, SIZE_T bytes);          // zero-filled; null on failure
  void (*HeapFree)(PDEV* device, void* block);
  // The boxes of a mailbox job: the job's own list when the private block says so, else the
  // settings block's; at most `most` of them, their count returned.
  DWORD (*GetMailboxes)(PDEV* device, BYTE* boxes, DWORD most);  // 0
  BOOL (*HasPageCounter)(PDEV* device);                    // the page-counter object; FALSE
  BYTE (*GetLoginOptionByte)(PDEV* device);                // option byte B of the private block; 0
  // Front X, front Y, back X, back Y.
  void (*GetImageShifts)(PDEV* device, SHORT shifts[4]);   // zeros
  WORD (*GetSettings2093Word)(PDEV* device);               // 0: no packet
  // The job-attribute source code of a paper source in the model's table; 11 when absent.
  BYTE (*GetSourceKind)(PDEV* device, WORD sourceId);      // 11
  DWORD (*GetLayoutScaling)(PDEV* device);                 // kJpkLayoutScaling* bits; 0
  USHORT (*GetPaperSizeId)(PDEV* device);                  // the page's paper number; 0
};

inline constexpr DWORD kJpkLayoutScaling = 0x1;   // the page layout scales the pages
inline constexpr DWORD kJpkLayoutFixedScale = 0x2;  // ... by a fixed factor

// The device's table, held in the device and set when the PDL module enables it.
void JPK_SetSectionServices(PDEV* device, const JpkSectionServices* services);

void PDL_WriteJobSections(PDEV* device);
void PDL_WriteIdentitySection(PDEV* device, JobAttributePacket* packet);
void PDL_WriteIdentityList(PDEV* device, JobAttributePacket* packet);
void PDL_WritePageSection(PDEV* device, JobAttributePacket* packet);
void PDL_WritePageSectionList(PDEV* device, JobAttributePacket* packet);
void PDL_WriteFinishingSection(PDEV* device, JobAttributePacket* packet);
void PDL_WriteFinishingSectionList(PDEV* device, JobAttributePacket* packet);
void PDL_WriteEndSections(PDEV* device);

void PDL_StartFraming(PDEV* device);
void PDL_WriteEmptyBlock(PDEV* device);
void PDL_WritePageEnd(PDEV* device);
void PDL_WriteSheetEnd(PDEV* device);
void PDL_WriteJobTotals(PDEV* device);
void PDL_WriteCollation(PDEV* device);
void PDL_WriteBindingMode(PDEV* device);
void PDL_WriteLanguageName(PDEV* device);
void PDL_WriteDuplexMode(PDEV* device);
void PDL_WriteBindingEdge(PDEV* device);
BOOL PDL_IsBookletWithoutFold(PDEV* device);
BOOL PDL_TestLoginOption(PDEV* device);
void PDL_WritePaperSource(PDEV* device);
void PDL_WriteGutter(PDEV* device);
// The 40-character identity text of systems of major version 6.
void PDL_BuildIdentityText(const char* computerName, DWORD jobId, char (&text)[41]);
