// The job-attribute packets of a bare-stream job joined to this module: the packet output seam
// and the sections' table, the job's packet header template, and the packet buffer the
// sections and the model operations build their packets in.
#pragma once

#include "plat/basetypes.h"

struct PDEV;
struct JobAttributePacket;

// Installs JpkOutput, JpkSectionServices and the opening and closing section writers.
void PDL_InstallJobSectionServices(PDEV* pdev);

// The job's 20-byte header template, built at the document start of a bare stream: user and
// password codes (mode 3) only when login lines are in force and the job carries a login.
void PDL_PrepareJobPacketTemplate(PDEV* pdev);

// The device's packet buffer with the template at its start; made on first use from the
// module heap, null when the heap refuses it.
JobAttributePacket* PDL_JobPacket(PDEV* pdev);

// Frees the packet buffer and wipes its bytes (they may have carried the secure password).
void PDL_ReleaseJobPacket(PDEV* pdev);
