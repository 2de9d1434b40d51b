// The calling convention of the fax module: GetFaxJobLanguageInfo2 fills an exchange record with
// the fax job language's record (name and values) and a data block with its entries, the fax
// recipients. The driver side (fax_language_interface.cpp) and the module
// (platform/modules/fax_language) both build on this header. Words are little-endian.
#pragma once

#include <cstddef>

#include "plat/basetypes.h"

inline constexpr WCHAR FAX_MODULE_NAME[] = u"KYWFQRN.DLL";
inline constexpr char FAX_LANGUAGE_EXPORT[] = "GetFaxJobLanguageInfo2";

// Exchange record.
inline constexpr size_t FAXX_RECORD_BYTES = 60;
inline constexpr size_t FAXX_SIZE = 0;          // u16, FAXX_RECORD_BYTES, set by the driver
inline constexpr size_t FAXX_ENTRY_SIZE = 2;    // u16, FAXD_ENTRY_BYTES, set by the driver
inline constexpr size_t FAXX_DATA_BYTES = 8;    // u32, size of the data block
inline constexpr size_t FAXX_VALUE1 = 12;       // i16, major version of the header
inline constexpr size_t FAXX_VALUE2 = 14;       // i16, minor version
inline constexpr size_t FAXX_UNEXPOSED = 16;    // i16
inline constexpr size_t FAXX_ENTRY_COUNT = 18;  // i16
inline constexpr size_t FAXX_VALUE5 = 20;       // i16, transmission resolution in dpi
inline constexpr size_t FAXX_VALUE6 = 22;       // i16, redial attempts
inline constexpr size_t FAXX_VALUE7 = 24;       // u32, delay before sending, minutes
inline constexpr size_t FAXX_NAME = 28;         // ANSI, the language's name
inline constexpr size_t FAXX_NAME_BYTES = 28;
inline constexpr size_t FAXX_VALUE8 = 56;  // i16, cover page (1) or none (0)

// Data block: a 2-byte head, then one entry per recipient.
inline constexpr size_t FAXD_HEAD_BYTES = 2;
inline constexpr size_t FAXD_ENTRY_BYTES = 202;
inline constexpr size_t FAXD_NAME = 0;  // recipient's name, 88 bytes
inline constexpr size_t FAXD_NAME_BYTES = 88;
inline constexpr size_t FAXD_NUMBER = 88;  // fax number, 40 bytes
inline constexpr size_t FAXD_NUMBER_BYTES = 40;
inline constexpr size_t FAXD_SUBADDRESS = 128;  // 24 bytes
inline constexpr size_t FAXD_COMPANY = 152;     // 24 bytes
inline constexpr size_t FAXD_DEPARTMENT = 176;  // 24 bytes
inline constexpr size_t FAXD_SHORT_BYTES = 24;

// The module's recipient list: HKEY_CURRENT_USER\<FAX_RECIPIENTS_KEY>, value FAX_RECIPIENTS_VALUE,
// a REG_MULTI_SZ of "number;name;subaddress;company;department" lines (fields after the number
// may be left out).
inline constexpr WCHAR FAX_RECIPIENTS_KEY[] = u"Software\\Kyrel\\FaxJobLanguage";
inline constexpr WCHAR FAX_RECIPIENTS_VALUE[] = u"Recipients";
// The most recipients one fax job goes to, and the largest list value the module reads: a list
// beyond either is refused whole, since a fax that reaches only some recipients is lost to the rest.
inline constexpr size_t FAX_MAX_RECIPIENTS = 16;
inline constexpr size_t FAX_MAX_RECIPIENT_LIST_BYTES = 64 * 1024;

// (settings or null, exchange record, data block or null, reserved u32 set to 0) -> non-zero on
// success. Without a data block only the exchange record (its data size too) is filled.
using PFN_GetFaxJobLanguageInfo2 = BOOL (*)(const BYTE* pSettings, BYTE* pExchange, BYTE* pData, DWORD* pReserved);
