// The job-attribute sections of a bare-stream job: identity, page and finishing sections at the
// job start (single packets, or attribute lists with general flag 0x1), and the closing section.
// Every model-dependent attribute comes from an entry of the operations table; the sections fix
// when each entry runs and write the model-independent attributes themselves.
//
// What the sections read of the running job is the JobView they are handed; what they write goes
// to the JobSink.
#pragma once

#include "model/profiles/job_view.h"
#include "plat/basetypes.h"

// Header flag bits of the job.
inline constexpr WORD kJpkHeaderIdentity = 0x0010;
inline constexpr WORD kJpkHeaderPageOpen = 0x0100;
inline constexpr WORD kJpkHeaderFinishing = 0x1000;
inline constexpr WORD kJpkHeaderFraming = 0x2000;

void PDL_WriteJobSections(const JobView& view, JobSink& sink);
void PDL_WriteIdentitySection(const JobView& view, JobSink& sink, JobAttributePacket* packet);
void PDL_WriteIdentityList(const JobView& view, JobSink& sink, JobAttributePacket* packet);
void PDL_WritePageSection(const JobView& view, JobSink& sink, JobAttributePacket* packet);
void PDL_WritePageSectionList(const JobView& view, JobSink& sink, JobAttributePacket* packet);
void PDL_WriteFinishingSection(const JobView& view, JobSink& sink, JobAttributePacket* packet);
void PDL_WriteFinishingSectionList(const JobView& view, JobSink& sink, JobAttributePacket* packet);
void PDL_WriteEndSections(const JobView& view, JobSink& sink);

void PDL_StartFraming(const JobView& view, JobSink& sink);
void PDL_WriteEmptyBlock(const JobView& view, JobSink& sink);
void PDL_WritePageEnd(const JobView& view, JobSink& sink);
void PDL_WriteSheetEnd(const JobView& view, JobSink& sink);
void PDL_WriteJobTotals(const JobView& view, JobSink& sink);
void PDL_WriteCollation(const JobView& view, JobSink& sink);
void PDL_WriteBindingMode(const JobView& view, JobSink& sink);
void PDL_WriteLanguageName(const JobView& view, JobSink& sink);
void PDL_WriteDuplexMode(const JobView& view, JobSink& sink);
void PDL_WriteBindingEdge(const JobView& view, JobSink& sink);
BOOL PDL_IsBookletWithoutFold(const JobView& view);
BOOL PDL_TestLoginOption(const JobView& view);
// The job-attribute source code of a paper source in the model's table; 11 when absent.
BYTE PDL_SourceKind(const JobView& view, WORD sourceId);
void PDL_WritePaperSource(const JobView& view, JobSink& sink);
void PDL_WriteGutter(const JobView& view, JobSink& sink);
// The 40-character identity text of systems of major version 6.
void PDL_BuildIdentityText(const char* computerName, DWORD jobId, char (&text)[41]);
