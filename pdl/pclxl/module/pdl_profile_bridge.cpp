// The services table through which the model profile code reaches the core, this module's
// state and output, and the platform.
#include "contracts/services/service_objects.h"
#include "model/profiles/profile_services.h"
#include "encoding/jobattr/jpk_attributes.h"
#include "pdl/pclxl/media/media_code_map.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/session/xl_session.h"
#include "plat/codepage.h"
#include "plat/eventlog.h"
#include "plat/security.h"
#include "plat/spooler.h"
#include "plat/sync.h"

namespace {

void GetDevmodeProperty(PDEV* pdev, DWORD number, void* buffer, DWORD size) {
  PDL_GetSetting(pdev, number, buffer, size);
}

void GetPrivateBlockProperty(PDEV* pdev, DWORD id, void* buffer, DWORD size) {
  auto get = PDL_Svc(pdev).pfnGetDeviceOptionProperty;
  if (get != nullptr) get(pdev, id, buffer, size);
}

DWORD GetDeviceResolution(PDEV* pdev) {
  auto get = PDL_Svc(pdev).pfnGetDevmodeResolution;
  return get != nullptr ? get(pdev) : 0;
}

const WCHAR* GetDocumentName(PDEV* pdev) {
  auto get = PDL_Svc(pdev).pfnGetDocumentName;
  return get != nullptr ? get(pdev) : nullptr;
}

void* HeapAlloc_(ProfileHeap* heap, DWORD flags, SIZE_T size) {
  HeapInterface* object = reinterpret_cast<PdlProfileHeap*>(heap)->heap;
  if (object == nullptr || object->entries.pfnAlloc == nullptr) return nullptr;
  return object->entries.pfnAlloc(object, flags, size);
}

void HeapFree_(ProfileHeap* heap, void* block) {
  HeapInterface* object = reinterpret_cast<PdlProfileHeap*>(heap)->heap;
  if (block != nullptr && object != nullptr && object->entries.pfnFree != nullptr)
    object->entries.pfnFree(object, block);
}

// One error line of the model profiles in the driver's event log.
constexpr DWORD kProfileErrorEventId = 0xC0000003u;
void ReportError(PDEV*, const WCHAR* text) {
  if (text == nullptr) return;
  HANDLE source = RegisterEventSourceW(nullptr, u"KyrelPrinterDriver3");
  if (source == nullptr) return;
  LPCWSTR strings[1] = {text};
  ReportEventW(source, EVENTLOG_ERROR_TYPE, 0, kProfileErrorEventId, nullptr, 1, 0, strings, nullptr);
  DeregisterEventSource(source);
}

ProfileHeap* GetHeap(PdlModuleState* state) {
  state->device.profileHeap.base.Alloc = &HeapAlloc_;
  state->device.profileHeap.base.Free = &HeapFree_;
  state->device.profileHeap.heap = state->device.heap;
  return &state->device.profileHeap.base;
}

const ProfileServices kProfileServices = {
    &GetDevmodeProperty,
    &PDL_GetSettingsBlock,
    &PDL_GetPrivateBlock,
    &GetPrivateBlockProperty,
    &PDL_Orientation,
    &PDL_PrintQuality,
    &PDL_GetPrinterModelId,
    &GetDeviceResolution,
    &GetDocumentName,
    &PDL_State,
    [](PdlModuleState* state) { return &state->profile; },
    &GetHeap,
    [](PdlModuleState* state) { return state->device.printerModelId; },
    [](PdlModuleState* state) { return &state->pageFields; },
    [](PdlModuleState* state) { return &state->names; },
    &XL_WriteData,
    &XL_TextPrintf,
    &PDL_NupPlacement,
    &ReportError,
    &SetLastError,
    &GetACP,
    &IsDBCSLeadByteEx,
    &WideCharToMultiByte,
    &GetComputerNameW,
    &NetWkstaUserGetInfo,
    &NetApiBufferFree,
};

}  // namespace

void PDL_InstallProfileServices(PDEV* pdev) { PRF_SetServices(pdev, &kProfileServices); }
