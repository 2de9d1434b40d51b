// What a configuration object is created from: the printer, its description file, the modules
// and devmode the caller brings, and the lock it shares with the caller.
#pragma once

#include "plat/basetypes.h"
#include "plat/sync.h"

struct DEVMODEW;

struct ConfigCreateParams {
  HANDLE printer;
  PCWSTR printerName;
  HMODULE moduleA;
  HMODULE moduleB;
  const DEVMODEW* userDevmode;
  PCWSTR descriptionPath;
  HANDLE engineDevice;
  CRITICAL_SECTION* sharedLock;
};
