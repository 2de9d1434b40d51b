/*
 * Builds a device on a heap of its own and answers a few of its services with local functions. The
 * constructor allocates the PDEV inside that heap, fills in signatures and services, and enters
 * the device in a map from PDEV to test object. The services receive only a PDEV, so the devmode
 * lookup goes through that map to reach the table the test fills. The destructor takes the entry
 * out and destroys the heap, and the PDEV goes with it.
 */
#include "support/render/render_test_device.h"

#include <cstdarg>
#include <cstring>
#include <map>

#include "contracts/device/call_record.h"
#include "render/image/translate_palette.h"
#include "plat/engine.h"
#include "plat/heap.h"
#include "plat/kernel_control.h"
#include "render/geometry/page_transform_services.h"
#include "runtime/driver_state.h"
#include "support/geometry/page_transform_double.h"

namespace rendertest {

namespace {

// The record as it was is kept in a block of the device heap; the live record names the sub-call
// and the path it takes. The sub-call's arguments are not needed by the rendering layer's tests.
DdiCallRecord* PushRecord(PDEV* pdev, DWORD iDdi, DWORD dwPath, ...) {
  if (pdev == nullptr) return nullptr;
  // Set outside the call record, so PopRecord does not bring the earlier path back.
  pdev->dwDrawingPath = dwPath;
  auto* saved = static_cast<DdiCallRecord*>(HeapAlloc(pdev->hHeap, 0, sizeof(DdiCallRecord)));
  if (saved == nullptr) return nullptr;
  *saved = pdev->CallRecord;
  // Only the index changes; the other fields of the live record keep the outer call's values.
  pdev->CallRecord.callIndex = iDdi;
  return saved;
}

BOOL PopRecord(PDEV* pdev, DdiCallRecord* pSaved) {
  if (pdev == nullptr || pSaved == nullptr) return FALSE;
  // This marker stands for no saved block, so it must be caught before the pointer is read or
  // freed.
  if (pSaved == DDIREC_POP_NOTHING) return TRUE;
  pdev->CallRecord = *pSaved;
  // The block is gone after this, so a saved record can be popped once, and nested ones in reverse
  // order of their pushes.
  HeapFree(pdev->hHeap, 0, pSaved);
  return TRUE;
}

// Only the initialiser's side effect matters: the driver heap is made during static
// initialisation.
[[maybe_unused]] const bool g_driverHeapReady = (EnsureDriverHeap(), true);

// A local static is built at first use, so the order in which static objects start does not
// matter.
std::map<PDEV*, RenderTestDevice*>& Devices() {
  static std::map<PDEV*, RenderTestDevice*> devices;
  return devices;
}

BOOL DevmodeProperty(PDEV* pdev, DWORD dwId, PVOID pvBuffer, DWORD cbBuffer) {
  const auto device = Devices().find(pdev);
  if (device == Devices().end() || pvBuffer == nullptr || cbBuffer < sizeof(DWORD)) return FALSE;
  const auto value = device->second->devmodeProperties.find(dwId);
  if (value == device->second->devmodeProperties.end()) return FALSE;
  std::memcpy(pvBuffer, &value->second, sizeof(DWORD));
  return TRUE;
}

// Operation 1 sets flags, 2 clears them, 3 keeps the value, 0 does nothing; others are refused.
BOOL OutputFlags(PDEV* pdev, DWORD dwOperation, DWORD dwValue) {
  switch (dwOperation) {
    case 0: return TRUE;
    // With flags 5, operation 1 and value 2 give 7; operation 2 and value 1 then give 6.
    case 1: pdev->Drawing.flOutput |= dwValue; return TRUE;
    case 2: pdev->Drawing.flOutput &= ~dwValue; return TRUE;
    case 3: pdev->Drawing.dwOutputValue = dwValue; return TRUE;
    default: return FALSE;
  }
}


}  // namespace

void EnsureDriverHeap() {
  if (DDI_DriverHeap() == nullptr) DDI_State()->hDriverHeap = HeapCreate(0, DRIVER_HEAP_INITIAL_SIZE, 0);
}

// When the heap or the block cannot be made, pdev_ stays null; get() then returns null and the
// other methods do nothing.
RenderTestDevice::RenderTestDevice(SIZE_T cbPdlState) {
  EnsureDriverHeap();
  HANDLE heap = HeapCreate(0, PDEV_INITIAL_HEAP_SIZE, 0);
  if (heap == nullptr) return;
  // The module's state shares the PDEV's block, and the zero fill leaves services not set below
  // null.
  pdev_ = static_cast<PDEV*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, PDEV_FIXED_SIZE + cbPdlState));
  if (pdev_ == nullptr) {
    HeapDestroy(heap);
    return;
  }
  pdev_->hHeap = heap;
  pdev_->services.dwSignature = PDEV_SIGNATURE;
  pdev_->dwTailSignature = PDEV_SIGNATURE;
  pdev_->services.svc.pfnDdiRecPush = PushRecord;
  pdev_->services.svc.pfnDdiRecPop = PopRecord;
  RndXf_SetServices(pdev_, geomtest::PlainPageTransform());
  Devices()[pdev_] = this;
}

RenderTestDevice::~RenderTestDevice() {
  if (pdev_ == nullptr) return;
  Devices().erase(pdev_);
  // The handle is read from the PDEV before the heap holding it is destroyed; records never popped
  // go too.
  HeapDestroy(pdev_->hHeap);
}

void RenderTestDevice::UseImageServices() {
  if (pdev_ == nullptr) return;
  pdev_->services.svc.pfnGetDevmodeProperty = DevmodeProperty;
  pdev_->services.svc.pfnSetOutputFlags = OutputFlags;
  pdev_->services.svc.pfnGetTranslatePalette = SVC_GetTranslatePalette;
}

// The PDEV's own block lies in this heap too, so compare with an earlier count rather than with
// zero.
SIZE_T RenderTestDevice::LiveBlocks() const { return pdev_ != nullptr ? XlHeapLiveBlocks(pdev_->hHeap) : 0; }

}  // namespace rendertest
