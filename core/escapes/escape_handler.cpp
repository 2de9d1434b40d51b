// The core's escape handler. Escapes come straight from applications: every count and size is
// checked against the buffer it describes before a byte is read or written.
#include "core/escapes/escape_handler.h"

#include <algorithm>
#include <cstring>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_layout.h"
#include "contracts/config/devmode_items.h"
#include "contracts/config/driver_config_interface.h"
#include "config/qmd/qmd_query.h"
#include "contracts/device/driver_services.h"
#include "contracts/device/pdev.h"
#include "plat/codepage.h"
#include "plat/heap.h"
#include "plat/kernel.h"
#include "core/services/service_functions.h"

namespace {

// The same bit pattern as the -1 of ESC_QuerySupport once it is cast to ULONG, so a caller sees
// one failure value from both routes.
constexpr ULONG kFailed = 0xFFFFFFFFu;

// Tested in the live devmode by ESC_QuerySupport: without this bit the pass-through escape counts
// as unsupported.
constexpr DWORD kRenderingFlagPassThrough = 0x20000;
constexpr DWORD kWatermarkFlagOn = 0x1;
constexpr DWORD kDescTechnology = 0x3010002;
// Bounds the scan of the description's string, so at most 63 characters and a terminator, 64 bytes
// in all, reach the application.
constexpr size_t kTechnologyMaxChars = 63;

// The first DWORD of the watermark input picks the operation; a value other than these two gives
// 0.
constexpr DWORD kWatermarkRead = 1;
constexpr DWORD kWatermarkWrite = 2;

// The first DWORD of the devmode input picks one of these. Only the set operation reads further
// input; the others answer through the output buffer.
constexpr DWORD kDevmodeGetSize = 1;
constexpr DWORD kDevmodeGet = 2;
constexpr DWORD kDevmodeSet = 3;
constexpr DWORD kDevmodeGetExportSize = 4;
constexpr DWORD kDevmodeExport = 5;

// One character of the device's text buffer stays free for the terminator.
constexpr DWORD kUserNameMaxWideChars = PDEV_ESCAPE_TEXT_CHARS - 1;

// Views an escape's input as a bounded byte record.
struct Input {
  const BYTE* p;
  ULONG cb;
  // The offset is compared first and then subtracted, so a large offset cannot wrap the sum. With
  // cb 6, a 4-byte field at offset 4 fails because 6 - 4 = 2. U32 and U16 check nothing
  // themselves, so a successful Has for the same bytes must come before them.
  bool Has(ULONG offset, ULONG cbField) const { return p != nullptr && cb >= offset && cb - offset >= cbField; }
  DWORD U32(ULONG offset) const {
    // Assembled byte by byte because the application's buffer may have any alignment. The top byte
    // is widened before the shift, since 0x80 shifted by 24 does not fit a signed int.
    return p[offset] | (p[offset + 1] << 8) | (p[offset + 2] << 16) | (static_cast<DWORD>(p[offset + 3]) << 24);
  }
  DWORD U16(ULONG offset) const { return p[offset] | (p[offset + 1] << 8); }
};

// Sets the last error and yields the failure value in one expression, for use in a return
// statement.
ULONG Invalid() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return kFailed;
}

// Copied with memcpy because the output buffer need not be aligned; the caller has already checked
// that four bytes fit.
void PutU32(PVOID pvOut, DWORD v) { std::memcpy(pvOut, &v, sizeof(v)); }

DriverConfigInterface* Config(PDEV* pdev) { return pdev->pConfig; }

// When the configuration, its entry or the devmode is missing, false comes back before *pValue is
// touched, so callers start from a value of their own.
bool ReadDevmodeWord(PDEV* pdev, DWORD id, DWORD* pValue) {
  DriverConfigInterface* config = Config(pdev);
  if (config == nullptr || config->GetDevmodeProperty == nullptr || pdev->pDevmode == nullptr) return false;
  *pValue = 0;
  return config->GetDevmodeProperty(config, static_cast<DEVMODEW*>(pdev->pDevmode), id, pValue, sizeof(DWORD)) != FALSE;
}

// What comes back depends on the id: MaxCopies takes it as a number, GetTechnology as a pointer to
// a string. Zero serves both as "nothing there".
ULONG_PTR DescProperty(PDEV* pdev, DWORD id) {
  DriverConfigInterface* config = Config(pdev);
  if (config == nullptr || config->GetDescProperty == nullptr) return 0;
  return config->GetDescProperty(config, id);
}

DWORD MaxCopies(PDEV* pdev) { return static_cast<DWORD>(DescProperty(pdev, QMD_PROP_MAX_COPIES)); }

// Gives 0 without a configuration, which the devmode operations treat as having no devmode to
// move.
DWORD DevmodeSize(PDEV* pdev) {
  DriverConfigInterface* config = Config(pdev);
  return config != nullptr && config->GetDevmodeSize != nullptr ? config->GetDevmodeSize(config) : 0;
}

// For the copy-count escape the answer is the printer's maximum rather than 1, so a device that
// allows 99 copies answers 99. Any other code gets a plain 1 or 0.
ULONG QueryEscSupport(PDEV* pdev, Input in) {
  if (!in.Has(0, sizeof(DWORD))) return kFailed;
  const ULONG iQueried = in.U32(0);
  if (iQueried == ESC_SETCOPYCOUNT) return MaxCopies(pdev);
  return ESC_QuerySupport(pdev, iQueried) == 1 ? 1 : 0;
}

// The request is capped at the maximum first and raised to 1 last: with a maximum of 99, 150
// becomes 99 and 0 becomes 1. That order also yields 1 when the maximum is unknown and reads as 0.
// The output is optional, but one that is too short is refused before the device's count changes.
ULONG SetCopyCount(PDEV* pdev, Input in, ULONG cjOut, PVOID pvOut) {
  if (!in.Has(0, sizeof(DWORD))) return kFailed;
  if (pvOut != nullptr && cjOut < sizeof(DWORD)) return Invalid();
  const DWORD dwCopies = std::max<DWORD>(std::min(in.U32(0), MaxCopies(pdev)), 1);
  pdev->cCopies = static_cast<LONG>(dwCopies);
  if (pvOut != nullptr) PutU32(pvOut, dwCopies);
  return 1;
}

// The input is a 16-bit count followed by that many raw bytes. The first check guarantees two
// bytes, so the subtraction cannot wrap: with 10 bytes of input a count of 8 passes and 9 is
// refused.
ULONG PassThrough(PDEV* pdev, Input in) {
  if (!in.Has(0, sizeof(WORD))) return kFailed;
  const DWORD cb = in.U16(0);
  if (cb > in.cb - sizeof(WORD)) return Invalid();
  // After an abort the bytes are dropped but the full count is still reported, so the application
  // sees no failure.
  if (pdev->dwState & PDEV_STATE_OUTPUT_ABORTED) return cb;
  // The document buffer is flushed before the direct write, which keeps the raw bytes behind
  // output already collected there.
  if (!OUT_FlushDocBuffer(pdev)) return kFailed;
  return OUT_Write(pdev, in.p + sizeof(WORD), cb) ? cb : kFailed;
}

// A short buffer truncates instead of failing: "ABCDEF" into 4 bytes gives "ABC" and a terminator.
// Refusing a zero size up front is what makes cjOut - 1 valid. A device without the string answers
// with an empty one.
ULONG GetTechnology(PDEV* pdev, ULONG cjOut, PVOID pvOut) {
  if (pvOut == nullptr || cjOut == 0) return Invalid();
  const char* pszTechnology = reinterpret_cast<const char*>(DescProperty(pdev, kDescTechnology));
  const size_t cch = pszTechnology != nullptr ? strnlen(pszTechnology, kTechnologyMaxChars) : 0;
  const size_t cchCopied = std::min<size_t>(cch, cjOut - 1);
  if (cchCopied != 0) std::memcpy(pvOut, pszTechnology, cchCopied);
  static_cast<char*>(pvOut)[cchCopied] = 0;
  return 1;
}

// Returns four floats: width, height and the two physical offsets. Adding and then subtracting the
// offset leaves the resolution itself, for example 4760 + 100 - 100 = 4760, apart from float
// rounding on very large figures.
ULONG GetDeviceUnits(PDEV* pdev, ULONG cjOut, PVOID pvOut) {
  float units[4] = {};
  if (pvOut == nullptr || cjOut < sizeof(units)) return kFailed;
  const GDIINFO& g = pdev->GdiInfo;
  // The sum is taken as unsigned before it becomes a float, as the figures always were.
  units[0] = static_cast<float>(static_cast<ULONG>(g.ulHorzRes + static_cast<ULONG>(g.ptlPhysOffset.x))) -
             static_cast<float>(g.ptlPhysOffset.x);
  units[1] = static_cast<float>(static_cast<ULONG>(g.ulVertRes + static_cast<ULONG>(g.ptlPhysOffset.y))) -
             static_cast<float>(g.ptlPhysOffset.y);
  // Outside a started page both offsets stay at the zeros they were initialised with.
  if (pdev->dwState & PDEV_STATE_PAGE_STARTED) {
    units[2] = static_cast<float>(g.ptlPhysOffset.x);
    units[3] = static_cast<float>(g.ptlPhysOffset.y);
  }
  std::memcpy(pvOut, units, sizeof(units));
  return 1;
}

// The record is the watermark block followed by its extra word, moved field by field.
ULONG Watermark(PDEV* pdev, Input in, ULONG cjOut, PVOID pvOut) {
  if (!in.Has(0, sizeof(DWORD))) return 0;
  const DWORD dwOperation = in.U32(0);
  // Reading needs an output of exactly the record's size; a larger buffer is refused as well.
  if (dwOperation == kWatermarkRead) {
    if (pvOut == nullptr || cjOut != ESC_WATERMARK_RECORD_BYTES) return 0;
    BYTE* out = static_cast<BYTE*>(pvOut);
    std::memcpy(out, pdev->Watermark, PDEV_WATERMARK_BYTES);
    std::memcpy(out + PDEV_WATERMARK_BYTES, &pdev->dwWatermarkExtra, sizeof(DWORD));
    return 1;
  }
  if (dwOperation == kWatermarkWrite) {
    // A write carries the operation, the record size and then the record, so it needs at least 8 +
    // 232 = 240 bytes. All checks come before the first copy, so a refused write leaves the old
    // watermark whole.
    constexpr ULONG kRecordOffset = 2 * sizeof(DWORD);
    if (!in.Has(sizeof(DWORD), sizeof(DWORD)) || in.U32(sizeof(DWORD)) != ESC_WATERMARK_RECORD_BYTES) return 0;
    if (!in.Has(kRecordOffset, ESC_WATERMARK_RECORD_BYTES)) return 0;
    std::memcpy(pdev->Watermark, in.p + kRecordOffset, PDEV_WATERMARK_BYTES);
    std::memcpy(&pdev->dwWatermarkExtra, in.p + kRecordOffset + PDEV_WATERMARK_BYTES, sizeof(DWORD));
    return 1;
  }
  return 0;
}

// A devmode handed in by the application is outside input: it must be a whole devmode of this
// device in the live devmode's layout (same sizes, signature, PDL and block offsets, which every
// later lookup trusts), and its values come in through the merge, which replaces what the
// printer cannot use. Anything else is refused and the live devmode stays as it was.
bool MergeIncomingDevmode(PDEV* pdev, const BYTE* pbIn, DWORD cb) {
  DriverConfigInterface* config = Config(pdev);
  auto* live = static_cast<DEVMODEW*>(pdev->pDevmode);
  const DWORD cbLive = DevmodeSize(pdev);
  // Without a configuration cbLive is 0 and the call is refused here. Requiring cb to equal the
  // live size and reach the end of the header keeps the fixed-offset reads below inside both
  // devmodes.
  if (config == nullptr || config->MergeDevmode == nullptr || live == nullptr || cb != cbLive || cb < dmhdr::kEnd) {
    return false;
  }
  const BYTE* pbLive = DM_Bytes(live);
  // The two 16-bit sizes are added as DWORDs so the sum cannot wrap; 220 public and 1000 extra
  // bytes need cb to be 1220. With the next check, the extra size must match the live one too.
  if (static_cast<DWORD>(DM_LoadU16(pbIn + dmpub::kSize)) + DM_LoadU16(pbIn + dmpub::kDriverExtra) != cb) return false;
  if (DM_LoadU16(pbIn + dmpub::kSize) != DM_LoadU16(pbLive + dmpub::kSize)) return false;
  if (std::memcmp(pbIn + dmhdr::kSignature, pbLive + dmhdr::kSignature, dmhdr::kSignatureBytes) != 0) return false;
  for (DWORD at : {dmhdr::kPrivateSize, dmhdr::kVersion, dmhdr::kFixedSize, dmhdr::kSettingsSize, dmhdr::kPdlId,
                   dmhdr::kExtensionSize, dmhdr::kHeaderKind}) {
    if (DM_LoadU16(pbIn + at) != DM_LoadU16(pbLive + at)) return false;
  }
  if (std::memcmp(pbIn + dmhdr::kOffsetTable, pbLive + dmhdr::kOffsetTable, dmhdr::kEnd - dmhdr::kOffsetTable) != 0) {
    return false;
  }
  // The merge works on two copies: the application's bytes, and a duplicate of the live devmode
  // that receives the result. The live devmode is overwritten only after success, so a merge that
  // fails halfway cannot leave it mixed.
  auto* incoming = static_cast<DEVMODEW*>(HeapAlloc(pdev->hHeap, 0, cb));
  auto* merged = static_cast<DEVMODEW*>(HeapAlloc(pdev->hHeap, 0, cb));
  bool bMerged = false;
  if (incoming != nullptr && merged != nullptr) {
    std::memcpy(incoming, pbIn, cb);
    std::memcpy(merged, live, cb);
    bMerged = config->MergeDevmode(config, incoming, merged, 0) != FALSE;
    if (bMerged) std::memcpy(live, merged, cb);
  } else {
    pdev->dwState |= PDEV_STATE_ALLOC_FAILED;
  }
  if (incoming != nullptr) HeapFree(pdev->hHeap, 0, incoming);
  if (merged != nullptr) HeapFree(pdev->hHeap, 0, merged);
  return bMerged;
}

// ESC_Dispatch lets this escape through only when ESC_QuerySupport has seen a live devmode, so the
// cases below use it without testing it again. Refusals return 0 and set no error here.
ULONG Devmode(PDEV* pdev, Input in, ULONG cjOut, PVOID pvOut) {
  DriverConfigInterface* config = Config(pdev);
  if (config == nullptr || !in.Has(0, sizeof(DWORD))) return 0;
  auto* devmode = static_cast<DEVMODEW*>(pdev->pDevmode);
  switch (in.U32(0)) {
    case kDevmodeGetSize:
      if (pvOut == nullptr || cjOut != sizeof(DWORD)) return 0;
      PutU32(pvOut, DevmodeSize(pdev));
      return 1;
    case kDevmodeGet: {
      const DWORD cb = DevmodeSize(pdev);
      if (pvOut == nullptr || cb == 0 || cjOut < cb) return 0;
      std::memcpy(pvOut, devmode, cb);
      return 1;
    }
    case kDevmodeSet: {
      if (!in.Has(sizeof(DWORD), sizeof(DWORD))) return 0;
      const DWORD cb = in.U32(sizeof(DWORD));
      // Bounds the stated size by the device's own and by the input behind the two leading DWORDs.
      // A size that is merely smaller passes here and is turned down by the merge's equality
      // check.
      if (cb == 0 || cb > DevmodeSize(pdev) || !in.Has(2 * sizeof(DWORD), cb)) return 0;
      return MergeIncomingDevmode(pdev, in.p + 2 * sizeof(DWORD), cb) ? 1 : 0;
    }
    case kDevmodeGetExportSize:
      if (pvOut == nullptr || cjOut != sizeof(DWORD) || config->GetExportDevmodeSize == nullptr) return 0;
      PutU32(pvOut, config->GetExportDevmodeSize(config));
      return 1;
    case kDevmodeExport: {
      if (pvOut == nullptr || config->GetExportDevmodeSize == nullptr || config->ExportDevmode == nullptr) return 0;
      const DWORD cb = config->GetExportDevmodeSize(config);
      if (cb == 0 || cjOut < cb) return 0;
      return config->ExportDevmode(config, devmode, pvOut) ? 1 : 0;
    }
    default: return 0;
  }
}

// Services word 1 is where the filter module code keeps its own PDEV, so a non-zero word means a
// filter is attached to this device.
ULONG FilterDevice(PDEV* pdev, ULONG cjOut, PVOID pvOut) {
  if (pvOut == nullptr || cjOut < sizeof(DWORD)) return 0;
  PutU32(pvOut, pdev->services.reserved[1] != 0 ? 1 : 0);
  return 1;
}

ULONG UserNameAnsi(PDEV* pdev, Input in) {
  if (in.p == nullptr || in.cb == 0) return 0;
  // A count the converter takes as "up to the terminator" must never reach it.
  const int cbText = static_cast<int>(std::min<ULONG>(in.cb, 0x7FFFFFFF));
  WCHAR* psz = pdev->szEscapeText;
  const int cch = MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<LPCSTR>(in.p), cbText, psz,
                                      static_cast<int>(PDEV_ESCAPE_TEXT_CHARS));
  // A failed conversion, such as text too long for the buffer, empties the stored name but still
  // counts as handled.
  if (cch <= 0) {
    psz[0] = 0;
    return 1;
  }
  if (psz[cch - 1] != 0) psz[cch - 1] = 0;
  return 1;
}

// Longer names are cut to fit, and an odd trailing byte is dropped by the division: 7 bytes give 3
// characters.
ULONG UserNameWide(PDEV* pdev, Input in) {
  if (in.p == nullptr || in.cb == 0) return 0;
  const ULONG cch = std::min<ULONG>(in.cb / sizeof(WCHAR), kUserNameMaxWideChars);
  std::memcpy(pdev->szEscapeText, in.p, cch * sizeof(WCHAR));
  pdev->szEscapeText[cch] = 0;
  return 1;
}

ULONG AddinEscape(PDEV* pdev, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  DWORD bHandled = 0;
  return Addin_Escape(&pdev->Addins, iEsc, cjIn, pvIn, cjOut, pvOut, &bHandled) ? 1 : 0;
}

}  // namespace

// Support depends on the device's current state, not just on the code: pass-through and watermark
// follow flags in the live devmode, so their answer can change when the devmode does.
LONG ESC_QuerySupport(PDEV* pdev, ULONG iEsc) {
  if (pdev == nullptr) return -1;
  DWORD dwFlags = 0;
  switch (iEsc) {
    case ESC_QUERYESCSUPPORT:
    case ESC_SETCOPYCOUNT:
    case ESC_GETTECHNOLOGY:
    case ESC_GETDEVICEUNITS:
    case ESC_FILTER_DEVICE:
    case ESC_USER_NAME_ANSI:
    case ESC_USER_NAME_WIDE: return 1;
    case ESC_PASSTHROUGH:
      return ReadDevmodeWord(pdev, DM_Id(DevmodeItem::RenderingFlags), &dwFlags) &&
                     (dwFlags & kRenderingFlagPassThrough)
                 ? 1
                 : 0;
    case ESC_WATERMARK:
      return ReadDevmodeWord(pdev, DM_Id(DevmodeItem::WatermarkFlags), &dwFlags) && (dwFlags & kWatermarkFlagOn) ? 1
                                                                                                                 : 0;
    case ESC_DEVMODE: return pdev->pDevmode != nullptr ? 1 : 0;
    default: return Addin_IsAddinEscape(pdev, iEsc) ? 1 : 0;
  }
}

// The support query is the gate for every handler. A watermark write with the devmode's watermark
// flag off therefore ends here with 0. A null input pointer becomes a zero-length record, which
// makes each Has check fail regardless of the size passed in.
ULONG ESC_Dispatch(PDEV* pdev, SURFOBJ*, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  const LONG lSupport = ESC_QuerySupport(pdev, iEsc);
  if (lSupport != 1) return static_cast<ULONG>(lSupport);
  const Input in{static_cast<const BYTE*>(pvIn), pvIn != nullptr ? cjIn : 0};
  switch (iEsc) {
    case ESC_QUERYESCSUPPORT: return QueryEscSupport(pdev, in);
    case ESC_SETCOPYCOUNT: return SetCopyCount(pdev, in, cjOut, pvOut);
    case ESC_PASSTHROUGH: return PassThrough(pdev, in);
    case ESC_GETTECHNOLOGY: return GetTechnology(pdev, cjOut, pvOut);
    case ESC_GETDEVICEUNITS: return GetDeviceUnits(pdev, cjOut, pvOut);
    case ESC_WATERMARK: return Watermark(pdev, in, cjOut, pvOut);
    case ESC_DEVMODE: return Devmode(pdev, in, cjOut, pvOut);
    case ESC_FILTER_DEVICE: return FilterDevice(pdev, cjOut, pvOut);
    case ESC_USER_NAME_ANSI: return UserNameAnsi(pdev, in);
    case ESC_USER_NAME_WIDE: return UserNameWide(pdev, in);
    // Only codes claimed by an add-in get this far, since the gate has already returned 0 for
    // other unknown ones.
    default: return AddinEscape(pdev, iEsc, cjIn, pvIn, cjOut, pvOut);
  }
}
