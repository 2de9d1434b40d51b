/*
 * Tests the job extension objects behind two interface numbers, one serving the printer identity
 * and one the job identity. Both are called through the same generic method slots, whose arguments
 * mean different things for each. The job tests build an identity record byte by byte, pass it in,
 * and use the returned handle for the summary. The remaining tests check that one object outlives
 * the other and that a name too long, a failed allocation or an absent module gives no object.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/driver_state.h"
#include "core/siblings/job_extension_interface.h"
#include "contracts/services/service_objects.h"
#include "pdl/pclxl/job/job_identity.h"
#include "contracts/modules/job_identity_layout.h"
#include "plat/kernel_control.h"
#include "support/core/sibling_device.h"
#include "core/services/service_functions.h"
#include "core/services/service_providers.h"

namespace {

// Stores the lowest byte first whatever the host's byte order: 0x10000 becomes 00 00 01 00.
void PutLe(BYTE* at, DWORD v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<BYTE>(v >> (8 * i));
}

class JobExtensionTest : public ::testing::Test {
 protected:
  void SetUp() override { blocks_ = XlHeapLiveBlocks(QIF_DriverHeap()); }
  void TearDown() override {
    EXPECT_EQ(XlHeapLiveBlocks(QIF_DriverHeap()), blocks_) << "a driver heap block was left behind";
  }
  JobExtensionObject* Query(ULONG number) {
    PVOID object = nullptr;
    SVC_QueryInterface(device_.get(), number, &object);
    return static_cast<JobExtensionObject*>(object);
  }
  // The record starts zeroed and at most one byte less than the owner field is copied, so the
  // owner text always keeps its terminator.
  static std::vector<BYTE> Record(DWORD jobId, const char* owner) {
    std::vector<BYTE> record(kJobIdentityRecordBytes, 0);
    PutLe(&record[kJobIdentitySizeOffset], kJobIdentitySizeWord);
    PutLe(&record[kJobIdentityVersionOffset], kJobIdentityVersion);
    PutLe(&record[kJobIdentityJobIdOffset], jobId);
    std::strncpy(reinterpret_cast<char*>(&record[kJobIdentityOwnerOffset]), owner, kJobIdentityOwnerBytes - 1);
    return record;
  }

  SiblingDevice device_;
  SIZE_T blocks_ = 0;
};

TEST_F(JobExtensionTest, TheJobIdentityGetsALineAndAHandleTheSummaryIsTakenWith) {
  device_.SetPrinterName(u"Floor 3");
  JobExtensionObject* o = Query(QIF_JOB_EXTENSION2);
  ASSERT_NE(o, nullptr);
  EXPECT_STREQ(o->szPrinterName, "Floor 3");
  EXPECT_EQ(o->pPrinterIdentity, nullptr) << "only the table of its own number";
  auto record = Record(42, "alice");
  std::vector<BYTE> reply(kJobIdentityReplyBufferBytes, 0);
  // The non-zero return value is the handle the summary call below needs; the text and its length
  // arrive in the reply buffer.
  const DWORD handle = o->methods.pfnInvoke1(o, record.data(), reply.data());
  EXPECT_NE(handle, 0u);
  const char* text = reinterpret_cast<const char*>(&reply[kJobIdentityReplyTextOffset]);
  EXPECT_STREQ(text, "KYRELJOBEXT JOB=42 OWNER=alice QUEUE=Floor 3");
  DWORD length = 0;
  std::memcpy(&length, &reply[kJobIdentityReplyValueOffset], 4);
  // The length leaves out the terminating null.
  EXPECT_EQ(length, std::strlen(text));

  BYTE summary[64] = {};
  EXPECT_EQ(o->methods.pfnInvoke2(o, handle, summary), 1u);
  EXPECT_EQ(o->methods.pfnInvoke2(o, 0, summary), 0u) << "not a handle of the module";

  // A record of another layout is refused and the reply left alone.
  auto foreign = Record(7, "bob");
  // Only the version differs from a valid record, so it alone causes the refusal. The 0x5A fill
  // makes a write at the start of the reply visible.
  PutLe(&foreign[kJobIdentityVersionOffset], 0x10000);
  std::vector<BYTE> untouched(kJobIdentityReplyBufferBytes, 0x5A);
  EXPECT_EQ(o->methods.pfnInvoke1(o, foreign.data(), untouched.data()), 0u);
  EXPECT_EQ(untouched[0], 0x5A);
  o->methods.pfnRelease(o);
}

TEST_F(JobExtensionTest, TheTwoNumbersAreIndependentObjects) {
  JobExtensionObject* printer = Query(QIF_JOB_EXTENSION);
  JobExtensionObject* job = Query(QIF_JOB_EXTENSION2);
  ASSERT_NE(printer, nullptr);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(printer->pJobIdentity, nullptr);
  EXPECT_NE(printer->pPrinterIdentity, nullptr);
  // The job object goes first and the printer object is used afterwards, which would fail if the
  // two shared what the release lets go.
  job->methods.pfnRelease(job);
  char text[64] = {};
  // In this slot the first argument is the buffer size, 64, carried as a pointer value and not as
  // an address. The return value is the text length without its null.
  EXPECT_EQ(printer->methods.pfnInvoke1(printer, reinterpret_cast<PVOID>(sizeof(text)), text),
            std::strlen("KYRELJOBEXT/Sibling printer"));
  EXPECT_STREQ(text, "KYRELJOBEXT/Sibling printer");
  printer->methods.pfnRelease(printer);
}

TEST_F(JobExtensionTest, RequestsThatCannotBeMetGiveNoObject) {
  // A printer name whose ANSI form does not fit the field is refused rather than cut to another.
  device_.SetPrinterName(std::u16string(BEMX_PRINTER_NAME_BYTES, u'P'));
  EXPECT_EQ(Query(QIF_JOB_EXTENSION2), nullptr);
  // One character fewer leaves room for the terminator, since each P takes one byte in ANSI. This
  // is the longest name accepted.
  device_.SetPrinterName(std::u16string(BEMX_PRINTER_NAME_BYTES - 1, u'P'));
  JobExtensionObject* longest = Query(QIF_JOB_EXTENSION2);
  ASSERT_NE(longest, nullptr);
  longest->methods.pfnRelease(longest);

  // The first allocation of the query fails, and the caller must see null; 0 then lifts the forced
  // failure.
  XlHeapFailNthAllocationAnywhere(1);
  EXPECT_EQ(Query(QIF_JOB_EXTENSION2), nullptr);
  XlHeapFailNthAllocationAnywhere(0);

  DDI_SetDriverDirectory(u"C:\\nowhere\\libxldrv.so");
  EXPECT_EQ(Query(QIF_JOB_EXTENSION), nullptr);
  const std::u16string file = SiblingDevice_DriverDirectory() + u"\\libxldrv.so";
  // Puts the driver directory back, as the setting outlives this test's device.
  DDI_SetDriverDirectory(file.c_str());
}

}  // namespace
