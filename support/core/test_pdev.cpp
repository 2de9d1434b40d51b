#include "support/core/test_pdev.h"

#include <cstring>

#include "runtime/driver_state.h"
#include "contracts/function_cast.h"
#include "core/device/pdev_lifecycle.h"
#include "core/services/service_functions.h"

namespace {

template <typename... A>
std::vector<ULONG_PTR> Words(A... args) {
  // The C-style cast accepts integers and pointers alike, so one argument list can mix both.
  return {static_cast<ULONG_PTR>((ULONG_PTR)(args))...};
}

ConfigInterfaceDouble* Self(DCI* iface) { return reinterpret_cast<ConfigInterfaceDouble*>(iface); }

BOOL CreateSubObject(DCI* iface, DWORD kind, void** out) {
  auto* self = Self(iface);
  self->calls.push_back({1, Words(kind)});
  *out = kind == 1 ? self->resourceAccessor : nullptr;
  return *out != nullptr;
}
PaperRecord* GetPaperList(DCI* iface, DWORD rebuild) {
  Self(iface)->calls.push_back({12, Words(rebuild)});
  return static_cast<PaperRecord*>(Self(iface)->paperList);
}
BOOL GetDescInfo(DCI* iface, DWORD kind, PVOID buffer, DWORD size, DWORD* needed) {
  Self(iface)->calls.push_back({25, Words(kind, buffer, size, needed)});
  return Self(iface)->result;
}
BOOL GetDescFeature(DCI* iface, DWORD kind, DWORD* out) {
  Self(iface)->calls.push_back({26, Words(kind, out)});
  // Kinds 1 to 32 succeed and answer their lowest bit, so 5 gives 1 and 6 gives 0; a refused kind
  // is still recorded but leaves *out unwritten.
  if (kind == 0 || kind > 32) return FALSE;
  *out = kind & 1;
  return TRUE;
}
BOOL GetDevmodeProperty(DCI* iface, DEVMODEW* devmode, DWORD id, PVOID buffer, DWORD size) {
  auto* self = Self(iface);
  self->calls.push_back({39, Words(devmode, id, buffer, size)});
  // The value is written even when result is FALSE; a buffer under four bytes is left alone.
  if (buffer != nullptr && size >= sizeof(DWORD)) std::memcpy(buffer, &self->devmodeValue, sizeof(DWORD));
  return self->result;
}
BOOL GetDeviceOptionProperty(DCI* iface, PVOID data, DWORD item, PVOID out, DWORD width) {
  Self(iface)->calls.push_back({41, Words(data, item, out, width)});
  return Self(iface)->result;
}
DWORD GetLastErrorWord(DCI* iface) {
  Self(iface)->calls.push_back({48, {}});
  return Self(iface)->lastErrorWord;
}
void SetLastErrorWord(DCI* iface, DWORD code) {
  Self(iface)->calls.push_back({49, Words(code)});
  Self(iface)->lastErrorWord = code;
}
// Only the call is noted; lastErrorWord keeps its value.
void RestoreLastErrorWord(DCI* iface) { Self(iface)->calls.push_back({51, {}}); }
void ClearLastErrorWord(DCI* iface) {
  Self(iface)->calls.push_back({52, {}});
  Self(iface)->lastErrorWord = 0;
}
void CopyLastErrorWord(DCI* iface, DCI* other) {
  // The call is recorded on the source alone, although it is the other object's word that changes.
  Self(iface)->calls.push_back({53, Words(other)});
  Self(other)->lastErrorWord = Self(iface)->lastErrorWord;
}

// The index is a template argument, so each table entry is a distinct function that knows its own
// number: entry 30 answers 1030.
template <DWORD Entry>
ULONG_PTR RendererEntry(PDEV* pdev, ULONG_PTR a, ULONG_PTR b, ULONG_PTR c) {
  auto* self = static_cast<RendererDouble*>(pdev->pRenderer);
  self->calls.push_back({Entry, {a, b, c}});
  if constexpr (Entry == 26) return self->bitsPerPixel;
  return 1000 + Entry;
}

// E runs from 0 to 12, filling entries 25 to 37; the rest stay null from the constructor's
// zeroing.
template <DWORD... E>
void FillRendererEntries(PFN* entries, std::integer_sequence<DWORD, E...>) {
  ((entries[25 + E] = AsEntry(RendererEntry<25 + E>)), ...);
}

}  // namespace

ConfigInterfaceDouble::ConfigInterfaceDouble() : iface{} {
  iface.CreateSubObject = CreateSubObject;
  iface.GetPaperList = GetPaperList;
  iface.GetDescInfo = GetDescInfo;
  iface.GetDescFeature = GetDescFeature;
  iface.GetDevmodeProperty = GetDevmodeProperty;
  iface.GetDeviceOptionProperty = GetDeviceOptionProperty;
  iface.GetLastError = GetLastErrorWord;
  iface.SetLastError = SetLastErrorWord;
  iface.RestoreLastError = RestoreLastErrorWord;
  iface.ClearLastError = ClearLastErrorWord;
  iface.CopyLastError = CopyLastErrorWord;
}

std::vector<DWORD> ConfigInterfaceDouble::Slots() const {
  std::vector<DWORD> slots;
  for (const Call& call : calls) slots.push_back(call.slot);
  return slots;
}

RendererDouble::RendererDouble() : entries{} {
  FillRendererEntries(entries, std::make_integer_sequence<DWORD, 13>{});
}

void CoreTest_EnsureDriverHeap() {
  // What the library entry does first when the process loads the driver.
  if (DDI_DriverHeap() == nullptr) DDI_State()->hDriverHeap = HeapCreate(0, DRIVER_HEAP_INITIAL_SIZE, 0);
}

namespace {
// Initialisation order between source files is not fixed, so a static TestPdev elsewhere may be
// built before this runs; its constructor therefore ensures the heap itself.
[[maybe_unused]] const bool g_driverHeapReady = (CoreTest_EnsureDriverHeap(), true);
}

TestPdev::TestPdev(SIZE_T cbPdlState) : pdev_((CoreTest_EnsureDriverHeap(), PDEV_Create(cbPdlState))) {
  // After a failed creation get() returns null, and the later Destroy does nothing.
  if (pdev_ == nullptr) return;
  SVC_InitServices(pdev_);
  PDEV_SetTailSignature(pdev_);
}

TestPdev::~TestPdev() { Destroy(); }

void TestPdev::Destroy() {
  if (pdev_ != nullptr) PDEV_DestroyHeap(pdev_);
  // Clearing the pointer lets a test call Destroy early without the destructor releasing the heap
  // twice.
  pdev_ = nullptr;
}
