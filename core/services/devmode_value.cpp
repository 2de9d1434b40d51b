/*
 * Reads into a zeroed local first, so a value narrower than a DWORD is zero-extended and the
 * caller's variable stays untouched when the read fails.
 */
#include "core/services/devmode_value.h"

#include "contracts/config/driver_config_interface.h"
#include "contracts/device/pdev.h"

BOOL DEV_ReadDevmodeValue(PDEV* pdev, DWORD dwId, DWORD cb, DWORD* pdwValue) {
  DriverConfigInterface* config = pdev->pConfig;
  if (config == nullptr || config->GetDevmodeProperty == nullptr || pdwValue == nullptr) return FALSE;
  DWORD dwValue = 0;
  if (!config->GetDevmodeProperty(config, static_cast<DEVMODEW*>(pdev->pDevmode), dwId, &dwValue, cb)) return FALSE;
  *pdwValue = dwValue;
  return TRUE;
}
