// Host interface slots 28..38: the spooler-handle layer handed to the model option module.
#pragma once

#include "contracts/config/host_interface.h"

// Declares the spooler calls offered to the option module, each taking the host interface ahead of
// arguments that largely follow the Windows spooler functions. Printer handles come from
// HOST_OpenPrinter and go back through HOST_ClosePrinter.
BOOL HOST_OpenPrinter(HostInterface* host, PWSTR name, HANDLE* printer, PRINTER_DEFAULTSW* defaults);
BOOL HOST_ClosePrinter(HostInterface* host, HANDLE printer);
BOOL HOST_SetPrinter(HostInterface* host, HANDLE printer, DWORD level, BYTE* data, DWORD command);
BOOL HOST_GetPrinter(HostInterface* host, HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed);
BOOL HOST_GetPrinterDriver(HostInterface* host, HANDLE printer, PWSTR environment, DWORD level, BYTE* buffer,
                           DWORD size, DWORD* needed);
// The three plain printer-data calls return a DWORD, as their Windows namesakes do, where zero
// means success; the other calls here return BOOL.
DWORD HOST_SetPrinterData(HostInterface* host, HANDLE printer, PCWSTR name, DWORD type, const BYTE* data, DWORD size);
DWORD HOST_GetPrinterData(HostInterface* host, HANDLE printer, PCWSTR name, DWORD* type, BYTE* buffer, DWORD size,
                          DWORD* needed);
DWORD HOST_DeletePrinterData(HostInterface* host, HANDLE printer, PCWSTR name);
BOOL HOST_WritePrinterDataEx(HostInterface* host, HANDLE printer, DWORD reserved, PCWSTR name, const BYTE* data,
                             DWORD size, DWORD code);
// Unlike the write call, size is passed by pointer here.
BOOL HOST_ReadPrinterDataEx(HostInterface* host, HANDLE printer, DWORD reserved, PCWSTR name, BYTE* buffer, DWORD* size,
                            DWORD code);
BOOL HOST_GetOsVersionKind(HostInterface* host, void* versionRecord);
