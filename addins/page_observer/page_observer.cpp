// An add-in that only observes: it counts the pages of each document and records every event it
// is told about, one line each, in the user's log PAGEOBSERVER.LOG (plat/user_log.h). It takes no escape
// and does not touch the output.
#include <string>

#include "addins/addin_object.h"
#include "plat/user_log.h"

namespace {

// Numbers the pages sent in a document and logs the callbacks as they arrive. The exported
// DllGetClassObject leads to the shared factory, which creates an Observer; the host then reaches
// the functions below through kVtbl, and GetEventFlags reports this mask. The page count lives in
// the Observer: OnStartDoc clears it, OnSendPage raises it, OnEndDoc prints it and OnResetPDEV can
// copy it from another instance.
constexpr DWORD kEvents = ADDIN_EVENT_ENABLE_PDEV | ADDIN_EVENT_START_DOC | ADDIN_EVENT_START_PAGE |
                          ADDIN_EVENT_SEND_PAGE | ADDIN_EVENT_END_DOC | ADDIN_EVENT_RESET_PDEV;

struct Observer {
  // Must stay the first member: Of and the shared reference counting cast an XlAddin pointer
  // directly to the Observer.
  XlAddin iface;
  // Starts at 1 for the reference that CreateInstance gives up once it has queried the object.
  std::atomic<LONG> cRefs{1};
  XlAddinHost* host = nullptr;
  DWORD cPages = 0;
  Observer();
  ~Observer() {
    if (host != nullptr) host->lpVtbl->Release(host);
  }
};

Observer* Of(XlAddin* p) { return reinterpret_cast<Observer*>(p); }

void Record(const std::string& line) {
  XlAppendUserLog(u"PAGEOBSERVER.LOG", line.c_str());
}

HRESULT SetHost(XlAddin* self, XlAddinHost* host) {
  // The new host is referenced before the old one is released, so setting the same host again
  // cannot drop its last reference in between. A null host just clears the field, and the
  // destructor releases whatever host is left.
  if (host != nullptr) host->lpVtbl->AddRef(host);
  if (Of(self)->host != nullptr) Of(self)->host->lpVtbl->Release(Of(self)->host);
  Of(self)->host = host;
  Record("SetHost");
  return S_OK;
}
HRESULT GetEventFlags(XlAddin*, DWORD* pfl) {
  if (pfl == nullptr) return E_INVALIDARG;
  *pfl = kEvents;
  return S_OK;
}
HRESULT OnEnablePDEV(XlAddin*, PVOID) {
  Record("OnEnablePDEV");
  return S_OK;
}
HRESULT OnStartDoc(XlAddin* self, LPCWSTR, DWORD dwJobId) {
  Of(self)->cPages = 0;
  Record("OnStartDoc job=" + std::to_string(dwJobId));
  return S_OK;
}
HRESULT OnStartPage(XlAddin*) {
  Record("OnStartPage");
  return S_OK;
}
HRESULT OnSendPage(XlAddin* self) {
  // Counted before logging, so numbers start at 1: three calls after OnStartDoc log page=1, page=2
  // and page=3, and OnEndDoc then logs pages=3.
  ++Of(self)->cPages;
  Record("OnSendPage page=" + std::to_string(Of(self)->cPages));
  return S_OK;
}
HRESULT OnEndDoc(XlAddin* self, DWORD fl) {
  Record("OnEndDoc pages=" + std::to_string(Of(self)->cPages) + " flags=" + std::to_string(fl));
  return S_OK;
}
HRESULT GetEscapeList(XlAddin*, PVOID*) { return E_NOTIMPL; }
HRESULT OnEscape(XlAddin*, ULONG, ULONG, PVOID, ULONG, PVOID, DWORD* pbHandled) {
  if (pbHandled != nullptr) *pbHandled = 0;
  return E_NOTIMPL;
}
// Equal table pointers show that the other object is an Observer too, which makes the cast by Of
// valid; otherwise the count is left alone. If the other had counted 3 pages, the next one sent
// here is logged as page=4.
HRESULT OnResetPDEV(XlAddin* self, XlAddin* other) {
  // The pages of a document that the reset continues stay counted.
  if (other != nullptr && other->lpVtbl == self->lpVtbl) Of(self)->cPages = Of(other)->cPages;
  Record("OnResetPDEV");
  return S_OK;
}
HRESULT Write(XlAddin*, const void*, DWORD, DWORD*) { return E_NOTIMPL; }

const XlAddinVtbl kVtbl = {xladdin::AddinQueryInterface<Observer>, xladdin::AddinAddRef<Observer>,
                           xladdin::AddinRelease<Observer>, SetHost, GetEventFlags, OnEnablePDEV, OnStartDoc,
                           OnStartPage, OnSendPage, OnEndDoc, GetEscapeList, OnEscape, OnResetPDEV, Write};

// Defined after kVtbl because the table needs the functions above, and those need the complete
// Observer type.
Observer::Observer() : iface{&kVtbl} {}

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(const GUID* rclsid, const GUID* riid,
                                                                             void** ppv) {
  return xladdin::GetClassObject<Observer>(rclsid, riid, ppv);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return xladdin::CanUnloadNow(); }
