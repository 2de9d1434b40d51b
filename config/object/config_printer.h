// What the configuration object asks of the printer through the spooler: the printer handle,
// the installed driver's paths and description file, printer-data values, the spooler forms and
// the printer's own devmode. Failures are reported as FALSE, null or the given default.
#pragma once

#include "plat/basetypes.h"

struct ConfigObject;
struct DEVMODEW;
struct HostInterface;
struct PRINTER_DEFAULTSW;

void CFG_ClosePrinterIfOwned(ConfigObject* object);
// TRUE when the handle in use is an emulated handle of a kind other than 4 (no spooler forms).
BOOL CFG_PrinterHasNoForms(ConfigObject* object);
// TRUE when the handle in use is a real spooler handle (not an emulated one).
BOOL CFG_IsRealPrinterHandle(ConfigObject* object);

DWORD DM_ReadPrinterDword(ConfigObject* object, PCWSTR name, DWORD defaultValue);
BOOL DM_WritePrinterDword(ConfigObject* object, PCWSTR name, DWORD value);
// A string value of at most capacity - 1 characters into buffer; FALSE (and the default in the
// buffer) when it cannot be read.
BOOL CFG_ReadPrinterString(ConfigObject* object, PCWSTR name, PCWSTR defaultValue, PWSTR buffer, DWORD capacity);
// A DWORD or a chunked binary value with the spooler layer's value code.
BOOL CFG_WritePrinterDwordCode(ConfigObject* object, PCWSTR name, DWORD value, DWORD code);
BOOL CFG_WritePrinterChunked(ConfigObject* object, PCWSTR name, const BYTE* data, DWORD size, DWORD code);

// Reads the forms once into the object (forms buffer, size and count).
BOOL DM_LoadForms(ConfigObject* object);

// The installed driver's data file, or its last dependent description file.
BOOL CFG_FindDescriptionFile(ConfigObject* object, PWSTR buffer, DWORD capacity);

// A heap copy of the printer's own devmode (dmSize + dmDriverExtra bytes) or null.
DEVMODEW* CFG_GetPrinterDevmode(ConfigObject* object, DWORD* size);
