// What the job-ticket writers read of the running job, with the neutral value outside a run:
// the copy count, the special-job flag, the sheet's brand-media id, the paper-256 flag, the job
// identity, the spooler's job id and machine name, the computer name and the client identifier,
// all from the view of the job header's run (JobView); the tab-stock test and the N-up
// orientation of the PDL module; and the shared line writers.
#pragma once

#include "model/profiles/profile_device.h"
#include "plat/basetypes.h"

LONG TKT_Copies(PDEV* device);  // 1
BYTE TKT_SpecialJob(PDEV* device);
USHORT TKT_BrandMediaId(PDEV* device);
DWORD TKT_Paper256(PDEV* device);
DWORD TKT_JobIdentity(PDEV* device);
// PDL_IsTabStock, the tab-stock test of the model profiles.
BOOL TKT_IsTabStock(PDEV* device, USHORT mediaType, USHORT brandMediaId);
// PDL_NupOrientation: for the N-up layouts 1, 2 and 7 to 14 (the page's nupLayout) 2 for 1 and 1
// for any other value; else the orientation unchanged.
SHORT TKT_NupOrientation(PDEV* device, SHORT orientation);
DWORD TKT_JobId(PDEV* device);
// Machine name of the job's information record (level 2), terminated within `chars`; FALSE when
// missing.
BOOL TKT_JobMachineName(PDEV* device, WCHAR* buffer, DWORD chars);
// The computer's name, terminated within *chars (then its length); FALSE when it does not fit.
BOOL TKT_ComputerName(PDEV* device, WCHAR* buffer, DWORD* chars);
const char* TKT_ClientIdentifier(PDEV* device);  // always 32 hexadecimal digits

// Block and property readers (a 16-bit signed field is returned sign-extended).
inline DWORD TKT_Settings(PDEV* d, const SettingsField& field, DWORD index = 0) {
  return PRF_SettingsField(d, field, index);
}
inline LONG TKT_SettingsSigned16(PDEV* d, const SettingsField& field, DWORD index = 0) {
  return static_cast<SHORT>(static_cast<USHORT>(PRF_SettingsField(d, field, index)));
}
inline DWORD TKT_Private(PDEV* d, const PrivateField& field) { return PRF_PrivateField(d, field); }
inline DWORD TKT_Prop(PDEV* d, DWORD number, DWORD width) { return PRF_DevmodeProperty(d, number, width); }
SHORT TKT_Orientation(PDEV* device);
// Property 116; a user-defined size counts as Letter when the paper-256 flag is 1.
DWORD TKT_PaperSizeAsLetter(PDEV* device);
// Page `i` (0..99) of InsertPages, bits `shift`..`shift`+9.
DWORD TKT_InsertPage(PDEV* device, int i, int shift);
// A count of InsertPages entries, held to the 100 entries of the array.
DWORD TKT_InsertCount(PDEV* device, const SettingsField& countField);

// "%04X%04X" of the brand-media id, then the media type itself when the brand is set, else its
// code in the media-type map.
void TKT_MediumIdentifier(PDEV* device, USHORT brand, USHORT mediaType, char out[9]);

// Line writers. Prefix "@PJL COMMENT KYRPJL SET ", then the text; the line ends in LF when the
// newline travels as a string argument and in CR LF when it is part of the format.
inline constexpr char kTicketPrefix[] = "@PJL COMMENT KYRPJL SET ";
void TKT_Line(PDEV* device, const char* keyValue);                         // LF
void TKT_Number(PDEV* device, const char* keyWithEquals, LONG value);      // LF
void TKT_LineCrLf(PDEV* device, const char* keyValue);                     // CR LF
void TKT_NumberCrLf(PDEV* device, const char* keyWithEquals, LONG value);  // CR LF
// The text unchanged through the run's raw string writer; outside a run as one string argument
// of PJL_Printf.
void TKT_WriteString(PDEV* device, const char* text);

// Writes zeros that the compiler keeps: for buffers that held a secret.
void TKT_Wipe(void* buffer, size_t bytes);
