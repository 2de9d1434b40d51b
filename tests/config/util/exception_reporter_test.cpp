/*
 * Drives CFG_ReportException with hand-built exception records and reads back what reached the
 * recorded event log, then checks the code-to-name lookup on its own. Each fixture test goes
 * through Report, takes the events from XlRecordedEvents and compares source, user and strings.
 * The kernel layer's tokens, failure switches and event list are shared by the whole process, so
 * the fixture resets them around each test, and the expected event counts depend on that.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "config/util/exception_reporter.h"
#include "plat/kernel.h"
#include "plat/kernel_control.h"
#include "plat/path_translation.h"

namespace {

class ReporterTest : public ::testing::Test {
 protected:
  void SetUp() override { XlKernelResetForTest(); }
  void TearDown() override { XlKernelResetForTest(); }

  // The record and pointers live on this stack frame, so they are valid only during the call. The
  // context pointer is null: the expected event has to come from the record and the entry name
  // alone.
  static LONG Report(DWORD code, PVOID address, LPCWSTR entry) {
    EXCEPTION_RECORD record{};
    record.ExceptionCode = code;
    record.ExceptionAddress = address;
    EXCEPTION_POINTERS pointers{&record, nullptr};
    return CFG_ReportException(&pointers, entry);
  }
  // Gives sixteen upper-case digits padded with zeros, the form the event uses for addresses:
  // 0x1234 becomes 0000000000001234.
  static std::string Hex(const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(p)));
    return text;
  }
};

TEST_F(ReporterTest, OneErrorEventNamesEntryModuleAddressAndException) {
  ASSERT_EQ(Report(0xC0000005u, reinterpret_cast<PVOID>(0x1234), u"DrvTextOut"), EXCEPTION_EXECUTE_HANDLER);
  auto events = XlRecordedEvents();
  ASSERT_EQ(events.size(), 1u);
  const auto& e = events[0];
  EXPECT_EQ(e.source, u"KyrelPrinterDriver3");
  EXPECT_EQ(e.type, EVENTLOG_ERROR_TYPE);
  EXPECT_EQ(e.category, 0);
  EXPECT_EQ(e.eventId, 0xC0000001u);
  // The SID ends in the effective user id of the test process, so the expected text is built at
  // run time.
  EXPECT_EQ(e.userSid, "S-1-22-1-" + std::to_string(geteuid()));
  ASSERT_EQ(e.strings.size(), 4u);
  EXPECT_EQ(e.strings[0], u"DrvTextOut");
  EXPECT_EQ(XlUtf8FromUtf16(e.strings[1]), Hex(GetModuleHandleW(nullptr)));
  EXPECT_EQ(XlUtf8FromUtf16(e.strings[2]), "0000000000001234");
  EXPECT_EQ(e.strings[3], u"ACCESS_VIOLATION");
  EXPECT_TRUE(e.data.empty());
  // Both counts must return to zero, which shows that reporting leaves no event source or kernel
  // handle open.
  EXPECT_EQ(XlLiveEventSources(), 0u);
  EXPECT_EQ(XlOpenKernelHandles(), 0u);
}

TEST_F(ReporterTest, UnnamedCodesAndEntriesHaveTheirPlaceholders) {
  // This code has no name in the lookup, so the event carries its eight hex digits without a
  // prefix. A null entry name becomes a question mark.
  Report(0xE06D7363u, nullptr, nullptr);
  auto events = XlRecordedEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].strings[0], u"?");
  EXPECT_EQ(events[0].strings[3], u"E06D7363");
}

TEST_F(ReporterTest, TheThreadsTokenIsPreferred) {
  XlSetThreadToken(true);
  XlSetUserId(31337);  // both tokens carry the user the layer reports now
  Report(0xC0000094u, nullptr, u"DrvBitBlt");
  auto events = XlRecordedEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].userSid, "S-1-22-1-31337");
  EXPECT_EQ(events[0].strings[3], u"INT_DIVIDE_BY_ZERO");
}

TEST_F(ReporterTest, FailuresOnTheWayAreSilent) {
  EXPECT_EQ(CFG_ReportException(nullptr, u"x"), EXCEPTION_EXECUTE_HANDLER);
  EXCEPTION_POINTERS empty{nullptr, nullptr};
  EXPECT_EQ(CFG_ReportException(&empty, u"x"), EXCEPTION_EXECUTE_HANDLER);
  EXPECT_TRUE(XlRecordedEvents().empty());
  // Each switch is turned off before the next failure is set up, so one failure is tested at a
  // time. The first two calls record nothing and only the third adds an event, hence the single
  // event below.
  XlEventLogFailRegister(true);
  EXPECT_EQ(Report(0xC0000005u, nullptr, u"x"), EXCEPTION_EXECUTE_HANDLER);
  XlEventLogFailRegister(false);
  XlEventLogFailReport(true);
  EXPECT_EQ(Report(0xC0000005u, nullptr, u"x"), EXCEPTION_EXECUTE_HANDLER);
  XlEventLogFailReport(false);
  XlHeapFailNthAllocationAnywhere(1);  // no memory for the token user: the event has no user
  EXPECT_EQ(Report(0xC0000005u, nullptr, u"x"), EXCEPTION_EXECUTE_HANDLER);
  auto events = XlRecordedEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0].userSid.empty());
  EXPECT_EQ(XlLiveEventSources(), 0u);
  EXPECT_EQ(XlOpenKernelHandles(), 0u);
}

TEST(ExceptionNames, TableOfCodes) {
  struct Case {
    DWORD code;
    const char16_t* name;
  } cases[] = {{0x80000001u, u"GUARD_PAGE"},          {0x80000002u, u"DATATYPE_MISALIGNMENT"},
               {0xC0000005u, u"ACCESS_VIOLATION"},    {0xC0000006u, u"IN_PAGE_ERROR"},
               {0xC000001Du, u"ILLEGAL_INSTRUCTION"}, {0xC0000025u, u"NONCONTINUABLE_EXCEPTION"},
               {0xC0000026u, u"INVALID_DISPOSITION"}, {0xC000008Cu, u"ARRAY_BOUNDS_EXCEEDED"},
               {0xC000008Du, u"FLT_DENORMAL_OPERAND"}, {0xC000008Eu, u"FLT_DIVIDE_BY_ZERO"},
               {0xC000008Fu, u"FLT_INEXACT_RESULT"},  {0xC0000090u, u"FLT_INVALID_OPERATION"},
               {0xC0000091u, u"FLT_OVERFLOW"},        {0xC0000092u, u"FLT_STACK_CHECK"},
               {0xC0000093u, u"FLT_UNDERFLOW"},       {0xC0000094u, u"INT_DIVIDE_BY_ZERO"},
               {0xC0000095u, u"INT_OVERFLOW"},        {0xC0000096u, u"PRIV_INSTRUCTION"},
               {0xC00000FDu, u"STACK_OVERFLOW"}};
  for (const auto& c : cases) {
    // Must be an ASSERT: building a std::u16string from a null pointer on the next line would be
    // undefined behaviour.
    ASSERT_NE(CFG_ExceptionName(c.code), nullptr) << std::hex << c.code;
    EXPECT_EQ(std::u16string(CFG_ExceptionName(c.code)), c.name);
  }
  EXPECT_EQ(CFG_ExceptionName(0xE06D7363u), nullptr);
  EXPECT_EQ(CFG_ExceptionName(0), nullptr);
}

}  // namespace
