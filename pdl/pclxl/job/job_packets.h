// The job-attribute packets of a bare-stream job joined to this module: the view and sink of the
// section writers and of the job header's ticket writers, the job's packet header
// template, and the packet buffer the sections and the model operations build their packets in.
#pragma once

#include "model/profiles/job_view.h"
#include "plat/basetypes.h"

struct PDEV;
struct JobAttributePacket;

// The sections' view of the running job, read from this module's state now. It points at the
// module's secure password: keep it no longer than the run it is read for.
void PDL_ReadJobView(PDEV* pdev, JobView& view);
// Runs section writers over a view read now and the module's output stream.
void PDL_RunJobSections(PDEV* pdev, void (*sections)(const JobView&, JobSink&));
// The PJL job header's run: while it lives the device carries a view read as it starts, with the
// values the ticket writers read and no packet, and the module's output stream as the sink; then
// the device carries what it carried before.
class PdlJobHeaderRun {
 public:
  explicit PdlJobHeaderRun(PDEV* pdev);
  ~PdlJobHeaderRun();
  PdlJobHeaderRun(const PdlJobHeaderRun&) = delete;
  PdlJobHeaderRun& operator=(const PdlJobHeaderRun&) = delete;

 private:
  PDEV* pdev_;
  JobView view_{};
  JobSink sink_{};
  JobControl control_{};
  const JobControl* outer_ = nullptr;
};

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
