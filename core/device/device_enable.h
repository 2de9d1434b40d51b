// Device enable, completion, reset and destruction, and where the device takes its PDL module
// query and graphics slot sources from (tests put doubles there).
#pragma once

#include "contracts/device/pdl_interface.h"
#include "core/device/slot_loading.h"

struct PDEV;
struct ConfigCreateParams;
struct DriverConfigInterface;

// The PDL module's query that DrvEnablePDEV asks; NULL restores the linked module's.
void DEV_SetPdlQuery(PFN_PDL_QueryInterface pfnQuery);
PFN_PDL_QueryInterface DEV_PdlQuery();
// Sources of the graphics slot table loaded at surface enable, reset and document continuation;
// NULL restores the driver's own.
void DEV_SetSlotSources(const SlotTableSources* pSources);
const SlotTableSources* DEV_SlotSources();

// The configuration object's creation that DrvEnablePDEV calls; NULL restores the library's.
using PFN_CreateConfig = DriverConfigInterface* (*)(const ConfigCreateParams* pParams, DWORD dwMode);
void DEV_SetConfigCreator(PFN_CreateConfig pfnCreate);

// Releases everything a device holds and destroys its private heap, in the fixed order of the
// device's end. Also the failure path of DrvEnablePDEV once the PDEV exists.
void DEV_DestroyPDEV(PDEV* pdev);

// The devmode property as a number of `cb` bytes (1, 2 or 4), zero-extended; FALSE when it cannot
// be read.
BOOL DEV_ReadDevmodeValue(PDEV* pdev, DWORD dwId, DWORD cb, DWORD* pdwValue);
