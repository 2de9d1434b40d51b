/*
 * Publishes the module's entry points as a constant table of number and procedure pairs, which a
 * caller obtains through MDL_GetFunctionTable. The record receives a pointer to the table, not a
 * copy, so it must not be freed and holds while the module stays loaded.
 */
#include "config/options/module_functions.h"

namespace {

template <typename Fn>
constexpr ModuleProc AsProc(Fn fn) {
  // The cast drops the signature, so the compiler cannot notice a function paired with the wrong
  // number. A procedure must be cast back to its real type before it is called.
  return reinterpret_cast<ModuleProc>(fn);
}

// Table order is the order the configuration library walks; 31, 35 and 51 stay empty so the
// library keeps its own answers for them.
const ModuleFunctionPair kModuleFunctionTable[kModuleFunctionCount] = {
    {MDLFN_GetModuleInfo, AsProc(&MDL_GetModuleInfo)},
    {MDLFN_SetDefaultDevmode, AsProc(&MDL_SetDefaultDevmode)},
    {MDLFN_MergeSettings, AsProc(&MDL_MergeSettings)},
    {MDLFN_SerializeSettings, AsProc(&MDL_SerializeSettings)},
    {MDLFN_ParseSettings, AsProc(&MDL_ParseSettings)},
    {MDLFN_InitPrivateBlock, AsProc(&MDL_InitPrivateBlock)},
    {MDLFN_RefreshPrivateBlock, AsProc(&MDL_RefreshPrivateBlock)},
    {MDLFN_ConvertPrivateBlock, AsProc(&MDL_ConvertPrivateBlock)},
    {MDLFN_ValidateSettings, AsProc(&MDL_ValidateSettings)},
    {MDLFN_GetFontId, AsProc(&MDL_GetFontId)},
    {MDLFN_ExtensionName, nullptr},
    {MDLFN_ResourceChoice, nullptr},
    {MDLFN_BuildPaperList, nullptr},
    {MDLFN_GetPaperSourceList, AsProc(&MDL_GetPaperSourceList)},
    {MDLFN_BuildFontFaceName, AsProc(&MDL_BuildFontFaceName)},
    {MDLFN_DeviceCapabilities, AsProc(&MDL_DeviceCapabilities)},
    {MDLFN_FixupDevmode, AsProc(&MDL_FixupDevmode)},
    {MDLFN_GetPrivateFeatureBit, AsProc(&MDL_GetPrivateFeatureBit)},
    {MDLFN_GetBrandMediaList, AsProc(&MDL_GetBrandMediaList)},
    {MDLFN_MergePublicDevmode, AsProc(&MDL_MergePublicDevmode)},
    {MDLFN_END, nullptr},
};

}  // namespace

BOOL MDL_GetFunctionTable(HANDLE, DWORD, DWORD, DWORD, ModuleTableRecord* record) {
  if (record == nullptr) return FALSE;
  // The count takes in the MDLFN_END row and the rows without a procedure, so a reader has to test
  // the pointer before calling.
  record->count = kModuleFunctionCount;
  record->table = kModuleFunctionTable;
  return TRUE;
}
