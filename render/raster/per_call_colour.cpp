/*
 * Puts a colour-management object for the current brush or translation into the module's colour
 * context and takes it out again. Opening moves a current object to the saved slot, queries a new
 * one and selects the brush or translation through its entry table. Closing releases the current
 * object and moves the saved one back, so each close belongs to the latest open.
 */
#include "render/raster/per_call_colour.h"

#include "contracts/device/driver_services.h"
#include "contracts/function_cast.h"
#include "contracts/services/service_objects.h"
#include "render/raster/raster_services.h"

namespace {

constexpr unsigned kRelease = 0;
constexpr unsigned kSelectBrush = 5;
constexpr unsigned kSelectXlate = 6;

// Null unless the set carries the expected signature and a colour block; opening and closing then
// do nothing.
ColourContext* ContextOf(ModuleCallbackSet* set) {
  if (set == nullptr || set->dwSignature != CB_SET_SIGNATURE || set->pColour == nullptr) return nullptr;
  return set->pColour->pContext;
}

void Release(PVOID object) {
  if (object == nullptr) return;
  if (auto release = EntryAs<void (*)(PVOID)>(EntryAt(object, kRelease))) release(object);
}

ColourContext* Open(ModuleCallbackSet* set) {
  ColourContext* ctx = ContextOf(set);
  if (ctx == nullptr) return nullptr;
  if (ctx->pIcmCurrent != nullptr) {
    Release(ctx->pIcmSaved);
    ctx->pIcmSaved = ctx->pIcmCurrent;
    // Cleared before the query, so the object set aside is not held in both slots if the query
    // fails.
    ctx->pIcmCurrent = nullptr;
  }
  PVOID object = nullptr;
  if (!RndSvc_QueryInterface(set->pdev, QIF_APP_COLOR_MANAGEMENT, &object) || object == nullptr) return nullptr;
  ctx->pIcmCurrent = object;
  return ctx;
}

}  // namespace

void Rnd_OpenBrushColor(ModuleCallbackSet* set, BRUSHOBJ* pbo) {
  if (ColourContext* ctx = Open(set)) {
    if (auto select = EntryAs<BOOL (*)(PVOID, BRUSHOBJ*)>(EntryAt(ctx->pIcmCurrent, kSelectBrush))) {
      select(ctx->pIcmCurrent, pbo);
    }
  }
}

void Rnd_OpenXlateColor(ModuleCallbackSet* set, XLATEOBJ* pxlo) {
  if (ColourContext* ctx = Open(set)) {
    if (auto select = EntryAs<BOOL (*)(PVOID, XLATEOBJ*)>(EntryAt(ctx->pIcmCurrent, kSelectXlate))) {
      select(ctx->pIcmCurrent, pxlo);
    }
  }
}

void Rnd_CloseColor(ModuleCallbackSet* set) {
  ColourContext* ctx = ContextOf(set);
  if (ctx == nullptr || ctx->pIcmCurrent == nullptr) return;
  Release(ctx->pIcmCurrent);
  ctx->pIcmCurrent = ctx->pIcmSaved;
  ctx->pIcmSaved = nullptr;
}
