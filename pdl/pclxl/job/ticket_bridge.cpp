// What the job-ticket line writers read of the running job, answered from this module's state.
#include "pdl/pclxl/job/ticket_bridge.h"

#include <cstring>

#include "model/profiles/ticket_services.h"
#include "model/profiles/tab_stock_media.h"
#include "pdl/pclxl/job/job_values.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "plat/kernel.h"
#include "plat/spooler.h"

namespace {

// The terminator counts towards this limit, so the longest text that can be written has 255 bytes.
constexpr size_t kStringLimit = 256;

LONG Copies(PDEV* pdev) {
  const LONG copies = PDL_GetCopyCount(pdev);
  // A count below 1 is reported as one copy, so the ticket lines never see zero or a negative
  // number.
  return copies < 1 ? 1 : copies;
}

DWORD JobIdentity(PdlModuleState* state) { return state->job.consumerValue; }

BOOL IsTabStock(PDEV* pdev, USHORT mediaType, USHORT brandMediaId) {
  return PDL_LoadBrandMedia(pdev, mediaType, brandMediaId);
}

BOOL ComputerName(LPWSTR buffer, DWORD* chars) { return GetComputerNameW(buffer, chars); }

BOOL WriteString(PDEV* pdev, const char* text) { return PJL_WriteString(pdev, text); }

BYTE SpecialJob(PdlModuleState* state) { return PDL_SpecialJobFlag(state); }
USHORT BrandMediaId(PdlModuleState* state) { return PDL_BrandMediaId(state); }
DWORD Paper256(PdlModuleState* state) { return PDL_Paper256Flag(state); }

// Entries are matched to the members of TicketServices by position, so a change of order there
// must be repeated here. The table holds no device state: the running job reaches the functions
// through their arguments, and one constant table can serve every device.
const TicketServices kTicketServices = {
    &Copies,      &SpecialJob,       &BrandMediaId,       &Paper256,     &JobIdentity, &IsTabStock, &PDL_NupOrientation,
    &WriteString, &PDL_SpoolerJobId, &PDL_JobMachineName, &ComputerName, nullptr,
};

}  // namespace

BOOL PJL_WriteString(PDEV* pdev, const char* text) {
  if (text == nullptr) return FALSE;
  const void* end = std::memchr(text, 0, kStringLimit);
  // The length is settled before anything is sent, so a rejected text leaves no partial line in
  // the stream. An empty text succeeds without a write.
  if (end == nullptr) return FALSE;
  const DWORD length = static_cast<DWORD>(static_cast<const char*>(end) - text);
  if (length != 0) XL_WriteData(pdev, text, length);
  return TRUE;
}

DWORD PDL_SpoolerJobId(PDEV* pdev) {
  auto get = PDL_Svc(pdev).pfnGetJobId;
  return get != nullptr ? get(pdev) : 0;
}

BOOL PDL_JobMachineName(PDEV* pdev, WCHAR* buffer, DWORD chars) {
  if (buffer == nullptr || chars == 0) return FALSE;
  // Emptied before the lookup, so a usable buffer holds an empty string when the record or name is
  // missing.
  buffer[0] = 0;
  auto get = PDL_Svc(pdev).pfnGetJobInfo;
  const auto* info = get != nullptr ? static_cast<const JOB_INFO_2W*>(get(pdev, 2)) : nullptr;
  if (info == nullptr || info->pMachineName == nullptr) return FALSE;
  DWORD i = 0;
  // i + 1 keeps one place for the terminator: with chars 4, "PRINTER" becomes "PRI" and the result
  // is still TRUE.
  for (; i + 1 < chars && info->pMachineName[i] != 0; ++i) buffer[i] = info->pMachineName[i];
  buffer[i] = 0;
  return TRUE;
}

void PDL_InstallTicketServices(PDEV* pdev) { PRF_SetTicketServices(pdev, &kTicketServices); }
