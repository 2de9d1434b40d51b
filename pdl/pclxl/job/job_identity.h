// Who sent the job, under which name and when: settled once per job at its first page, kept in
// the module state for the packet sections, and handed to the job-identity consumer
// (interface 9) as a 1136-byte record.
#pragma once

#include "plat/basetypes.h"

struct PDEV;

inline constexpr DWORD kJobIdentityRecordBytes = 1136;
inline constexpr DWORD kJobIdentityReplyBufferBytes = 652;
inline constexpr ULONG kJobIdentityInterface = 9;

void PDL_SetJobIdentity(PDEV* pdev);
// 1 when the record was built (with or without a consumer); 0 when interface 9 cannot be had,
// an allocation fails or a name does not fit.
BOOL PDL_SubmitJobIdentity(PDEV* pdev);

// The login and secure-print secrets of a job live in the state only from the document start
// to its end; these load them from the blocks (unless a dialog supplied them) and wipe them.
void PDL_LoadJobSecrets(PDEV* pdev);
void PDL_WipeJobSecrets(PDEV* pdev);
