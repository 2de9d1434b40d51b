// Binding-shift items of the device-control section: the shift the PDL module computed, or 0
// where the model keeps its binding edge unshifted.
#include "contracts/config/devmode_items.h"
#include "model/profiles/items.h"
#include "model/profiles/items_fields.h"
#include "model/profiles/profile_device.h"
#include "model/profiles/ticket_values.h"
#include "encoding/jobattr/jpk_attributes.h"
#include "model/profiles/jpk_output.h"

namespace {

constexpr DWORD kMediaFlagTabSheets = 0x02;
constexpr DWORD kInsertFlagTabInsertion = 0x10;
constexpr DWORD kSpecialPagesNone = 0;
constexpr DWORD kSpecialPagesInsertion = 5;

void SendShift(PDEV* device, LONG shift) {
  JobAttributePacket* packet = JPK_Packet(device);
  if (packet == nullptr) return;
  JPK_Send(device, packet, JPK_EncodeAttributeB(packet, jpk_item::BindingShift, &shift, nullptr, nullptr));
}

// Tab sheets of the job's own media, or tab stock inserted between the pages: the printer places
// the tabs, so the page is not shifted.
bool PrintsOnTabs(PDEV* device) {
  const DWORD special = PRF_DevmodeProperty(device, DMPROP_SpecialPages_319, 1);
  if ((PRF_SettingsField(device, settings_field::MediaFlags) & kMediaFlagTabSheets) && special == kSpecialPagesNone) {
    const PdlPageFields* page = PRF_Page(device);
    const USHORT media = page != nullptr ? page->mediaId : 0;
    if (TKT_IsTabStock(device, media, TKT_BrandMediaId(device))) return true;
  }
  return special == kSpecialPagesInsertion &&
         (PRF_SettingsField(device, settings_field::InsertFlags) & kInsertFlagTabInsertion) != 0;
}

}  // namespace

void MOP_BindingShift_C17(PDEV* device, LONG shift) { SendShift(device, PrintsOnTabs(device) ? 0 : shift); }

void MOP_BindingShift_C25(PDEV* device, LONG) { SendShift(device, 0); }
