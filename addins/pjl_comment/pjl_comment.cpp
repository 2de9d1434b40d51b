// An add-in that filters the output stream: right after the first job-control escape of each
// document it inserts one PJL comment line naming the printer, and passes every byte on through
// the host unchanged otherwise.
#include <cstring>
#include <string>

#include "addins/addin_object.h"

namespace {

constexpr char kUel[] = "\x1B%-12345X";
constexpr DWORD kUelBytes = sizeof(kUel) - 1;
constexpr DWORD kNameChars = 260;
constexpr size_t kMaxCommentChars = 80;

struct Commenter {
  XlAddin iface;
  std::atomic<LONG> cRefs{1};
  XlAddinHost* host = nullptr;
  bool bPending = false;  // the comment is still to be inserted in this document
  Commenter();
  ~Commenter() {
    if (host != nullptr) host->lpVtbl->Release(host);
  }
};

Commenter* Of(XlAddin* p) { return reinterpret_cast<Commenter*>(p); }

// A PJL comment carries no quote, no control character and no byte outside printable ASCII.
std::string SanitisedComment(const char16_t* text) {
  std::string out;
  for (; text != nullptr && *text != 0 && out.size() < kMaxCommentChars; ++text) {
    const char16_t c = *text;
    if (c < 0x20 || c == u'"' || c >= 0x7F) continue;
    out.push_back(static_cast<char>(c));
  }
  return out;
}

HRESULT Pass(Commenter* self, const void* pv, DWORD cb) {
  DWORD cbWritten = 0;
  return self->host->lpVtbl->WriteNext(self->host, pv, cb, &cbWritten);
}

HRESULT SetHost(XlAddin* self, XlAddinHost* host) {
  if (host != nullptr) host->lpVtbl->AddRef(host);
  if (Of(self)->host != nullptr) Of(self)->host->lpVtbl->Release(Of(self)->host);
  Of(self)->host = host;
  return S_OK;
}
HRESULT GetEventFlags(XlAddin*, DWORD* pfl) {
  if (pfl == nullptr) return E_INVALIDARG;
  *pfl = ADDIN_EVENT_START_DOC | ADDIN_EVENT_WRITE;
  return S_OK;
}
HRESULT NotImplemented0(XlAddin*) { return E_NOTIMPL; }
HRESULT OnEnablePDEV(XlAddin*, PVOID) { return E_NOTIMPL; }
HRESULT OnStartDoc(XlAddin* self, LPCWSTR, DWORD) {
  Of(self)->bPending = true;
  return S_OK;
}
HRESULT OnEndDoc(XlAddin*, DWORD) { return E_NOTIMPL; }
HRESULT GetEscapeList(XlAddin*, PVOID*) { return E_NOTIMPL; }
HRESULT OnEscape(XlAddin*, ULONG, ULONG, PVOID, ULONG, PVOID, DWORD* pbHandled) {
  if (pbHandled != nullptr) *pbHandled = 0;
  return E_NOTIMPL;
}
HRESULT OnResetPDEV(XlAddin* self, XlAddin* other) {
  // A reset inside a document continues it: a comment already written is not written again.
  if (other != nullptr && other->lpVtbl == self->lpVtbl) Of(self)->bPending = Of(other)->bPending;
  return S_OK;
}

HRESULT Write(XlAddin* pself, const void* pv, DWORD cb, DWORD* pcbWritten) {
  Commenter* self = Of(pself);
  if (self->host == nullptr || (pv == nullptr && cb != 0)) return E_FAIL;
  if (pcbWritten != nullptr) *pcbWritten = 0;
  const auto* bytes = static_cast<const char*>(pv);
  HRESULT hr = S_OK;
  if (self->bPending && cb >= kUelBytes && std::memcmp(bytes, kUel, kUelBytes) == 0) {
    self->bPending = false;
    char16_t szName[kNameChars] = {};
    DWORD cbNeeded = 0;
    self->host->lpVtbl->GetValue(self->host, u"FriendlyName", szName, sizeof(szName), &cbNeeded);
    const std::string line = "@PJL COMMENT printed through the comment add-in for " + SanitisedComment(szName) + "\r\n";
    hr = Pass(self, bytes, kUelBytes);
    if (hr >= 0) hr = Pass(self, line.data(), static_cast<DWORD>(line.size()));
    if (hr >= 0 && cb > kUelBytes) hr = Pass(self, bytes + kUelBytes, cb - kUelBytes);
  } else {
    hr = Pass(self, bytes, cb);
  }
  if (hr >= 0 && pcbWritten != nullptr) *pcbWritten = cb;
  return hr;
}

const XlAddinVtbl kVtbl = {xladdin::AddinQueryInterface<Commenter>, xladdin::AddinAddRef<Commenter>,
                           xladdin::AddinRelease<Commenter>, SetHost, GetEventFlags, OnEnablePDEV, OnStartDoc,
                           NotImplemented0, NotImplemented0, OnEndDoc, GetEscapeList, OnEscape, OnResetPDEV, Write};

Commenter::Commenter() : iface{&kVtbl} {}

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(const GUID* rclsid, const GUID* riid,
                                                                             void** ppv) {
  return xladdin::GetClassObject<Commenter>(rclsid, riid, ppv);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return xladdin::CanUnloadNow(); }
