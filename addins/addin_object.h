// The COM-style plumbing the package's add-ins share: a class factory for the add-in category
// and the reference counting of the add-in object. Each add-in supplies its table of entries.
#pragma once

#include <atomic>
#include <new>

#include "contracts/addins/addin_interface.h"
#include "plat/combase.h"
#include "plat/heap.h"
#include "plat/kernel.h"

namespace xladdin {

// Takes an add-in object from class lookup to destruction. GetClassObject hands out the static
// factory of one Object type, CreateInstance builds the object on the process heap and queries it
// through its own table, and AddinRelease destroys it when its count reaches zero. g_cObjects
// rises on creation and falls after destruction, and CanUnloadNow answers from it.
inline std::atomic<LONG> g_cObjects{0};

// Object must have iface as its first member, because the interface pointer is cast straight to
// the object here and in the two functions below.
template <class Object>
HRESULT AddinQueryInterface(XlAddin* self, const GUID* riid, void** ppv) {
  if (ppv == nullptr) return E_INVALIDARG;
  if (riid != nullptr && (IsEqualGUID(*riid, IID_XlAddin) || IsEqualGUID(*riid, IID_IUnknown))) {
    ++reinterpret_cast<Object*>(self)->cRefs;
    *ppv = self;
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

template <class Object>
ULONG AddinAddRef(XlAddin* self) {
  return static_cast<ULONG>(++reinterpret_cast<Object*>(self)->cRefs);
}

template <class Object>
ULONG AddinRelease(XlAddin* self) {
  auto* object = reinterpret_cast<Object*>(self);
  const LONG left = --object->cRefs;
  if (left == 0) {
    // The object was built by placement new, so its destructor is called by hand before the memory
    // goes back. The global count drops last, so CanUnloadNow still answers S_FALSE while the
    // destructor runs.
    object->~Object();
    HeapFree(GetProcessHeap(), 0, object);
    --g_cObjects;
  }
  return static_cast<ULONG>(left);
}

// The class factory of one add-in class: a static object that makes instances of Object.
template <class Object>
struct Factory {
  static HRESULT QueryInterface(XlClassFactory* self, const GUID* riid, void** ppv) {
    if (ppv == nullptr) return E_INVALIDARG;
    if (riid != nullptr && (IsEqualGUID(*riid, IID_IClassFactory) || IsEqualGUID(*riid, IID_IUnknown))) {
      *ppv = self;
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // The factory is a static object, so its count is a constant 1 and Release frees nothing.
  static ULONG AddRef(XlClassFactory*) { return 1; }
  static ULONG Release(XlClassFactory*) { return 1; }
  static HRESULT CreateInstance(XlClassFactory*, XlUnknown* pOuter, const GUID* riid, void** ppv) {
    if (ppv == nullptr) return E_INVALIDARG;
    *ppv = nullptr;
    if (pOuter != nullptr) return E_NOINTERFACE;
    void* memory = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Object));
    if (memory == nullptr) return E_OUTOFMEMORY;
    auto* object = new (memory) Object();
    ++g_cObjects;
    const HRESULT hr = object->iface.lpVtbl->QueryInterface(&object->iface, riid, ppv);
    // A new object starts with one reference. A successful query makes it 2 and this release
    // leaves the caller's 1; a failed query leaves it at 1, and this release destroys the object.
    object->iface.lpVtbl->Release(&object->iface);
    return hr;
  }
  static HRESULT LockServer(XlClassFactory*, BOOL) { return S_OK; }
  static inline const XlClassFactoryVtbl kVtbl = {QueryInterface, AddRef, Release, CreateInstance, LockServer};
  static inline XlClassFactory kObject = {&kVtbl};
};

template <class Object>
HRESULT GetClassObject(const GUID* rclsid, const GUID* riid, void** ppv) {
  if (ppv == nullptr) return E_INVALIDARG;
  *ppv = nullptr;
  if (rclsid == nullptr || !IsEqualGUID(*rclsid, CATID_XlAddin)) return CLASS_E_CLASSNOTAVAILABLE;
  return Factory<Object>::QueryInterface(&Factory<Object>::kObject, riid, ppv);
}

inline HRESULT CanUnloadNow() { return g_cObjects.load() == 0 ? S_OK : S_FALSE; }

}  // namespace xladdin
