// The print spooler as the driver sees it: printers opened by name, their information and
// devmode, the installed driver's files, jobs, typed printer data, forms, and the job's bytes.
//
// DEVMODEW is a stored format of 220 bytes whose fields all sit at their natural alignment, so the
// struct below has exactly the stored layout; code that receives devmode bytes from outside still
// reads them with DevmodeReadPublic, which checks the size it is given.
#pragma once

#include <cstddef>

#include "plat/basetypes.h"

// ---- Devmode (public part)
inline constexpr int CCHDEVICENAME = 32;
// Counts UTF-16 units, not bytes: the form name takes 32 * 2 = 64 bytes of the stored record, from
// offset 102 up to dmLogPixels at 166.
inline constexpr int CCHFORMNAME = 32;

// The public part of a devmode. A driver's private bytes follow it in the same block and are not
// declared here, so copying a DEVMODEW by value leaves them behind.
struct DEVMODEW {
  WCHAR dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  // Bytes of the public part alone. The private part starts dmSize bytes into the block, and the
  // whole block is dmSize + dmDriverExtra: 220 and 100 make 320. Use this value rather than sizeof
  // to find the private part, because an older record can have a shorter public part.
  WORD dmSize;
  WORD dmDriverExtra;
  // DM_* bits naming the members that carry a setting. A member whose bit is clear is to be
  // ignored whatever it holds, so setting a value means setting its bit too.
  DWORD dmFields;
  SHORT dmOrientation;
  SHORT dmPaperSize;
  // Length and width are in tenths of a millimetre, while forms use thousandths. A4 is 2970 by
  // 2100 here but 297000 by 210000 in FORM_INFO_1W, so converting a form size divides by 100; the
  // result must also fit a SHORT.
  SHORT dmPaperLength;
  SHORT dmPaperWidth;
  SHORT dmScale;
  SHORT dmCopies;
  SHORT dmDefaultSource;
  // A positive value is a resolution in dots per inch; negative values are the platform's
  // device-independent quality levels, so check the sign before using it as a number of dots.
  SHORT dmPrintQuality;
  SHORT dmColor;
  SHORT dmDuplex;
  SHORT dmYResolution;
  SHORT dmTTOption;
  SHORT dmCollate;
  // Thirteen SHORTs from offset 76 end at 76 + 26 = 102, and a WCHAR array needs only 2-byte
  // alignment, so it starts there without padding.
  WCHAR dmFormName[CCHFORMNAME];
  // This WORD at 166 brings the next offset to 168, a multiple of 4, so the DWORDs that follow
  // need no padding. Removing or widening it would shift them or open a gap.
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmNup;  // dmDisplayFlags on displays
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
};
using PDEVMODEW = DEVMODEW*;
using LPDEVMODEW = DEVMODEW*;

// Byte offsets of the stored format.
inline constexpr DWORD DEVMODEW_SIZE = 220;
// These offsets address raw bytes that may be unaligned or too short for a DEVMODEW pointer. Each
// is the previous offset plus that field's size, as 0 + 32 * 2 = 64 for the next one.
inline constexpr DWORD DMOFF_DEVICENAME = 0;
inline constexpr DWORD DMOFF_SPECVERSION = 64;
inline constexpr DWORD DMOFF_DRIVERVERSION = 66;
inline constexpr DWORD DMOFF_SIZE = 68;
inline constexpr DWORD DMOFF_DRIVEREXTRA = 70;
inline constexpr DWORD DMOFF_FIELDS = 72;
inline constexpr DWORD DMOFF_ORIENTATION = 76;
inline constexpr DWORD DMOFF_PAPERSIZE = 78;
inline constexpr DWORD DMOFF_PAPERLENGTH = 80;
inline constexpr DWORD DMOFF_PAPERWIDTH = 82;
inline constexpr DWORD DMOFF_SCALE = 84;
inline constexpr DWORD DMOFF_COPIES = 86;
inline constexpr DWORD DMOFF_DEFAULTSOURCE = 88;
inline constexpr DWORD DMOFF_PRINTQUALITY = 90;
inline constexpr DWORD DMOFF_COLOR = 92;
inline constexpr DWORD DMOFF_DUPLEX = 94;
inline constexpr DWORD DMOFF_YRESOLUTION = 96;
inline constexpr DWORD DMOFF_TTOPTION = 98;
inline constexpr DWORD DMOFF_COLLATE = 100;
inline constexpr DWORD DMOFF_FORMNAME = 102;
inline constexpr DWORD DMOFF_LOGPIXELS = 166;
inline constexpr DWORD DMOFF_BITSPERPEL = 168;
inline constexpr DWORD DMOFF_PELSWIDTH = 172;
inline constexpr DWORD DMOFF_PELSHEIGHT = 176;
inline constexpr DWORD DMOFF_NUP = 180;
inline constexpr DWORD DMOFF_DISPLAYFREQUENCY = 184;
inline constexpr DWORD DMOFF_ICMMETHOD = 188;
inline constexpr DWORD DMOFF_ICMINTENT = 192;
inline constexpr DWORD DMOFF_MEDIATYPE = 196;
inline constexpr DWORD DMOFF_DITHERTYPE = 200;
inline constexpr DWORD DMOFF_RESERVED1 = 204;
inline constexpr DWORD DMOFF_RESERVED2 = 208;
inline constexpr DWORD DMOFF_PANNINGWIDTH = 212;
inline constexpr DWORD DMOFF_PANNINGHEIGHT = 216;

// The size and five offsets are checked at compile time, so padding or a resized member stops the
// build instead of changing the stored format. The other DMOFF constants are not compared here and
// must be kept in step with the struct by hand.
static_assert(sizeof(DEVMODEW) == DEVMODEW_SIZE, "DEVMODEW is a 220-byte stored format");
static_assert(offsetof(DEVMODEW, dmFields) == DMOFF_FIELDS);
static_assert(offsetof(DEVMODEW, dmFormName) == DMOFF_FORMNAME);
static_assert(offsetof(DEVMODEW, dmBitsPerPel) == DMOFF_BITSPERPEL);
static_assert(offsetof(DEVMODEW, dmICMMethod) == DMOFF_ICMMETHOD);
// The last member starts at 216 and takes 4 bytes, which gives 220: together with the size check
// this rules out padding at the end.
static_assert(offsetof(DEVMODEW, dmPanningHeight) == DMOFF_PANNINGHEIGHT);

// Reads the public part field by field from stored bytes; fields beyond `size` (an older, shorter
// public part) are left zero. FALSE when `size` cannot hold even dmFields.
BOOL DevmodeReadPublic(const BYTE* bytes, SIZE_T size, DEVMODEW* out);
// Writes the 220-byte public part field by field, little-endian.
void DevmodeWritePublic(const DEVMODEW* devmode, BYTE* out);

// dmFields bits.
inline constexpr DWORD DM_ORIENTATION = 0x00000001;
inline constexpr DWORD DM_PAPERSIZE = 0x00000002;
inline constexpr DWORD DM_PAPERLENGTH = 0x00000004;
inline constexpr DWORD DM_PAPERWIDTH = 0x00000008;
inline constexpr DWORD DM_SCALE = 0x00000010;
// DEVMODEW above declares no position member for this bit; on the platform it belongs to the
// display form of the record, which lays a position over the paper fields.
inline constexpr DWORD DM_POSITION = 0x00000020;
inline constexpr DWORD DM_NUP = 0x00000040;
inline constexpr DWORD DM_COPIES = 0x00000100;
inline constexpr DWORD DM_DEFAULTSOURCE = 0x00000200;
inline constexpr DWORD DM_PRINTQUALITY = 0x00000400;
inline constexpr DWORD DM_COLOR = 0x00000800;
inline constexpr DWORD DM_DUPLEX = 0x00001000;
inline constexpr DWORD DM_YRESOLUTION = 0x00002000;
inline constexpr DWORD DM_TTOPTION = 0x00004000;
inline constexpr DWORD DM_COLLATE = 0x00008000;
inline constexpr DWORD DM_FORMNAME = 0x00010000;
inline constexpr DWORD DM_LOGPIXELS = 0x00020000;
inline constexpr DWORD DM_BITSPERPEL = 0x00040000;
inline constexpr DWORD DM_PELSWIDTH = 0x00080000;
inline constexpr DWORD DM_PELSHEIGHT = 0x00100000;
// Refers to the same DWORD at offset 180 as DM_NUP, so which of the two bits is set decides how
// dmNup is read.
inline constexpr DWORD DM_DISPLAYFLAGS = 0x00200000;
inline constexpr DWORD DM_DISPLAYFREQUENCY = 0x00400000;
inline constexpr DWORD DM_ICMMETHOD = 0x00800000;
inline constexpr DWORD DM_ICMINTENT = 0x01000000;
inline constexpr DWORD DM_MEDIATYPE = 0x02000000;
inline constexpr DWORD DM_DITHERTYPE = 0x04000000;
inline constexpr DWORD DM_PANNINGWIDTH = 0x08000000;
inline constexpr DWORD DM_PANNINGHEIGHT = 0x10000000;

// The orientation, colour and duplex values start at 1, so a zero-filled member matches none of
// them.
inline constexpr SHORT DMORIENT_PORTRAIT = 1;
inline constexpr SHORT DMORIENT_LANDSCAPE = 2;
inline constexpr SHORT DMCOLOR_MONOCHROME = 1;
inline constexpr SHORT DMCOLOR_COLOR = 2;
inline constexpr SHORT DMDUP_SIMPLEX = 1;
// Vertical binds along the long edge of a portrait page, horizontal along the short edge.
inline constexpr SHORT DMDUP_VERTICAL = 2;
inline constexpr SHORT DMDUP_HORIZONTAL = 3;
inline constexpr SHORT DMPAPER_LETTER = 1;
inline constexpr SHORT DMPAPER_A4 = 9;
// Paper numbers from here up are the driver's own; lower ones are the platform's standard sizes.
inline constexpr SHORT DMPAPER_USER = 256;
inline constexpr SHORT DMBIN_AUTO = 7;

// ---- Printers
using PSECURITY_DESCRIPTOR = void*;

struct PRINTER_DEFAULTSW {
  LPWSTR pDatatype;
  LPDEVMODEW pDevMode;
  DWORD DesiredAccess;
};
using LPPRINTER_DEFAULTSW = PRINTER_DEFAULTSW*;

inline constexpr DWORD PRINTER_ACCESS_ADMINISTER = 0x00000004;
inline constexpr DWORD PRINTER_ACCESS_USE = 0x00000008;
// The standard rights 0x000F0000 combined with administer (0x4) and use (0x8).
inline constexpr DWORD PRINTER_ALL_ACCESS = 0x000F000C;

struct PRINTER_INFO_1W {
  DWORD Flags;
  LPWSTR pDescription;
  LPWSTR pName;
  LPWSTR pComment;
};
struct PRINTER_INFO_2W {
  LPWSTR pServerName;
  LPWSTR pPrinterName;
  LPWSTR pShareName;
  LPWSTR pPortName;
  LPWSTR pDriverName;
  LPWSTR pComment;
  LPWSTR pLocation;
  LPDEVMODEW pDevMode;
  LPWSTR pSepFile;
  LPWSTR pPrintProcessor;
  LPWSTR pDatatype;
  LPWSTR pParameters;
  PSECURITY_DESCRIPTOR pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  // StartTime and UntilTime are minutes after midnight UTC, not clock times: 90 means 01:30.
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
};
// The printer name comes before the server name, the reverse of level 2, so reading a buffer with
// the wrong level's struct swaps them.
struct PRINTER_INFO_4W {
  LPWSTR pPrinterName;
  LPWSTR pServerName;
  DWORD Attributes;
};
struct PRINTER_INFO_5W {
  LPWSTR pPrinterName;
  LPWSTR pPortName;
  DWORD Attributes;
  DWORD DeviceNotSelectedTimeout;
  DWORD TransmissionRetryTimeout;
};
// Level 8: the global default devmode; level 9: the user's devmode (NULL when the user has none).
struct PRINTER_INFO_8W {
  LPDEVMODEW pDevMode;
};
// Same layout as level 8; only the Level argument tells which devmode is meant.
struct PRINTER_INFO_9W {
  LPDEVMODEW pDevMode;
};
inline constexpr DWORD PRINTER_ATTRIBUTE_LOCAL = 0x00000040;
inline constexpr DWORD PRINTER_ATTRIBUTE_DEFAULT = 0x00000004;

// ---- Drivers
struct DRIVER_INFO_1W {
  LPWSTR pName;
};
// These six members open levels 3 to 6 as well, in the same order and with the same types. Past
// pConfigFile the levels differ.
struct DRIVER_INFO_2W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
};
struct DRIVER_INFO_3W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
  LPWSTR pHelpFile;
  LPWSTR pDependentFiles;   // NUL-separated, ending with an empty string
  LPWSTR pMonitorName;
  LPWSTR pDefaultDataType;
};
struct DRIVER_INFO_4W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
  LPWSTR pHelpFile;
  LPWSTR pDependentFiles;
  LPWSTR pMonitorName;
  LPWSTR pDefaultDataType;
  LPWSTR pszzPreviousNames;
};
// Not an extension of level 4: after pConfigFile come three DWORDs where levels 3, 4 and 6 have
// string pointers.
struct DRIVER_INFO_5W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
  DWORD dwDriverAttributes;
  DWORD dwConfigVersion;
  DWORD dwDriverVersion;
};
struct DRIVER_INFO_6W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
  LPWSTR pHelpFile;
  LPWSTR pDependentFiles;
  LPWSTR pMonitorName;
  LPWSTR pDefaultDataType;
  LPWSTR pszzPreviousNames;
  FILETIME ftDriverDate;
  ULONGLONG dwlDriverVersion;
  LPWSTR pszMfgName;
  LPWSTR pszOEMUrl;
  LPWSTR pszHardwareID;
  LPWSTR pszProvider;
};

// ---- Jobs
struct JOB_INFO_1W {
  DWORD JobId;
  LPWSTR pPrinterName;
  LPWSTR pMachineName;
  LPWSTR pUserName;
  LPWSTR pDocument;
  LPWSTR pDatatype;
  // Status text, to be looked at before Status; when it is NULL the Status bits describe the job.
  LPWSTR pStatus;
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD TotalPages;
  DWORD PagesPrinted;
  SYSTEMTIME Submitted;
};
struct JOB_INFO_2W {
  DWORD JobId;
  LPWSTR pPrinterName;
  LPWSTR pMachineName;
  LPWSTR pUserName;
  LPWSTR pDocument;
  LPWSTR pNotifyName;
  LPWSTR pDatatype;
  LPWSTR pPrintProcessor;
  LPWSTR pParameters;
  LPWSTR pDriverName;
  LPDEVMODEW pDevMode;
  LPWSTR pStatus;
  PSECURITY_DESCRIPTOR pSecurityDescriptor;
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD TotalPages;
  DWORD Size;
  SYSTEMTIME Submitted;
  DWORD Time;
  DWORD PagesPrinted;
};
struct JOB_INFO_3 {
  DWORD JobId;
  DWORD NextJobId;
  DWORD Reserved;
};
// Job status values are bits that can be combined, so test them with &: a job both spooling and
// printing has 0x18.
inline constexpr DWORD JOB_STATUS_PRINTING = 0x00000010;
inline constexpr DWORD JOB_STATUS_SPOOLING = 0x00000008;
inline constexpr DWORD JOB_STATUS_PRINTED = 0x00000080;
inline constexpr DWORD JOB_STATUS_DELETED = 0x00000100;

struct DOC_INFO_1W {
  LPWSTR pDocName;
  LPWSTR pOutputFile;
  LPWSTR pDatatype;
};

// ---- Forms (sizes in thousandths of a millimetre)
struct FORM_INFO_1W {
  DWORD Flags;
  LPWSTR pName;
  SIZEL Size;
  // Edges measured from the sheet's top left corner, not margin widths. A4 with 5 mm margins has
  // left 5000, top 5000, right 205000 and bottom 292000.
  RECTL ImageableArea;
};
// Zero, so it cannot be tested with &; compare Flags for equality.
inline constexpr DWORD FORM_USER = 0x00000000;
inline constexpr DWORD FORM_BUILTIN = 0x00000001;
inline constexpr DWORD FORM_PRINTER = 0x00000002;

// ---- Calls. Size queries: with no buffer or one too small the call fails with
// ERROR_INSUFFICIENT_BUFFER and stores the size needed. Printer-data calls return the error code.
BOOL OpenPrinterW(LPCWSTR pPrinterName, HANDLE* phPrinter, LPPRINTER_DEFAULTSW pDefault);
BOOL ClosePrinter(HANDLE hPrinter);
// Level selects the PRINTER_INFO struct written to pPrinter. Its strings and devmode lie in the
// same buffer behind the struct, so sizeof is not enough for cbBuf, and the pointers end with the
// buffer.
BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);
// Levels 2 (devmode, comment, location), 8 and 9 (devmodes); level 0 takes a command only.
BOOL SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command);
BOOL GetPrinterDriverW(HANDLE hPrinter, LPCWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                       LPDWORD pcbNeeded);
// Level 1 fills the buffer with a plain path string rather than a struct; cbBuf and pcbNeeded
// still count bytes, two per character.
BOOL GetPrinterDriverDirectoryW(LPCWSTR pName, LPCWSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory,
                                DWORD cbBuf, LPDWORD pcbNeeded);
BOOL GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded);
// Success is zero here, so a test written for the BOOL calls reads the result backwards.
DWORD GetPrinterDataW(HANDLE hPrinter, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                      LPDWORD pcbNeeded);
// cbData counts bytes and, for string types, includes the terminator: "AB" takes 6.
DWORD SetPrinterDataW(HANDLE hPrinter, LPCWSTR pValueName, DWORD Type, const BYTE* pData, DWORD cbData);
DWORD DeletePrinterDataW(HANDLE hPrinter, LPCWSTR pValueName);
// Fills an array of FORM_INFO_1W with their names stored after it, so take the count from
// pcReturned, not from the buffer size divided by the struct size.
BOOL EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned);
// Returns the job id, 0 on failure.
DWORD StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo);
BOOL StartPagePrinter(HANDLE hPrinter);
BOOL EndPagePrinter(HANDLE hPrinter);
// A failing write may still have accepted part of its bytes, so sending the whole buffer again can
// repeat data in the job.
BOOL WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten);
BOOL EndDocPrinter(HANDLE hPrinter);
BOOL AbortPrinter(HANDLE hPrinter);
