// Time, version, locale and memory figures; each can be fixed by a test.
#include <sys/sysinfo.h>
#include <time.h>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <atomic>
#include <cstring>
#include <fstream>
#include <string>

#include "plat/path_translation.h"
#include "platform/kernel/kernel_internal.h"

namespace {

// Answers system-information calls from the machine or built-in defaults, unless a test has fixed
// the answer. One Settings object holds the overrides behind a mutex; the Xl setters write it and
// the Win32 functions read it. The clock readers go through NowTicks, which counts 100-nanosecond
// ticks since 1601 in UTC, while FromTicks and ToTicks convert to and from calendar fields. Locale
// queries use a fixed table. The mutex is not recursive, so code holding it must not call another
// function that takes it.
struct Settings {
  std::mutex lock;
  bool fixedTime = false;
  SYSTEMTIME utc{};
  LONG offsetMinutes = 0;
  LCID locale = 0;
  DWORD major = 0, minor = 0, build = 0;
  SIZE_T availPhys = 0;
  LONG mmxAnswer = -1;  // -1: ask the processor
};

// Created on first use and never destroyed, so it can still be used while static objects are being
// torn down.
Settings& The() {
  static auto* s = new Settings;
  return *s;
}

constexpr ULONGLONG kTicksPerSecond = 10000000ull;
// The 134774 days from 1601-01-01 to 1970-01-01, times 86400.
constexpr ULONGLONG kSecondsTo1970 = 11644473600ull;

// Days from 1601-01-01 to the civil date (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // January and February count as the end of the previous year, which puts the leap day last and
  // keeps it out of the month arithmetic.
  y -= m <= 2;
  long long era = (y >= 0 ? y : y - 399) / 400;
  unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of a year that starts on 1 March: 1 March gives 0 and 1 January gives (153 * 10 + 2) / 5 =
  // 306.
  unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years always have 146097 days. For 1970-01-01, era is 4 and doe is 135080, together
  // 719468, so the result is 134774.
  return era * 146097 + static_cast<long long>(doe) - 719468 + 134774;  // 1970 -> 1601 shift
}

// The reverse of ToTicks, by way of the same years starting in March. Tick 0 gives z = 584694, era
// 4 and doe 306, then yoe 0, mp 10 and day 1, which is 1601-01-01.
SYSTEMTIME FromTicks(ULONGLONG ticks) {
  ULONGLONG seconds = ticks / kTicksPerSecond;
  long long days = static_cast<long long>(seconds / 86400);
  unsigned rem = static_cast<unsigned>(seconds % 86400);
  long long z = days - 134774 + 719468;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out of doe before dividing, so that the last day of a leap year does not
  // spill into the next year.
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long y = static_cast<long long>(yoe) + era * 400;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months counted from March, so 0 is March and 11 is February.
  unsigned mp = (5 * doy + 2) / 153;
  unsigned d = doy - (153 * mp + 2) / 5 + 1;
  unsigned m = mp < 10 ? mp + 3 : mp - 9;
  SYSTEMTIME st{};
  // January and February were counted with the year before, so they get one year back.
  st.wYear = static_cast<WORD>(y + (m <= 2));
  st.wMonth = static_cast<WORD>(m);
  st.wDay = static_cast<WORD>(d);
  // Sunday is 0, so day 0 gives 1 and day 6 gives 0.
  st.wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  st.wHour = static_cast<WORD>(rem / 3600);
  st.wMinute = static_cast<WORD>(rem / 60 % 60);
  st.wSecond = static_cast<WORD>(rem % 60);
  // Whatever is finer than a millisecond is cut off, not rounded.
  st.wMilliseconds = static_cast<WORD>(ticks % kTicksPerSecond / 10000);
  return st;
}

// Checks every field except wDayOfWeek, which is ignored. *ticks is left alone when a field is out
// of range.
bool ToTicks(const SYSTEMTIME& st, ULONGLONG* ticks) {
  // February has 29 here so that the table check lets a leap day through; the leap year test below
  // then refuses it in other years, such as 1900 but not 2000.
  static constexpr unsigned kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
      st.wDay > kDays[st.wMonth - 1] || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 ||
      st.wMilliseconds > 999)
    return false;
  bool leap = (st.wYear % 4 == 0 && st.wYear % 100 != 0) || st.wYear % 400 == 0;
  if (st.wMonth == 2 && st.wDay == 29 && !leap) return false;
  long long days = DaysFromCivil(st.wYear, st.wMonth, st.wDay);
  *ticks = (static_cast<ULONGLONG>(days) * 86400 + st.wHour * 3600ull + st.wMinute * 60ull + st.wSecond) * kTicksPerSecond +
           st.wMilliseconds * 10000ull;
  return true;
}

// Gives UTC ticks and, separately, the minutes to add for local time. With a fixed time both come
// from Settings.
ULONGLONG NowTicks(LONG* offsetMinutes) {
  Settings& s = The();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.fixedTime) {
      // Stays 0, meaning 1601-01-01, if the fixed date is not a valid one, because the setter does
      // not check it.
      ULONGLONG t = 0;
      ToTicks(s.utc, &t);
      *offsetMinutes = s.offsetMinutes;
      return t;
    }
  }
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm local;
  // Needed only for tm_gmtoff, the seconds east of UTC with daylight saving included: 7200 becomes
  // 120 minutes.
  localtime_r(&ts.tv_sec, &local);
  *offsetMinutes = static_cast<LONG>(local.tm_gmtoff / 60);
  // Shifts the Unix epoch to 1601 before scaling to ticks; a tick is 100 nanoseconds, hence the
  // division.
  return (static_cast<ULONGLONG>(ts.tv_sec) + kSecondsTo1970) * kTicksPerSecond + ts.tv_nsec / 100;
}

struct LocaleEntry {
  LCID lcid;
  const char* language;
  const char* country;
  UINT ansi;
  UINT oem;
};

// Columns are locale id, ISO language, ISO country, ANSI code page and OEM code page. For a locale
// that is not listed, GetLocaleInfo fails.
constexpr LocaleEntry kLocales[] = {
    {0x0409, "en", "US", 1252, 437}, {0x0809, "en", "GB", 1252, 850}, {0x0407, "de", "DE", 1252, 850},
    {0x040C, "fr", "FR", 1252, 850}, {0x0410, "it", "IT", 1252, 850}, {0x0C0A, "es", "ES", 1252, 850},
    {0x040A, "es", "ES", 1252, 850}, {0x0413, "nl", "NL", 1252, 850}, {0x0416, "pt", "BR", 1252, 850},
    {0x0816, "pt", "PT", 1252, 850}, {0x0406, "da", "DK", 1252, 850}, {0x041D, "sv", "SE", 1252, 850},
    {0x0414, "nb", "NO", 1252, 850}, {0x040B, "fi", "FI", 1252, 850}, {0x0411, "ja", "JP", 932, 932},
    {0x0804, "zh", "CN", 936, 936},  {0x0404, "zh", "TW", 950, 950},  {0x0412, "ko", "KR", 949, 949},
    {0x0419, "ru", "RU", 1251, 866}, {0x0415, "pl", "PL", 1250, 852}, {0x0405, "cs", "CZ", 1250, 852},
    {0x040E, "hu", "HU", 1250, 852}, {0x041F, "tr", "TR", 1254, 857}, {0x0408, "el", "GR", 1253, 737},
};

const LocaleEntry* FindLocale(LCID lcid) {
  // Zero and the default constants stand for the configured locale. This call takes the settings
  // lock, so the caller must not hold it.
  if (lcid == LOCALE_SYSTEM_DEFAULT || lcid == LOCALE_USER_DEFAULT || lcid == 0) lcid = GetSystemDefaultLCID();
  // Only the low 16 bits, the language id, are compared, so a sort order in the higher bits makes
  // no difference: 0x10407 finds 0x0407.
  for (const auto& e : kLocales)
    if (e.lcid == (lcid & 0xFFFF)) return &e;
  return nullptr;
}

bool LocaleText(LCID lcid, LCTYPE type, std::string* text) {
  const LocaleEntry* e = FindLocale(lcid);
  if (e == nullptr) return false;
  // The top four bits are flags such as LOCALE_NOUSEROVERRIDE and do not change which item is
  // meant.
  switch (type & 0x0FFFFFFF) {
    case LOCALE_IDEFAULTANSICODEPAGE: *text = std::to_string(e->ansi); return true;
    case LOCALE_IDEFAULTCODEPAGE: *text = std::to_string(e->oem); return true;
    case LOCALE_SISO639LANGNAME: *text = e->language; return true;
    case LOCALE_SISO3166CTRYNAME: *text = e->country; return true;
    default: return false;
  }
}

SIZE_T MachineAvailablePhysical() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  unsigned long long kb;
  std::string unit;
  // Reads three words at a time, which suits the "name: number kB" lines at the top, where
  // MemAvailable stands. The figure is in units of 1024 bytes.
  while (meminfo >> key >> kb >> unit)
    if (key == "MemAvailable:") return static_cast<SIZE_T>(kb * 1024);
  // Used when there is no MemAvailable line. Free memory is a lower figure, as it leaves out
  // caches that could be reclaimed; if this fails too, 1 GiB is assumed.
  struct sysinfo info;
  if (sysinfo(&info) == 0) return static_cast<SIZE_T>(info.freeram) * info.mem_unit;
  return SIZE_T{1} << 30;
}

constexpr unsigned kFeatureLeaf = 1;
constexpr unsigned kMmxBit = 1u << 23;  // EDX of leaf 1

BOOL MachineHasMmx() {
#if defined(__x86_64__) || defined(__i386__)
  // Leaf 0 reports the highest leaf; leaf 1 must be within it.
  // One compiler's header answers int, the other's unsigned.
  if (static_cast<unsigned>(__get_cpuid_max(0, nullptr)) < kFeatureLeaf) return FALSE;
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(kFeatureLeaf, &a, &b, &c, &d)) return FALSE;
  return (d & kMmxBit) != 0 ? TRUE : FALSE;
#else
  return FALSE;
#endif
}

}  // namespace

void GetSystemTime(SYSTEMTIME* st) {
  if (st == nullptr) return;
  LONG offset;
  *st = FromTicks(NowTicks(&offset));
}

void GetLocalTime(SYSTEMTIME* st) {
  if (st == nullptr) return;
  LONG offset;
  ULONGLONG t = NowTicks(&offset);
  // A negative offset becomes a huge unsigned number, but the sum wraps around to the right value,
  // so -60 takes off one hour.
  t += static_cast<ULONGLONG>(static_cast<LONGLONG>(offset) * 60 * static_cast<LONGLONG>(kTicksPerSecond));
  *st = FromTicks(t);
}

void GetSystemTimeAsFileTime(FILETIME* ft) {
  if (ft == nullptr) return;
  LONG offset;
  ULONGLONG t = NowTicks(&offset);
  ft->dwLowDateTime = static_cast<DWORD>(t);
  ft->dwHighDateTime = static_cast<DWORD>(t >> 32);
}

BOOL FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st) {
  if (ft == nullptr || st == nullptr) return FALSE;
  ULONGLONG t = (static_cast<ULONGLONG>(ft->dwHighDateTime) << 32) | ft->dwLowDateTime;
  // Win32 refuses file times with the top bit set, and so does this.
  if (t >= 0x8000000000000000ull) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *st = FromTicks(t);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft) {
  ULONGLONG t;
  if (st == nullptr || ft == nullptr || !ToTicks(*st, &t)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ft->dwLowDateTime = static_cast<DWORD>(t);
  ft->dwHighDateTime = static_cast<DWORD>(t >> 32);
  return TRUE;
}

BOOL GetVersionExW(LPOSVERSIONINFOW info) {
  // The caller must fill in dwOSVersionInfoSize first, as it is the only sign of which of the two
  // structures was passed.
  if (info == nullptr ||
      (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW) && info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW))) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  Settings& s = The();
  std::lock_guard<std::mutex> hold(s.lock);
  // The major number decides for all three: while it is 0 the answer is 6.1.7601, whatever minor
  // and build were set to.
  info->dwMajorVersion = s.major != 0 ? s.major : 6;
  info->dwMinorVersion = s.major != 0 ? s.minor : 1;
  info->dwBuildNumber = s.major != 0 ? s.build : 7601;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  if (info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXW)) {
    // The cast holds only because the size says that the caller's buffer is the longer structure.
    auto* ex = reinterpret_cast<OSVERSIONINFOEXW*>(info);
    ex->wServicePackMajor = 0;
    ex->wServicePackMinor = 0;
    ex->wSuiteMask = 0;
    ex->wProductType = VER_NT_WORKSTATION;
    ex->wReserved = 0;
  }
  return TRUE;
}

DWORD GetVersion() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  GetVersionExW(&info);
  // Major is in the lowest byte, minor in the next and build in the high word: 6.1.7601 gives
  // 0x1DB10106. The 0x7FFF mask keeps the top bit clear, as on NT systems.
  return (info.dwMajorVersion & 0xFF) | ((info.dwMinorVersion & 0xFF) << 8) | ((info.dwBuildNumber & 0x7FFF) << 16);
}

LCID GetSystemDefaultLCID() {
  std::lock_guard<std::mutex> hold(The().lock);
  // An unset locale means US English. The user and language-id calls below all derive from this
  // value, so one override changes them together.
  return The().locale != 0 ? The().locale : 0x0409;
}
LANGID GetSystemDefaultLangID() { return static_cast<LANGID>(GetSystemDefaultLCID() & 0xFFFF); }
LCID GetUserDefaultLCID() { return GetSystemDefaultLCID(); }
LANGID GetUserDefaultLangID() { return GetSystemDefaultLangID(); }
LANGID GetUserDefaultUILanguage() { return GetSystemDefaultLangID(); }

int GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData) {
  std::string text;
  if (cchData < 0 || (cchData > 0 && lpLCData == nullptr) || !LocaleText(Locale, LCType, &text)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Counts the terminator: "1252" needs 5. A size of 0 asks only for this number, and a buffer
  // that is too small is left unwritten.
  int needed = static_cast<int>(text.size()) + 1;
  if (cchData == 0) return needed;
  if (cchData < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(lpLCData, text.c_str(), static_cast<std::size_t>(needed));
  return needed;
}

int GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData) {
  std::string text;
  if (cchData < 0 || (cchData > 0 && lpLCData == nullptr) || !LocaleText(Locale, LCType, &text)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int needed = static_cast<int>(text.size()) + 1;
  if (cchData == 0) return needed;
  if (cchData < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // The table texts are plain ASCII, so widening each byte is the whole conversion. needed
  // includes the terminator, which is copied too.
  for (int i = 0; i < needed; ++i) lpLCData[i] = static_cast<WCHAR>(static_cast<unsigned char>(text.c_str()[i]));
  return needed;
}

void GlobalMemoryStatus(LPMEMORYSTATUS status) {
  if (status == nullptr) return;
  struct sysinfo info;
  SIZE_T total = sysinfo(&info) == 0 ? static_cast<SIZE_T>(info.totalram) * info.mem_unit : SIZE_T{4} << 30;
  SIZE_T avail;
  {
    std::lock_guard<std::mutex> hold(The().lock);
    avail = The().availPhys;
  }
  if (avail == 0) avail = MachineAvailablePhysical();
  // A fixed figure may exceed the real memory. Raising the total keeps the available share at or
  // below 100 percent, so the unsigned subtraction for the load cannot wrap.
  if (avail > total) total = avail;
  status->dwLength = sizeof(MEMORYSTATUS);
  status->dwTotalPhys = total;
  status->dwAvailPhys = avail;
  // 2 GiB available of 8 GiB gives 100 - 25 = 75 percent in use.
  status->dwMemoryLoad = total != 0 ? static_cast<DWORD>(100 - avail * 100 / total) : 0;
  // The page file fields repeat the physical figures, and the virtual ones are constants of 128
  // and 64 TiB.
  status->dwTotalPageFile = total;
  status->dwAvailPageFile = avail;
  status->dwTotalVirtual = SIZE_T{1} << 47;
  status->dwAvailVirtual = SIZE_T{1} << 46;
}

BOOL IsProcessorFeaturePresent(DWORD feature) {
  if (feature != PF_MMX_INSTRUCTIONS_AVAILABLE) return FALSE;
  LONG answer;
  {
    std::lock_guard<std::mutex> hold(The().lock);
    answer = The().mmxAnswer;
  }
  // A fixed answer of 0 or 1 wins, and -1 asks the processor. The lock has been released by then.
  return answer >= 0 ? static_cast<BOOL>(answer != 0) : MachineHasMmx();
}

void XlSetProcessorFeature(DWORD feature, LONG answer) {
  if (feature != PF_MMX_INSTRUCTIONS_AVAILABLE) return;
  std::lock_guard<std::mutex> hold(The().lock);
  // Brings any input down to -1, 0 or 1, so every negative answer means no override.
  The().mmxAnswer = answer < 0 ? -1 : (answer != 0 ? 1 : 0);
}

void XlSetFixedSystemTime(const SYSTEMTIME* utc, LONG localOffsetMinutes) {
  std::lock_guard<std::mutex> hold(The().lock);
  // Null goes back to the real clock, and the offset given with it is then unused because NowTicks
  // takes the machine's own.
  The().fixedTime = utc != nullptr;
  if (utc != nullptr) The().utc = *utc;
  The().offsetMinutes = localOffsetMinutes;
}

void XlSetSystemLocale(LCID lcid) {
  std::lock_guard<std::mutex> hold(The().lock);
  The().locale = lcid;
}

void XlSetVersion(DWORD major, DWORD minor, DWORD build) {
  std::lock_guard<std::mutex> hold(The().lock);
  The().major = major;
  The().minor = minor;
  The().build = build;
}

void XlSetAvailablePhysicalMemory(SIZE_T bytes) {
  std::lock_guard<std::mutex> hold(The().lock);
  The().availPhys = bytes;
}

// The null, zero and -1 arguments are the "not set" values of Settings, so real or default answers
// return. The setters lock for themselves, so this must not be called with the settings lock held.
void XlKernelResetForTest() {
  xlk::HeapResetForTest();
  xlk::SyncResetForTest();
  xlk::DebugOutputResetForTest();
  xlk::IdentityResetForTest();
  xlk::EventLogResetForTest();
  xlk::FilesResetForTest();
  xlk::UiResetForTest();
  XlSetFixedSystemTime(nullptr, 0);
  XlSetSystemLocale(0);
  XlSetVersion(0, 0, 0);
  XlSetAvailablePhysicalMemory(0);
  XlSetProcessorFeature(PF_MMX_INSTRUCTIONS_AVAILABLE, -1);
  XlSetAnsiCodePage(0);
}
