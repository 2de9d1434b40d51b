// A model option module double: a function table with the slots a test asks for, a module
// information record it controls, and counters of the calls the configuration object makes.
#pragma once

#include <string>

#include "config/object/config_object.h"

namespace config_test {

struct ModuleDouble {
  bool provideInfo = true;       // slot 1
  bool infoResult = true;
  bool provideDefaults = true;   // slot 2
  bool defaultsResult = true;
  bool providePrivateArea = false;  // id 32 (with 33 and 34)
  DWORD privateAreaSize = 64;
  bool provideSlot33And34WithoutArea = false;
  DWORD flags = 0;
  DWORD settingsBlockSize = 0x620;
  DWORD privateBlockSize = 0x638;
  DWORD sectionMask = 0x0FFFFFFE;  // bit 0 is forced on by the library
  WORD formFirst = 0;
  WORD formLast = 0;
  DWORD formSizeMode = 0;        // 1: the four limits stand for the description's margins
  DWORD formSizeLimits[4] = {};  // thousandths of a millimetre, as the spooler's forms
  std::u16string settingsName = u"Factory Settings";
  std::u16string infoString;
  const ModuleAppEntry* appTable = nullptr;

  int defaultsCalls = 0;
  int initAreaCalls = 0;
  int termAreaCalls = 0;
};

// The module entry the tests' configuration objects are created with (their fixtures put it into
// the creation parameters): the double's after UseModuleDouble, a test's own after UseModuleEntry,
// null (the linked module) after UseLinkedModule.
PFN_MDL_GetFunctionTable CurrentModuleEntry();
// Resets the double and makes it the module of the objects created from now on.
ModuleDouble& UseModuleDouble();
void UseModuleEntry(PFN_MDL_GetFunctionTable entry);
// Goes back to the linked model option module.
void UseLinkedModule();

}  // namespace config_test
