/*
 * Creates and serves an object that holds nine state words and an optional state buffer for one
 * device. Creation fills its entry table from a template in which only the release and the state
 * copy do work. The copy takes over the state of another device's object and then carries the
 * devmode's extension part across, reached through each device's services table. Object and buffer
 * both live on the driver heap and are freed together.
 */
#include "core/colour/colour_extension_interface.h"

#include <cstring>

#include "contracts/config/devmode_items.h"
#include "contracts/device/driver_services.h"
#include "contracts/services/service_objects.h"
#include "plat/heap.h"
#include "core/services/service_providers.h"

namespace {

HANDLE Heap() { return QIF_DriverHeap(); }

// The slots without work still need a callable function of the right signature, so each gets one
// that returns 0.
BOOL NoEffect1(ColourExtensionObject*, PVOID) { return FALSE; }
LONG NoEffect2(ColourExtensionObject*, PVOID, PVOID, PVOID, PVOID, PVOID, PVOID) { return 0; }
LONG NoEffect3(ColourExtensionObject*, PVOID, PVOID, PVOID, PVOID, PVOID, PVOID, PVOID) { return 0; }
LONG NoEffect(ColourExtensionObject*) { return 0; }

const ColourExtensionEntries kTemplate = {CX_Release,   NoEffect1, NoEffect2, NoEffect3,
                                          CX_CopyState, NoEffect,  NoEffect,  NoEffect};

// The devmode's extension part of a device: its address and size, or false when either is missing.
bool ExtensionPart(PDEV* pdev, BYTE** part, SHORT* size) {
  auto getProperty = pdev != nullptr ? pdev->services.svc.pfnGetDevmodeProperty : nullptr;
  if (getProperty == nullptr) return false;
  PVOID address = nullptr;
  *size = 0;
  if (!getProperty(pdev, DM_Id(DevmodeItem::ExtensionSize), size, sizeof(*size))) return false;
  if (!getProperty(pdev, DM_Id(DevmodeItem::ExtensionAddress), &address, sizeof(address)) || address == nullptr)
    return false;
  *part = static_cast<BYTE*>(address);
  return true;
}

}  // namespace

void CX_Release(ColourExtensionObject* self) {
  if (self == nullptr) return;
  HeapFree(Heap(), 0, self->pbState);
  HeapFree(Heap(), 0, self);
}

BOOL CX_CopyState(ColourExtensionObject* self, const ColourExtensionObject* other) {
  if (self == nullptr || other == nullptr) return FALSE;
  std::memcpy(self->adwState, other->adwState, sizeof(self->adwState));
  HeapFree(Heap(), 0, self->pbState);
  self->pbState = nullptr;
  self->cbStateUsed = other->cbStateUsed;
  self->cbStateAllocated = other->cbStateAllocated;
  bool stateCopied = true;
  if (other->pbState != nullptr && other->cbStateUsed > 0) {
    self->pbState = static_cast<BYTE*>(HeapAlloc(Heap(), HEAP_ZERO_MEMORY, other->cbStateAllocated));
    if (self->pbState == nullptr) {
      self->cbStateAllocated = 0;
      // The failure is remembered rather than returned at once, so the extension part still gets
      // its chance to be copied.
      stateCopied = false;
    } else {
      // A used size past the other's allocation is not read past it.
      const DWORD used = other->cbStateUsed <= other->cbStateAllocated ? other->cbStateUsed : other->cbStateAllocated;
      std::memcpy(self->pbState, other->pbState, used);
      self->cbStateUsed = used;
    }
  }
  // The other device's extension part goes along, where this device's part can hold it.
  BYTE* mine = nullptr;
  BYTE* theirs = nullptr;
  SHORT mySize = 0, theirSize = 0;
  // By now the state words and the buffer are already replaced, so FALSE from here on does not
  // mean an unchanged object; nothing is rolled back.
  if (!ExtensionPart(self->pdev, &mine, &mySize) || !ExtensionPart(other->pdev, &theirs, &theirSize)) return FALSE;
  // A part of 180 bytes fits into one of 200 and leaves the last 20 as they were; 200 into 180 is
  // refused rather than cut.
  if (theirSize <= 0 || mySize < theirSize) return FALSE;
  std::memcpy(mine, theirs, static_cast<SIZE_T>(theirSize));
  return stateCopied ? TRUE : FALSE;
}

BOOL QIF_CreateColourExtension(PDEV* pdev, PVOID* ppObject) {
  if (ppObject == nullptr) return FALSE;
  *ppObject = nullptr;
  if (pdev == nullptr || pdev->wJobOutputMode != CX_JOB_OUTPUT_MODE) return FALSE;
  auto* object =
      static_cast<ColourExtensionObject*>(HeapAlloc(Heap(), HEAP_ZERO_MEMORY, sizeof(ColourExtensionObject)));
  if (object == nullptr) return FALSE;
  // The object's table is an array of generic entries, so the typed template is copied by bytes;
  // the header asserts that both have the same size.
  std::memcpy(object->apfnEntry, &kTemplate, sizeof(kTemplate));
  object->pdev = pdev;
  object->adwState[0] = pdev->wRenderPath == 1 ? 1 : 0;
  *ppObject = object;
  return TRUE;
}
