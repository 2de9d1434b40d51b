// What the model's item operations and the job-ticket writers read of the running job and where
// their output goes: the run of job control the device carries (JobControl), its view and its
// sink. Without a run their packets are dropped, and what they read of the job is an empty view,
// whose every value is its neutral 0.
#pragma once

#include "encoding/jobattr/jpk_packet.h"
#include "plat/basetypes.h"

struct PDEV;
struct JobControl;
struct JobView;

// The run the device is in (the job header or a run of job sections), set by the PDL module
// around it; null outside one.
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

// Writes a ticket line's text unchanged through the run's raw string writer; FALSE outside a run
// or for a text that does not end within 256 bytes.
BOOL JPK_WriteString(PDEV* device, const char* text);
// Keeps the finishing list just built (kJobFinishingListBytes) as the module's last one; nothing
// outside a run.
void JPK_StoreFinishingList(PDEV* device, const BYTE* records);

// Sends `size` bytes of the packet when `size` is not 0.
void JPK_Send(PDEV* device, const JobAttributePacket* packet, DWORD size);
