// The output seam of the packet writers: where a finished packet goes and what the writers read
// of the running job. The PDL module installs one JpkOutput table with JPK_SetOutput; without it
// (or with an entry left null) packets are dropped and each reader gives the neutral value
// named with it.
#pragma once

#include "pdl/pclxl/jobattr/jpk_packet.h"
#include "plat/basetypes.h"

struct PDEV;

struct JpkOutput {
  // XL_WriteData of the PDL module: the packet's bytes into the output stream.
  void (*WriteData)(PDEV* device, const BYTE* bytes, DWORD size);
  // The device's packet buffer with the job's header template at its start.
  JobAttributePacket* (*GetPacket)(PDEV* device);
  BYTE (*GetSpecialJobFlag)(PDEV* device);   // 0: an ordinary job
  DWORD (*GetPageMediaFlag)(PDEV* device);   // 0: the page carries no media of its own
  USHORT (*GetPageMediaType)(PDEV* device);  // 0
};

void JPK_SetOutput(const JpkOutput* output);
const JpkOutput* JPK_Output();

// Readers with their fallbacks.
JobAttributePacket* JPK_Packet(PDEV* device);  // null without a packet buffer
BYTE JPK_SpecialJob(PDEV* device);
DWORD JPK_PageMediaFlag(PDEV* device);
USHORT JPK_PageMediaType(PDEV* device);

// Sends `size` bytes of the packet when `size` is not 0.
void JPK_Send(PDEV* device, const JobAttributePacket* packet, DWORD size);
