// The settings-block and private-block fields that the job-control code reads (PJL header, job
// identity, counts, escapes, job-attribute sections). Like the module's own block fields, each
// one's place belongs to the model option module's layout; a field whose place is not fixed yet
// is absent and reads as 0 or an empty string. Every read is bounds-checked against the block's
// size.
#pragma once

#include "plat/basetypes.h"

struct PDEV;

enum JobSettingsField : int {
  kJobSetSecureOption,        // 8-bit
  kJobSetBilling,             // 8-bit
  kJobSetSecondLoginByte,     // 8-bit
  kJobSetResolutionFlags,     // 8-bit: bit 1 = 2400x600 enhanced mode
  kJobSetMailboxNumber,       // 8-bit
  kJobSetMailboxList,         // 100 8-bit box numbers
  kJobSetMailboxCount,        // 16-bit
  kJobSetImageShift,          // four signed 16-bit values: front X, front Y, back X, back Y
  kJobSetPerfectBinding,      // 16-bit: 1 = on
  kJobSetBindingWords,        // signed 16-bit values, indexed by JobBindingWord
  kJobSetStapleRemapMode,     // 16-bit
  kJobSetFormRegistration,    // 16-bit
  kJobSetFormName,            // wide, 32 characters
  kJobSetEdgeByte,            // 8-bit: bit 2 = fixed margins of 4.2 mm
  kJobSetPageHeaderWord,      // 16-bit
  kJobSetMediaWords,          // five 16-bit media ids: main, cover A, cover B, insert A, insert B
  kJobSetStapleRemapSelectors,  // two 32-bit selectors
  kJobSetStapleRemapFlags,    // 8-bit: bit 1 = the finisher is turned
  kJobSetAttribute2093Word,   // 16-bit: 1 or 2
  kJobSettingsFieldCount
};

enum JobPrivateField : int {
  kJobPrvOptionByteA,         // 8-bit: bit 3 = the printer takes the QTY line
  kJobPrvLoginSource,         // 16-bit
  kJobPrvIdentityRequest,     // 16-bit
  kJobPrvMailboxDialog,       // 16-bit
  kJobPrvMailboxListSource,   // 16-bit: 1 = the job's own mailbox list
  kJobPrvUserNameSource,      // 16-bit: 2 stored name, 1 computer name, other the job owner
  kJobPrvStoredUserName,      // wide, 32 characters
  kJobPrvEdgeOption,          // 8-bit: bit 7 = margins of 200 dots
  kJobPrivateFieldCount
};

// The perfect-binding words of the settings block, in their order.
enum JobBindingWord : DWORD {
  kBindCoverLaidOut,      // 1 outside, 2 inside, 3 both
  kBindCoverSource,       // cover-sheet source id
  kBindSpineMode,         // 2 = image
  kBindCoverPaper,        // cover-sheet paper id
  kBindFinishedPaper,
  kBindMediumPaper,
  kBindMediumWidth,       // custom sizes, tenths of a millimetre
  kBindMediumHeight,
  kBindFinishedWidth,
  kBindFinishedHeight,
  kBindCoverWidth,
  kBindCoverHeight,
  kBindWordCount
};

struct JobBlockLayout {
  WORD settings[kJobSettingsFieldCount];
  WORD privateBlock[kJobPrivateFieldCount];
};

// The layout in force; PDL_SetJobBlockLayout(nullptr) returns to the built-in one (all absent).
const JobBlockLayout* PDL_JobBlockLayout();
void PDL_SetJobBlockLayout(const JobBlockLayout* layout);
const JobBlockLayout& PDL_DefaultJobBlockLayout();

DWORD PDL_JobSettingsValue(PDEV* pdev, JobSettingsField field, DWORD width, DWORD index = 0);
DWORD PDL_JobPrivateValue(PDEV* pdev, JobPrivateField field, DWORD width, DWORD index = 0);
// Bounded copy of `chars` wide characters into `out` (chars + 1), always terminated.
BOOL PDL_JobPrivateWide(PDEV* pdev, JobPrivateField field, DWORD chars, WCHAR* out);
BOOL PDL_JobSettingsWide(PDEV* pdev, JobSettingsField field, DWORD chars, WCHAR* out);
