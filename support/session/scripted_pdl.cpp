/*
 * Acts as a page-description module that writes a predictable job, so a test can compare the
 * output byte for byte. The constructor puts the entry functions in the module double's lifecycle
 * table and installs it. Each entry first records its call, and fails there if the test asked for
 * it; the entries that print then write fixed markers and computed page bodies through the
 * device's services. The page count lives in each device's module state, while the body size comes
 * from the current script object. ExpectedJob builds the same bytes without a device.
 */
#include "support/session/scripted_pdl.h"

#include <cstring>

#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"

namespace {

// The entries are plain functions with no object passed to them, so SendPage finds the script
// here.
ScriptedPdl* g_script = nullptr;

struct ScriptState {
  DWORD page;  // pages begun in this job
};

ScriptState* State(PDEV* pdev) { return static_cast<ScriptState*>(pdev->services.pPdlState); }

BOOL Write(PDEV* pdev, const std::string& text) {
  return pdev->services.svc.pfnWrite(pdev, text.data(), static_cast<DWORD>(text.size()));
}

// Fills the document buffer and flushes it whenever it is full, as the page stream writer does.
BOOL BufferBytes(PDEV* pdev, const BYTE* pb, DWORD cb) {
  while (cb > 0) {
    DWORD cbRoom = 4096 - pdev->cbDocBuffer;
    // With 4090 bytes held and 10 to add, 6 go in, the buffer is flushed, and the last 4 start the
    // next one.
    DWORD cbTake = cb < cbRoom ? cb : cbRoom;
    std::memcpy(pdev->pDocBuffer + pdev->cbDocBuffer, pb, cbTake);
    pdev->cbDocBuffer += cbTake;
    pdev->pDocWrite = pdev->pDocBuffer + pdev->cbDocBuffer;
    pb += cbTake;
    cb -= cbTake;
    // Relies on the flush to empty cbDocBuffer; if it stayed at 4096 the room would be 0 and the
    // loop would not end.
    if (pdev->cbDocBuffer == 4096 && !pdev->services.svc.pfnFlushDocBuffer(pdev)) return FALSE;
  }
  return TRUE;
}

BOOL Record(PDEV* pdev, DWORD index) {
  PdlModuleDouble* module = PdlModuleDouble::Current();
  if (module == nullptr) return FALSE;
  // Recorded before the failure test, so a call made to fail still shows in the list.
  module->calls.push_back(index);
  if (module->failingEntry == index) {
    // Marks the failure as a lack of memory; without the flag it is a plain failure.
    if (module->failsForMemory) pdev->services.svc.pfnSetStateFlags(pdev, PDEV_STATE_ALLOC_FAILED);
    return FALSE;
  }
  return TRUE;
}

BOOL StartDoc(PDEV* pdev) {
  if (!Record(pdev, PDL_START_DOC)) return FALSE;
  // A document continued from the device before a reset keeps its pages.
  if ((pdev->services.svc.pfnGetStateFlags(pdev) & PDEV_STATE_DOC_CONTINUED) == 0) State(pdev)->page = 0;
  return TRUE;
}

BOOL StartPage(PDEV* pdev) {
  if (!Record(pdev, PDL_START_PAGE)) return FALSE;
  // The job header goes out with the first page, not with the document. The flag is set only after
  // the write succeeds, and later pages then skip it.
  if ((pdev->services.svc.pfnGetStateFlags(pdev) & PDEV_STATE_JOB_HEADER_SENT) == 0) {
    if (!Write(pdev, kScriptJobStart)) return FALSE;
    pdev->services.svc.pfnSetStateFlags(pdev, PDEV_STATE_JOB_HEADER_SENT);
  }
  // Counted before the body is made, so pages number from 1 as in ExpectedJob.
  ++State(pdev)->page;
  return Write(pdev, kScriptPageStart);
}

BOOL SendPage(PDEV* pdev, SURFOBJ*) {
  if (!Record(pdev, PDL_SEND_PAGE)) return FALSE;
  std::vector<BYTE> body(g_script->cbPageBody);
  for (DWORD i = 0; i < body.size(); ++i) body[i] = ScriptBodyByte(State(pdev)->page, i);
  // Half through the document buffer, half directly, so both ways out are on the path.
  const DWORD cbHalf = static_cast<DWORD>(body.size() / 2);
  if (!BufferBytes(pdev, body.data(), cbHalf)) return FALSE;
  // The buffered half must leave before the direct write, or the halves would arrive in the wrong
  // order. A body of 5 bytes splits into 2 and 3.
  if (!pdev->services.svc.pfnFlushDocBuffer(pdev)) return FALSE;
  if (!pdev->services.svc.pfnWrite(pdev, body.data() + cbHalf, static_cast<DWORD>(body.size()) - cbHalf)) {
    return FALSE;
  }
  return Write(pdev, kScriptPageEnd);
}

BOOL EndDoc(PDEV* pdev, FLONG) {
  if (!Record(pdev, PDL_END_DOC)) return FALSE;
  if (!BufferBytes(pdev, reinterpret_cast<const BYTE*>(kScriptJobEnd.data()), static_cast<DWORD>(kScriptJobEnd.size()))) {
    return FALSE;
  }
  return pdev->services.svc.pfnFlushDocBuffer(pdev);
}

// The call is recorded and can fail before the new device's page count is touched.
BOOL ResetPDEV(PDEV* pdevOld, PDEV* pdevNew) {
  if (!Record(pdevOld, PDL_RESET_PDEV)) return FALSE;
  *State(pdevNew) = *State(pdevOld);
  return TRUE;
}

}  // namespace

ScriptedPdl::ScriptedPdl() {
  // The standard entries come first because the assignments below replace some of them; Install
  // follows once the table is complete.
  module.UseStandardLifecycle();
  module.stateSize = sizeof(ScriptState);
  module.lifecycle[PDL_START_DOC] = AsEntry(StartDoc);
  module.lifecycle[PDL_START_PAGE] = AsEntry(StartPage);
  module.lifecycle[PDL_SEND_PAGE] = AsEntry(SendPage);
  module.lifecycle[PDL_END_DOC] = AsEntry(EndDoc);
  module.lifecycle[PDL_RESET_PDEV] = AsEntry(ResetPDEV);
  module.Install();
  g_script = this;
}

ScriptedPdl::~ScriptedPdl() {
  // A script made later may have taken the place, and it must stay current.
  if (g_script == this) g_script = nullptr;
}

ScriptedPdl* ScriptedPdl::Current() { return g_script; }

// Must follow the order of writes in StartPage, SendPage and EndDoc; a change to one needs the
// same change here.
std::vector<BYTE> ScriptedPdl::ExpectedJob(DWORD cPages) const {
  std::vector<BYTE> job(kScriptJobStart.begin(), kScriptJobStart.end());
  for (DWORD page = 1; page <= cPages; ++page) {
    job.insert(job.end(), kScriptPageStart.begin(), kScriptPageStart.end());
    for (DWORD i = 0; i < cbPageBody; ++i) job.push_back(ScriptBodyByte(page, i));
    job.insert(job.end(), kScriptPageEnd.begin(), kScriptPageEnd.end());
  }
  job.insert(job.end(), kScriptJobEnd.begin(), kScriptJobEnd.end());
  return job;
}
