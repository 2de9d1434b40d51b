// The user and the machine: security tokens, the user's SID (S-1-22-1-<uid>), user, computer
// and domain names. Values come from the machine unless a test set them.
#include <pwd.h>
#include <unistd.h>

#include <cstring>

#include "plat/path_translation.h"
#include "platform/kernel/kernel_internal.h"

namespace {

// Answers who the user is and what the machine is called, through tokens, SIDs and name queries.
// One process-wide Identity holds overrides; an empty name or a negative uid means the value is
// asked of the system at each call. Tokens record the uid when opened, and GetTokenInformation
// turns it into a SID that the SID functions can check, compare, copy and print. The impersonation
// flag is kept per thread and only decides whether OpenThreadToken succeeds.
struct Identity {
  std::mutex lock;
  std::u16string computer, user, domain;
  long uid = -1;
};

// The object is never deleted, so its mutex and strings remain usable by calls made during process
// exit.
Identity& Ident() {
  static auto* identity = new Identity;
  return *identity;
}

thread_local bool t_impersonating = false;

// The uid is a snapshot: a later XlSetUserId does not alter tokens already open.
struct TokenObject : xlk::KernelObject {
  TokenObject() : KernelObject(xlk::ObjectKind::Token) {}
  DWORD access = 0;
  DWORD uid = 0;
};

DWORD CurrentUid() {
  Identity& id = Ident();
  std::lock_guard<std::mutex> hold(id.lock);
  return id.uid >= 0 ? static_cast<DWORD>(id.uid) : static_cast<DWORD>(geteuid());
}

std::u16string MachineComputerName() {
  // Zero-filled and passed one byte short, so the name is terminated even if the system cuts it.
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0 || host[0] == 0) return u"LOCALHOST";
  std::string name = host;
  // Keeps the first label of a dotted host name: "build7.lan" becomes "BUILD7". Without a dot,
  // find returns npos and the whole name stays.
  name = name.substr(0, name.find('.'));
  std::u16string wide = xlk::Upper(XlUtf16FromUtf8(name));
  return wide.substr(0, MAX_COMPUTERNAME_LENGTH);
}

std::u16string MachineUserName() {
  // The entry's strings lie in the local buffer, so the name is converted before returning. A
  // failed lookup or empty name falls back to USER, then to a fixed name. An overridden uid plays
  // no part here.
  struct passwd pw, *result = nullptr;
  char buffer[4096];
  if (getpwuid_r(geteuid(), &pw, buffer, sizeof buffer, &result) == 0 && result != nullptr && pw.pw_name[0])
    return XlUtf16FromUtf8(pw.pw_name);
  if (const char* user = getenv("USER"); user != nullptr && user[0]) return XlUtf16FromUtf8(user);
  return u"user";
}

std::u16string ComputerName() {
  Identity& id = Ident();
  std::lock_guard<std::mutex> hold(id.lock);
  return id.computer.empty() ? MachineComputerName() : id.computer;
}

std::u16string UserName() {
  Identity& id = Ident();
  std::lock_guard<std::mutex> hold(id.lock);
  return id.user.empty() ? MachineUserName() : id.user;
}

std::u16string LogonDomain() {
  Identity& id = Ident();
  {
    // The lock must be released before ComputerName is called: that function takes the same
    // non-recursive mutex and would deadlock.
    std::lock_guard<std::mutex> hold(id.lock);
    if (!id.domain.empty()) return id.domain;
  }
  return ComputerName();  // a local logon: the machine is its own domain
}

HANDLE NewToken(DWORD access) {
  auto token = std::make_shared<TokenObject>();
  token->access = access;
  token->uid = CurrentUid();
  return xlk::AddObject(token);
}

// Eight bytes hold the revision, the count and the six-byte authority; each sub-authority adds
// four, so two make 16.
constexpr DWORD SidLength(BYTE subAuthorities) { return 8 + 4u * subAuthorities; }

// Reads only the fixed header. The limit on the count also bounds the length that GetLengthSid
// derives from it.
bool SidLooksValid(PSID p) {
  auto* sid = static_cast<const SID*>(p);
  return sid != nullptr && sid->Revision == SID_REVISION && sid->SubAuthorityCount <= SID_MAX_SUB_AUTHORITIES;
}

}  // namespace

BOOL OpenThreadToken(HANDLE ThreadHandle, DWORD DesiredAccess, BOOL, HANDLE* TokenHandle) {
  if (TokenHandle == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *TokenHandle = nullptr;
  // Only the value GetCurrentThread returns is accepted; a handle to another thread is refused.
  if (ThreadHandle != GetCurrentThread()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Callers can tell this error from real failures and turn to OpenProcessToken, which does not
  // look at the flag.
  if (!t_impersonating) {
    SetLastError(ERROR_NO_TOKEN);
    return FALSE;
  }
  *TokenHandle = NewToken(DesiredAccess);
  return TRUE;
}

BOOL OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, HANDLE* TokenHandle) {
  if (TokenHandle == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *TokenHandle = nullptr;
  if (ProcessHandle != GetCurrentProcess()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *TokenHandle = NewToken(DesiredAccess);
  return TRUE;
}

BOOL GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS infoClass, LPVOID info, DWORD length,
                         PDWORD returnLength) {
  auto token = xlk::Find<TokenObject>(TokenHandle, xlk::ObjectKind::Token);
  if (!token) return FALSE;
  // The rights requested at opening are checked here, on use.
  if (!(token->access & TOKEN_QUERY)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (infoClass != TokenUser) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The SID follows the structure in the same buffer, at an offset rounded up to 8. With a 16-byte
  // TOKEN_USER the offset is 16 and the total 16 + 16 = 32.
  constexpr DWORD kSidOffset = (sizeof(TOKEN_USER) + 7) & ~7u;
  DWORD needed = kSidOffset + SidLength(2);
  // Set before the size check, so a first call with no buffer learns how much to allocate.
  if (returnLength != nullptr) *returnLength = needed;
  if (info == nullptr || length < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  auto* user = static_cast<TOKEN_USER*>(info);
  auto* sid = reinterpret_cast<SID*>(static_cast<BYTE*>(info) + kSidOffset);
  std::memset(sid, 0, SidLength(2));
  sid->Revision = SID_REVISION;
  sid->SubAuthorityCount = 2;
  // The authority is stored with its most significant byte first, so a small value sits in the
  // last byte.
  sid->IdentifierAuthority.Value[5] = 22;  // the Unix-user authority
  DWORD* sub = sid->SubAuthority;
  sub[0] = 1;
  sub[1] = token->uid;
  // Points into the caller's own buffer: the SID lives as long as that buffer, and a bytewise copy
  // of it would still point at the original.
  user->User.Sid = sid;
  user->User.Attributes = 0;
  return TRUE;
}

BOOL IsValidSid(PSID pSid) { return SidLooksValid(pSid); }

DWORD GetLengthSid(PSID pSid) {
  return SidLooksValid(pSid) ? SidLength(static_cast<const SID*>(pSid)->SubAuthorityCount) : 0;
}

BOOL EqualSid(PSID a, PSID b) {
  if (!SidLooksValid(a) || !SidLooksValid(b)) return FALSE;
  // The lengths are compared first, so memcmp reads no further than either SID reaches. Two null
  // pointers do not count as equal.
  DWORD n = GetLengthSid(a);
  return n == GetLengthSid(b) && std::memcmp(a, b, n) == 0;
}

BOOL CopySid(DWORD length, PSID dest, PSID src) {
  if (!SidLooksValid(src)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD n = GetLengthSid(src);
  if (dest == nullptr || length < n) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(dest, src, n);
  return TRUE;
}

BOOL ConvertSidToStringSidW(PSID p, LPWSTR* out) {
  if (!SidLooksValid(p) || out == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* sid = static_cast<const SID*>(p);
  ULONGLONG authority = 0;
  // Folds the six bytes from the most significant down: 0, 0, 0, 0, 0, 22 gives 22.
  for (int i = 0; i < 6; ++i) authority = (authority << 8) | sid->IdentifierAuthority.Value[i];
  std::string text = "S-" + std::to_string(sid->Revision) + "-" + std::to_string(authority);
  const DWORD* sub = sid->SubAuthority;
  for (int i = 0; i < sid->SubAuthorityCount; ++i) text += "-" + std::to_string(sub[i]);
  std::u16string wide = XlUtf16FromUtf8(text);
  // LPTR zero-fills the block, so the extra unit is already the terminator. The caller owns the
  // text and releases it with LocalFree.
  auto* buffer = static_cast<LPWSTR>(LocalAlloc(LPTR, (wide.size() + 1) * sizeof(WCHAR)));
  if (buffer == nullptr) return FALSE;
  std::copy(wide.begin(), wide.end(), buffer);
  *out = buffer;
  return TRUE;
}

// The count has two meanings: on failure the size needed with the terminator, on success the
// length without it. "BUILD7" asks for 7 and then reports 6.
BOOL GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize) {
  if (nSize == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string name = ComputerName();
  if (lpBuffer == nullptr || *nSize < name.size() + 1) {
    *nSize = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  std::copy(name.begin(), name.end(), lpBuffer);
  lpBuffer[name.size()] = 0;
  *nSize = static_cast<DWORD>(name.size());
  return TRUE;
}

// Unlike GetComputerNameW, the count includes the terminator on success too, and a short buffer
// gives a different error.
BOOL GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer) {
  if (pcbBuffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string name = UserName();
  if (lpBuffer == nullptr || *pcbBuffer < name.size() + 1) {
    *pcbBuffer = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::copy(name.begin(), name.end(), lpBuffer);
  lpBuffer[name.size()] = 0;
  *pcbBuffer = static_cast<DWORD>(name.size() + 1);
  return TRUE;
}

BOOL GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer) {
  if (pcbBuffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Converted before measuring, because the ANSI form may need a different number of units than
  // the wide one.
  std::string name = xlk::ToAnsi(UserName());
  if (lpBuffer == nullptr || *pcbBuffer < name.size() + 1) {
    *pcbBuffer = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(lpBuffer, name.c_str(), name.size() + 1);
  *pcbBuffer = static_cast<DWORD>(name.size() + 1);
  return TRUE;
}

// Errors come back as the return value. The structure and its strings share one block, so a single
// NetApiBufferFree releases them all.
NET_API_STATUS NetWkstaUserGetInfo(LPWSTR reserved, DWORD level, LPBYTE* bufptr) {
  if (bufptr == nullptr || reserved != nullptr) return ERROR_INVALID_PARAMETER;
  *bufptr = nullptr;
  if (level != 1) return ERROR_INVALID_LEVEL;
  std::u16string strings[4] = {UserName(), LogonDomain(), u"", ComputerName()};
  SIZE_T size = sizeof(WKSTA_USER_INFO_1);
  for (const auto& s : strings) size += (s.size() + 1) * sizeof(WCHAR);
  auto* block = static_cast<BYTE*>(LocalAlloc(LPTR, size));
  if (block == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  auto* info = reinterpret_cast<WKSTA_USER_INFO_1*>(block);
  auto* text = reinterpret_cast<WCHAR*>(block + sizeof(WKSTA_USER_INFO_1));
  // The order must match strings above, as the loop pairs the two arrays by index.
  LPWSTR* fields[4] = {&info->wkui1_username, &info->wkui1_logon_domain, &info->wkui1_oth_domains,
                       &info->wkui1_logon_server};
  for (int i = 0; i < 4; ++i) {
    *fields[i] = text;
    std::copy(strings[i].begin(), strings[i].end(), text);
    // Steps over the terminator, which the zero-filled block already supplies.
    text += strings[i].size() + 1;
  }
  *bufptr = block;
  return NERR_Success;
}

NET_API_STATUS NetApiBufferFree(LPVOID Buffer) {
  if (Buffer != nullptr) LocalFree(Buffer);
  return NERR_Success;
}

// An empty name drops the override, and queries return to the machine's own value; the user name
// setter works alike.
void XlSetComputerName(const std::u16string& name) {
  std::lock_guard<std::mutex> hold(Ident().lock);
  Ident().computer = name;
}
void XlSetUserName(const std::u16string& name) {
  std::lock_guard<std::mutex> hold(Ident().lock);
  Ident().user = name;
}
// With an empty domain, LogonDomain falls back to the computer name, including an overridden one.
void XlSetLogonDomain(const std::u16string& domain) {
  std::lock_guard<std::mutex> hold(Ident().lock);
  Ident().domain = domain;
}
// A negative uid restores the effective uid of the process for tokens opened from then on.
void XlSetUserId(long uid) {
  std::lock_guard<std::mutex> hold(Ident().lock);
  Ident().uid = uid;
}
void XlSetThreadToken(bool impersonating) { t_impersonating = impersonating; }

// Drops the overrides for the whole process, but the impersonation flag only on the calling
// thread.
void xlk::IdentityResetForTest() {
  XlSetComputerName(u"");
  XlSetUserName(u"");
  XlSetLogonDomain(u"");
  XlSetUserId(-1);
  XlSetThreadToken(false);
}
