// The spooler-handle layer: real handles reach the spooler stand-in, emulated handles are answered
// from their block.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config/spooler/spl_layer.h"
#include "plat/kernel_control.h"
#include "plat/spooler_control.h"

namespace {

// Copies at most N - 1 characters into a zeroed field, so longer text is cut and the field still
// ends in a zero. N is deduced from the array, which means a plain pointer is not accepted.
template <size_t N>
void SetText(WCHAR (&field)[N], const std::u16string& text) {
  std::memset(field, 0, sizeof(field));
  std::memcpy(field, text.c_str(), std::min(text.size(), N - 1) * sizeof(WCHAR));
}

// An emulated handle is simply the address of a filled block, so no open call is needed. The tests
// change fields of block_ between calls to steer the answers, and the fixture keeps ownership of
// the block throughout.
class EmulatedHandleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    XlKernelResetForTest();
    XlSpoolerReset();
    block_ = std::make_unique<EmulatedPrinterHandle>();
    std::memset(block_.get(), 0, sizeof(EmulatedPrinterHandle));
    // The signature is what marks the block as an emulated handle; the rest of the block is zeroed
    // first, so fields that are not set here read as empty.
    block_->signature = SPL_EMULATED_SIGNATURE;
    block_->kind = 4;
    block_->osKind = 3;
    SetText(block_->driverName, u"Kyrel QL 2048");
    SetText(block_->driverPath, u"C:\\drv\\libxldrv.so");
    SetText(block_->dataFile, u"C:\\drv\\KYQ2048.QMD");
    SetText(block_->helpFile, u"KY.HLP");
    SetText(block_->monitorName, u"Mon");
    // This stores a pointer, not a copy, so the list must outlive the block; a static array does.
    block_->dependentFiles = kDependent;
  }
  void TearDown() override {
    // Writing the device option through the handle leaves a global memory block in this field.
    // Closing the handle does not end the block's life here, so the fixture releases the memory.
    if (block_->deviceOption != nullptr) GlobalFree(block_->deviceOption);
  }
  HANDLE handle() { return block_.get(); }

  // Each name carries its own zero and the literal adds a last one: 6 + 7 + 1 = 14 characters,
  // ending the list with an empty string at index 13.
  static constexpr WCHAR kDependent[] = u"A.DLL\0BB.DLL\0";
  std::unique_ptr<EmulatedPrinterHandle> block_;
};

// Before C++17 a static constexpr array needs this definition once its address is taken; from
// C++17 on it is an allowed redeclaration.
constexpr WCHAR EmulatedHandleTest::kDependent[];

// The length in bytes with the terminator, for example 2 * 6 + 2 = 14 for "KY.HLP".
DWORD Bytes(const std::u16string& s) { return static_cast<DWORD>(2 * s.size() + 2); }

}  // namespace

TEST_F(EmulatedHandleTest, IsRecognisedByItsFirstWord) {
  EXPECT_TRUE(SPL_IsEmulatedHandle(handle()));
  EXPECT_EQ(SPL_GetEmulatedKind(handle()), 4u);
  EXPECT_FALSE(SPL_IsEmulatedHandle(nullptr));
  EXPECT_EQ(SPL_GetEmulatedKind(nullptr), 0u);
  // Closing succeeds but leaves the block as it is, and the calls after it go on using the same
  // handle.
  EXPECT_TRUE(SPL_ClosePrinter(handle()));
  EXPECT_FALSE(SPL_GetPrinter(handle(), 2, nullptr, 0, nullptr));
  EXPECT_EQ(SPL_GetPrinterAlloc(handle(), 2), nullptr);
  // Reading a registry-style value is refused, while the write in the next line reports success
  // even with no data. Values that the block does hold go through the typed calls tested further
  // down.
  EXPECT_EQ(SPL_GetPrinterData(handle(), u"x", nullptr, nullptr, 0, nullptr), ERROR_INVALID_DATA);
  EXPECT_EQ(SPL_SetPrinterData(handle(), u"x", REG_DWORD, nullptr, 0), ERROR_SUCCESS);
}

// The answer is one buffer with the structure first and the strings packed behind it. For level 2
// the string part is 28 + 4 + 38 + 38 + 4 = 112 bytes.
TEST_F(EmulatedHandleTest, DriverInformationIsBuiltFromTheBlock) {
  const DWORD strings2 = Bytes(u"Kyrel QL 2048") + 4 + Bytes(u"C:\\drv\\libxldrv.so") +
                         Bytes(u"C:\\drv\\KYQ2048.QMD") + 4;
  const DWORD need2 = static_cast<DWORD>(sizeof(DRIVER_INFO_2W)) + strings2;
  DWORD needed = 0;
  std::vector<BYTE> buffer(need2);
  // One byte too few must fail and still report the full size, so that a caller can allocate and
  // try again.
  EXPECT_FALSE(SPL_GetPrinterDriver(handle(), nullptr, 2, buffer.data(), need2 - 1, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(needed, need2);
  ASSERT_TRUE(SPL_GetPrinterDriver(handle(), nullptr, 2, buffer.data(), need2, &needed));
  // Success also resets the last error, which the failed call before had set to
  // ERROR_INSUFFICIENT_BUFFER.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  const DRIVER_INFO_2W* two = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
  EXPECT_EQ(two->cVersion, 0u);
  EXPECT_EQ(std::u16string(two->pDataFile), u"C:\\drv\\KYQ2048.QMD");
  EXPECT_EQ(std::u16string(two->pEnvironment), u"");
  EXPECT_EQ(reinterpret_cast<const BYTE*>(two->pName), buffer.data() + sizeof(DRIVER_INFO_2W));

  // Level 3 adds 14 bytes of help file, 12 + 14 + 2 for the dependent files, 8 for the monitor
  // name and 4 more, which is 54 on top of the 112.
  const DWORD need3 = static_cast<DWORD>(sizeof(DRIVER_INFO_3W)) + strings2 + Bytes(u"KY.HLP") + Bytes(u"A.DLL") +
                      Bytes(u"BB.DLL") + 2 + Bytes(u"Mon") + 4;
  // The buffer is filled with 0xCC so that the zeros checked below must have been written by the
  // call.
  buffer.assign(need3, 0xCC);
  ASSERT_TRUE(SPL_GetPrinterDriver(handle(), nullptr, 3, buffer.data(), need3, &needed));
  EXPECT_EQ(needed, need3);
  const DRIVER_INFO_3W* three = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  EXPECT_EQ(std::u16string(three->pDependentFiles), u"A.DLL");
  // "A.DLL" and its zero take 6 characters, so the second name starts at 6 and its own zero is at
  // 12. The zero at 13 ends the list.
  EXPECT_EQ(std::u16string(three->pDependentFiles + 6), u"BB.DLL");
  EXPECT_EQ(three->pDependentFiles[13], u'\0');
  EXPECT_EQ(std::u16string(three->pMonitorName), u"Mon");

  // Level 5 carries no help file, dependent files or monitor name.
  const DWORD need5 = static_cast<DWORD>(sizeof(DRIVER_INFO_5W)) + strings2;
  buffer.assign(need5, 0);
  ASSERT_TRUE(SPL_GetPrinterDriver(handle(), nullptr, 5, buffer.data(), need5, &needed));
  EXPECT_EQ(needed, need5);
  EXPECT_FALSE(SPL_GetPrinterDriver(handle(), nullptr, 7, buffer.data(), need5, &needed));
}

TEST_F(EmulatedHandleTest, StringsReachingTheLimitCountAsEmpty) {
  SetText(block_->dataFile, std::u16string(130, u'x'));
  DWORD needed = 0;
  // A null buffer of size 0 asks for the size alone. The overlong data file name counts as just
  // its 2-byte terminator, so the strings come to 28 + 4 + 38 + 2 + 4 = 76 bytes.
  SPL_GetPrinterDriver(handle(), nullptr, 2, nullptr, 0, &needed);
  const DWORD expected = static_cast<DWORD>(sizeof(DRIVER_INFO_2W)) + Bytes(u"Kyrel QL 2048") + 4 +
                         Bytes(u"C:\\drv\\libxldrv.so") + 2 + 4;
  EXPECT_EQ(needed, expected);
}

TEST_F(EmulatedHandleTest, DwordAndBinaryValuesMapOntoTheBlock) {
  SPL_SetDwordData(handle(), nullptr, u"DeviceOptionSize", 1600, SPL_VALUE_DEVICE_OPTION_SIZE);
  EXPECT_EQ(SPL_GetDwordData(handle(), nullptr, u"DeviceOptionSize", 7, SPL_VALUE_DEVICE_OPTION_SIZE), 1600u);
  // Setting the size to 0 has no effect, so the 1600 stored before is still returned, and not the
  // default of 7.
  SPL_SetDwordData(handle(), nullptr, u"DeviceOptionSize", 0, SPL_VALUE_DEVICE_OPTION_SIZE);
  EXPECT_EQ(SPL_GetDwordData(handle(), nullptr, u"DeviceOptionSize", 7, SPL_VALUE_DEVICE_OPTION_SIZE), 1600u);
  EXPECT_TRUE(SPL_SetDwordData(handle(), nullptr, u"PermitSelect", 3, SPL_VALUE_PERMIT_SELECT));
  EXPECT_EQ(SPL_GetDwordData(handle(), nullptr, u"PermitSelect", 9, SPL_VALUE_PERMIT_SELECT), 3u);
  // A value passed as SPL_VALUE_OTHER has no field in the block, so the caller's default comes
  // back.
  EXPECT_EQ(SPL_GetDwordData(handle(), nullptr, u"PreConfigStatus", 9, SPL_VALUE_OTHER), 9u);

  const BYTE blob[5] = {1, 2, 3, 4, 5};
  ASSERT_TRUE(SPL_WriteBinaryData(handle(), nullptr, u"DeviceOption", blob, 5, SPL_VALUE_DEVICE_OPTION));
  // Writing the blob also replaced the earlier size of 1600 with the blob's own length.
  EXPECT_EQ(SPL_GetDwordData(handle(), nullptr, u"DeviceOptionSize", 0, SPL_VALUE_DEVICE_OPTION_SIZE), 5u);
  BYTE out[8] = {};
  DWORD size = sizeof(out);
  ASSERT_TRUE(SPL_ReadBinaryData(handle(), nullptr, u"DeviceOption", out, &size, SPL_VALUE_DEVICE_OPTION));
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(out[4], 5);
  size = 3;  // a buffer too small for the blob is not overrun
  EXPECT_FALSE(SPL_ReadBinaryData(handle(), nullptr, u"DeviceOption", out, &size, SPL_VALUE_DEVICE_OPTION));
  // The failed read reports the size it needs, 5, in place of the 3 that was passed in.
  EXPECT_EQ(size, 5u);
  EXPECT_TRUE(SPL_WriteBinaryData(handle(), nullptr, u"FontSubstTable", blob, 5, SPL_VALUE_FONT_SUBST_TABLE));
  // This size query answers 0 although 5 bytes of device option were written above; the length was
  // available through DeviceOptionSize.
  EXPECT_EQ(SPL_GetBinaryDataSize(handle(), nullptr, u"DeviceOption", SPL_VALUE_DEVICE_OPTION), 0u);

  SetText(block_->currentPaperName, u"A4");
  WCHAR text[40];
  size = sizeof(text);
  EXPECT_TRUE(SPL_GetStringData(handle(), nullptr, u"PPCurPName", u"def", text, &size, SPL_VALUE_CURRENT_PAPER));
  EXPECT_EQ(std::u16string(text), u"A4");
  // Failure here still fills the buffer: the default text is copied and the return value tells
  // that it is one.
  EXPECT_FALSE(SPL_GetStringData(handle(), nullptr, u"SIZE-x", u"def", text, &size, SPL_VALUE_OTHER));
  EXPECT_EQ(std::u16string(text), u"def");
}

TEST_F(EmulatedHandleTest, VersionFollowsTheOperatingSystemKind) {
  OSVERSIONINFOEXW ex = {};
  // The size field selects the form to fill. The longer structure also gets the product type, and
  // the text set below must come back emptied.
  ex.dwOSVersionInfoSize = sizeof(ex);
  ex.szCSDVersion[0] = u'x';
  ASSERT_TRUE(SPL_GetVersion(handle(), reinterpret_cast<OSVERSIONINFOW*>(&ex)));
  EXPECT_EQ(ex.dwMajorVersion, 5u);
  EXPECT_EQ(ex.dwMinorVersion, 1u);
  EXPECT_EQ(ex.dwBuildNumber, 2600u);
  EXPECT_EQ(ex.wProductType, 1);
  EXPECT_EQ(ex.szCSDVersion[0], u'\0');
  block_->osKind = 1;
  OSVERSIONINFOW v = {};
  v.dwOSVersionInfoSize = sizeof(v);
  ASSERT_TRUE(SPL_GetVersion(handle(), &v));
  // Windows 9x packs its version into the build number: 0x04 and 0x5A are 4 and 90, and 0x0BB8 is
  // build 3000.
  EXPECT_EQ(v.dwBuildNumber, 0x045A0BB8u);
  // 148 is the size of the ANSI structure, which the wide call does not accept.
  v.dwOSVersionInfoSize = 148;
  EXPECT_FALSE(SPL_GetVersion(handle(), &v));
  block_->osKind = 9;
  v.dwOSVersionInfoSize = sizeof(v);
  EXPECT_FALSE(SPL_GetVersion(handle(), &v));
  DWORD kind = 0, size = 0;
  block_->osKind = 2;
  // Query 9 returns the block's operating system kind through the third argument.
  ASSERT_TRUE(SPL_QueryEmulated(handle(), 9, &kind, &size));
  EXPECT_EQ(kind, 2u);
  EXPECT_FALSE(SPL_QueryEmulated(handle(), 1, nullptr, &size));  // no blob 1
  EXPECT_FALSE(SPL_QueryEmulated(handle(), 14, nullptr, &size));
  EXPECT_FALSE(SPL_QueryEmulated(nullptr, 9, &kind, &size));
}

// For kind 4 the call opens a server handle for the time of the enumeration and closes it again.
// The first call asks for the size, and its error has to outlast that close.
TEST_F(EmulatedHandleTest, FormsComeFromTheServerOnlyForKindFour) {
  DWORD needed = 0, count = 0;
  EXPECT_FALSE(SPL_EnumForms(handle(), 1, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);  // the enumeration's error survives the close
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(SPL_EnumForms(handle(), 1, buffer.data(), needed, &needed, &count));
  EXPECT_EQ(count, 118u);
  // The temporary handles of both the failed and the successful call must be closed by now.
  EXPECT_EQ(XlSpoolerOpenHandles(), 0u);
  block_->kind = 1;
  EXPECT_FALSE(SPL_EnumForms(handle(), 1, buffer.data(), needed, &needed, &count));
}

namespace {

// Installs one printer and opens it through the layer, so the same calls as above now reach the
// spooler. Has looks at the stored values directly, past the layer under test.
class RealHandleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    XlKernelResetForTest();
    XlSpoolerReset();
    XlPrinterSetup setup;
    setup.name = u"P";
    setup.driverName = u"Kyrel";
    setup.dataFile = u"KYQ2048.QMD";
    ASSERT_TRUE(XlSpoolerInstallPrinter(setup));
    ASSERT_TRUE(SPL_OpenPrinter(u"P", &printer_, nullptr));
    EXPECT_FALSE(SPL_IsEmulatedHandle(printer_));
  }
  void TearDown() override {
    // The handle is closed before the reset clears the spooler it belongs to.
    EXPECT_TRUE(SPL_ClosePrinter(printer_));
    XlSpoolerReset();
  }
  bool Has(const std::u16string& value, std::vector<BYTE>* bytes = nullptr) {
    BOOL present = FALSE;
    std::vector<BYTE> b = XlSpoolerPrinterData(u"P", value, nullptr, &present);
    if (bytes != nullptr) *bytes = b;
    return present != FALSE;
  }
  HANDLE printer_ = nullptr;
};

}  // namespace

TEST_F(RealHandleTest, ChunkedValuesUseNumberedChunks) {
  std::vector<BYTE> data(2048);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i * 7);
  ASSERT_TRUE(SPL_WriteBinaryData(printer_, nullptr, u"DeviceOption", data.data(), 2048, SPL_VALUE_DEVICE_OPTION));
  std::vector<BYTE> chunk;
  ASSERT_TRUE(Has(u"DeviceOption01", &chunk));
  EXPECT_EQ(chunk.size(), 1024u);
  ASSERT_TRUE(Has(u"DeviceOption02", &chunk));
  EXPECT_EQ(chunk[0], data[1024]);
  ASSERT_TRUE(Has(u"DeviceOption03", &chunk));
  EXPECT_TRUE(chunk.empty());  // a multiple of 1024 ends with an empty chunk
  // The size is added up from the chunks, here 1024 + 1024 + 0.
  EXPECT_EQ(SPL_GetBinaryDataSize(printer_, nullptr, u"DeviceOption", SPL_VALUE_DEVICE_OPTION), 2048u);

  std::vector<BYTE> back(2048);
  DWORD size = 2048;
  ASSERT_TRUE(SPL_ReadBinaryData(printer_, nullptr, u"DeviceOption", back.data(), &size, SPL_VALUE_DEVICE_OPTION));
  EXPECT_EQ(back, data);

  // 99 * 1024 bytes would need 99 full chunks and the closing empty one, 100 in all, which two
  // digits cannot number.
  std::vector<BYTE> huge(99 * 1024);
  EXPECT_FALSE(SPL_WriteBinaryData(printer_, nullptr, u"Big", huge.data(), 99 * 1024, SPL_VALUE_OTHER));
  const std::u16string longName(65, u'n');
  EXPECT_FALSE(SPL_WriteBinaryData(printer_, nullptr, longName.c_str(), data.data(), 10, SPL_VALUE_OTHER));

  EXPECT_TRUE(SPL_DeleteBinaryData(printer_, u"DeviceOption", SPL_VALUE_DEVICE_OPTION));
  EXPECT_FALSE(Has(u"DeviceOption01"));
  // The delete has to reach the empty last chunk too, not stop at the chunks that hold data.
  EXPECT_FALSE(Has(u"DeviceOption03"));
}

TEST_F(RealHandleTest, ChunkedSizeCountsAtMostThirtyChunks) {
  // This makes 39 full chunks and one of 1023 bytes. The write accepts all 40, but the size query
  // stops after 30 and reports 30 * 1024 = 30720.
  std::vector<BYTE> data(40 * 1024 - 1);
  ASSERT_TRUE(SPL_WriteBinaryData(printer_, nullptr, u"Many", data.data(), static_cast<DWORD>(data.size()), 0));
  EXPECT_EQ(SPL_GetBinaryDataSize(printer_, nullptr, u"Many", 0), 30720u);
}

TEST_F(RealHandleTest, DwordAndStringValuesWithDefaults) {
  EXPECT_EQ(SPL_GetDwordData(printer_, nullptr, u"udpEnable", 255, 0), 255u);
  ASSERT_TRUE(SPL_SetDwordData(printer_, nullptr, u"udpEnable", 1, 0));
  EXPECT_EQ(SPL_GetDwordData(printer_, nullptr, u"udpEnable", 255, 0), 1u);
  WCHAR text[16];
  DWORD size = sizeof(text);
  EXPECT_FALSE(SPL_GetStringData(printer_, nullptr, u"PPCurPName", u"Letter", text, &size, SPL_VALUE_CURRENT_PAPER));
  EXPECT_EQ(std::u16string(text), u"Letter");
  const std::u16string a4 = u"A4";
  // The 6 bytes are two characters and the terminator.
  ASSERT_EQ(SPL_SetPrinterData(printer_, u"PPCurPName", REG_SZ, reinterpret_cast<const BYTE*>(a4.c_str()), 6),
            ERROR_SUCCESS);
  // The size is both input and output, so it is set back to the full buffer before the next call.
  size = sizeof(text);
  EXPECT_TRUE(SPL_GetStringData(printer_, nullptr, u"PPCurPName", u"Letter", text, &size, SPL_VALUE_CURRENT_PAPER));
  EXPECT_EQ(std::u16string(text), u"A4");
}

TEST_F(RealHandleTest, PrinterInformationInAHeapBlock) {
  BYTE* info = SPL_GetPrinterAlloc(printer_, 2);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(std::u16string(reinterpret_cast<PRINTER_INFO_2W*>(info)->pPrinterName), u"P");
  // The strings that the structure points to live in the same block, so they must not be used
  // after this call.
  SPL_FreeBuffer(info);
  // The allocation first asks for the size and expects that query to fail with
  // ERROR_INSUFFICIENT_BUFFER, which is 122. The injected error is a different one, so no block is
  // allocated and null comes back.
  XlSpoolerFailCall(XL_SPL_GET_PRINTER, ERROR_INVALID_PARAMETER, 1);
  EXPECT_EQ(SPL_GetPrinterAlloc(printer_, 2), nullptr);  // the size query did not fail with 122
  DWORD needed = 0;
  EXPECT_FALSE(SPL_GetPrinterDriver(printer_, nullptr, 2, nullptr, 0, &needed));
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(SPL_GetPrinterDriver(printer_, nullptr, 2, buffer.data(), needed, &needed));
}
