// What the model's item operations read of the running job and where their packets go. The
// packets go to the sink of the job-section run the device carries (JobControl); without a run
// they are dropped, and what they read of the job is the run's view (an empty one outside a
// run). The strings and the paper dimensions they read still go through a JpkOutput table the PDL module sets in each
// device with JPK_SetOutput; without it (or with an entry left null) each gives the neutral value
// named with it.
#pragma once

#include "encoding/jobattr/jpk_packet.h"
#include "plat/basetypes.h"

struct PDEV;
struct JobControl;
struct JobView;

struct JpkOutput {
  // Job identity and accounting.
  // The secure-print password of the job-information request; FALSE when none was supplied.
  // The text is a secret: callers wipe their copy once the packet is built.
  BOOL (*GetSecurePassword)(PDEV* device, WCHAR* buffer, DWORD chars);
  const CHAR* (*GetDocumentName)(PDEV* device);  // null: none
  const CHAR* (*GetJobName)(PDEV* device);       // null: none
  // Machine name of the job's information record (level 2); FALSE when missing.
  BOOL (*GetJobMachineName)(PDEV* device, WCHAR* buffer, DWORD chars);
  BOOL (*GetComputerNameW)(LPWSTR buffer, DWORD* chars);  // FALSE
  // The finishing records last sent: kind byte, count byte, 16-bit value each.
  void (*StoreFinishingList)(PDEV* device, const BYTE* records, DWORD count);
  // PDL_GetPaperDims: the two dimensions of a paper; FALSE leaves them 0.
  BOOL (*GetPaperDims)(PDEV* device, USHORT paper, DWORD dims[2]);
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

// The run's view; outside a run an empty one, so every value reads as its neutral 0.
const JobView& JPK_View(PDEV* device);
BYTE JPK_SpecialJob(PDEV* device);
DWORD JPK_PageMediaFlag(PDEV* device);
USHORT JPK_PageMediaType(PDEV* device);

DWORD JPK_Paper256Flag(PDEV* device);
BYTE JPK_ResetMode(PDEV* device);

// Sends `size` bytes of the packet when `size` is not 0.
void JPK_Send(PDEV* device, const JobAttributePacket* packet, DWORD size);
