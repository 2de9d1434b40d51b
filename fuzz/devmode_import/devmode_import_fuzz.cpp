// Feeds arbitrary bytes to every way a devmode enters the driver from outside: the import of
// an exported devmode (wide, and ANSI through the conversion), the public-only merge, and the
// devmode merge of whatever the import accepted, a stored profile applied to a devmode, then
// exports the result again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_layout.h"
#include "config/export/export_devmode.h"
#include "config/export/import_exported.h"
#include "config/merge/devmode_merge.h"
#include "config/util/config_heap.h"
#include "config/object/config_object.h"
#include "config/object/config_tables.h"
#include "config/sources/devmode_import.h"
#include "config/sources/devmode_sources.h"
#include "plat/spooler_control.h"

namespace {

ConfigObject* g_object = nullptr;

ConfigObject* Object() {
  if (g_object != nullptr) return g_object;
  if (std::getenv("XL_DRIVER_DIR") == nullptr) setenv("XL_DRIVER_DIR", XL_FUZZ_DRIVER_DIR, 1);
  XlPrinterSetup setup;
  setup.name = u"Kyrel QL 2048";
  setup.driverName = u"Kyrel XL Driver";
  setup.dataFile = u"KYQ2048.QMD";
  if (!XlSpoolerInstallPrinter(setup)) std::abort();
  ConfigCreateParams params{};
  params.printerName = setup.name.c_str();
  DriverConfigInterface* iface = CFG_CreateConfig(&params, 1);
  if (iface == nullptr) std::abort();
  g_object = CFG_FromConfig(iface);
  if (g_object->deviceOptions == nullptr)
    g_object->deviceOptions.Reset(static_cast<BYTE*>(CFG_Alloc(g_object->deviceOptionsSize)));
  if (DM_ExportedDevmodeSize(g_object) == 0 || DM_GetDefaultDevmode(g_object, 0) == nullptr) std::abort();
  return g_object;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ConfigObject* o = Object();
  // A private copy sized exactly, so any read past the real size is caught.
  std::vector<BYTE> input(data, data + size);
  const auto* source = reinterpret_cast<const DEVMODEW*>(input.data());
  std::vector<BYTE> target(o->internalDevmodeSize, 0);
  auto* internal = reinterpret_cast<DEVMODEW*>(target.data());
  DEVMODEW* destination = DM_GetDefaultDevmode(o, 1);
  if (destination == nullptr) return 0;

  if (size >= 72) (void)DM_MergePublicOnly(o, source, destination, size);
  if (size >= kExportedTagArea) (void)DM_ImportExported(o, source, internal, size);
  bool imported = false;
  for (DWORD convert : {0u, 1u}) {
    if (size >= 72 && CFG_ImportDevmodeInto(o, internal, source, convert, size)) imported = true;
  }
  if (imported) {
    (void)DM_MergeDevmode(o, 0, internal, destination);
    std::vector<BYTE> out(DM_ExportedDevmodeSize(o), 0);
    (void)CFG_ExportInternalDevmode(o, reinterpret_cast<DEVMODEW*>(out.data()), destination);
  }
  // The bytes as a stored settings profile applied to a devmode.
  if (size >= 72) (void)CFG_ApplyProfileDevmode(o, destination, source, size);
  // The bytes as an internal devmode of their own, merged as a source.
  if (size == o->internalDevmodeSize) (void)DM_MergeDevmode(o, 1, source, destination);
  std::vector<BYTE> wide(DM_ExportedDevmodeSize(o), 0);
  (void)CFG_ConvertAnsiDevmode(o, input.data(), size, wide.data(), wide.size());
  CFG_HeapFree(destination);
  return 0;
}
