// The overlay object's life on a device and the overlay escapes an application sends.
#include <cstring>

#include "contracts/config/devmode_items.h"
#include "contracts/services/service_objects.h"
#include "pdl/overlay/overlay.h"
#include "pdl/overlay/overlay_calls.h"
#include "pdl/overlay/overlay_summary.h"
#include "pdl/pclxl/state/pdl_heap.h"
#include "pdl/pclxl/state/module_blocks.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/state/pdl_state.h"

namespace {

constexpr DWORD kFinishingNoOverlayEscapes = 0x4;
constexpr WORD kHighestSelection = 255;

// Settings record fields (the object's work area, private to this module).
constexpr DWORD kRecordCopies = 8;  // signed 16-bit copies of each overlay page
constexpr DWORD kRecordMode = 30;   // 16-bit; 2 = each overlay page printed `copies` times
constexpr WORD kRecordModeCopies = 2;
// Keeps the 16-bit mode field at offsets 30 and 31, the last one read here, inside the work area.
static_assert(kRecordMode + 2 <= kOverlayWorkAreaBytes);

JobFileInterface* Object(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  return s != nullptr ? s->overlay.object : nullptr;
}

// Reads byte by byte, low byte first, so the record needs no alignment: bytes 02 00 give 2.
WORD Le16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

// The application's new selection while its job runs: streams it adds are sent before the next
// page begins, which then executes them.
BOOL SelectionChanged(PDEV* pdev, JobFileInterface* object, WORD value, DWORD) {
  PdlModuleState* s = PDL_State(pdev);
  if (s == nullptr || object == nullptr) return FALSE;
  // Runs as the callback that PDL_OverlayEscape hands to Query. It only stores the selection and
  // raises the flag; PDL_OverlayBeforePage sees the flag and has the missing streams defined,
  // which clears it again.
  overlay_call::SetKind(object, value);
  s->modes.overlayEnabled = value > 0 ? 1 : 0;
  s->overlay.selectionChanged = 1;
  return TRUE;
}

}  // namespace

BOOL PDL_HasOverlayObject(PDEV* pdev) { return Object(pdev) != nullptr ? TRUE : FALSE; }

// Creates the object at most once per device. With force, TRUE means the object exists; without
// it, a device whose job file mode is neither 1 nor 2, or whose object cannot be had, also gets
// TRUE, so callers must still test the pointer.
BOOL PDL_CreateOverlayObject(PDEV* pdev, BOOL force) {
  PdlModuleState* s = PDL_State(pdev);
  if (s == nullptr) return FALSE;
  if (s->overlay.object != nullptr) return TRUE;
  if (!force) {
    const BYTE mode = PDL_GetSettingByte(pdev, DMPROP_JobFileMode_312);
    if (mode != 1 && mode != 2) return TRUE;
  }
  PVOID object = nullptr;
  if (!PDL_GetInterface(pdev, QIF_JOB_FILE, &object) || object == nullptr) return force ? FALSE : TRUE;
  auto* o = static_cast<JobFileInterface*>(object);
  if (!overlay_call::Init(o, kOverlayEntries, kOverlayWorkAreaBytes)) {
    // A registration that names no file, or no memory: the device goes on without the feature.
    overlay_call::Release(o);
    return force ? FALSE : TRUE;
  }
  // Stored only after Init has succeeded, so the other functions never meet a half-made object.
  s->overlay.object = o;
  s->overlay.selectionChanged = 0;
  return TRUE;
}

// Can be called twice, since both pointers are cleared. The kept summary goes first and on its
// own, because it can exist on a device that has no object.
void PDL_ReleaseOverlayObject(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  if (s == nullptr) return;
  if (s->overlay.kept != nullptr) {
    // The entries hang off the summary, so they are freed before the block that points to them.
    PDL_FreeOverlaySummary(pdev, s->overlay.kept);
    PDL_Free(s, s->overlay.kept);
    s->overlay.kept = nullptr;
  }
  if (s->overlay.object == nullptr) return;
  overlay_call::Release(s->overlay.object);
  s->overlay.object = nullptr;
}

// Carries the overlay state from an old device to its successor. Nothing to copy counts as
// success; FALSE means that the new object could not be made or filled.
BOOL PDL_CopyOverlayObject(PDEV* newPdev, PDEV* oldPdev) {
  JobFileInterface* from = Object(oldPdev);
  PdlModuleState* to = PDL_State(newPdev);
  if (from == nullptr || to == nullptr) return TRUE;
  // Forced, because the old device may own an object created by an escape while the new device's
  // settings ask for none.
  if (to->overlay.object == nullptr && !PDL_CreateOverlayObject(newPdev, TRUE)) return FALSE;
  JobFileInterface* into = to->overlay.object;
  if (!overlay_call::CopyFrom(into, from)) return FALSE;
  BYTE* a = overlay_call::WorkArea(into);
  const BYTE* b = overlay_call::WorkArea(from);
  // Both objects were initialised with the same work area size, so the whole area can be copied.
  if (a != nullptr && b != nullptr) std::memcpy(a, b, kOverlayWorkAreaBytes);
  // The recording state and a selection change still waiting for its streams must travel too, or
  // the new device would miss them.
  to->modes.overlayActive = PDL_State(oldPdev)->modes.overlayActive;
  to->overlay.selectionChanged = PDL_State(oldPdev)->overlay.selectionChanged;
  return TRUE;
}

BOOL PDL_IsOverlayEscape(ULONG escape) {
  return escape >= kEscJobFileMode && escape <= kEscOverlayEntryName ? TRUE : FALSE;
}

LONG PDL_QueryOverlayEscape(PDEV* pdev, DWORD* handled) {
  const BYTE mode = PDL_GetSettingByte(pdev, DMPROP_JobFileMode_312);
  // These settings refuse the overlay escapes outright and leave handled untouched. Past this
  // point the query counts as handled, even when the render path below turns the answer to FALSE.
  if ((PDL_GetSettingDword(pdev, DMPROP_FinishingFlags_190) & kFinishingNoOverlayEscapes) != 0 ||
      (mode == 2 && PDL_SettingsValue(pdev, settings_field::FormUseKind) == 1) ||
      (mode == 1 && PDL_SettingsValue(pdev, settings_field::DocNameMode) == 1)) {
    return FALSE;
  }
  *handled = 1;
  auto path = PDL_Svc(pdev).pfnGetRenderPath;
  // A missing render path service counts as path 0, which supports the escapes.
  return (path == nullptr || path(pdev) == 0) ? TRUE : FALSE;
}

ULONG PDL_OverlayEscape(PDEV* pdev, ULONG escape, ULONG inSize, const void* in, ULONG outSize, void* out,
                        DWORD* handled) {
  // The object is created on demand here, whatever the job file mode. If that fails the result is
  // -1 and handled stays untouched, unlike a refused request, which gives 0 with handled set.
  if (!PDL_CreateOverlayObject(pdev, TRUE)) return static_cast<ULONG>(-1);
  *handled = 1;
  JobFileInterface* o = Object(pdev);
  if (escape == kEscOverlaySelection && in != nullptr && inSize >= 2) {
    WORD asked = 0;
    // Copied rather than read through a cast, as the caller's buffer need not be aligned. A
    // selection above 255 is refused before the object sees it.
    std::memcpy(&asked, in, 2);
    if (asked > kHighestSelection) return FALSE;
  }
  return overlay_call::Query(o, pdev, escape, in, inSize, out, outSize, SelectionChanged) ? TRUE : FALSE;
}

// The pointer leads into the object's own work area, so it must not be used after the object is
// released.
const BYTE* PDL_OverlaySettingsRecord(PDEV* pdev) {
  JobFileInterface* o = Object(pdev);
  return o != nullptr ? overlay_call::WorkArea(o) : nullptr;
}

BOOL PDL_OverlayFormCopies(PDEV* pdev, LONG* copies) {
  JobFileInterface* o = Object(pdev);
  if (o == nullptr || overlay_call::SingleEntry(o) != 0) return FALSE;
  const BYTE* record = overlay_call::WorkArea(o);
  if (record == nullptr || Le16(record + kRecordMode) != kRecordModeCopies) return FALSE;
  // The cast to SHORT restores the sign: bytes FF FF give -1, not 65535. The value goes out
  // unchecked, so it can be zero or negative.
  if (copies != nullptr) *copies = static_cast<SHORT>(Le16(record + kRecordCopies));
  return TRUE;
}

// Falls back to 1 so that a page is never multiplied away: copies 3 in mode 2 give 3, while 0, -1
// or another mode give 1.
LONG PDL_OverlayPageMultiplier(PDEV* pdev) {
  LONG copies = 0;
  return PDL_OverlayFormCopies(pdev, &copies) && copies > 0 ? copies : 1;
}
