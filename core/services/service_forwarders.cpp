// Services that forward to the configuration object, to the renderer object and to the
// download-font cache, each with the answer the slot gives when the target is missing.
#include "contracts/config/devmode_items.h"
#include "contracts/config/driver_config_interface.h"
#include "contracts/device/driver_services.h"
#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "core/services/renderer_entries.h"
#include "render/raster/renderer_factory.h"
#include "render/rendering_interface.h"
#include "plat/kernel.h"
#include "core/services/service_functions.h"

namespace {

// Looks the entry up by number on every call and casts it to a signature built from R and the
// argument types. A is deduced from what the caller passes, so an argument of another width would
// call the entry through the wrong signature: keep the types exact. The fallback covers a null
// entry only; whatever an existing entry returns goes back unchanged.
template <typename R, typename... A>
R RendererCall(PDEV* pdev, DWORD iEntry, R fallback, A... args) {
  using Fn = R (*)(PDEV*, A...);
  auto fn = EntryAs<Fn>(RDR_Entry(pdev, iEntry));
  return fn != nullptr ? fn(pdev, args...) : fallback;
}

// The result of the property call is ignored, so value must start at 0: without a configuration
// object the answer is 0, which a caller can't tell from a stored 0.
ULONG DevmodeDword(PDEV* pdev, DWORD dwId) {
  DWORD value = 0;
  SVC_GetDevmodeProperty(pdev, dwId, &value, sizeof(value));
  return value;
}

// The resource accessor of the configuration object, obtained on first use and kept.
PVOID ResourceAccessor(PDEV* pdev) {
  DriverConfigInterface* config = pdev->pConfig;
  // A failed creation leaves pConfigHelper null, so the next call tries again; once set, it is
  // returned without asking the configuration object.
  if (pdev->pConfigHelper == nullptr && config != nullptr && config->CreateSubObject != nullptr) {
    // Creation goes through a local, so a failed call can't leave a half-made pointer in the PDEV.
    PVOID accessor = nullptr;
    if (config->CreateSubObject(config, CFGSUB_ResourceAccessor, &accessor)) pdev->pConfigHelper = accessor;
  }
  return pdev->pConfigHelper;
}

DEVMODEW* CurrentDevmode(PDEV* pdev) { return static_cast<DEVMODEW*>(pdev->pDevmode); }

constexpr DWORD kResourceAccessorLoadString = 1;

// The memory query of the raster path without a renderer object: a renderer made for the one
// call answers it and is ended again.
ULONG_PTR QueryTemporaryRendererMemory(PDEV* pdev, ULONG_PTR value) {
  // The value is really the address of a DWORD block and is read below, so 0 has to be refused
  // first.
  if (value == 0) return 0;
  constexpr DWORD kModeWord = 9;
  // The mode is the block's tenth DWORD, at byte offset 36. The renderer must exist before the
  // entries below are looked up through the PDEV.
  if (!Rnd_CreateRenderer(pdev, reinterpret_cast<const DWORD*>(value)[kModeWord], 0)) return 0;
  ULONG_PTR result = 0;
  using Query = ULONG_PTR (*)(PDEV*, ULONG_PTR);
  if (auto call = EntryAs<Query>(RDR_Entry(pdev, RDR_ENTRY_QUERY_MEMORY))) result = call(pdev, value);
  // The renderer is ended even when the query entry is absent, in which case the result stays 0.
  // The answer is taken before this, since the query needs the live renderer.
  if (auto end = EntryAs<void (*)(PDEV*)>(RDR_Entry(pdev, RDR_ENTRY_DESTROY))) end(pdev);
  return result;
}

}  // namespace

// FALSE with the buffer untouched when there is no configuration object or it lacks the entry.
// Otherwise the property is looked up in the PDEV's current devmode.
BOOL SVC_GetDevmodeProperty(PDEV* pdev, DWORD dwId, PVOID pvBuffer, DWORD cbBuffer) {
  DriverConfigInterface* config = pdev->pConfig;
  if (config == nullptr || config->GetDevmodeProperty == nullptr) return FALSE;
  return config->GetDevmodeProperty(config, CurrentDevmode(pdev), dwId, pvBuffer, cbBuffer);
}

ULONG SVC_GetDevmodeProperty40005(PDEV* pdev) { return DevmodeDword(pdev, DM_Id(DevmodeItem::RenderOption)); }
ULONG SVC_GetDevmodeResolution(PDEV* pdev) { return DevmodeDword(pdev, DM_Id(DevmodeItem::Resolution)); }

BOOL SVC_GetDescriptionValue(PDEV* pdev, DWORD dwKind, PVOID pvBuffer, DWORD cbBuffer, DWORD* pcbNeeded) {
  DriverConfigInterface* config = pdev->pConfig;
  if (config == nullptr || config->GetDescInfo == nullptr) return FALSE;
  return config->GetDescInfo(config, dwKind, pvBuffer, cbBuffer, pcbNeeded);
}

BOOL SVC_GetDescriptionFlag(PDEV* pdev, DWORD dwKind, DWORD* pdwFlag) {
  DriverConfigInterface* config = pdev->pConfig;
  if (pdwFlag == nullptr || config == nullptr || config->GetDescFeature == nullptr) return FALSE;
  // Any nonzero answer becomes exactly TRUE, so callers may compare with it.
  return config->GetDescFeature(config, dwKind, pdwFlag) ? TRUE : FALSE;
}

BOOL SVC_GetDeviceOptionProperty(PDEV* pdev, ULONG_PTR item, PVOID pvOut, ULONG_PTR width) {
  DriverConfigInterface* config = pdev->pConfig;
  if (config == nullptr || config->GetDeviceOptionProperty == nullptr) return FALSE;
  // Item and width arrive pointer-sized but the configuration object takes DWORDs, so only their
  // low 32 bits count.
  return config->GetDeviceOptionProperty(config, pdev->pDeviceOptions, static_cast<DWORD>(item), pvOut,
                                         static_cast<DWORD>(width));
}

PVOID SVC_RefreshPaperList(PDEV* pdev) {
  DriverConfigInterface* config = pdev->pConfig;
  if (config == nullptr || config->GetPaperList == nullptr) return nullptr;
  return config->GetPaperList(config, 0);
}

// The accessor's sixth word holds a module handle, not an operation: nothing may call it.
ULONG_PTR SVC_ResourceCall6(PDEV*, ULONG_PTR, ULONG_PTR, ULONG_PTR) { return 0; }

// Gets the accessor, creating it if needed, and calls its word 1 with the accessor itself as first
// argument. A missing accessor or entry gives 0 and leaves the buffer unwritten.
INT SVC_LoadResourceString(PDEV* pdev, UINT uId, LPWSTR pszBuffer, INT cchBuffer) {
  PVOID accessor = ResourceAccessor(pdev);
  if (accessor == nullptr) return 0;
  using LoadString = INT (*)(PVOID, UINT, LPWSTR, INT);
  auto load = EntryAs<LoadString>(EntryAt(accessor, kResourceAccessorLoadString));
  return load != nullptr ? load(accessor, uId, pszBuffer, cchBuffer) : 0;
}

// Unlike most services here this one accepts a null PDEV: without a configuration object that has
// the entry, the calling thread's system error code answers. SVC_SetLastError falls back the same
// way, so a code set without a configuration object can be read back.
DWORD SVC_GetLastError(PDEV* pdev) {
  DriverConfigInterface* config = pdev != nullptr ? pdev->pConfig : nullptr;
  if (config == nullptr || config->GetLastError == nullptr) return GetLastError();
  return config->GetLastError(config);
}

void SVC_SetLastError(PDEV* pdev, DWORD dwCode) {
  DriverConfigInterface* config = pdev != nullptr ? pdev->pConfig : nullptr;
  if (config == nullptr || config->SetLastError == nullptr) {
    SetLastError(dwCode);
    return;
  }
  config->SetLastError(config, dwCode);
}

// There is no system fallback for restoring or clearing: without the configuration object's entry
// both do nothing, and the thread's error code stays as it was.
void SVC_RestoreLastError(PDEV* pdev) {
  DriverConfigInterface* config = pdev != nullptr ? pdev->pConfig : nullptr;
  if (config != nullptr && config->RestoreLastError != nullptr) config->RestoreLastError(config);
}

void SVC_ClearLastError(PDEV* pdev) {
  DriverConfigInterface* config = pdev != nullptr ? pdev->pConfig : nullptr;
  if (config != nullptr && config->ClearLastError != nullptr) config->ClearLastError(config);
}

void SVC_CopyLastError(PDEV* pdev, PDEV* pdevOther) {
  DriverConfigInterface* config = pdev != nullptr ? pdev->pConfig : nullptr;
  // Both devices need a configuration object, because the copy passes one object to the other's
  // entry; otherwise nothing is copied.
  if (config == nullptr || config->CopyLastError == nullptr || pdevOther == nullptr || pdevOther->pConfig == nullptr) {
    return;
  }
  config->CopyLastError(config, pdevOther->pConfig);
}

ULONG_PTR SVC_RendererCall30(PDEV* pdev, ULONG_PTR value) {
  // The entry is tested separately because the return value only says whether the renderer was
  // asked; the entry's own result is dropped, so a fallback of 0 could not show the difference.
  if (value == 0 || RDR_Entry(pdev, RDR_ENTRY_GET_BAND_STATE) == nullptr) return 0;
  RendererCall<ULONG_PTR>(pdev, RDR_ENTRY_GET_BAND_STATE, 0, value);
  return 1;
}

ULONG SVC_GetBitsPerPixel(PDEV* pdev) {
  if (pdev->pRenderer == nullptr) return pdev->wRenderBpp;
  // Only the low word is the depth: an answer of 0x00010018 yields 24. The PDEV's own depth stands
  // in for a missing renderer and for a missing entry.
  return LOWORD(RendererCall<ULONG>(pdev, RDR_ENTRY_GET_BITS_PER_PIXEL, pdev->wRenderBpp));
}

ULONG_PTR SVC_RendererCall33(PDEV* pdev, ULONG_PTR value) {
  // Any render path other than 1 answers 0 before a renderer is looked for, so no temporary one is
  // made for it.
  if (pdev->wRenderPath != 1) return 0;
  if (pdev->pRenderer == nullptr) return QueryTemporaryRendererMemory(pdev, value);
  return RendererCall<ULONG_PTR>(pdev, RDR_ENTRY_QUERY_MEMORY, 0, value);
}

ULONG_PTR SVC_RendererCall34(PDEV* pdev, ULONG_PTR value) {
  return RendererCall<ULONG_PTR>(pdev, RDR_ENTRY_GET_TILE_SIZE, 0, value);
}

ULONG SVC_GetColourState(PDEV* pdev) {
  if (pdev->pRenderer == nullptr) return pdev->bColor;
  // With or without a renderer, the PDEV's bColor is the answer unless the entry itself supplies
  // one.
  return RendererCall<ULONG>(pdev, RDR_ENTRY_COLOUR_OUTPUT_QUERY, pdev->bColor);
}

ULONG SVC_RendererCall31(PDEV* pdev) { return RendererCall<ULONG>(pdev, RDR_ENTRY_COLOUR_CALLBACK_QUERY, 1); }

ULONG SVC_RendererCall25(PDEV* pdev) {
  // One plane is the answer when there is no renderer or no entry; otherwise the low word of the
  // entry's result counts.
  if (pdev->pRenderer == nullptr) return 1;
  return LOWORD(RendererCall<ULONG>(pdev, RDR_ENTRY_GET_PLANES, 1));
}

ULONG_PTR SVC_RendererCall27(PDEV* pdev, ULONG_PTR a, ULONG_PTR b, ULONG_PTR c) {
  return RendererCall<ULONG_PTR>(pdev, RDR_ENTRY_GET_INK_BOUNDS, 0, a, b, c);
}

ULONG_PTR SVC_RendererCall32(PDEV* pdev, ULONG_PTR value) {
  // A zero argument is refused here and never reaches the renderer.
  if (value == 0) return 0;
  return RendererCall<ULONG_PTR>(pdev, RDR_ENTRY_GET_AUX_SURFACE_INFO, 0, value);
}

ULONG_PTR SVC_RendererCall29(PDEV* pdev, ULONG_PTR a, ULONG_PTR b) {
  return RendererCall<ULONG_PTR>(pdev, RDR_ENTRY_ERASE_SURFACE, 0, a, b);
}

ULONG_PTR SVC_RendererCall37(PDEV* pdev, ULONG_PTR value) {
  return RendererCall<ULONG_PTR>(pdev, RDR_ENTRY_SET_SHIFT_POINTS, 0, value);
}

ULONG_PTR SVC_RendererCall36(PDEV* pdev, ULONG_PTR value) {
  return RendererCall<ULONG_PTR>(pdev, RDR_ENTRY_SET_PAGE_ROTATION, 0, value);
}

PVOID SVC_DlcGetSlot(PDEV* pdev, ULONG iSlot) {
  return pdev->pFontCache != nullptr ? DLC_GetSlot(pdev->pFontCache, iSlot) : nullptr;
}

// Without a font cache nothing fits, not even a size of 0.
BOOL SVC_DlcFits(PDEV* pdev, ULONG cb) { return pdev->pFontCache != nullptr ? DLC_Fits(pdev->pFontCache, cb) : FALSE; }

void SVC_DlcAddCacheMemory(PDEV* pdev, ULONG cb) {
  if (pdev->pFontCache != nullptr) DLC_AddCacheMemory(pdev->pFontCache, cb);
}
