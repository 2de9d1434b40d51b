// The job file's life on disk, for the interface and its user: the file a registration job
// writes (kept by handle and path from its creation to its finish, and removed when the job
// fails), and the reading of a finished job file's page stream for an overlay.
#pragma once

#include "contracts/services/job_file_interface.h"
#include "pdl/overlay/job_file_record.h"
#include "plat/basetypes.h"

// Closes and removes an unfinished job file this object created (a job that never finished),
// giving the device its output routing back.
void JobFile_AbandonFile(JobFileInterface* self);
// A device reset: the unfinished job file moves to the new device's object.
void JobFile_MoveFile(JobFileInterface* to, JobFileInterface* from);

// The header of entry i's job file: kJobFileOk, kJobFileCannotOpen (no name, not there),
// kJobFileTooShort, or kJobFileNotJobFile (no signature).
DWORD JobFile_ReadEntryHeader(JobFileInterface* self, DWORD entry, jobfile::Header* header);

// Opens entry i's job file and checks it: a job-file header whose stream offset lies inside the
// file and whose stored length is not 0 and is the real length of the stream. FALSE (and
// nothing open) otherwise.
BOOL JobFile_OpenEntryData(JobFileInterface* self, DWORD entry, JobFileData* data);
// Exactly `size` bytes of the stream; FALSE on a failed or short read.
BOOL JobFile_ReadData(JobFileInterface* self, JobFileData* data, BYTE* buffer, DWORD size);
void JobFile_CloseData(JobFileInterface* self, JobFileData* data);
