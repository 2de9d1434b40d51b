/*
 * Fills the service block embedded in each PDEV, through which callers reach the driver's services
 * by slot. SVC_InitServices copies one constant table into the block, stamps it with signature and
 * size, and sets three default handlers. Each PDEV thus has its own copy of the table, while
 * SVC_SlotAt reads an entry by number from whichever table it is given.
 */
#include "contracts/device/driver_services.h"

#include <cstring>

#include "contracts/device/call_record.h"
#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "core/services/service_functions.h"
#include "render/image/translate_palette.h"
#include "core/callrecord/call_recording.h"

namespace {

// The position of an entry is its slot number, so inserting, removing or moving one shifts the
// slots behind it for callers that go by number. The slots are typed, so a wrong signature does
// not compile, but two services of the same signature, such as SVC_GetModuleHandle and
// SVC_GetModuleHandle2, can be swapped without any diagnostic. SVC_Nop appears twice to keep two
// slots callable without effect.
const DriverServiceTable kServices = {
    SVC_GetDevmodeProperty,
    SVC_True,
    SVC_GetMonoPalette,
    SVC_RendererCall30,
    SVC_GetBitsPerPixel,
    SVC_GetCallBounds,
    SVC_GetCallOpaqueBounds,
    SVC_GetCallMeasure,
    SVC_GetCallClass,
    SVC_GetCopies,
    SVC_GetModuleHandle,
    SVC_GetModelNameCrc,
    SVC_GetCallIndex,
    SVC_GetCallRecord,
    SVC_GetStateFlags,
    SVC_GetDevmode,
    SVC_GetDocumentName,
    SVC_GetDriverPath,
    SVC_GetFillMode,
    SVC_GetPrinterName,
    SVC_GetRenderPath,
    SVC_GetDevmodeProperty40005,
    SVC_GetJobInfo,
    SVC_GetJobId,
    SVC_GetLineAttrs,
    SVC_GetModelName,
    SVC_GetTopCallIndex,
    SVC_GetPageCount,
    SVC_GetPathPass,
    SVC_GetModuleHandle2,
    SVC_GetPrinterInfo,
    SVC_GetDataFilePath,
    SVC_GetDriverInfo,
    SVC_GetDriverDirectory,
    SVC_GetPrinterHandle,
    SVC_GetModelId,
    SVC_GetDevmodeResolution,
    SVC_GetPrivateSettings,
    SVC_GetRealizedBrush,
    SVC_GetOutputBitsPerPixel,
    SVC_RendererCall33,
    SVC_RendererCall34,
    SVC_GetUserName,
    SVC_IsColourJob,
    SVC_GetColourState,
    SVC_RendererCall31,
    SVC_LoadDriverLibrary,
    SVC_LoadDriverLibraryEx,
    SVC_ResourceCall6,
    SVC_LoadResourceString,
    SVC_QueryInterface,
    SVC_ClearStateFlags,
    DdiRec_Pop,
    DdiRec_Push,
    SVC_SetCopies,
    SVC_SetStateFlags,
    SVC_SetModeWords,
    SVC_GetTranslatePalette,
    SVC_Nop,
    SVC_QueryDescriptionList,
    SVC_GetDescriptionValue,
    SVC_GetDescriptionFlag,
    SVC_GetFontSlotValue,
    SVC_GetFontCacheValue,
    SVC_GetFontValue,
    SVC_SetFontValue,
    SVC_DlcGetSlot,
    SVC_DlcFits,
    SVC_DlcAddCacheMemory,
    SVC_GetDeviceOptionProperty,
    SVC_GetDeviceOptionBlock,
    SVC_GetFontSubstitute,
    OUT_FlushDocBuffer,
    OUT_Write,
    OUT_WriteByte,
    OUT_WriteString,
    SVC_RendererCall25,
    SVC_RendererCall27,
    SVC_RendererCall32,
    SVC_RendererCall29,
    OUT_GetBytesWritten,
    SVC_OpenUiFocalDot,
    SVC_SetOutputFlags,
    SVC_SetResolution,
    OUT_SetOutputFile,
    OUT_GetOutputFile,
    SVC_RefreshPaperList,
    SVC_Nop,
    SVC_SetCapsPoint,
    SVC_IsSameClip,
    SVC_RendererCall37,
    SVC_RendererCall36,
    SVC_GetJobFlags,
    SVC_GetLastError,
    SVC_SetLastError,
    SVC_RestoreLastError,
    SVC_ClearLastError,
    SVC_CopyLastError,
};

}  // namespace

// A number at or past SVC_SERVICE_COUNT gives null instead of a read behind the table, so the
// result needs a null test before the call.
PFN SVC_SlotAt(const DriverServiceTable* table, DWORD iSlot) {
  return table != nullptr && iSlot < SVC_SERVICE_COUNT ? EntryAt(table, iSlot) : nullptr;
}

void SVC_InitServices(PDEV* pdev) {
  if (pdev == nullptr) return;
  DriverServices& block = pdev->services;
  std::memset(block.reserved, 0, sizeof(block.reserved));
  block.dwSignature = PDEV_SIGNATURE;
  block.cbSize = sizeof(DriverServices);
  block.pPdlState = PDEV_PdlStateAddress(pdev);
  block.svc = kServices;
  // Only these three defaults are set here; the other elements of apfnDefault keep what the PDEV
  // already holds.
  block.apfnDefault[GFX_DRAWESCAPE] = AsEntry(ESC_DrawEscapeDefault);
  block.apfnDefault[GFX_REALIZEBRUSH] = AsEntry(DDI_RealizeBrushDefault);
  block.apfnDefault[GFX_OUTPUTWRITE] = AsEntry(OUT_WriteDefault);
}
