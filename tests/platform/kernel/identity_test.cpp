/*
 * Covers the calls that describe the machine and the user: tokens and SIDs, computer and user
 * names, workstation information, the event log, clock, version, locale and message boxes. Each
 * test sets a value through an Xl hook and reads it back through the platform call, so results do
 * not depend on the host. Event reports and message boxes work the other way round: the platform
 * call is made first and the hook returns what was recorded. Much of the checking concerns buffer
 * sizes, since the calls disagree on whether a count includes the terminator.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "plat/kernel.h"
#include "plat/kernel_control.h"
#include "plat/path_translation.h"

namespace {

// Resets on both sides, because the overrides outlive a single call and would otherwise be seen by
// tests that run later.
class IdentityTest : public ::testing::Test {
 protected:
  void SetUp() override { XlKernelResetForTest(); }
  void TearDown() override { XlKernelResetForTest(); }
};

// Asks twice: the first call has no buffer and must fail while reporting the size needed, the
// second fills a block of that size. The token must have been opened with query access and stays
// the caller's to close. The SID text is a separate LocalAlloc block and is freed on its own.
std::string SidOfToken(HANDLE token) {
  DWORD needed = 0;
  EXPECT_FALSE(GetTokenInformation(token, TokenUser, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  auto* user = static_cast<TOKEN_USER*>(LocalAlloc(LPTR, needed));
  EXPECT_TRUE(GetTokenInformation(token, TokenUser, user, needed, &needed));
  LPWSTR text = nullptr;
  EXPECT_TRUE(ConvertSidToStringSidW(user->User.Sid, &text));
  std::string sid = XlUtf8FromUtf16(text);
  // A SID takes 8 bytes plus 4 for each sub-authority. S-1-22-1-uid has two of them, 1 and the
  // user id, hence 16.
  EXPECT_EQ(GetLengthSid(user->User.Sid), 16u);
  LocalFree(text);
  LocalFree(user);
  return sid;
}

TEST_F(IdentityTest, TheProcessTokenCarriesTheUnixUsersSid) {
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_READ, &token));
  EXPECT_EQ(SidOfToken(token), "S-1-22-1-" + std::to_string(geteuid()));
  CloseHandle(token);
  XlSetUserId(4242);
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  EXPECT_EQ(SidOfToken(token), "S-1-22-1-4242");
  CloseHandle(token);
  // This handle lacks the query right, so the error must be access denied and not the insufficient
  // buffer that the same size request gives on a readable token.
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE, &token));
  DWORD needed;
  EXPECT_FALSE(GetTokenInformation(token, TokenUser, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(token);
}

TEST_F(IdentityTest, AThreadHasATokenOnlyWhileImpersonating) {
  // Starts as a non-null value so that the check below proves the failed call cleared it.
  HANDLE token = reinterpret_cast<HANDLE>(1);
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
  EXPECT_EQ(GetLastError(), ERROR_NO_TOKEN);
  EXPECT_EQ(token, nullptr);
  XlSetThreadToken(true);
  ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
  CloseHandle(token);
  // Starts as TRUE, so the final FALSE can only come from the new thread, which must not inherit
  // this thread's token.
  BOOL otherThread = TRUE;
  std::thread([&] {
    HANDLE t = nullptr;
    otherThread = OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &t);
  }).join();
  EXPECT_FALSE(otherThread);
}

TEST_F(IdentityTest, NamesFollowTheBufferProtocol) {
  XlSetComputerName(u"PRINTHOST");
  XlSetUserName(u"alice");
  WCHAR buffer[32];
  // The size is both input and output, so it is set again before each call. PRINTHOST has 9
  // characters: a short buffer reports 10 with the terminator, success reports 9 without it. The
  // user name call counts the terminator both times, 6 for alice, and fails with a different error
  // code.
  DWORD size = 4;
  EXPECT_FALSE(GetComputerNameW(buffer, &size));
  EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(size, 10u);
  size = 32;
  ASSERT_TRUE(GetComputerNameW(buffer, &size));
  EXPECT_EQ(std::u16string(buffer), u"PRINTHOST");
  EXPECT_EQ(size, 9u);
  size = 3;
  EXPECT_FALSE(GetUserNameW(buffer, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, 6u);
  size = 32;
  ASSERT_TRUE(GetUserNameW(buffer, &size));
  EXPECT_EQ(std::u16string(buffer), u"alice");
  EXPECT_EQ(size, 6u);
  char narrow[32];
  size = 32;
  ASSERT_TRUE(GetUserNameA(narrow, &size));
  EXPECT_STREQ(narrow, "alice");

  XlSetComputerName(u"");
  size = 32;
  ASSERT_TRUE(GetComputerNameW(buffer, &size));
  EXPECT_GT(size, 0u);
  EXPECT_LE(size, MAX_COMPUTERNAME_LENGTH);
  // The name is not compared with a given text here, so the check is that no unit changes when
  // upper-cased.
  for (DWORD i = 0; i < size; ++i) EXPECT_EQ(buffer[i], XlUpcaseW(buffer[i]));
}

TEST_F(IdentityTest, WorkstationUserInformation) {
  XlSetUserName(u"bob");
  XlSetComputerName(u"HOST1");
  XlSetLogonDomain(u"OFFICE");
  LPBYTE block = nullptr;
  // Level 0 is refused and only the level 1 layout is read here. The strings are reached through
  // the returned block, so it is freed after the last comparison.
  EXPECT_EQ(NetWkstaUserGetInfo(nullptr, 0, &block), ERROR_INVALID_LEVEL);
  ASSERT_EQ(NetWkstaUserGetInfo(nullptr, 1, &block), NERR_Success);
  auto* info = reinterpret_cast<WKSTA_USER_INFO_1*>(block);
  EXPECT_EQ(std::u16string(info->wkui1_username), u"bob");
  EXPECT_EQ(std::u16string(info->wkui1_logon_domain), u"OFFICE");
  EXPECT_EQ(std::u16string(info->wkui1_logon_server), u"HOST1");
  EXPECT_EQ(NetApiBufferFree(block), NERR_Success);
}

TEST_F(IdentityTest, EventsAreRecordedWithTheirFields) {
  XlClearRecordedEvents();
  SIZE_T live = XlLiveEventSources();
  HANDLE source = RegisterEventSourceW(nullptr, u"TestSource");
  ASSERT_NE(source, nullptr);
  // Naming another machine is refused, since a source can be registered only locally.
  EXPECT_EQ(RegisterEventSourceW(u"\\\\otherhost", u"TestSource"), nullptr);
  LPCWSTR strings[2] = {u"one", u"two"};
  BYTE data[2] = {9, 8};
  ASSERT_TRUE(ReportEventW(source, EVENTLOG_WARNING_TYPE, 3, 0x1234, nullptr, 2, 2, strings, data));
  // Claims one string but passes no array, so the report must fail and leave no record. Together
  // with the report on the closed source below, that is why exactly one event is expected.
  EXPECT_FALSE(ReportEventW(source, EVENTLOG_ERROR_TYPE, 0, 1, nullptr, 1, 0, nullptr, nullptr));
  EXPECT_EQ(XlLiveEventSources(), live + 1);
  EXPECT_TRUE(DeregisterEventSource(source));
  EXPECT_FALSE(ReportEventW(source, EVENTLOG_ERROR_TYPE, 0, 1, nullptr, 0, 0, nullptr, nullptr));
  EXPECT_EQ(XlLiveEventSources(), live);
  auto events = XlRecordedEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].source, u"TestSource");
  EXPECT_EQ(events[0].type, EVENTLOG_WARNING_TYPE);
  EXPECT_EQ(events[0].category, 3);
  EXPECT_EQ(events[0].eventId, 0x1234u);
  EXPECT_EQ(events[0].strings, (std::vector<std::u16string>{u"one", u"two"}));
  EXPECT_EQ(events[0].data, (std::vector<BYTE>{9, 8}));
  EXPECT_TRUE(events[0].userSid.empty());
  XlEventLogFailRegister(true);
  EXPECT_EQ(RegisterEventSourceW(nullptr, u"TestSource"), nullptr);
}

TEST_F(IdentityTest, TimeVersionAndLocaleCanBeFixed) {
  // The fields run year, month, weekday, day, then the time. The 90 is the local offset in
  // minutes, so 14:30 becomes 16:00 local time.
  SYSTEMTIME fixed{2026, 12, 0, 27, 14, 30, 15, 250};
  XlSetFixedSystemTime(&fixed, 90);
  SYSTEMTIME st;
  GetSystemTime(&st);
  EXPECT_EQ(st.wYear, 2026);
  EXPECT_EQ(st.wDayOfWeek, 0);  // a Sunday
  EXPECT_EQ(st.wHour, 14);
  EXPECT_EQ(st.wMilliseconds, 250);
  GetLocalTime(&st);
  EXPECT_EQ(st.wHour, 16);
  EXPECT_EQ(st.wMinute, 0);
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&fixed, &ft));
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
  EXPECT_EQ(st.wDay, 27);
  // File times count from the start of 1601, so this date must give zero in both halves.
  SYSTEMTIME epoch{1601, 1, 0, 1, 0, 0, 0, 0};
  ASSERT_TRUE(SystemTimeToFileTime(&epoch, &ft));
  EXPECT_EQ(ft.dwLowDateTime, 0u);
  EXPECT_EQ(ft.dwHighDateTime, 0u);
  // 2025 is not a leap year, so 29 February has to be refused.
  SYSTEMTIME bad{2025, 2, 0, 29, 0, 0, 0, 0};
  EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));

  OSVERSIONINFOW v{};
  // 148 is the size of the narrow version structure. The wide call must reject it, because the
  // size field is how a caller states which layout it passed.
  v.dwOSVersionInfoSize = 148;
  EXPECT_FALSE(GetVersionExW(&v));
  v.dwOSVersionInfoSize = sizeof v;
  ASSERT_TRUE(GetVersionExW(&v));
  EXPECT_EQ(v.dwMajorVersion, 6u);
  XlSetVersion(5, 1, 2600);
  OSVERSIONINFOEXW ex{};
  ex.dwOSVersionInfoSize = sizeof ex;
  // The extended structure begins with the same fields, so the cast is valid, and its larger size
  // asks for the extra ones such as wProductType.
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&ex)));
  EXPECT_EQ(ex.dwMinorVersion, 1u);
  EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);
  // The major version is in the low byte, the minor in the next one and the build in the high
  // word.
  EXPECT_EQ(GetVersion(), 5u | (1u << 8) | (2600u << 16));

  EXPECT_EQ(GetSystemDefaultLCID(), 0x409u);
  XlSetSystemLocale(0x411);
  EXPECT_EQ(GetSystemDefaultLangID(), 0x411);
  char cp[8];
  // A null buffer of length 0 asks for the count needed: three digits and the terminator. For the
  // same reason 2 bytes are too few below.
  EXPECT_EQ(GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE, nullptr, 0), 4);
  EXPECT_EQ(GetLocaleInfoA(0x804, LOCALE_IDEFAULTANSICODEPAGE, cp, sizeof cp), 4);
  EXPECT_STREQ(cp, "936");
  EXPECT_EQ(GetLocaleInfoA(0x411, LOCALE_IDEFAULTANSICODEPAGE, cp, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(GetLocaleInfoA(0x9999, LOCALE_IDEFAULTANSICODEPAGE, cp, sizeof cp), 0);
}

TEST_F(IdentityTest, MessageBoxesAreRecordedAndAnswered) {
  EXPECT_EQ(MessageBoxW(nullptr, u"Overlay saved", u"Overlay", MB_OK | MB_ICONINFORMATION), IDOK);
  EXPECT_EQ(MessageBoxW(nullptr, u"Replace?", u"Overlay", MB_YESNO), IDYES);
  // Until an answer is set, a box returns IDOK or IDYES according to its buttons; the override
  // replaces that choice.
  XlSetMessageBoxAnswer(IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, u"Replace?", u"Overlay", MB_YESNO), IDNO);
  MessageBeep(0);
  auto boxes = XlRecordedMessageBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, u"Overlay saved");
  EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONINFORMATION);
  EXPECT_EQ(XlMessageBeepCount(), 1u);
  GUID g{0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  WCHAR text[40];
  // The text has 38 characters, so 38 units leave no room for the terminator and the call returns
  // 0. With enough room it returns 39, terminator included.
  EXPECT_EQ(StringFromGUID2(g, text, 38), 0);
  EXPECT_EQ(StringFromGUID2(g, text, 40), 39);
  EXPECT_EQ(std::u16string(text), u"{12345678-9ABC-DEF0-0123-456789ABCDEF}");
}

}  // namespace
