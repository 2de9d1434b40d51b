// The application event log: sources and the events reported through them, kept in the process
// and echoed to stderr for the tools (or when XL_EVENT_ECHO is 1).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plat/path_translation.h"
#include "platform/kernel/kernel_internal.h"

namespace {

// Only the most recent events are kept so that a long run cannot grow the log without bound.
constexpr std::size_t kKeptEvents = 10000;

// The lock guards the kept events, the echo switch, the two failure switches and the count of open
// sources.
struct EventLog {
  std::mutex lock;
  std::vector<XlRecordedEvent> events;
  bool echo = [] {
    const char* v = std::getenv("XL_EVENT_ECHO");
    return v != nullptr && std::strcmp(v, "1") == 0;
  }();
  bool failRegister = false;
  bool failReport = false;
  SIZE_T liveSources = 0;
};

// Never destroyed, so events can still be reported while the process shuts down.
EventLog& Log() {
  static auto* log = new EventLog;
  return *log;
}

// What an event source handle stands for. The kind given to the base lets the handle lookups tell
// it from other kernel objects.
struct SourceObject : xlk::KernelObject {
  SourceObject() : KernelObject(xlk::ObjectKind::EventSource) {}
  std::u16string name;
};

// Gives an empty string for a null SID or one that cannot be converted. The converted text belongs
// to the caller and must be released with LocalFree.
std::string SidText(PSID sid) {
  LPWSTR text = nullptr;
  if (sid == nullptr || !ConvertSidToStringSidW(sid, &text)) return std::string();
  std::string r = XlUtf8FromUtf16(text);
  LocalFree(text);
  return r;
}

}  // namespace

// Opens a source on the local machine; a server name is refused. Any non-empty source name is
// accepted, with no lookup of a registration.
HANDLE RegisterEventSourceW(LPCWSTR lpUNCServerName, LPCWSTR lpSourceName) {
  EventLog& log = Log();
  if (lpSourceName == nullptr || lpSourceName[0] == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (lpUNCServerName != nullptr && lpUNCServerName[0] != 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  {
    // The inner block ends the lock before the object is created and added, so the log's lock is
    // not held during the handle table's work.
    std::lock_guard<std::mutex> hold(log.lock);
    if (log.failRegister) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    log.liveSources++;
  }
  auto source = std::make_shared<SourceObject>();
  source->name = lpSourceName;
  return xlk::AddObject(source);
}

// Removes the handle first and lowers the count only if that worked, so a wrong or already closed
// handle does not disturb XlLiveEventSources.
BOOL DeregisterEventSource(HANDLE hEventLog) {
  if (!xlk::RemoveObject(hEventLog, xlk::ObjectKind::EventSource)) return FALSE;
  std::lock_guard<std::mutex> hold(Log().lock);
  Log().liveSources--;
  return TRUE;
}

// Checks the handle and the pointers, copies everything into an event of its own, then echoes and
// stores it. The caller may reuse its strings and data once this returns.
BOOL ReportEventW(HANDLE hEventLog, WORD wType, WORD wCategory, DWORD dwEventID, PSID lpUserSid, WORD wNumStrings,
                  DWORD dwDataSize, LPCWSTR* lpStrings, LPVOID lpRawData) {
  auto source = xlk::Find<SourceObject>(hEventLog, xlk::ObjectKind::EventSource);
  if (!source) return FALSE;
  if ((wNumStrings != 0 && lpStrings == nullptr) || (dwDataSize != 0 && lpRawData == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Built before the lock is taken, which keeps the SID conversion and the copying out of the
  // locked part.
  XlRecordedEvent event;
  event.source = source->name;
  event.type = wType;
  event.category = wCategory;
  event.eventId = dwEventID;
  event.userSid = SidText(lpUserSid);
  for (WORD i = 0; i < wNumStrings; ++i) event.strings.push_back(xlk::ToU16(lpStrings[i]));
  if (dwDataSize != 0) event.data.assign(static_cast<BYTE*>(lpRawData), static_cast<BYTE*>(lpRawData) + dwDataSize);
  EventLog& log = Log();
  std::lock_guard<std::mutex> hold(log.lock);
  // The simulated failure comes before echo and storage, so a refused event leaves no trace in
  // either.
  if (log.failReport) {
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  if (log.echo) {
    // One line an event, whatever its strings hold.
    std::string line = "event " + xlk::TerminalText(event.source, false) + " type " + std::to_string(wType) + " id 0x";
    char id[16];
    std::snprintf(id, sizeof id, "%08X", dwEventID);
    line += id;
    if (!event.userSid.empty()) line += " user " + event.userSid;
    for (const auto& s : event.strings) line += " | " + xlk::TerminalText(s, false);
    std::fprintf(stderr, "%s\n", line.c_str());
  }
  // The event is moved away here, so the echo above has to read it first.
  log.events.push_back(std::move(event));
  // One event is added per call, so removing the oldest one is enough to return from 10001 to
  // 10000.
  if (log.events.size() > kKeptEvents) log.events.erase(log.events.begin());
  return TRUE;
}

std::vector<XlRecordedEvent> XlRecordedEvents() {
  std::lock_guard<std::mutex> hold(Log().lock);
  return Log().events;
}
void XlClearRecordedEvents() {
  std::lock_guard<std::mutex> hold(Log().lock);
  Log().events.clear();
}
void XlSetEventEcho(bool toStderr) {
  std::lock_guard<std::mutex> hold(Log().lock);
  Log().echo = toStderr;
}
// While set, RegisterEventSourceW fails with ERROR_ACCESS_DENIED for otherwise valid arguments.
void XlEventLogFailRegister(bool fail) {
  std::lock_guard<std::mutex> hold(Log().lock);
  Log().failRegister = fail;
}
void XlEventLogFailReport(bool fail) {
  std::lock_guard<std::mutex> hold(Log().lock);
  Log().failReport = fail;
}
// Sources registered and not yet deregistered; a count that does not fall back shows a handle left
// open.
SIZE_T XlLiveEventSources() {
  std::lock_guard<std::mutex> hold(Log().lock);
  return Log().liveSources;
}

// Calls hooks that lock for themselves, so it must not hold the lock. The echo switch and the
// count of open sources are kept, since handles may outlive the reset.
void xlk::EventLogResetForTest() {
  XlClearRecordedEvents();
  XlEventLogFailRegister(false);
  XlEventLogFailReport(false);
}
