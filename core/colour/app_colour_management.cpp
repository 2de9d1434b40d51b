// Application colour management (interface 10): the colour transform the graphics engine attaches
// to a brush or translation object, matched through the image colour management code.
#include "colour/icc/icm_transform_object.h"
#include "contracts/config/devmode_items.h"
#include "core/colour/colour_matching_interfaces.h"
#include "core/colour/icm_entries.h"
#include "contracts/device/driver_services.h"
#include "contracts/device/pdev.h"
#include "contracts/services/service_objects.h"
#include "plat/engine.h"
#include "plat/heap.h"
#include "plat/spooler.h"
#include "core/services/service_functions.h"
#include "core/services/service_providers.h"

namespace {

constexpr DWORD kIcmForbidden = 0x800000;
constexpr DWORD kIcmMethodNone = 1;
constexpr DWORD kIcmMethodDevice = 4;
constexpr DWORD kCapsTransform = 1, kCapsDevicePass = 2;
constexpr LONG kKeep = -1;

void ICM_Release(AppColourManagement* self) {
  if (self != nullptr) HeapFree(QIF_DriverHeap(), 0, self);
}

// The cast relies on ICM_SetOptions, which stores no handle that ICM_GetTransform has not
// accepted.
IcmTransform* TransformOf(const AppColourManagement* self) {
  const auto* handle = static_cast<const ColourTransformHandle*>(self->hTransform);
  return handle != nullptr ? handle->pIcm : nullptr;
}

// Matches in place. FALSE means off, no transform or a failed match; the two pass modes return
// TRUE with the pixels untouched, since no conversion is done here.
BOOL ICM_MatchLine(AppColourManagement* self, BYTE* pixels, DWORD count) {
  if (self == nullptr || self->dwMode == ICM_MODE_OFF) return FALSE;
  if (self->dwMode != ICM_MODE_TRANSFORM) return TRUE;
  IcmTransform* t = TransformOf(self);
  if (t == nullptr) return FALSE;
  return ICM_MatchScanline(t, pixels, pixels, count, self->dwClass, ICCM_LineCode(self->dwFormatOption)) >= 0 ? TRUE
                                                                                                              : FALSE;
}

// 0xFFFFFFFF reports that matching is off or has no transform, while the pass modes hand the
// colour back unchanged.
ULONG ICM_MatchOne(AppColourManagement* self, ULONG colour) {
  if (self == nullptr || self->dwMode == ICM_MODE_OFF) return static_cast<ULONG>(-1);
  if (self->dwMode != ICM_MODE_TRANSFORM) return colour;
  IcmTransform* t = TransformOf(self);
  if (t == nullptr) return static_cast<ULONG>(-1);
  return static_cast<ULONG>(ICM_MatchColor(t, colour, self->dwClass, ICCM_SingleColourCode(self->dwFormatOption)));
}

// Gives the list what ICM_MatchOne would give each colour: 0xFFFFFFFF throughout when off, without
// an object or without a transform, and no change in the pass modes.
void ICM_MatchColours(AppColourManagement* self, ULONG* colours, DWORD count) {
  if (colours == nullptr) return;
  IcmTransform* t = nullptr;
  if (self != nullptr && self->dwMode != ICM_MODE_OFF) {
    if (self->dwMode != ICM_MODE_TRANSFORM) return;
    t = TransformOf(self);
  }
  if (t == nullptr) {
    for (DWORD i = 0; i < count; ++i) colours[i] = static_cast<ULONG>(-1);
    return;
  }
  ICM_MatchColors(t, colours, count, self->dwClass, ICCM_SingleColourCode(self->dwFormatOption));
}

BOOL ICM_IsOn(AppColourManagement* self) { return self != nullptr && self->dwMode != ICM_MODE_OFF; }

// Asks the object named by the last select call. Before the first selection neither kind matches,
// and the result is null.
HANDLE ICM_GetTransform(AppColourManagement* self) {
  if (self == nullptr) return nullptr;
  HANDLE h = nullptr;
  if (self->dwSourceKind == ICM_SOURCE_BRUSH && self->pbo != nullptr) h = BRUSHOBJ_hGetColorTransform(self->pbo);
  if (self->dwSourceKind == ICM_SOURCE_XLATE && self->pxlo != nullptr) h = XLATEOBJ_hGetColorTransform(self->pxlo);
  // A handle the driver made reaches it marked as the filter module's when the device goes
  // through that module; it is ours all the same. A handle the device did not make (another
  // module's, another device's, one already deleted) is not read, whatever its first word says.
  return ICM_IsDriverTransform(self->pdev, h) ? h : nullptr;
}

void ICM_SetOptions(AppColourManagement* self, LONG objectClass, LONG formatOption) {
  if (self == nullptr) return;
  if (objectClass != kKeep) self->dwClass = static_cast<DWORD>(objectClass);
  if (formatOption != kKeep) self->dwFormatOption = static_cast<DWORD>(formatOption);
  // This is the one place that refreshes hTransform. The select calls change the mode and the
  // object but leave the old handle, so options have to be set after a selection and before
  // matching, even if both arguments are kKeep.
  self->hTransform = self->dwMode == ICM_MODE_TRANSFORM ? ICM_GetTransform(self) : nullptr;
}

// The first rule that fits wins. Host ICM passes colours through; then method none, where it is
// allowed to count, or an object without device ICM switches matching off. Otherwise Caps[0] of 1
// or 2 fixes the mode, and with another value the method decides: caps 0 with method 4 gives the
// device pass, with method 2 the transform.
DWORD ModeOf(const AppColourManagement* self, bool hostIcm, bool deviceIcm) {
  if (hostIcm) return ICM_MODE_PASS;
  if (self->dwIcmAllowed && self->dwIcmMethod == kIcmMethodNone) return ICM_MODE_OFF;
  if (!deviceIcm) return ICM_MODE_OFF;
  if (self->dwCaps0 == kCapsTransform) return ICM_MODE_TRANSFORM;
  if (self->dwCaps0 == kCapsDevicePass) return ICM_MODE_DEVICE_PASS;
  return self->dwIcmMethod == kIcmMethodDevice ? ICM_MODE_DEVICE_PASS : ICM_MODE_TRANSFORM;
}

void ICM_SelectBrush(AppColourManagement* self, BRUSHOBJ* pbo) {
  if (self == nullptr) return;
  self->dwSourceKind = ICM_SOURCE_BRUSH;
  // The pointer is borrowed, so the brush must stay alive as long as ICM_SetOptions or
  // ICM_GetTransform can still ask it for its transform.
  self->pbo = pbo;
  self->dwMode = pbo == nullptr
                     ? ICM_MODE_OFF
                     : ModeOf(self, (pbo->flColorType & BR_HOST_ICM) != 0, (pbo->flColorType & BR_DEVICE_ICM) != 0);
}

void ICM_SelectXlate(AppColourManagement* self, XLATEOBJ* pxlo) {
  if (self == nullptr) return;
  self->dwSourceKind = ICM_SOURCE_XLATE;
  self->pxlo = pxlo;
  self->dwMode = pxlo == nullptr
                     ? ICM_MODE_OFF
                     : ModeOf(self, (pxlo->flXlate & XO_HOST_ICM) != 0, (pxlo->flXlate & XO_DEVICE_ICM) != 0);
}

DWORD ICM_IsReady(AppColourManagement* self) { return self != nullptr ? self->dwMode : 0; }

constexpr AppColourManagementEntries kTemplate = {ICM_Release,    ICM_MatchLine,   ICM_MatchOne,    ICM_IsOn,
                                                  ICM_SetOptions, ICM_SelectBrush, ICM_SelectXlate, ICM_GetTransform,
                                                  ICM_IsReady,    ICM_MatchColours};

}  // namespace

BOOL QIF_CreateAppColourManagement(PDEV* pdev, PVOID* ppObject) {
  if (ppObject == nullptr) return FALSE;
  *ppObject = nullptr;
  auto* self =
      static_cast<AppColourManagement*>(HeapAlloc(QIF_DriverHeap(), HEAP_ZERO_MEMORY, sizeof(AppColourManagement)));
  if (self == nullptr) return FALSE;
  self->entries = kTemplate;
  self->pdev = pdev;
  // Without a device the object is still created, with method, caps and permission at 0. With one,
  // the devmode is read here once, so later changes to it do not reach the object.
  if (pdev != nullptr) {
    const auto* dm = static_cast<const DEVMODEW*>(pdev->pDevmode);
    self->dwIcmMethod = dm != nullptr ? dm->dmICMMethod : 0;
    self->dwCaps0 = pdev->Caps[0];
    DWORD flags = 0;
    // A failed read counts as not allowed. The value matters only in ModeOf, where method none
    // switches matching off by itself only if this is set.
    self->dwIcmAllowed = SVC_GetDevmodeProperty(pdev, DM_Id(DevmodeItem::RenderingFlags), &flags, sizeof(flags)) &&
                         (flags & kIcmForbidden) == 0;
  }
  *ppObject = self;
  return TRUE;
}
