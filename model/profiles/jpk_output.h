// What the model's item operations read of the running job and where their packets go. The
// packets go to the sink of the job-section run the device carries (JobControl); without a run
// they are dropped. The readers still go through a JpkOutput table the PDL module sets in each
// device with JPK_SetOutput; without it (or with an entry left null) each gives the neutral value
// named with it.
#pragma once

#include "encoding/jobattr/jpk_packet.h"
#include "plat/basetypes.h"

struct PDEV;
struct JobControl;

struct JpkOutput {
  BYTE (*GetSpecialJobFlag)(PDEV* device);   // 0: an ordinary job
  DWORD (*GetPageMediaFlag)(PDEV* device);   // 0: the page carries no media of its own
  USHORT (*GetPageMediaType)(PDEV* device);  // 0
  DWORD (*GetPaper256Flag)(PDEV* device);    // 0: the user-defined paper does not count as Letter

  // Job identity and accounting.
  // The secure-print password of the job-information request; FALSE when none was supplied.
  // The text is a secret: callers wipe their copy once the packet is built.
  BOOL (*GetSecurePassword)(PDEV* device, WCHAR* buffer, DWORD chars);
  BYTE (*GetSelectedMailbox)(PDEV* device);           // 0
  const CHAR* (*GetDocumentName)(PDEV* device);       // null: none
  const CHAR* (*GetJobName)(PDEV* device);            // null: none
  DWORD (*GetJobIdentity)(PDEV* device);              // 0
  DWORD (*GetIdentityValue)(PDEV* device);            // 0
  DWORD (*GetIdentityCode)(PDEV* device);             // 0
  LONG (*GetCopies)(PDEV* device);                    // 1
  DWORD (*GetJobId)(PDEV* device);                    // 0
  // Machine name of the job's information record (level 2); FALSE when missing.
  BOOL (*GetJobMachineName)(PDEV* device, WCHAR* buffer, DWORD chars);
  BOOL (*GetComputerNameW)(LPWSTR buffer, DWORD* chars);  // FALSE
  DWORD (*GetOsMajorVersion)(PDEV* device);           // 0: the query failed (taken as 6)
  WORD (*GetSystemDefaultLangID)();                   // 0x409
  // The finishing records last sent: kind byte, count byte, 16-bit value each.
  void (*StoreFinishingList)(PDEV* device, const BYTE* records, DWORD count);
  // PDL_GetPaperDims: the two dimensions of a paper; FALSE leaves them 0.
  BOOL (*GetPaperDims)(PDEV* device, USHORT paper, DWORD dims[2]);
  BOOL (*GetCopyModeFlags)(PDEV* device);             // either copy-mode flag set; FALSE
  DWORD (*GetStoredJobCopies)(PDEV* device);          // further copies of a stored job; 0 = none
  // 1 while the device is being reset: the items send their neutral values.
  BYTE (*GetResetMode)(PDEV* device);                 // 0
};

// The device's table, held in the device and set when the PDL module enables it.
void JPK_SetOutput(PDEV* device, const JpkOutput* output);
const JpkOutput* JPK_Output(PDEV* device);

// The job-section run the device is in, set by the PDL module around the run; null outside one.
void JPK_SetControl(PDEV* device, const JobControl* control);
const JobControl* JPK_Control(PDEV* device);

// The run's packet buffer with the job's header template at its start; null outside a run or
// without a packet buffer.
JobAttributePacket* JPK_Packet(PDEV* device);
// Pages started since the page section (the sheet count of the page-end packet); 0 outside a run.
DWORD JPK_PagesSinceSetup(PDEV* device);
// Sends what the stream holds so far as one block.
void JPK_Flush(PDEV* device);
// Ends the job with an error the user sees; the reason never carries a secret.
void JPK_FailJob(PDEV* device, const WCHAR* reason);

// Readers with their fallbacks.
BYTE JPK_SpecialJob(PDEV* device);
DWORD JPK_PageMediaFlag(PDEV* device);
USHORT JPK_PageMediaType(PDEV* device);

DWORD JPK_Paper256Flag(PDEV* device);
BYTE JPK_ResetMode(PDEV* device);

// Sends `size` bytes of the packet when `size` is not 0.
void JPK_Send(PDEV* device, const JobAttributePacket* packet, DWORD size);
