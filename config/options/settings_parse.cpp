#include "config/options/devmode_fields.h"
#include "config/options/devmode_property.h"
#include "config/options/host_calls.h"
#include "config/options/module_functions.h"
#include "config/options/printer_facts.h"
#include "config/options/settings_block_layout.h"
#include "config/options/settings_older_generations.h"
#include "config/options/settings_stream.h"
#include "contracts/config/devmode_items.h"
#include "plat/heap.h"

using namespace settings_field;

namespace {

inline constexpr DWORD kCurrentDriverVersion = 0x60F;

// Older generations did not all keep these two property bits in the image flags.
void FoldPropertyBits(HostInterface* host, DEVMODEW* devmode, BYTE* block, DWORD foldMask) {
  const DWORD flags = MDL_GetDevPropWord(host, devmode, DM_Id(DevmodeItem::RenderingFlags), 4) & foldMask;
  DWORD f15 = static_cast<DWORD>(GetSettingsField(block, ImageFlags));
  if (flags & kRenderingFlagOneBitRaster) f15 |= 0x4000;
  if (flags & kRenderingFlagCarriedHigh) f15 |= 0x8000;
  SetSettingsField(block, ImageFlags, static_cast<LONG>(f15));
}

void AlignIcmWithPrinter(HostInterface* host, DEVMODEW* devmode, DWORD colourCapability) {
  if (DevmodeU32(devmode, devmode_offset::kICMMethod) != kIcmMethodSystem) return;
  DWORD method = kIcmMethodNone;
  if (colourCapability != 0) {
    const DWORD flags = MDL_GetDevPropWord(host, devmode, DM_Id(DevmodeItem::RenderingFlags), 4);
    method = (flags & 0x800000) ? kIcmMethodNone : kIcmMethodDriver;
  }
  SetDevmodeU32(devmode, devmode_offset::kICMMethod, method);
}

}  // namespace

DWORD MDL_ParseSettings(HostInterface* host, DEVMODEW* devmode, SettingsStreamContext* context) {
  if (host == nullptr || devmode == nullptr || context == nullptr) return 0;
  PrinterFacts facts;
  const BOOL described = MDL_GetPrinterFacts(host, &facts);
  BYTE* block = static_cast<BYTE*>(HostGetObject(host, HOSTOBJ_ModuleSettingsBlock, devmode));
  if (!described || block == nullptr) return 0;

  const SettingsGeneration generation = SettingsGenerationOf(DevmodeU16(devmode, devmode_offset::kDriverVersion));
  if (generation == SettingsGeneration::Current) {
    MDL_ReadSettingsSections(context, block);
    FoldPropertyBits(host, devmode, block, SettingsGenerationFoldMask(generation));
    if (context->status != 1) return 0;
  } else {
    auto* record =
        static_cast<OldSettingsRecord*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(OldSettingsRecord)));
    if (record == nullptr) return 0;
    const DWORD status = MDL_ReadOldSettings(generation, context, record);
    // A stream that breaks its generation's grammar (cut short, an unknown section or field, an
    // array longer than its slot) is refused whole: converting what came before the break would
    // write zeros over every setting the stream did not get to. The importer of older layouts
    // keeps the block it has.
    if (status == 1) MDL_ConvertOldSettings(generation, record, block);
    HeapFree(GetProcessHeap(), 0, record);
    if (status != 1) return 0;
    FoldPropertyBits(host, devmode, block, SettingsGenerationFoldMask(generation));
  }

  SetDevmodeU16(devmode, devmode_offset::kDriverVersion, kCurrentDriverVersion);
  AlignIcmWithPrinter(host, devmode, facts.colourCapability);
  return kSettingsBlockSize;
}
