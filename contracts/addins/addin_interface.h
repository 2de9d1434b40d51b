// The objects at the add-in boundary: each object begins with its table of entry points and
// every entry takes the object first, in the fixed order the add-ins are built against. The add-in
// DLLs include this header too; nothing else of the driver crosses the boundary.
#pragma once

#include "plat/basetypes.h"
#include "plat/errors.h"

// The category of the add-ins (the class asked from each DLL, and the key a description file
// names its DLL under), the add-in interface and the host interface.
inline constexpr GUID CATID_XlAddin = {0x77E1121F, 0xEF92, 0x40C3, {0x98, 0x11, 0x64, 0x0D, 0xFC, 0x95, 0xF4, 0x27}};
inline constexpr GUID IID_XlAddin = {0xE5CB1E36, 0x2380, 0x4054, {0xB3, 0x39, 0x35, 0x04, 0x5E, 0xDB, 0x5E, 0xC5}};
inline constexpr GUID IID_XlAddinHost = {0xA9D3DEC0, 0x5E9E, 0x4841, {0xB7, 0xF1, 0x11, 0xE1, 0x08, 0x9E, 0xA9, 0x8B}};
inline constexpr GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID IID_IClassFactory = {
    0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111);
// An add-in's answer to OnStartDoc that cancels the document.
inline constexpr HRESULT ADDIN_E_CANCEL_DOC = static_cast<HRESULT>(0x20080001);

// Event flags an add-in reports once after loading.
inline constexpr DWORD ADDIN_EVENT_ENABLE_PDEV = 0x001;
inline constexpr DWORD ADDIN_EVENT_START_DOC = 0x002;
inline constexpr DWORD ADDIN_EVENT_START_PAGE = 0x004;
inline constexpr DWORD ADDIN_EVENT_SEND_PAGE = 0x008;
inline constexpr DWORD ADDIN_EVENT_END_DOC = 0x010;
inline constexpr DWORD ADDIN_EVENT_WRITE = 0x020;
inline constexpr DWORD ADDIN_EVENT_ESCAPE_LIST = 0x040;
inline constexpr DWORD ADDIN_EVENT_ESCAPE = 0x080;
inline constexpr DWORD ADDIN_EVENT_RESET_PDEV = 0x100;

struct XlUnknown;
struct XlAddin;
struct XlAddinHost;
struct XlClassFactory;

struct XlUnknownVtbl {
  HRESULT (*QueryInterface)(XlUnknown*, const GUID* riid, void** ppv);
  ULONG (*AddRef)(XlUnknown*);
  ULONG (*Release)(XlUnknown*);
};
struct XlUnknown {
  const XlUnknownVtbl* lpVtbl;
};

struct XlClassFactoryVtbl {
  HRESULT (*QueryInterface)(XlClassFactory*, const GUID* riid, void** ppv);
  ULONG (*AddRef)(XlClassFactory*);
  ULONG (*Release)(XlClassFactory*);
  HRESULT (*CreateInstance)(XlClassFactory*, XlUnknown* pOuter, const GUID* riid, void** ppv);
  HRESULT (*LockServer)(XlClassFactory*, BOOL fLock);
};
struct XlClassFactory {
  const XlClassFactoryVtbl* lpVtbl;
};

struct XlAddinVtbl {
  HRESULT (*QueryInterface)(XlAddin*, const GUID* riid, void** ppv);   // 0
  ULONG (*AddRef)(XlAddin*);                                           // 1
  ULONG (*Release)(XlAddin*);                                          // 2
  HRESULT (*SetHost)(XlAddin*, XlAddinHost* pHost);                    // 3
  HRESULT (*GetEventFlags)(XlAddin*, DWORD* pflEvents);                // 4
  HRESULT (*OnEnablePDEV)(XlAddin*, PVOID pExportedDevmode);           // 5
  HRESULT (*OnStartDoc)(XlAddin*, LPCWSTR pszDocName, DWORD dwJobId);  // 6
  HRESULT (*OnStartPage)(XlAddin*);                                    // 7
  HRESULT (*OnSendPage)(XlAddin*);                                     // 8
  HRESULT (*OnEndDoc)(XlAddin*, DWORD fl);                             // 9
  HRESULT (*GetEscapeList)(XlAddin*, PVOID* ppList);                   // 10
  HRESULT (*OnEscape)(XlAddin*, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut,
                      DWORD* pbHandled);                                         // 11
  HRESULT (*OnResetPDEV)(XlAddin*, XlAddin* pOther);                             // 12
  HRESULT (*Write)(XlAddin*, const void* pvBytes, DWORD cb, DWORD* pcbWritten);  // 13
};
struct XlAddin {
  const XlAddinVtbl* lpVtbl;
};

struct XlAddinHostVtbl {
  HRESULT (*QueryInterface)(XlAddinHost*, const GUID* riid, void** ppv);  // 0
  ULONG (*AddRef)(XlAddinHost*);                                          // 1
  ULONG (*Release)(XlAddinHost*);                                         // 2
  HRESULT (*GetValue)(XlAddinHost*, LPCWSTR pszName, PVOID pvBuffer, DWORD cbBuffer,
                      DWORD* pcbNeeded);  // 3
  HRESULT (*CallDeviceMode)(XlAddinHost*, DWORD a, DWORD b, PVOID c, PVOID d,
                            DWORD* pdwResult);                                           // 4
  HRESULT (*WriteNext)(XlAddinHost*, const void* pvBytes, DWORD cb, DWORD* pcbWritten);  // 5
};
struct XlAddinHost {
  const XlAddinHostVtbl* lpVtbl;
};

using PFN_DllGetClassObject = HRESULT (*)(const GUID* rclsid, const GUID* riid, void** ppv);
using PFN_DllCanUnloadNow = HRESULT (*)();

// The escape-code block an add-in hands back from GetEscapeList (COM task memory).
struct AddinEscapeBlock {
  DWORD cbSize;
  DWORD cCodes;
  DWORD aCodes[1];
};
