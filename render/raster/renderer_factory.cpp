// The factory makes the PDEV's renderer object of the class the mode flags choose, with its
// state block and the module record its Init picks. It either leaves a complete renderer in the
// PDEV or none at all.
#include <cstring>

#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "render/raster/renderer_factory.h"
#include "plat/errors.h"
#include "plat/heap.h"
#include "plat/sync.h"
#include "render/raster/renderer_class_a.h"
#include "render/raster/renderer_class_b.h"
#include "render/raster/renderer_class_c.h"
#include "render/raster/renderer_class_de.h"
#include "render/raster/renderer_class_f.h"
#include "render/raster/renderer_object.h"

namespace {

// The classes built with the driver; an entry may be replaced (the tests' classes, or none).
const RendererClass** Classes() {
  // Built on the first call and indexed by RendererClassId, so the order here must match the enum.
  // Entry 0 stays null because registration refuses RND_CLASS_NONE.
  static const RendererClass* classes[RND_CLASS_COUNT] = {
      nullptr, RndA_Class(), RndB_Class(), RndC_Class(), RndD_Class(), RndE_Class(), RndF_Class(),
  };
  return classes;
}

const RendererClass* ClassOf(RendererClassId id) { return Classes()[id]; }

void* HeapZeroed(PDEV* pdev, SIZE_T cb) { return HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, cb); }

// Copes with a partly built renderer, since the state and the inner object may still be null. The
// state is freed through the outer object alone; freeing it through pInner too would free it
// twice.
void FreeObject(PDEV* pdev, RendererObject* object) {
  if (object == nullptr) return;
  if (object->pState != nullptr) HeapFree(pdev->hHeap, 0, object->pState);
  if (object->pInner != nullptr) {
    // A wrapping class's inner object shares the outer one's state block.
    HeapFree(pdev->hHeap, 0, object->pInner);
  }
  HeapFree(pdev->hHeap, 0, object);
}

// The error is set last, so that freeing cannot replace the code the caller reads.
BOOL Refuse(PDEV* pdev, RendererObject* object, DWORD dwError) {
  FreeObject(pdev, object);
  pdev->pRenderer = nullptr;
  SetLastError(dwError);
  return FALSE;
}

void InitHead(RendererStateHead* head, DWORD flMode) {
  // Low and high start at opposite extremes, so a min/max union with a first span of 10 to 20
  // gives exactly 10 to 20.
  head->rclDrawn = {RND_BOUNDS_EMPTY_LOW, RND_BOUNDS_EMPTY_LOW, RND_BOUNDS_EMPTY_HIGH, RND_BOUNDS_EMPTY_HIGH};
  head->eLineScale = 0.0f;
  head->cxBand = 0;
  head->cyBand = 0;
  head->bWidening = 0;
  head->lWideningExtent = 0;
  // This is the same bit as RND_MODE_CLASS_E, so 0x40000400 selects class E and also sets bInvert.
  head->bInvert = (flMode & RND_MODE_INVERT) != 0 ? 1 : 0;
}

}  // namespace

// The order of the tests is the priority when several class bits are set: 0x300 gives F, although
// the class C bit is set too.
RendererClassId Rnd_SelectClass(DWORD flMode) {
  if (flMode & RND_MODE_CLASS_F) return RND_CLASS_F;
  if (flMode & RND_MODE_CLASS_DE) return (flMode & RND_MODE_CLASS_E) ? RND_CLASS_E : RND_CLASS_D;
  if (flMode & RND_MODE_CLASS_C) {
    // RND_MODE_NO_COLOUR_USE is a mask of several bits, and one of them is enough to veto
    // recording: 0x108 gives class B, but 0x2000108 gives class C.
    const bool bRecordColourUse = (flMode & RND_MODE_RECORD_COLOUR_USE) != 0 && (flMode & RND_MODE_NO_COLOUR_USE) == 0;
    return bRecordColourUse ? RND_CLASS_B : RND_CLASS_C;
  }
  if (flMode & RND_MODE_CLASS_A) return RND_CLASS_A;
  return RND_CLASS_NONE;
}

// Null comes back both for a refused id and for an entry that was empty. Registering null makes
// later creations of that class fail.
const RendererClass* Rnd_RegisterClass(RendererClassId id, const RendererClass* cls) {
  if (id == RND_CLASS_NONE || id >= RND_CLASS_COUNT) return nullptr;
  const RendererClass* previous = Classes()[id];
  Classes()[id] = cls;
  return previous;
}

RendererObject* Rnd_Object(const PDEV* pdev) {
  return pdev != nullptr ? static_cast<RendererObject*>(pdev->pRenderer) : nullptr;
}

RendererStateHead* Rnd_State(const PDEV* pdev) {
  RendererObject* object = Rnd_Object(pdev);
  return object != nullptr ? object->pState : nullptr;
}

// The handle is taken for a PDEV only once its signatures match, so callers must expect null.
PDEV* Rnd_PdevOfSurface(const SURFOBJ* pso) {
  if (pso == nullptr) return nullptr;
  auto* pdev = reinterpret_cast<PDEV*>(pso->dhpdev);
  return PDEV_HasSignatures(pdev) ? pdev : nullptr;
}

// Slot 0 is the inner object pointer and not a function, so valid slots start at 1: slot 1 reads
// index 0 and slot 37 reads index 36.
PFN Rnd_Method(const RendererObject* object, DWORD iSlot) {
  if (object == nullptr || iSlot < RND_SLOT_INIT || iSlot > RND_METHOD_COUNT) return nullptr;
  return object->apfnMethod[iSlot - 1];
}

BOOL Rnd_CreateRenderer(PDEV* pdev, DWORD flMode, DWORD dwArgument) {
  if (pdev == nullptr) return FALSE;
  const RendererClassId id = Rnd_SelectClass(flMode);
  // A wrapping class is built on top of the class it wraps.
  const RendererClassId base = id == RND_CLASS_B ? RND_CLASS_C : id;
  const RendererClass* baseClass = id != RND_CLASS_NONE ? ClassOf(base) : nullptr;
  const RendererClass* wrapClass = id == RND_CLASS_B ? ClassOf(RND_CLASS_B) : nullptr;
  // Checked before anything is allocated, so there is nothing to free here.
  if (baseClass == nullptr || baseClass->pfnBuild == nullptr ||
      (id == RND_CLASS_B && (wrapClass == nullptr || wrapClass->pfnWrap == nullptr))) {
    pdev->pRenderer = nullptr;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }

  auto* object = static_cast<RendererObject*>(HeapZeroed(pdev, sizeof(RendererObject)));
  if (object == nullptr) {
    pdev->pRenderer = nullptr;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  // Published before the build steps, because Rnd_Object and Rnd_State find the renderer only
  // through the PDEV.
  pdev->pRenderer = object;
  baseClass->pfnBuild(object);
  if (wrapClass != nullptr && !wrapClass->pfnWrap(pdev, object)) {
    return Refuse(pdev, object, ERROR_NOT_ENOUGH_MEMORY);
  }
  auto init = EntryAs<PFN_RndInit>(Rnd_Method(object, RND_SLOT_INIT));
  // The state must hold at least the common head, which InitHead and the record copy below write
  // without further checks.
  if (init == nullptr || object->cbState < sizeof(RendererStateHead)) {
    return Refuse(pdev, object, ERROR_INVALID_PARAMETER);
  }
  object->pState = static_cast<RendererStateHead*>(HeapZeroed(pdev, object->cbState));
  if (object->pState == nullptr) return Refuse(pdev, object, ERROR_NOT_ENOUGH_MEMORY);
  // Both objects must see one state before Init runs; the inner object would otherwise keep a null
  // pointer.
  if (object->pInner != nullptr) object->pInner->pState = object->pState;
  InitHead(object->pState, flMode);

  // A class table without a record for these mode flags leaves nothing to render with.
  const RendererModuleRecord* record = init(pdev, flMode, nullptr);
  (void)dwArgument;
  if (record == nullptr) return Refuse(pdev, object, ERROR_INVALID_PARAMETER);
  // The state keeps its own copy of the record, so later readers do not go through the class
  // table.
  std::memcpy(&object->pState->record, record, sizeof(RendererModuleRecord));
  return TRUE;
}

// Clearing the pointer makes a second call harmless.
void Rnd_DeleteRenderer(PDEV* pdev) {
  if (pdev == nullptr || pdev->pRenderer == nullptr) return;
  FreeObject(pdev, static_cast<RendererObject*>(pdev->pRenderer));
  pdev->pRenderer = nullptr;
}
