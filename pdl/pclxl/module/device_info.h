// What the engine learns of the device from this module: the capability word, the page geometry
// behind GDIINFO and DEVINFO, the printable area for the filter module, small device queries of
// the rendering layer, and the escapes of a job (support query, pass-through, and the private
// job-identity escapes through which the driver's user interface hands over its dialogs).
#pragma once

#include "contracts/host/printer_data_values.h"
#include "pdl/pclxl/media/page_geometry.h"
#include "plat/basetypes.h"

struct PDEV;
struct GDIINFO;
struct DEVINFO;
struct SURFOBJ;

inline constexpr ULONG kEscQueryEscSupport = 8;
inline constexpr ULONG kEscPassThrough = 19;
inline constexpr ULONG kEscIdentityQuery = 0x3000;
inline constexpr ULONG kEscIdentitySecure = 0x3001;
inline constexpr ULONG kEscIdentityLogin = 0x3002;
inline constexpr ULONG kEscIdentityMailbox = 0x3003;
inline constexpr ULONG kEscIdentityDestination = 0x3004;
inline constexpr DWORD kErrorInvalidParameter = 87;

// The 1612-byte record of the identity escapes; byte offsets of its fields.
inline constexpr DWORD kIdentityRecordBytes = 1612;
namespace idrec {
inline constexpr DWORD kPresent = 0;  // 1 secure print, 2 login, 4 mailbox, 8 destination
inline constexpr DWORD kSecureUser = 4;
inline constexpr DWORD kSecureUser2 = 70;
inline constexpr DWORD kSecurePassword = 136;
inline constexpr DWORD kSecureOk = 204;
inline constexpr DWORD kSecureOption = 212;
inline constexpr DWORD kLoginUser = 216;
inline constexpr DWORD kLoginPassword = 282;
inline constexpr DWORD kPrinterName = 348;
inline constexpr DWORD kLoginOk = 1376;
inline constexpr DWORD kLoginSource = 1384;
inline constexpr DWORD kLoginMode = 1388;
inline constexpr DWORD kSecondLoginByte = 1389;
inline constexpr DWORD kDestinationNumber = 1392;
inline constexpr DWORD kDestinationName = 1394;
inline constexpr DWORD kDestinationOk = 1444;
inline constexpr DWORD kMailboxName = 1452;
inline constexpr DWORD kMailboxFlag = 1488;
inline constexpr DWORD kMailboxNumber = 1492;
inline constexpr DWORD kMailboxList = 1493;
inline constexpr DWORD kMailboxCount = 1593;
inline constexpr DWORD kMailboxSecondFlag = 1600;
inline constexpr DWORD kMailboxOk = 1604;
}  // namespace idrec
// Present-flag bit of escape 0x3000: a login password is stored. The password itself never
// leaves the driver; a dialog that returns an empty one keeps the stored one.
inline constexpr DWORD kIdentityLoginPasswordStored = 0x10;

BOOL PDL_GetCapsBlock(PDEV* pdev, ULONG size, DWORD* block);
// After the page transform turned the devmode to the device page's orientation: the page this
// module describes, clips to and places its items on is that device page from then on.
BOOL PDL_OrientationChanged(PDEV* pdev, PVOID pState, ULONG ulAngle);
BOOL PDL_FillGdiInfo(PDEV* pdev, ULONG size, GDIINFO* info);
BOOL PDL_FillDevInfo(PDEV* pdev, ULONG size, DEVINFO* info);
BOOL PDL_GetPrintableArea(PDEV* pdev, PVOID record);
BOOL PDL_QueryDeviceInfo(PDEV* pdev, ULONG query, PVOID out);
ULONG PDL_Escape(PDEV* pdev, SURFOBJ* surface, ULONG escape, ULONG inSize, PVOID input, ULONG outSize, PVOID output,
                 DWORD* handled);
LONG PDL_QueryEscape(PDEV* pdev, ULONG escape, DWORD* handled);
