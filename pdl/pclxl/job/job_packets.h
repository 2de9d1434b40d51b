// The job-attribute packets of a bare-stream job joined to this module: the packet output seam
// of the model's items, the view and sink of the section writers, the job's packet header
// template, and the packet buffer the sections and the model operations build their packets in.
#pragma once

#include "plat/basetypes.h"

struct PDEV;
struct JobAttributePacket;
struct JobView;
struct JobSink;

// Installs JpkOutput, the packet output of the model's items.
void PDL_InstallJobOutput(PDEV* pdev);

// The sections' view of the running job, read from this module's state now.
void PDL_ReadJobView(PDEV* pdev, JobView& view);
// Runs section writers over a view read now and the module's output stream.
void PDL_RunJobSections(PDEV* pdev, void (*sections)(const JobView&, JobSink&));

// The job-attribute sections of a bare stream, written ahead of its header and after its end.
void PDL_WriteOpeningSections(PDEV* pdev);
void PDL_WriteClosingSections(PDEV* pdev);

// The job's 20-byte header template, built at the document start of a bare stream: user and
// password codes (mode 3) only when login lines are in force and the job carries a login.
void PDL_PrepareJobPacketTemplate(PDEV* pdev);

// The device's packet buffer with the template at its start; made on first use from the
// module heap, null when the heap refuses it.
JobAttributePacket* PDL_JobPacket(PDEV* pdev);

// Frees the packet buffer and wipes its bytes (they may have carried the secure password).
void PDL_ReleaseJobPacket(PDEV* pdev);
