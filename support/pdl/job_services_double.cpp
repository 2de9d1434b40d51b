/*
 * Replaces entries of a device's service table with functions that answer from a JobServices
 * object, so a test steers the answers by changing that object's members. The entries receive only
 * the PDEV, so a static registry leads from the PDEV back to its object. The interface query and
 * the description value keep the function they displaced and pass on what they do not answer
 * themselves. The constructor installs the entries and the destructor drops the registration, so
 * the object must be alive for every call made through them.
 */
#include "support/pdl/job_services_double.h"

#include <cstring>
#include <map>

#include "contracts/function_cast.h"
#include "pdl/pclxl/job/job_identity.h"

namespace pdltest {

namespace {

using QueryFn = BOOL (*)(PDEV*, ULONG, PVOID*);
using DescriptionValueFn = BOOL (*)(PDEV*, DWORD, PVOID, DWORD, DWORD*);

std::map<PDEV*, JobServices*>& Registry() {
  static std::map<PDEV*, JobServices*> registry;
  return registry;
}

std::map<PDEV*, QueryFn>& ChainedQueries() {
  static std::map<PDEV*, QueryFn> chained;
  return chained;
}

std::map<PDEV*, DescriptionValueFn>& ChainedValues() {
  static std::map<PDEV*, DescriptionValueFn> chained;
  return chained;
}


JobServices* Services(PDEV* pdev) { return JobServices::Of(pdev); }

// An empty name is answered with null rather than an empty string. The pointer leads into the
// object's string, so it holds only until the test changes the name.
LPCWSTR DocumentName(PDEV* pdev) {
  JobServices* j = Services(pdev);
  return j->documentName.empty() ? nullptr : reinterpret_cast<LPCWSTR>(j->documentName.c_str());
}
LPCWSTR UserName(PDEV* pdev) { return reinterpret_cast<LPCWSTR>(Services(pdev)->userName.c_str()); }
LPCWSTR PrinterName(PDEV* pdev) { return reinterpret_cast<LPCWSTR>(Services(pdev)->printerName.c_str()); }
DWORD JobId(PDEV* pdev) { return Services(pdev)->jobId; }
DWORD BytesWritten(PDEV* pdev) { return static_cast<DWORD>(Services(pdev)->device.bytesWritten); }
HANDLE PrinterHandle(PDEV* pdev) { return Services(pdev)->printerHandle; }

PVOID JobInfo(PDEV* pdev, DWORD level) {
  JobServices* j = Services(pdev);
  if (level != 2 || !j->jobInfoAvailable) return nullptr;
  // Set again on each call, because a test that assigns jobInfoUser may have moved its buffer
  // since the last one.
  j->jobInfo.pUserName = reinterpret_cast<LPWSTR>(j->jobInfoUser.data());
  return &j->jobInfo;
}

PVOID PaperList(PDEV* pdev) {
  JobServices* j = Services(pdev);
  // One record more than there are papers, all zero, closes the list: two papers give 540 bytes,
  // of which the last 180 stay zero. Rebuilding also ends the validity of the pointer an earlier
  // call returned.
  j->paperList.assign((j->papers.size() + 1) * 180, 0);
  for (size_t i = 0; i < j->papers.size(); ++i) {
    BYTE* r = j->paperList.data() + i * 180;
    const SHORT kind = 1;
    std::memcpy(r, &kind, 2);
    std::memcpy(r + 2, &j->papers[i].paperId, 2);
    std::memcpy(r + 132, &j->papers[i].width, 4);
    std::memcpy(r + 136, &j->papers[i].length, 4);
  }
  return j->paperList.data();
}

// The consumer query has three outcomes: FALSE with null when no consumer is available, TRUE with
// null when it is available without an object, and TRUE with the consumer. Other numbers go to the
// function that was installed before.
BOOL QueryInterface(PDEV* pdev, ULONG number, PVOID* object) {
  JobServices* j = Services(pdev);
  if (number == kJobIdentityInterface) {
    *object = nullptr;
    if (!j->consumerAvailable) return FALSE;
    if (j->consumerObject) *object = &j->consumer;
    return TRUE;
  }
  return ChainedQueries()[pdev](pdev, number, object);
}

// The size-query protocol of the description's lists and values.
BOOL Answer(const std::vector<BYTE>& bytes, PVOID buffer, DWORD size, DWORD* needed) {
  if (needed != nullptr) *needed = static_cast<DWORD>(bytes.size());
  if (buffer == nullptr) return TRUE;
  // The needed size is already stored here, so a caller with too small a buffer learns it from the
  // failed call: a 40-byte record and a size of 16 give FALSE with 40 needed.
  if (size < bytes.size()) return FALSE;
  std::memcpy(buffer, bytes.data(), bytes.size());
  return TRUE;
}

BOOL DescriptionList(PDEV* pdev, DWORD kind, DWORD selector, PVOID buffer, DWORD size, DWORD* needed, DWORD* count) {
  JobServices* j = Services(pdev);
  if (count != nullptr) *count = 1;
  if (kind == 3 && selector == 2 && j->largestResolution != 0) {
    std::vector<BYTE> value(4);
    std::memcpy(value.data(), &j->largestResolution, 4);
    // Unlike a value query, a list query without a buffer returns FALSE.
    return buffer != nullptr && Answer(value, buffer, size, needed);
  }
  if (kind == 10) {
    // Only the low 16 bits of the selector count as the paper id, so 0x10001 finds the record of
    // paper 1.
    auto it = j->formRecords.find(static_cast<WORD>(selector));
    if (needed != nullptr) *needed = 156;
    return it != j->formRecords.end() && buffer != nullptr && Answer(it->second, buffer, size, needed);
  }
  if (needed != nullptr) *needed = 0;
  if (count != nullptr) *count = 0;
  return FALSE;
}

BOOL DescriptionValue(PDEV* pdev, DWORD kind, PVOID buffer, DWORD size, DWORD* needed) {
  JobServices* j = Services(pdev);
  // With an empty margin record, kind 2 falls through to the displaced function like the other
  // kinds.
  if (kind == 2 && !j->marginRecord.empty()) return Answer(j->marginRecord, buffer, size, needed);
  return ChainedValues()[pdev](pdev, kind, buffer, size, needed);
}

BOOL DescriptionFlag(PDEV* pdev, DWORD flag, DWORD* value) {
  if (value == nullptr) return FALSE;
  // A flag that is absent reads 0 and still returns TRUE; a stored 5 reads 1, since nonzero values
  // are reduced to 1.
  const std::map<DWORD, DWORD>& flags = Services(pdev)->descriptionFlags;
  auto it = flags.find(flag);
  *value = it != flags.end() && it->second != 0 ? 1 : 0;
  return TRUE;
}

// Only counts: the consumer is a member of its JobServices, so a release must not delete it.
void ConsumerRelease(PVOID self) { ++static_cast<RecordingConsumer*>(self)->releases; }

// Copies the record, so the caller may reuse its buffer. The reply needs room for at least 84
// bytes, as four are written at offset 80.
DWORD ConsumerIdentity(PVOID self, BYTE* record, BYTE* reply) {
  RecordingConsumer* c = static_cast<RecordingConsumer*>(self);
  c->identityRecords.emplace_back(record, record + kJobIdentityRecordBytes);
  const DWORD value = 0xA5A5;
  std::memcpy(reply + 80, &value, 4);
  return c->handle;
}

void ConsumerSummary(PVOID self, DWORD handle, const BYTE* summary) {
  RecordingConsumer* c = static_cast<RecordingConsumer*>(self);
  DWORD size = 0;
  // The summary's first four bytes give its whole length, themselves included: a value of 24
  // copies bytes 0 to 23.
  std::memcpy(&size, summary, 4);
  c->summaries.emplace_back(summary, summary + size);
  c->summaryHandles.push_back(handle);
}

}  // namespace

RecordingConsumer::RecordingConsumer() {
  entries[0] = AsEntry(&ConsumerRelease);
  entries[1] = AsEntry(&ConsumerIdentity);
  entries[2] = AsEntry(&ConsumerSummary);
}

// One object per device at a time: a second would save QueryInterface itself as the displaced
// function, which would then call itself without end.
JobServices::JobServices(FakeCoreDevice& d) : device(d) {
  PDEV* pdev = d.pdev();
  Registry()[pdev] = this;
  DriverServiceTable& t = pdev->services.svc;
  ChainedQueries()[pdev] = t.pfnQueryInterface;
  t.pfnQueryInterface = &QueryInterface;
  t.pfnGetDocumentName = &DocumentName;
  t.pfnGetUserName = &UserName;
  t.pfnGetPrinterName = &PrinterName;
  t.pfnGetJobId = &JobId;
  t.pfnGetBytesWritten = &BytesWritten;
  t.pfnGetJobInfo = &JobInfo;
  t.pfnRefreshPaperList = &PaperList;
  t.pfnGetPrinterHandle = &PrinterHandle;
  ChainedValues()[pdev] = t.pfnGetDescriptionValue;
  t.pfnGetDescriptionValue = &DescriptionValue;
  t.pfnQueryDescriptionList = &DescriptionList;
  t.pfnGetDescriptionFlag = &DescriptionFlag;
  // SYSTEMTIME puts the day of the week before the day of the month, so 0 is Sunday and 27 the
  // day.
  jobInfo.Submitted = SYSTEMTIME{2026, 12, 0, 27, 9, 30, 0, 0};
}

JobServices::~JobServices() {
  PDEV* pdev = device.pdev();
  // Restored before the erase, because looking up an erased key with [] would insert a null
  // function.
  pdev->services.svc.pfnQueryInterface = ChainedQueries()[pdev];
  ChainedQueries().erase(pdev);
  pdev->services.svc.pfnGetDescriptionValue = ChainedValues()[pdev];
  ChainedValues().erase(pdev);
  Registry().erase(pdev);
}

// Throws std::out_of_range for a device without a JobServices, where [] would insert a null entry.
JobServices* JobServices::Of(PDEV* pdev) { return Registry().at(pdev); }

namespace {
void PutLong(std::vector<BYTE>& bytes, size_t at, LONG value) { std::memcpy(bytes.data() + at, &value, 4); }
}  // namespace

std::vector<BYTE> FormRecord(WORD paperId, LONG printableWidth, LONG printableHeight, LONG left, LONG top, LONG right,
                             LONG bottom) {
  std::vector<BYTE> r(156);
  std::memcpy(r.data(), &paperId, 2);
  const LONG numbers[6] = {printableWidth, printableHeight, left, top, right, bottom};
  // Six consecutive LONGs from offset 68: width at 68, height at 72, the margins from 76 to 91.
  for (int i = 0; i < 6; ++i) PutLong(r, 68 + 4 * i, numbers[i]);
  return r;
}

std::vector<BYTE> MarginRecord(LONG left, LONG top, LONG right, LONG bottom, LONG maxWidth, LONG maxHeight) {
  std::vector<BYTE> r(40);
  const LONG margins[4] = {left, top, right, bottom};
  for (int i = 0; i < 4; ++i) PutLong(r, 8 + 4 * i, margins[i]);
  PutLong(r, 32, maxWidth);
  PutLong(r, 36, maxHeight);
  return r;
}

std::u16string WideAt(const std::vector<BYTE>& record, size_t offset, size_t chars) {
  std::u16string text;
  // Reads low byte first and stops before a pair that would cross the record's end, so an odd last
  // byte is ignored.
  for (size_t i = 0; i < chars && offset + 2 * i + 1 < record.size(); ++i) {
    const char16_t c = static_cast<char16_t>(record[offset + 2 * i] | (record[offset + 2 * i + 1] << 8));
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

// Gives 0 when the four bytes do not all fit in the record, which a caller cannot tell from a
// stored 0.
DWORD DwordAt(const std::vector<BYTE>& record, size_t offset) {
  DWORD v = 0;
  if (offset + 4 <= record.size()) std::memcpy(&v, record.data() + offset, 4);
  return v;
}

}  // namespace pdltest
