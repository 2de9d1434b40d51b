// The image colour management entries: a colour transform handle combines the PDL module's own
// transform and the colour code's transform made from the devmode's colour-matching block; the
// bitmap check reports, per pixel, whether a colour is in the device's gamut.
#include <cstring>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_layout.h"
#include "contracts/config/driver_config_interface.h"
#include "config/qmd/qmd_query.h"
#include "config/util/ut_bytes.h"
#include "core/gate/ddi_guard.h"
#include "contracts/device/driver_services.h"
#include "runtime/driver_state.h"
#include "contracts/function_cast.h"
#include "core/colour/icm_entries.h"
#include "colour/icc/icm_transform.h"
#include "contracts/device/pdev.h"
#include "plat/heap.h"
#include "plat/engine.h"
#include "plat/kernel.h"
#include "core/services/service_functions.h"
#include "core/gate/device_check.h"

namespace {

using PFN_PdlCreateColourTransform = ULONG_PTR (*)(PDEV*, LPLOGCOLORSPACEW, PVOID, ULONG, PVOID, ULONG, PVOID, ULONG,
                                                   DWORD, DWORD*);
using PFN_PdlDeleteColourTransform = void (*)(PDEV*, ULONG_PTR);

// The colour-matching block: its three intents are signed bytes.
constexpr DWORD kColourMatchingBlock = DM_Id(DevmodeBlock::ColourMatching);
constexpr DWORD kIntentOffsets[3] = {37, 93, 149};
// 149 is the largest of the three offsets, so this one check covers 37 and 93 as well.
static_assert(kIntentOffsets[2] < DM_BlockSize(kColourMatchingBlock), "the intents lie inside the block");
// The printer class whose transforms take the extra flag.
constexpr ULONG_PTR kClassWithExtraFlag = 4;
constexpr DWORD kExtraClassFlag = 0x8;
constexpr DWORD kAnsiNameBytes = 260;
constexpr DWORD kBytesPer24BitPixel = 3;
constexpr DWORD kBytesPer32BitPixel = 4;

// Used where a bad device must set the last error. The null test comes first so that
// DDI_IsValidPDEV only sees a real pointer.
PDEV* ValidDevice(DHPDEV dhpdev) {
  auto* pdev = reinterpret_cast<PDEV*>(dhpdev);
  if (pdev != nullptr && DDI_IsValidPDEV(pdev)) return pdev;
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

// Builds the driver's own transform from the devmode. A null result is not an error in itself:
// DrvIcmCreateColorTransform still succeeds if the PDL module supplied a handle.
IcmTransform* CreateIcmTransform(PDEV* pdev, LPLOGCOLORSPACEW pLogColorSpace, PVOID pvSource, ULONG cbSource,
                                 PVOID pvDest, ULONG cbDest, PVOID pvTarget, ULONG cbTarget, DWORD dwReserved) {
  DriverConfigInterface* config = pdev->pConfig;
  auto* devmode = static_cast<DEVMODEW*>(pdev->pDevmode);
  // FindDevmodeBlock is required because the intents come from its block. The other two config
  // entries used below are optional, and a missing one only leaves out what it would add.
  if (config == nullptr || devmode == nullptr || config->FindDevmodeBlock == nullptr) return nullptr;
  const BYTE* block = config->FindDevmodeBlock(config, devmode, kColourMatchingBlock);
  if (block == nullptr) return nullptr;
  // The flags start as the 16-bit value at kPdlId, and printer class 4 adds bit 0x8: a value of 2
  // becomes 10.
  DWORD flFlags = DM_LoadU16(DM_Bytes(devmode) + dmhdr::kPdlId);
  if (config->GetDescProperty != nullptr &&
      config->GetDescProperty(config, QMD_PROP_PRINTER_CLASS) == kClassWithExtraFlag) {
    flFlags |= kExtraClassFlag;
  }
  // The first two intents are passed on unsigned and the third signed, so a stored byte 0xFF
  // arrives as 255, 255 or -1 depending on its place.
  const auto intent1 = block[kIntentOffsets[0]];
  const auto intent2 = block[kIntentOffsets[1]];
  const auto intent3 = static_cast<signed char>(block[kIntentOffsets[2]]);
  // A device name whose ANSI form does not fit is handed on cut short, never unterminated.
  char szDevice[kAnsiNameBytes] = {};
  // Length -1 converts the terminator too, so a name that fits is already closed. A return of 0
  // means failure, possibly with the buffer filled to the end; closing the last byte keeps at most
  // 259 bytes of name.
  if (pdev->pszDeviceName != nullptr &&
      WideCharToMultiByte(CP_ACP, 0, pdev->pszDeviceName, -1, szDevice, kAnsiNameBytes, nullptr, nullptr) == 0) {
    szDevice[kAnsiNameBytes - 1] = '\0';
  }
  LPCWSTR pszLibrary = config->GetInfoString != nullptr ? config->GetInfoString(config) : nullptr;
  // A library name selects the extended call, which takes the same arguments with that name added
  // at the end.
  if (pszLibrary != nullptr) {
    return ICM_CreateTransformEx(szDevice, flFlags, pLogColorSpace, pvSource, cbSource, pvDest, cbDest, pvTarget,
                                 cbTarget, intent1, intent2, intent3, dwReserved, pszLibrary);
  }
  return ICM_CreateTransform(szDevice, flFlags, pLogColorSpace, pvSource, cbSource, pvDest, cbDest, pvTarget, cbTarget,
                             intent1, intent2, intent3, dwReserved);
}

constexpr DWORD kFirstListCapacity = 8;

// Appends the handle to the device's list, growing it from 8 to 16, 32 and so on. On failure the
// list is left exactly as it was, so the caller still owns the handle and has to clean it up.
bool RememberTransform(PDEV* pdev, HANDLE h) {
  ColourTransformList& list = pdev->ColourTransforms;
  if (list.cHandles == list.cCapacity) {
    const DWORD cNew = list.cCapacity == 0 ? kFirstListCapacity : list.cCapacity * 2;
    // Catches the doubling wrapping round: 0x80000000 * 2 is 0 in a DWORD, which would otherwise
    // ask for an empty array.
    if (cNew <= list.cCapacity) return false;
    const SIZE_T cb = static_cast<SIZE_T>(cNew) * sizeof(HANDLE);
    // HeapReAlloc needs an existing block, so the first growth uses HeapAlloc. The result goes
    // into a separate pointer because a failed HeapReAlloc leaves the old block valid and still in
    // use.
    auto* grown = static_cast<HANDLE*>(list.phHandles == nullptr
                                           ? HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, cb)
                                           : HeapReAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, list.phHandles, cb));
    if (grown == nullptr) return false;
    list.phHandles = grown;
    list.cCapacity = cNew;
  }
  list.phHandles[list.cHandles++] = h;
  return true;
}

// Takes the handle out of the device's list; false when it is none of the device's.
bool ForgetTransform(PDEV* pdev, HANDLE h) {
  ColourTransformList& list = pdev->ColourTransforms;
  for (DWORD i = 0; i < list.cHandles; ++i) {
    if (list.phHandles[i] != h) continue;
    // The last handle fills the gap, so removal moves nothing else but does not keep the order:
    // taking A out of A, B, C leaves C, B. The freed slot is then cleared.
    list.phHandles[i] = list.phHandles[--list.cHandles];
    list.phHandles[list.cHandles] = nullptr;
    return true;
  }
  return false;
}

// Does nothing when the PDL module offers no delete entry.
void DeletePdlTransform(PDEV* pdev, ULONG_PTR hPdl) {
  if (auto remove = EntryAs<PFN_PdlDeleteColourTransform>(pdev->pfnPdlHook.pfnDeleteColourTransform))
    remove(pdev, hPdl);
}

}  // namespace

// Asks the PDL module first, then adds the driver's own transform unless the module reports the
// request as handled. The returned handle owns whatever the two produced.
HANDLE DrvIcmCreateColorTransform(DHPDEV dhpdev, LPLOGCOLORSPACEW pLogColorSpace, PVOID pvSourceProfile,
                                  ULONG cjSourceProfile, PVOID pvDestProfile, ULONG cjDestProfile,
                                  PVOID pvTargetProfile, ULONG cjTargetProfile, DWORD dwReserved) {
  return DDI_Guarded<HANDLE>(u"DrvIcmCreateColorTransform", nullptr, [&]() -> HANDLE {
    PDEV* pdev = ValidDevice(dhpdev);
    if (pdev == nullptr) return nullptr;
    ULONG_PTR hPdl = 0;
    // Stays 0 when the module has no create entry, so the driver's own transform is then tried.
    DWORD bHandled = 0;
    if (auto create = EntryAs<PFN_PdlCreateColourTransform>(pdev->pfnPdlHook.pfnCreateColourTransform)) {
      hPdl = create(pdev, pLogColorSpace, pvSourceProfile, cjSourceProfile, pvDestProfile, cjDestProfile,
                    pvTargetProfile, cjTargetProfile, dwReserved, &bHandled);
    }
    IcmTransform* icm = nullptr;
    if (bHandled == 0) {
      icm = CreateIcmTransform(pdev, pLogColorSpace, pvSourceProfile, cjSourceProfile, pvDestProfile, cjDestProfile,
                               pvTargetProfile, cjTargetProfile, dwReserved);
    }
    // One of the two is enough for a handle; only when both are missing is there nothing to
    // return.
    if (icm == nullptr && hPdl == 0) return nullptr;
    auto* handle = static_cast<ColourTransformHandle*>(
        HeapAlloc(DDI_DriverHeap(), HEAP_ZERO_MEMORY, sizeof(ColourTransformHandle)));
    // Until the handle exists nothing else refers to the two transforms, so both must be deleted
    // here or they would leak.
    if (handle == nullptr) {
      if (icm != nullptr) ICM_DeleteTransform(icm);
      if (hPdl != 0) DeletePdlTransform(pdev, hPdl);
      return nullptr;
    }
    handle->dwOwner = COLOR_TRANSFORM_OWNER_DRIVER;
    handle->pIcm = icm;
    handle->hPdl = hPdl;
    // Registering comes last, once the handle is filled in, because the other entries accept only
    // listed handles. If it fails, both transforms and the handle itself are undone.
    if (!RememberTransform(pdev, handle)) {
      if (icm != nullptr) ICM_DeleteTransform(icm);
      if (hPdl != 0) DeletePdlTransform(pdev, hPdl);
      HeapFree(DDI_DriverHeap(), 0, handle);
      return nullptr;
    }
    return handle;
  });
}

BOOL DrvIcmDeleteColorTransform(DHPDEV dhpdev, HANDLE hcmXform) {
  return DDI_Guarded<BOOL>(u"DrvIcmDeleteColorTransform", FALSE, [&]() -> BOOL {
    PDEV* pdev = ValidDevice(dhpdev);
    if (pdev == nullptr) return FALSE;
    // Deleting a null handle counts as success and leaves the last error alone.
    if (hcmXform == nullptr) return TRUE;
    // A handle this device did not make, or one already deleted, is never read.
    if (!ForgetTransform(pdev, hcmXform)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // The handle is already off the list here, so no later call can find it while its parts are
    // being freed. The transforms go before the handle because their pointers are stored in it.
    auto* handle = static_cast<ColourTransformHandle*>(hcmXform);
    if (handle->pIcm != nullptr) ICM_DeleteTransform(handle->pIcm);
    if (handle->hPdl != 0) DeletePdlTransform(pdev, handle->hPdl);
    HeapFree(DDI_DriverHeap(), 0, handle);
    return TRUE;
  });
}

// Writes one result byte per pixel, row after row without padding, so paResults must hold cx * cy
// bytes. With cx 10, the third row starts at byte 20.
BOOL DrvIcmCheckBitmapBits(DHPDEV dhpdev, HANDLE hColorTransform, SURFOBJ* pso, PBYTE paResults) {
  return DDI_Guarded<BOOL>(u"DrvIcmCheckBitmapBits", FALSE, [&]() -> BOOL {
    // Tests the device directly instead of through ValidDevice, so a bad device does not set
    // ERROR_INVALID_PARAMETER here.
    auto* pdev = reinterpret_cast<PDEV*>(dhpdev);
    if (pdev == nullptr || !DDI_IsValidPDEV(pdev)) return FALSE;
    // Only 24 and 32 bit surfaces are accepted. Requiring positive sizes also makes the later cast
    // of cx to DWORD keep its value.
    if (!ICM_IsDriverTransform(pdev, hColorTransform) || pso == nullptr || paResults == nullptr ||
        (pso->iBitmapFormat != BMF_24BPP && pso->iBitmapFormat != BMF_32BPP) || pso->pvScan0 == nullptr ||
        pso->sizlBitmap.cx <= 0 || pso->sizlBitmap.cy <= 0) {
      SVC_RestoreLastError(pdev);
      return FALSE;
    }
    auto* handle = static_cast<ColourTransformHandle*>(hColorTransform);
    const auto width = static_cast<DWORD>(pso->sizlBitmap.cx);
    BYTE* row24 = nullptr;
    if (pso->iBitmapFormat == BMF_32BPP) {
      // One buffer serves every row of a 32 bit surface. It is sized at 4 bytes a pixel while the
      // packed row uses 3, so 100 pixels fill 300 of 400 bytes.
      row24 = static_cast<BYTE*>(
          HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, static_cast<SIZE_T>(width) * kBytesPer32BitPixel));
      if (row24 == nullptr) {
        SVC_RestoreLastError(pdev);
        return FALSE;
      }
    }
    const BYTE* scan = static_cast<const BYTE*>(pso->pvScan0);
    BYTE* result = paResults;
    // The source advances by lDelta, which covers row padding and is negative for bottom-up
    // surfaces, while the results advance by the width alone.
    for (LONG y = 0; y < pso->sizlBitmap.cy; ++y, scan += pso->lDelta, result += width) {
      const BYTE* pixels = scan;
      if (row24 != nullptr) {
        // Drops the fourth byte of each pixel, since the check is given packed 24 bit rows: pixel
        // 2 is read at byte 8 and written at byte 6.
        for (DWORD x = 0; x < width; ++x)
          std::memcpy(row24 + x * kBytesPer24BitPixel, scan + x * kBytesPer32BitPixel, 3);
        pixels = row24;
      }
      // Without a transform (the PDL module's handle alone) every pixel counts as in gamut: the
      // results are written either way.
      if (handle->pIcm == nullptr) {
        std::memset(result, 0, width);
      } else {
        ICM_CheckBitmapBits(handle->pIcm, pixels, result, width, 0);
      }
    }
    if (row24 != nullptr) HeapFree(pdev->hHeap, 0, row24);
    return TRUE;
  });
}

// Compares the handle with the list by value and never reads through it, so it can be asked about
// any pointer, even one already freed.
BOOL ICM_IsDriverTransform(const PDEV* pdev, HANDLE hcmXform) {
  if (pdev == nullptr || hcmXform == nullptr) return FALSE;
  const ColourTransformList& list = pdev->ColourTransforms;
  for (DWORD i = 0; i < list.cHandles; ++i) {
    if (list.phHandles[i] == hcmXform) return TRUE;
  }
  return FALSE;
}

// Moves all handles from the old device to the new one without making them again. The new device
// should have none of its own yet, because a failure sets its count to 0. After a success,
// deleting a handle calls the PDL hook of the new device.
BOOL ICM_ResetDevice(PDEV* pdevOld, PDEV* pdevNew) {
  ColourTransformList& old = pdevOld->ColourTransforms;
  for (DWORD i = 0; i < old.cHandles; ++i) {
    if (RememberTransform(pdevNew, old.phHandles[i])) continue;
    // The new device keeps none of them: the old one still answers for all.
    pdevNew->ColourTransforms.cHandles = 0;
    return FALSE;
  }
  // Cleared only after every handle was taken over, so each one ends up in a single list and is
  // deleted once.
  old.cHandles = 0;
  return TRUE;
}
