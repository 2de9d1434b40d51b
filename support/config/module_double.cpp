/*
 * Plays a model option module for the configuration tests. UseModuleDouble resets the one shared
 * ModuleDouble and selects GetTable as the entry; GetTable then offers the functions the test's
 * switches ask for, and those functions read their answers from the double and count calls in it.
 * Settings are read at call time, so a test can change them through the returned reference after
 * selecting the double.
 */
#include "contracts/config/devmode_items.h"
#include "support/config/module_double.h"

#include <cstring>
#include <vector>

namespace config_test {
namespace {

ModuleDouble g_double;
std::vector<ModuleFunctionPair> g_table;
PFN_MDL_GetFunctionTable g_entry = nullptr;

BOOL GetInfo(HostInterface*, ModuleInfo* info) {
  if (!g_double.infoResult) return FALSE;
  info->flags = g_double.flags;
  info->settingsBlockSize = g_double.settingsBlockSize;
  info->privateBlockSize = g_double.privateBlockSize;
  info->devmodeBlockMask = g_double.sectionMask;
  std::memcpy(info->pdlName, u"PCL6", 10);
  // At most 31 characters are copied and no terminator is written, so the end of the name rests on
  // what the record held before.
  const size_t n = g_double.settingsName.size() < 31 ? g_double.settingsName.size() : 31;
  std::memcpy(info->defaultSettingsName, g_double.settingsName.data(), n * 2);
  std::memcpy(info->productKeyName, u"PCL6", 10);
  info->appTable = g_double.appTable;
  info->formPaperIdFirst = g_double.formFirst;
  info->formPaperIdLast = g_double.formLast;
  info->formSizeMode = g_double.formSizeMode;
  std::memcpy(info->formSizeLimits, g_double.formSizeLimits, sizeof info->formSizeLimits);
  const size_t m = g_double.infoString.size() < 259 ? g_double.infoString.size() : 259;
  std::memcpy(info->infoString, g_double.infoString.data(), m * 2);
  return TRUE;
}

BOOL SetDefaults(HostInterface* host, DEVMODEW* devmode) {
  ++g_double.defaultsCalls;
  WORD size = static_cast<WORD>(g_double.settingsBlockSize);
  // The size is stored before the result is returned, so a double set to fail has still changed
  // the devmode.
  host->SetDevmodeProperty(host, devmode, DM_Id(DevmodeItem::SettingsBlockSize), &size, 2);
  return g_double.defaultsResult;
}

DWORD PrivateAreaSize() { return g_double.privateAreaSize; }
void InitArea(HostInterface*, void*) { ++g_double.initAreaCalls; }
void TermArea(HostInterface*, void*) { ++g_double.termAreaCalls; }

template <class F>
ModuleProc Proc(F f) {
  return reinterpret_cast<ModuleProc>(f);
}

BOOL GetTable(HANDLE, DWORD, DWORD, DWORD, ModuleTableRecord* record) {
  // The table is rebuilt for each request; the pointer given out last holds until the next one.
  g_table.clear();
  if (g_double.provideInfo) g_table.push_back({1, Proc(GetInfo)});
  if (g_double.provideDefaults) g_table.push_back({2, Proc(SetDefaults)});
  g_table.push_back({31, nullptr});
  g_table.push_back({51, nullptr});
  if (g_double.providePrivateArea) g_table.push_back({32, Proc(PrivateAreaSize)});
  if (g_double.providePrivateArea || g_double.provideSlot33And34WithoutArea) {
    g_table.push_back({33, Proc(InitArea)});
    g_table.push_back({34, Proc(TermArea)});
  }
  // The closing zero pair is included in the count.
  g_table.push_back({0, nullptr});
  record->count = static_cast<DWORD>(g_table.size());
  record->table = g_table.data();
  return TRUE;
}

}  // namespace

PFN_MDL_GetFunctionTable CurrentModuleEntry() { return g_entry; }

ModuleDouble& UseModuleDouble() {
  // Assigning over the object keeps its address, so references from earlier calls see the reset
  // values.
  g_double = ModuleDouble{};
  g_entry = GetTable;
  return g_double;
}

void UseModuleEntry(PFN_MDL_GetFunctionTable entry) { g_entry = entry; }

void UseLinkedModule() { g_entry = nullptr; }

}  // namespace config_test
