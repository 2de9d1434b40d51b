// The text state lives beside the module state, one per device, until the module state carries
// it itself.
#include "pdl/pclxl/xl_text_state.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

std::mutex& Guard() {
  static std::mutex m;
  return m;
}
// Use only while holding Guard(). The map owns each state through a unique_ptr, so its address
// survives insertions for other devices.
std::map<const PDEV*, std::unique_ptr<PdlTextState>>& States() {
  static std::map<const PDEV*, std::unique_ptr<PdlTextState>> s;
  return s;
}

}  // namespace

// Creates the state on first use. The pointer stays valid until PDL_ReleaseTextState for the
// device; the lock covers the lookup, not later access to the fields.
PdlTextState* PDL_TextState(PDEV* pdev) {
  if (pdev == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(Guard());
  auto& slot = States()[pdev];
  if (!slot) slot = std::make_unique<PdlTextState>();
  return slot.get();
}

void PDL_ReleaseTextState(PDEV* pdev) {
  std::lock_guard<std::mutex> lock(Guard());
  States().erase(pdev);
}

void PDL_ResetTextPageState(PDEV* pdev) {
  if (PdlTextState* t = PDL_TextState(pdev)) {
    t->fontKey = 0;
    t->fontHeight = 0;
    t->fontRemoved = 0;
    t->charDefinition = 0;
  }
}

void PDL_InvalidateTextCaches(PDEV* pdev) {
  if (PdlTextState* t = PDL_TextState(pdev)) t->xformKnown = FALSE;
}
