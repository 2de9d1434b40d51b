// The driver services a job needs beyond the PDL module's core double: the document, job, user
// and printer names, the spooler's job record, the bytes sent, the paper list, and a recording
// job-identity consumer (interface 9). Installed over a FakeCoreDevice; the fake's own answers
// (heap, colour objects, settings) stay as they are.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "plat/spooler.h"
#include "support/pdl/fake_core_device.h"

namespace pdltest {

// One paper of the configuration's paper list (180-byte records).
struct TestPaper {
  SHORT paperId;
  LONG width;   // tenths of a millimetre
  LONG length;
};

class RecordingConsumer {
 public:
  RecordingConsumer();
  PFN entries[3];                        // must stay first: 0 release, 1 identity, 2 summary
  std::vector<std::vector<BYTE>> identityRecords;
  std::vector<std::vector<BYTE>> summaries;
  std::vector<DWORD> summaryHandles;
  int releases = 0;
  DWORD handle = 0x5150;
};

class JobServices {
 public:
  explicit JobServices(FakeCoreDevice& device);
  ~JobServices();
  JobServices(const JobServices&) = delete;
  JobServices& operator=(const JobServices&) = delete;

  std::u16string documentName = u"Quarterly report";
  std::u16string userName = u"alice";
  std::u16string printerName = u"Office printer";
  DWORD jobId = 42;
  bool jobInfoAvailable = true;
  JOB_INFO_2W jobInfo{};
  std::vector<TestPaper> papers;
  bool consumerAvailable = true;     // interface 9 can be had
  bool consumerObject = true;        // and yields an object
  RecordingConsumer consumer;
  HANDLE printerHandle = nullptr;
  // The configuration's form records (156 bytes) by paper id, its largest resolution (0: not
  // answered) and the description's margin record (item 2; empty: the description has none).
  std::map<WORD, std::vector<BYTE>> formRecords;
  DWORD largestResolution = 0;
  std::vector<BYTE> marginRecord;
  // The description's feature flags (the device flags 1 to 32); absent ones read 0.
  std::map<DWORD, DWORD> descriptionFlags;

  static JobServices* Of(PDEV* pdev);
  FakeCoreDevice& device;
  std::vector<BYTE> paperList;       // built from `papers` when asked
  std::u16string jobInfoUser = u"alice";
};

// A 1-based wide field of a record read back as UTF-16 text (stops at NUL or `chars`).
std::u16string WideAt(const std::vector<BYTE>& record, size_t offset, size_t chars);
DWORD DwordAt(const std::vector<BYTE>& record, size_t offset);

// A form record: printable width and height and the four margins, in dots of the base resolution.
std::vector<BYTE> FormRecord(WORD paperId, LONG printableWidth, LONG printableHeight, LONG left, LONG top, LONG right,
                             LONG bottom);
// A margin record: four minimum margins and the largest paper, tenths of a millimetre.
std::vector<BYTE> MarginRecord(LONG left, LONG top, LONG right, LONG bottom, LONG maxWidth, LONG maxHeight);

}  // namespace pdltest
