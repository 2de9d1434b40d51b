// The output stream: block boundaries, framing, flushes, failures, the PJL text formatter and the
// line ends of binary elements.
#include <gtest/gtest.h>

#include "contracts/config/devmode_items.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/session/session_resets.h"
#include "encoding/pclxl/xl_emitter.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "support/pdl/fake_core_device.h"

namespace {

using pdltest::FakeCoreDevice;

class OutputStream : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dev.EnableForJob()); }
  void TearDown() override { PDL_EndDocReset(dev.pdev()); dev.Disable(); }
  std::vector<BYTE> Pattern(size_t n) {
    std::vector<BYTE> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<BYTE>(i * 7 + 1);
    return bytes;
  }
  void Frame() { dev.state()->device.headerFlags |= kPdlHeaderBlockFraming; }
  FakeCoreDevice dev;
};

TEST_F(OutputStream, FullBlockLeavesOnlyWhenTheNextByteComes) {
  const auto bytes = Pattern(4076);
  EXPECT_TRUE(XL_WriteData(dev.pdev(), bytes.data(), 4075));
  EXPECT_TRUE(dev.writeSizes.empty());
  EXPECT_TRUE(XL_WriteData(dev.pdev(), bytes.data() + 4075, 1));
  ASSERT_EQ(dev.writeSizes, std::vector<DWORD>{4075});
  EXPECT_TRUE(XL_FlushOutput(dev.pdev()));
  EXPECT_EQ(dev.writeSizes, (std::vector<DWORD>{4075, 1}));
  EXPECT_EQ(dev.output, bytes);
}

TEST_F(OutputStream, FramedBlockCarriesItsPacketHeader) {
  Frame();
  const auto bytes = Pattern(4076);
  XL_WriteData(dev.pdev(), bytes.data(), bytes.size());
  ASSERT_EQ(dev.writeSizes, std::vector<DWORD>{4096});
  // Block packet: opcode 26 at bytes 4-5, length n + 1 at bytes 8-9, kind 1, then the payload.
  EXPECT_EQ(dev.output[4], 0);
  EXPECT_EQ(dev.output[5], 26);
  EXPECT_EQ(dev.output[8] << 8 | dev.output[9], 4076);
  EXPECT_EQ(dev.output[20], 1);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 4075, dev.output.begin() + 21));
}

TEST_F(OutputStream, FormRegistrationUsesTheLongerReserve) {
  Frame();
  dev.SetSetting(DMPROP_JobFileMode_312, 1, 1);
  dev.SetSettingsField(settings_field::DocNameMode, 1);
  EXPECT_EQ(XL_GetReserve(dev.pdev()), 29u);
  const auto bytes = Pattern(4068);
  XL_WriteData(dev.pdev(), bytes.data(), bytes.size());
  ASSERT_EQ(dev.writeSizes, std::vector<DWORD>{4096});
  EXPECT_EQ(dev.output[20], 6);
  EXPECT_EQ(dev.output[8] << 8 | dev.output[9], 4067 + 9);
  // The form id 4037 follows the kind byte.
  EXPECT_EQ(dev.output[23] << 8 | dev.output[24], 4037);
}

TEST_F(OutputStream, LargeWriteLeavesInFullBlocks) {
  const auto bytes = Pattern(10000);
  EXPECT_TRUE(XL_WriteData(dev.pdev(), bytes.data(), bytes.size()));
  EXPECT_EQ(dev.writeSizes, (std::vector<DWORD>{4075, 4075}));
  EXPECT_EQ(dev.state()->output.outCount, 10000u - 2 * 4075u);
  XL_FlushOutput(dev.pdev());
  EXPECT_EQ(dev.output, bytes);
}

TEST_F(OutputStream, EmptyBufferSendsNothing) {
  EXPECT_TRUE(XL_FlushBlock(dev.pdev()));
  EXPECT_EQ(dev.flushCalls, 0);
  Frame();
  EXPECT_TRUE(XL_FlushOutput(dev.pdev()));
  EXPECT_EQ(dev.flushCalls, 1);
  // No empty block packet is framed for an empty buffer.
  EXPECT_TRUE(dev.writeSizes.empty());
  // A write that exactly refills after a send does not push an empty block either.
  const auto bytes = Pattern(8150);
  XL_WriteData(dev.pdev(), bytes.data(), bytes.size());
  EXPECT_EQ(dev.writeSizes, std::vector<DWORD>{4096});
}

TEST_F(OutputStream, FailedSendDropsTheRestAndReachesTheCore) {
  dev.failWriteAt = 1;
  const auto bytes = Pattern(5000);
  EXPECT_FALSE(XL_WriteData(dev.pdev(), bytes.data(), bytes.size()));
  EXPECT_TRUE(XL_OutputFailed(dev.pdev()));
  EXPECT_NE(dev.jobState() & PDEV_STATE_OUTPUT_ABORTED, 0u);
  const size_t writes = dev.writeSizes.size();
  EXPECT_TRUE(XL_WriteData(dev.pdev(), bytes.data(), bytes.size()));
  EXPECT_TRUE(XL_WriteData(dev.pdev(), bytes.data(), 3));
  EXPECT_FALSE(XL_FlushOutput(dev.pdev()));
  EXPECT_EQ(dev.writeSizes.size(), writes);
  EXPECT_TRUE(dev.output.empty());
}

TEST_F(OutputStream, FailedFlushMarksTheStream) {
  dev.failFlush = true;
  XL_WriteByte(dev.pdev(), 0x41);
  EXPECT_FALSE(XL_FlushOutput(dev.pdev()));
  EXPECT_TRUE(XL_OutputFailed(dev.pdev()));
  EXPECT_NE(dev.jobState() & PDEV_STATE_OUTPUT_ABORTED, 0u);
}

TEST_F(OutputStream, StringsOf256BytesAreRefused) {
  const std::string longText(256, 'a');
  EXPECT_FALSE(XL_WriteString(dev.pdev(), longText.c_str()));
  EXPECT_TRUE(XL_WriteString(dev.pdev(), longText.substr(1).c_str()));
  XL_FlushOutput(dev.pdev());
  EXPECT_EQ(dev.output.size(), 255u);
}

std::string Text(const std::vector<BYTE>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST_F(OutputStream, TextFormatter) {
  XL_TextPrintf(dev.pdev(), "A\r\nB %d %d %ld %%%s|", -5, 70000, static_cast<long>(-70000), "x\ny");
  XL_TextPrintf(dev.pdev(), "%lx%d", 1);  // an unknown length form is skipped with its argument kept
  XL_TextPrintf(dev.pdev(), "stop%qnot");
  XL_FlushOutput(dev.pdev());
  // The format's LF becomes CR LF and its CR is dropped; %d is 16-bit; %s stays raw.
  EXPECT_EQ(Text(dev.output), "A\r\nB -5 4464 -70000 %x\ny|1stop");
}

TEST_F(OutputStream, FinishingKeywordsAreSummarised) {
  XL_TextPrintf(dev.pdev(), "@PJL SET %s\n", "STAPLE=TWOUP");
  XL_TextPrintf(dev.pdev(), "@PJL SET %s\n", "STAPLE=TWOUP ");
  const PdlFinishingEntry* f = dev.state()->output.finishing;
  EXPECT_EQ(f[0].kind, 1);
  EXPECT_EQ(f[0].position, 2);
  EXPECT_EQ(f[0].code, 3);
  EXPECT_EQ(f[1].kind, 0);
  for (const char* k : {"PUNCH=LEFT", "ZFOLD=TOP", "TRIMMING=GENERICON", "STAPLE=SADDLESTITCH", "PUNCH=TOP"}) {
    XL_TextPrintf(dev.pdev(), "%s", k);
  }
  EXPECT_EQ(f[4].kind, 2);
  EXPECT_EQ(f[1].kind, 3);
  EXPECT_EQ(f[1].code, 1);
  // The sixth keyword finds no free entry and changes nothing.
  EXPECT_EQ(f[3].kind, 5);
}

// Only PJL text has its line ends rewritten: LF and CR bytes of binary elements reach the stream
// as they are.
TEST_F(OutputStream, BinaryElementsKeepTheirLineFeedAndCarriageReturnBytes) {
  const BYTE text[] = {'a', '\n', 'b', '\r', 'c'};
  XlEmitter(dev.pdev()).UInt16(0x0D0A).UByteArray(text, sizeof(text)).Real32(1.0f);
  XL_FlushOutput(dev.pdev());
  EXPECT_EQ(dev.output, (std::vector<BYTE>{0xC1, 0x0A, 0x0D, 0xC8, 0xC1, 0x05, 0x00, 'a', '\n', 'b', '\r', 'c', 0xC5,
                                           0x00, 0x00, 0x80, 0x3F}));
}

TEST(OutputWithoutBuffer, WritesAreRefused) {
  FakeCoreDevice dev(1008);
  ASSERT_TRUE(dev.Enable());
  EXPECT_FALSE(XL_WriteData(dev.pdev(), "ab", 2));
  EXPECT_TRUE(XL_FlushBlock(dev.pdev()));
  EXPECT_TRUE(dev.writeSizes.empty());
  dev.Disable();
}

TEST(FormatDecimal, Extremes) {
  char text[12];
  PDL_FormatDecimal(0, text);
  EXPECT_STREQ(text, "0");
  PDL_FormatDecimal(-2147483647 - 1, text);
  EXPECT_STREQ(text, "-2147483648");
  PDL_FormatDecimal(2147483647, text);
  EXPECT_STREQ(text, "2147483647");
}

}  // namespace
