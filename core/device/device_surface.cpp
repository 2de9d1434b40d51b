// DrvEnableSurface gives the engine the page surface: a device surface on the vector path, the
// renderer object's surface on the raster path, or what the PDL module supplies. A set-up that
// fails part way deletes what it created.
#include "core/device/device_surface.h"

#include <cstring>

#include "contracts/config/devmode_items.h"
#include "contracts/services/gdi_services_interface.h"
#include "core/gate/ddi_guard.h"
#include "core/device/device_enable.h"
#include "core/services/devmode_value.h"
#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "core/services/renderer_entries.h"
#include "contracts/services/service_objects.h"
#include "core/device/session_neighbours.h"
#include "core/transform/transform_block.h"
#include "plat/kernel.h"
#include "plat/spooler.h"
#include "core/device/pdev_lifecycle.h"
#include "core/services/service_functions.h"
#include "core/device/slot_loading.h"

namespace {

// The starting mode for 8-bit and 24-bit output when the printer's own data holds no usable
// RenderMode value.
constexpr DWORD kBaseRenderMode = 256;

using PFN_PdlSurfaceHook = BOOL (*)(PDEV*, ULONG ulRenderPath, SurfaceRequest*);
using PFN_PdlSurfaceEnd = void (*)(PDEV*, ULONG ulRenderPath);
using PFN_PdlBandOutput = PFN (*)(PDEV*);
using PFN_RendererSurface = HSURF (*)(PDEV*, SurfaceRequest*);
using PFN_RendererCall = void (*)(PDEV*);

PDEV* ValidPdev(DHPDEV dhpdev) {
  auto* pdev = reinterpret_cast<PDEV*>(dhpdev);
  return PDEV_HasSignatures(pdev) ? pdev : nullptr;
}

// Reads a one-byte devmode item; the result is 0 when the read stores nothing.
DWORD DevmodeByte(PDEV* pdev, DWORD dwId) {
  DWORD dwValue = 0;
  DEV_ReadDevmodeValue(pdev, dwId, 1, &dwValue);
  return dwValue;
}

// Deletes through the GDI services object when the device has one, otherwise directly through the
// engine. A null surface is ignored.
void DeleteSurface(PDEV* pdev, HSURF hsurf) {
  if (hsurf == nullptr) return;
  if (GdiServicesInterface* gdi = pdev->pGdiServices) {
    gdi->entries.pfnEngDeleteSurface(gdi, hsurf);
  } else {
    EngDeleteSurface(hsurf);
  }
}

// The two flags tell what this attempt created. A surface supplied by the PDL module comes with
// both false and is only forgotten, not deleted. The result is always null, so callers can return
// it directly.
HSURF FailSurface(PDEV* pdev, bool bCreatedSurface, bool bCreatedRenderer) {
  if (bCreatedSurface) {
    if (bCreatedRenderer) {
      // The renderer object owns its surface: its surface end releases it.
      SURF_EndRenderer(pdev);
    } else {
      DeleteSurface(pdev, pdev->hSurface);
    }
  }
  if (bCreatedRenderer) Rnd_DeleteRenderer(pdev);
  pdev->hSurface = nullptr;
  SVC_RestoreLastError(pdev);
  return nullptr;
}

// Asks the PDL module for a surface first and creates one only when it supplies none, then
// associates it with the device. The size comes from the GDIINFO as enabling left it, with the
// adjustments of the PDL module and the transform.
HSURF EnableSurface(PDEV* pdev) {
  SVC_LoadSlotTablesFrom(pdev, DEV_SourcesOf(pdev)->pSlotSources);
  auto surfaceHook = EntryAs<PFN_PdlSurfaceHook>(pdev->pfnPdlHook.pfnSurfaceHook);
  SurfaceRequest request;
  std::memset(&request, 0, sizeof(request));
  request.cbSize = sizeof(request);
  request.cx = pdev->GdiInfo.ulHorzRes;
  request.cy = pdev->GdiInfo.ulVertRes;
  bool bCreatedSurface = false;
  bool bCreatedRenderer = false;
  FLONG flHooks;

  if (pdev->wRenderPath == 0) {
    request.flHooks = SURF_HOOKS_VECTOR;
    // An output depth of 8 also gets a 24-bit surface; only a depth of 1 gets a 1-bit one.
    const ULONG iFormat = pdev->wOutputBpp == 1 ? BMF_1BPP : BMF_24BPP;
    // On this path the hook's surface counts only when the hook returns true. The raster path
    // below ignores the return value and takes hsurfOut, which the cleared request leaves null
    // unless the hook sets it.
    if (surfaceHook != nullptr && surfaceHook(pdev, pdev->wRenderPath, &request)) pdev->hSurface = request.hsurfOut;
    flHooks = request.flHooks;
    if (pdev->hSurface == nullptr) {
      SIZEL sizl = {static_cast<LONG>(request.cx), static_cast<LONG>(request.cy)};
      // The PDEV itself serves as the surface's device handle.
      pdev->hSurface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), sizl, iFormat);
      if (pdev->hSurface == nullptr) return FailSurface(pdev, false, false);
      bCreatedSurface = true;
    }
  } else {
    request.flHooks = SURF_HOOKS_RASTER;
    request.flRenderMode = SURF_RenderModeFlags(pdev);
    if (surfaceHook != nullptr) {
      surfaceHook(pdev, pdev->wRenderPath, &request);
      pdev->hSurface = request.hsurfOut;
    }
    // Read after the hook, which may change the flags, but before the renderer gets the request,
    // so a change the renderer makes to them has no effect on the association.
    flHooks = request.flHooks;
    if (pdev->hSurface == nullptr) {
      if (!Rnd_CreateRenderer(pdev, request.flRenderMode, 0)) {
        // Mode flags that choose no renderer class, or a class without a record for them, are
        // the caller's to fix, not a lack of memory.
        const bool bRefused = GetLastError() == ERROR_INVALID_PARAMETER;
        SVC_SetLastError(pdev, bRefused ? ERROR_INVALID_PARAMETER : ERROR_NOT_ENOUGH_MEMORY);
        return FailSurface(pdev, false, false);
      }
      bCreatedRenderer = true;
      auto rendererSurface = EntryAs<PFN_RendererSurface>(RDR_Entry(pdev, RDR_ENTRY_ENABLE_SURFACE));
      // A renderer without this entry is treated like one that fails: no surface exists, so only
      // the renderer is deleted.
      pdev->hSurface = rendererSurface != nullptr ? rendererSurface(pdev, &request) : nullptr;
      if (pdev->hSurface == nullptr) {
        SVC_SetLastError(pdev, ERROR_PRINT_CANCELLED);
        return FailSurface(pdev, false, true);
      }
      bCreatedSurface = true;
    }
  }

  // Needed only while a transform is active. The interface outlives the surface and is released by
  // DEV_DestroyPDEV, so a surface enabled again reuses it.
  if (pdev->bXformMode && pdev->pXform != nullptr && pdev->pXform->xf.bActive && pdev->pXformInfo == nullptr) {
    if (!SVC_QueryInterface(pdev, QIF_SCAN_CONVERSION, &pdev->pXformInfo)) {
      return FailSurface(pdev, bCreatedSurface, bCreatedRenderer);
    }
  }
  // Needs the hdev stored by DrvCompletePDEV. The flags tell the engine which drawing calls on
  // this surface go to the driver.
  if (!EngAssociateSurface(pdev->hSurface, pdev->hdev, flHooks)) {
    return FailSurface(pdev, bCreatedSurface, bCreatedRenderer);
  }
  if (pdev->wRenderPath == 1) {
    if (auto bandOutput = EntryAs<PFN_PdlBandOutput>(pdev->pfnPdlHook.pfnBandOutput)) {
      pdev->pfnPdlHook.dwHook17Result = bandOutput(pdev);
    }
    // A PDL module that renders no bands of its own gets them as page images.
    if (pdev->pfnPdlHook.dwHook17Result == nullptr) pdev->pfnPdlHook.dwHook17Result = AsEntry(Rnd_WriteBandImage);
  }
  return pdev->hSurface;
}

// The PDL module is told first, while the surface still exists. hSurface is tested only after the
// renderer's end has run, so a handle cleared there is not deleted again.
void DisableSurface(PDEV* pdev) {
  if (auto surfaceEnd = EntryAs<PFN_PdlSurfaceEnd>(pdev->pfnPdlHook.pfnSurfaceHook2)) {
    surfaceEnd(pdev, pdev->wRenderPath);
  }
  if (pdev->wRenderPath == 1 && pdev->pRenderer != nullptr) SURF_EndRenderer(pdev);
  if (pdev->hSurface != nullptr) {
    DeleteSurface(pdev, pdev->hSurface);
    pdev->hSurface = nullptr;
  }
  SVC_RestoreLastError(pdev);
}

}  // namespace

// The surface ends before the renderer object that owns it is destroyed. Either entry may be
// missing and is then skipped.
void SURF_EndRenderer(PDEV* pdev) {
  if (auto end = EntryAs<PFN_RendererCall>(RDR_Entry(pdev, RDR_ENTRY_DISABLE_SURFACE))) end(pdev);
  if (auto end = EntryAs<PFN_RendererCall>(RDR_Entry(pdev, RDR_ENTRY_DESTROY))) end(pdev);
}

// Builds the mode the renderer is created with. For 1-bit output the result is fixed, and neither
// the printer's data nor the rendering flags are consulted. Otherwise a base mode gets an amount
// added for depth and colour: a colour device rendering at 8 bits without a RenderMode value gives
// 0x100 + 0x28 = 0x128, and with the flag 0x200000 set 0x1000128.
DWORD SURF_RenderModeFlags(PDEV* pdev) {
  if (DevmodeByte(pdev, DM_Id(DevmodeItem::OutputBitsPerPixel)) == 1) return 0x211;
  DWORD flMode = kBaseRenderMode;
  DWORD dwType = 0, dwValue = 0, cbNeeded = 0;
  // The printer's value replaces the base only when it was read, is exactly four bytes long and is
  // not zero.
  if (GetPrinterDataW(pdev->hPrinter, u"RenderMode", &dwType, reinterpret_cast<LPBYTE>(&dwValue), sizeof(dwValue),
                      &cbNeeded) == ERROR_SUCCESS &&
      cbNeeded == sizeof(dwValue) && dwValue != 0) {
    flMode = dwValue;
  }
  if (DevmodeByte(pdev, DM_Id(DevmodeItem::RenderBitsPerPixel)) == 1) {
    flMode += pdev->bColor ? 0x21 : 0x11;
  } else {
    flMode += pdev->bColor ? 0x28 : 0x18;
  }
  DWORD dwFlags = 0;
  DEV_ReadDevmodeValue(pdev, DM_Id(DevmodeItem::RenderingFlags), 4, &dwFlags);
  if (dwFlags & 0x200000) flMode += 0x1000000;
  return flMode;
}

HSURF DrvEnableSurface(DHPDEV dhpdev) {
  return DDI_Guarded<HSURF>(u"DrvEnableSurface", nullptr, [&]() -> HSURF {
    PDEV* pdev = ValidPdev(dhpdev);
    if (pdev == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    // Clears an allocation failure left by an earlier call, so that it is not taken for one of
    // this call.
    DDI_ClearAllocFailure(pdev);
    return EnableSurface(pdev);
  });
}

VOID DrvDisableSurface(DHPDEV dhpdev) {
  DDI_GuardedVoid(u"DrvDisableSurface", [&] {
    PDEV* pdev = ValidPdev(dhpdev);
    if (pdev == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return;
    }
    DisableSurface(pdev);
  });
}
