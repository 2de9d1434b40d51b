// What the job-control code keeps for one job: the identity it settled at the first page, the
// consumer of the job's identity and summary, the page records of the sections and the further
// counters of the job hooks. Part of the PDL module state; zero means "nothing yet".
#pragma once

#include "plat/basetypes.h"

inline constexpr DWORD kJobOwnerBytes = 33;
inline constexpr DWORD kJobShortNameBytes = 33;
inline constexpr DWORD kJobLongNameBytes = 257;
inline constexpr DWORD kJobIdentityReplyBytes = 80;
inline constexpr DWORD kPageRecordBytes = 64;
inline constexpr DWORD kJobHoldNameChars = 33;
inline constexpr DWORD kJobLastFinishingBytes = 28;  // 7 records of 4 bytes

struct PdlJobControl {
  CHAR ownerName[kJobOwnerBytes];
  CHAR shortJobName[kJobShortNameBytes];
  CHAR longJobName[kJobLongNameBytes];
  SYSTEMTIME submitted;
  PVOID consumer;  // interface 9, held from the first page to the end of the document
  DWORD consumerJobHandle;
  BYTE identityReply[kJobIdentityReplyBytes];
  DWORD identityReplyValue;
  DWORD consumerValue;
  CHAR* documentNameA;  // heap copy made at the document start
  DWORD sheetCounterA;
  DWORD sheetCounterB;  // pages of the current section
  DWORD jobPagesTotal;
  DWORD pageImageTotal;
  DWORD pageRecordCount;
  BYTE* pageRecords;  // pageRecordCount records of kPageRecordBytes, module heap
  DWORD mailboxDestinationSwitch;
  BYTE jobMailboxNumber;                  // from the mailbox dialog
  DWORD mailboxFlag;                      // the dialog's mailbox flag word
  DWORD mailboxDocumentName;              // 1 = name a mailbox job after its document
  DWORD jobFailed;                        // the last document end found the output failed
  WCHAR holdName[kJobHoldNameChars + 1];  // the name of a job kept in the printer's box
  DWORD holdNamePresent;
  DWORD holdFlags;  // bit 0: name the kept job after its document instead
  // The records of the finishing list sent last (kind byte, count byte, 16-bit value each), which
  // the model's finishing-list item overwrites each time it sends one.
  BYTE lastFinishingList[kJobLastFinishingBytes];
};

struct JobAttributePacket;

// The buffer a bare-stream job builds its job-attribute packets in (made from the module heap on
// first use, wiped and freed at the document's end and at the device's end) and the job size the
// closing section has reported. Kept apart from PdlJobControl, which a reset hands whole to the
// new device: each device builds its packets in a buffer of its own.
struct PdlJobPacketBuffer {
  JobAttributePacket* packet;
  DWORD reportedSize;
};
