// The echoes of the debugger output and the event log on stderr: text the driver passes on
// (which may quote a job's or a user's) cannot break a line it should not or drive the terminal.
#include <gtest/gtest.h>

#include <string>

#include "plat/debugout.h"
#include "plat/eventlog.h"
#include "plat/kernel_control.h"

namespace {

TEST(Echo, DebugOutputKeepsItsLinesAndShowsOtherControls) {
  XlSetDebugOutputEcho(true);
  testing::internal::CaptureStderr();
  OutputDebugStringW(u"job \"a\x1b[2Jb\x9b\" started\r\nnext\tline\n");
  const std::string echoed = testing::internal::GetCapturedStderr();
  XlSetDebugOutputEcho(false);
  EXPECT_EQ(echoed, "job \"a\\u001b[2Jb\\u009b\" started\r\nnext\tline\n");
}

TEST(Echo, AnEventIsOneLineWhateverItsStringsHold) {
  XlSetEventEcho(true);
  HANDLE source = RegisterEventSourceW(nullptr, u"Echo test");
  ASSERT_NE(source, nullptr);
  LPCWSTR strings[] = {u"printer \"two\nlines\"", u"\x1b]0;title\x07"};
  testing::internal::CaptureStderr();
  ASSERT_TRUE(ReportEventW(source, 1, 0, 0x2A, nullptr, 2, 0, strings, nullptr));
  const std::string echoed = testing::internal::GetCapturedStderr();
  DeregisterEventSource(source);
  XlSetEventEcho(false);
  EXPECT_EQ(echoed, "event Echo test type 1 id 0x0000002A | printer \"two\\u000alines\" | \\u001b]0;title\\u0007\n");
}

}  // namespace
