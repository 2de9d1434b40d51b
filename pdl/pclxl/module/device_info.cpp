/*
 * Answers GDI's questions about the device and handles the driver's escapes. The device answers
 * come from geometry block 0, so PDL_ComputePageGeometry must have run before them; the capability
 * block can also request a page transform set in the printer's data. Among the escapes,
 * pass-through data goes straight into the output stream, and the identity escapes exchange one
 * fixed-size record with a dialog. FillIdentityQuery hands that record out from the settings, and
 * TakeIdentityPart stores one part of the answer in the state along with whether the dialog was
 * accepted. Both sides depend on IdentityDialogApplies.
 */
#include "pdl/pclxl/module/device_info.h"
#include "contracts/config/devmode_items.h"
#include "pdl/overlay/overlay.h"

#include <cstring>

#include "config/util/ut_printer_data.h"
#include "contracts/device/pdev.h"
#include "pdl/pclxl/job/job_text.h"
#include "pdl/pclxl/session/lifecycle_hooks.h"
#include "pdl/pclxl/state/module_blocks.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/state/pdl_general.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "pdl/pclxl/vector/xl_graphics.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "plat/engine_info.h"
#include "plat/spooler.h"
#include "plat/sysinfo.h"

namespace {

constexpr ULONG kGcapsDontJournal = 0x2000;
constexpr DWORD kCapsWordBase = 0x03070447;

// Stores the low `width` bytes, lowest first. A width above 4 would shift a DWORD by 32 bits or
// more, which is undefined.
void PutLe(BYTE* at, DWORD value, DWORD width) {
  for (DWORD i = 0; i < width; ++i) at[i] = static_cast<BYTE>(value >> (8 * i));
}

DWORD GetLe(const BYTE* at, DWORD width) {
  DWORD v = 0;
  for (DWORD i = 0; i < width; ++i) v |= static_cast<DWORD>(at[i]) << (8 * i);
  return v;
}

// Wide text to and from the record, bounded by the field's characters and always terminated.
void PutWide(BYTE* record, DWORD at, const WCHAR* text, DWORD chars) {
  // No terminator is written. The field must have been zeroed before, as FillIdentityQuery does
  // for the whole record.
  for (DWORD i = 0; i < chars && text != nullptr && text[i] != 0; ++i) PutLe(record + at + 2 * i, text[i], 2);
}

void GetWide(const BYTE* record, DWORD at, WCHAR* out, DWORD chars) {
  DWORD i = 0;
  for (; i < chars; ++i) {
    out[i] = static_cast<WCHAR>(GetLe(record + at + 2 * i, 2));
    if (out[i] == 0) break;
  }
  // `out` needs room for chars + 1 characters: a field filled to its end has no zero of its own,
  // and the terminator then goes to out[chars].
  out[i < chars ? i : chars] = 0;
}

bool LoginFromPrivate(PDEV* pdev) { return PDL_LoginFromPrivateBlock(pdev); }

// Decides whether the identity escapes are answered at all; the support query and the escapes
// themselves both ask it, so they cannot disagree.
bool IdentityDialogApplies(PDEV* pdev) {
  const WORD destination = PDL_GetSettingWord(pdev, DMPROP_OutputMode_102);
  const DWORD mode = PDL_SettingsValue(pdev, settings_field::LoginMode);
  return destination == 0x10 || destination == 0x100 || LoginFromPrivate(pdev) || mode == 2 ||
         (destination == 4 && PDL_PrivateValue(pdev, private_field::MailboxDialog) == 1);
}

// Sets both flags, so a later answer of the same dialog fully replaces an earlier one and exactly
// one of them is 1.
void Settle(PdlModuleState* s, DWORD dialog, bool ok) {
  s->identity.dialogAccepted[dialog] = ok ? 1 : 0;
  s->identity.dialogCancelled[dialog] = ok ? 0 : 1;
}

void FillIdentityQuery(PDEV* pdev, BYTE* r) {
  // Clearing first terminates the text fields and leaves the parts that do not apply as zero.
  std::memset(r, 0, kIdentityRecordBytes);
  const WORD destination = PDL_GetSettingWord(pdev, DMPROP_OutputMode_102);
  // Collects a bit for each part that is filled in: 1 for the secure user, 2 for the login, 4 for
  // the mailbox, 8 for the destination. The word is stored last, when all the bits are known.
  DWORD present = 0;
  WCHAR text[kPdlIdentityChars + 1];
  if (destination == 0x10) {
    present |= 1;
    PDL_SettingsText(pdev, settings_field::SecureUser, text, kPdlIdentityChars + 1);
    PutWide(r, idrec::kSecureUser, text, kPdlIdentityChars);
    PDL_SettingsText(pdev, settings_field::SecurePassword, text, kPdlIdentityChars + 1);
    PutWide(r, idrec::kSecurePassword, text, kPdlIdentityChars);
  }
  r[idrec::kSecureOption] = static_cast<BYTE>(PDL_SettingsValue(pdev, settings_field::SecureOption));
  if (destination == 0x100) {
    present |= 8;
    PutLe(r + idrec::kDestinationNumber, PDL_SettingsValue(pdev, settings_field::DestinationNumber), 2);
    WCHAR name[kPdlDestinationChars + 1];
    PDL_SettingsText(pdev, settings_field::DestinationName, name, kPdlDestinationChars + 1);
    PutWide(r, idrec::kDestinationName, name, kPdlDestinationChars);
  }
  if (destination == 4 && PDL_PrivateValue(pdev, private_field::MailboxDialog) == 1) {
    present |= 4;
    char name[34] = {};
    PDL_GetSetting(pdev, DMPROP_StoredJobName_262, name, 33);
    // 33 bytes go out of a zeroed buffer of 34, so the copy reads only initialised bytes even for
    // a short name.
    std::memcpy(r + idrec::kMailboxName, name, 33);
    const DWORD flags = PDL_GetSettingDword(pdev, DMPROP_DeviceFlags_100);
    PutLe(r + idrec::kMailboxFlag, (flags >> 29) & 1, 4);
    r[idrec::kMailboxNumber] = PDL_GetSettingByte(pdev, DMPROP_StoredJobMode_332);
    DWORD count = PDL_SettingsValue(pdev, settings_field::MailboxCount);
    // The stored count is held to the record's list before it drives the loop, and the held value
    // is also what the dialog receives.
    if (count > kPdlMailboxEntries) count = kPdlMailboxEntries;
    for (DWORD i = 0; i < count; ++i) {
      r[idrec::kMailboxList + i] = static_cast<BYTE>(PDL_SettingsValue(pdev, settings_field::MailboxNumbers, i));
    }
    r[idrec::kMailboxCount] = static_cast<BYTE>(count);
    PutLe(r + idrec::kMailboxSecondFlag, (flags >> 31) & 1, 4);
  }
  const DWORD mode = PDL_SettingsValue(pdev, settings_field::LoginMode);
  // The private login takes precedence over the one in the settings. It is left out when option
  // bit 0x40 is set and the colour mode is 0; the login part then appears only if the login mode
  // is 2.
  const bool fromPrivate =
      LoginFromPrivate(pdev) && !((PDL_PrivateValue(pdev, private_field::LoginOptionByte) & 0x40) != 0 &&
                                  PDL_GetSettingByte(pdev, DMPROP_ColourMode_321) == 0);
  if (fromPrivate || mode == 2) {
    present |= 2;
    WCHAR password[kPdlIdentityChars + 1];
    if (fromPrivate) {
      PDL_PrivateText(pdev, private_field::StoredLoginUser, text, kPdlIdentityChars + 1);
      PDL_PrivateText(pdev, private_field::StoredLoginPassword, password, kPdlIdentityChars + 1);
      PutLe(r + idrec::kLoginSource, PDL_PrivateValue(pdev, private_field::LoginSource), 4);
    } else {
      PDL_SettingsText(pdev, settings_field::LoginUserId, text, kPdlIdentityChars + 1);
      PDL_SettingsText(pdev, settings_field::LoginPassword, password, kPdlIdentityChars + 1);
      PutLe(r + idrec::kLoginSource, 1, 4);
    }
    PutWide(r, idrec::kLoginUser, text, kPdlIdentityChars);
    // The stored password stays in the driver: the dialog learns only that there is one.
    if (password[0] != 0) present |= kIdentityLoginPasswordStored;
    // The wipe has to come after the test for a stored password, which reads the first character.
    PDL_WipeSecret(password, sizeof(password));
    auto getName = PDL_Svc(pdev).pfnGetPrinterName;
    PutWide(r, idrec::kPrinterName, getName != nullptr ? getName(pdev) : nullptr, 256);
    r[idrec::kLoginMode] = static_cast<BYTE>(mode);
    r[idrec::kSecondLoginByte] = static_cast<BYTE>(PDL_SettingsValue(pdev, settings_field::LoginOption));
  }
  PutLe(r + idrec::kPresent, present, 4);
}

// The job name lines read the dialog's second text from the name fields; the line writer makes
// it a safe PJL value, here it is only bounded (whole surrogate pairs).
void CopyEscapeJobName(PdlJobNameFields& names, const WCHAR* text) {
  int n = 0;
  while (n < kEscapeJobNameChars && text[n] != 0) {
    names.escapeJobName[n] = text[n];
    ++n;
  }
  // If the cut falls inside a surrogate pair, its first half is dropped as well. With more text to
  // come and a last copied unit of 0xD83D, the name ends one unit earlier.
  if (n == kEscapeJobNameChars && text[n] != 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  names.escapeJobName[n] = 0;
}

// Each escape touches only its own part of the identity, so the dialogs can answer in any order.
// The values are stored even when the dialog was cancelled; only the flags set by Settle tell the
// difference.
void TakeIdentityPart(PDEV* pdev, ULONG escape, const BYTE* r) {
  PdlModuleState* s = PDL_State(pdev);
  PdlJobIdentity& id = s->identity;
  switch (escape) {
    case kEscIdentitySecure:
      GetWide(r, idrec::kSecureUser, id.secureUser, kPdlIdentityChars);
      GetWide(r, idrec::kSecureUser2, id.secureUser2, kPdlIdentityChars);
      GetWide(r, idrec::kSecurePassword, id.securePassword, kPdlIdentityChars);
      // The second text goes to the job name fields too, shortened to their length, while the
      // identity keeps the text as received.
      CopyEscapeJobName(s->names, id.secureUser2);
      Settle(s, kDialogSecure, GetLe(r + idrec::kSecureOk, 4) != 0);
      break;
    case kEscIdentityLogin:
      GetWide(r, idrec::kLoginUser, id.loginUser, kPdlIdentityChars);
      GetWide(r, idrec::kLoginPassword, id.loginPassword, kPdlIdentityChars);
      if (id.loginPassword[0] == 0) {
        // The dialog never saw the stored password; an empty answer keeps it.
        if (LoginFromPrivate(pdev)) {
          PDL_StoredLoginText(pdev, true, id.loginPassword, kPdlIdentityChars + 1);
        } else if (PDL_SettingsValue(pdev, settings_field::LoginMode) == 2) {
          PDL_SettingsText(pdev, settings_field::LoginPassword, id.loginPassword, kPdlIdentityChars + 1);
        }
      }
      Settle(s, kDialogLogin, GetLe(r + idrec::kLoginOk, 4) != 0);
      break;
    case kEscIdentityMailbox: {
      char name[34];
      std::memcpy(name, r + idrec::kMailboxName, 33);
      // The record's 33 bytes may have no zero among them, and the strlen below relies on this
      // one.
      name[33] = 0;
      // Clearing the whole field keeps the end of a longer earlier name from showing behind a
      // shorter new one.
      std::memset(id.mailboxName, 0, sizeof(id.mailboxName));
      std::memcpy(id.mailboxName, name, std::strlen(name));
      s->job.mailboxDocumentName = GetLe(r + idrec::kMailboxFlag, 4);
      s->job.jobMailboxNumber = r[idrec::kMailboxNumber];
      DWORD count = r[idrec::kMailboxCount];
      // The count comes from the caller's record, so it is limited before it sizes the copy.
      // Entries beyond the count keep their old values; mailboxCount says how many are valid.
      if (count > kPdlMailboxEntries) count = kPdlMailboxEntries;
      std::memcpy(id.mailboxList, r + idrec::kMailboxList, count);
      id.mailboxCount = static_cast<WORD>(count);
      s->job.mailboxFlag = GetLe(r + idrec::kMailboxSecondFlag, 4);
      // Reduces the flag to 0 or 1, whatever non-zero value the record carried.
      s->job.mailboxDestinationSwitch = s->job.mailboxFlag != 0 ? 1 : 0;
      Settle(s, kDialogMailbox, GetLe(r + idrec::kMailboxOk, 4) != 0);
      break;
    }
    case kEscIdentityDestination:
      id.destinationNumber = static_cast<WORD>(GetLe(r + idrec::kDestinationNumber, 2));
      GetWide(r, idrec::kDestinationName, id.destinationName, kPdlDestinationChars);
      Settle(s, kDialogDestination, GetLe(r + idrec::kDestinationOk, 4) != 0);
      break;
    default: break;
  }
}

ULONG Invalid(PDEV* pdev) {
  PDL_SetLastError(pdev, kErrorInvalidParameter);
  return FALSE;
}

// What the printer's data asks of the page transform.
struct PageTransformAsk {
  DWORD angle = 0;
  bool mirror = false;
  DWORD scale = 100;
  bool throughGdiInfo = false;
  bool neutral() const { return angle == 0 && !mirror && scale == 100; }
};

// Scaling flags of the capability block: enlargement in bits 0-1, reduction in bits 2-3.
constexpr DWORD kScaleByTransform = 0x1 | 0x4;
constexpr DWORD kScaleByGdiInfo = 0x2 | 0x8;
constexpr DWORD kOrientationMirror = 0x4;

// Reads the printer's data and accepts only values in range: an angle other than 90, 180 or 270
// stays 0, and a scale outside the limits stays 100. Without a device, state or printer handle the
// answer is neutral.
PageTransformAsk AskedPageTransform(PDEV* pdev) {
  PageTransformAsk ask;
  if (pdev == nullptr || PDL_State(pdev) == nullptr) return ask;
  auto get = PDL_Svc(pdev).pfnGetPrinterHandle;
  HANDLE printer = get != nullptr ? get(pdev) : nullptr;
  if (printer == nullptr) return ask;
  const DWORD angle = UT_GetPrinterDataDword(printer, nullptr, kPdlPageTransformValue, 0);
  if (angle == 90 || angle == 180 || angle == 270) ask.angle = angle;
  ask.mirror = UT_GetPrinterDataDword(printer, nullptr, kPdlPageMirrorValue, 0) != 0;
  const DWORD scale = UT_GetPrinterDataDword(printer, nullptr, kPdlPageScaleValue, 100);
  if (scale >= kPdlPageScaleLeast && scale <= kPdlPageScaleMost) ask.scale = scale;
  ask.throughGdiInfo =
      UT_GetPrinterDataDword(printer, nullptr, kPdlPageScaleModeValue, 0) == kPdlPageScaleThroughGdiInfo;
  return ask;
}

// The device page is the page GDI is shown, turned: a quarter turn exchanges its width and
// height.
void AskPageTransform(PDEV* pdev, const PageTransformAsk& ask, DWORD* block) {
  // The size is that of the printable rectangle, the same one PDL_FillGdiInfo reports, and not of
  // the whole sheet.
  const RECTL& shown = PDL_State(pdev)->geometry[0].printable[0];
  const DWORD width = static_cast<DWORD>(shown.right - shown.left);
  const DWORD height = static_cast<DWORD>(shown.bottom - shown.top);
  const bool quarter = ask.angle == 90 || ask.angle == 270;
  const FLOAT scale = static_cast<FLOAT>(ask.scale);
  // Added with OR, so flags already in the word survive.
  block[PDEV_CAPS_FLCAPS2] |= PDEV_FLCAPS2_PAGE_TRANSFORM;
  // Quarter turns sit in the low two bits and the mirror in the third: 270 degrees mirrored gives
  // 3 | 4 = 7.
  block[PDEV_CAPS_ORIENTATION] = ask.angle / 90 | (ask.mirror ? kOrientationMirror : 0);
  // With 90 degrees, a shown page of 4760 by 6816 is requested as 6816 by 4760; 180 degrees leaves
  // the sides as they are.
  block[PDEV_CAPS_PAGE_WIDTH] = quarter ? height : width;
  block[PDEV_CAPS_PAGE_HEIGHT] = quarter ? width : height;
  block[PDEV_CAPS_SCALE_FLAGS] = ask.scale == 100 ? 0 : ask.throughGdiInfo ? kScaleByGdiInfo : kScaleByTransform;
  // Copies the bit pattern of the float. A plain assignment would convert it to an integer.
  std::memcpy(&block[PDEV_CAPS_SCALE], &scale, sizeof(scale));
}

}  // namespace

BOOL PDL_GetCapsBlock(PDEV* pdev, ULONG size, DWORD* block) {
  // Word 3 is written below, so the block must hold at least four words. The transform words need
  // the full size, and a shorter block is still a success without them.
  if (block == nullptr || size < 4 * sizeof(DWORD)) return FALSE;
  // 0x411 is the Japanese locale. There the word becomes 0x07070447, elsewhere 0x07170447.
  block[3] = kCapsWordBase | (GetSystemDefaultLCID() == 0x411 ? 0x04000000 : 0x04100000);
  if (size >= PDEV_CAPS_WORDS * sizeof(DWORD)) {
    const PageTransformAsk ask = AskedPageTransform(pdev);
    if (!ask.neutral()) AskPageTransform(pdev, ask, block);
  }
  return TRUE;
}

// Lays both blocks out afresh from the devmode instead of turning what is there, so repeated calls
// do not add up turns.
BOOL PDL_OrientationChanged(PDEV* pdev, PVOID, ULONG) { return pdev != nullptr && PDL_ComputePageGeometry(pdev); }

BOOL PDL_FillGdiInfo(PDEV* pdev, ULONG size, GDIINFO* info) {
  if (info == nullptr || size < sizeof(GDIINFO)) return FALSE;
  const PdlPageGeometry& g = PDL_State(pdev)->geometry[0];
  // The resolution fields hold the printable part, the physical size the whole sheet and the
  // offset the printable part's corner, all in pixels.
  info->ulHorzRes = static_cast<ULONG>(g.printable[0].right - g.printable[0].left);
  info->ulVertRes = static_cast<ULONG>(g.printable[0].bottom - g.printable[0].top);
  info->szlPhysSize.cx = g.physicalWidth;
  info->szlPhysSize.cy = g.physicalHeight;
  info->ptlPhysOffset.x = g.printable[0].left;
  info->ptlPhysOffset.y = g.printable[0].top;
  info->ulNumColors = 8;
  info->flTextCaps = 0x19F7;
  info->ulPanningHorzRes = info->ulHorzRes;
  info->ulPanningVertRes = info->ulVertRes;
  return TRUE;
}

// Changes only the fields named here; the rest of the structure stays as the caller passed it.
BOOL PDL_FillDevInfo(PDEV* pdev, ULONG size, DEVINFO* info) {
  if (info == nullptr || size < sizeof(DEVINFO)) return FALSE;
  auto face = [](LOGFONTW& font, const WCHAR* name) {
    // The name is cleared first and the loop stops one short of LF_FACESIZE, so it stays
    // terminated.
    std::memset(font.lfFaceName, 0, sizeof(font.lfFaceName));
    for (DWORD i = 0; i + 1 < LF_FACESIZE && name[i] != 0; ++i) font.lfFaceName[i] = name[i];
  };
  face(info->lfDefaultFont, u"Courier New");
  face(info->lfAnsiVarFont, u"CG Times");
  info->lfAnsiVarFont.lfPitchAndFamily = 0x22;
  face(info->lfAnsiFixFont, u"Courier New");
  info->lfAnsiFixFont.lfPitchAndFamily = 0x31;
  info->cFonts = pdev != nullptr ? pdev->cDeviceFonts : 0;  // built by the device-font entry before this one
  const WORD destination = PDL_GetSettingWord(pdev, DMPROP_OutputMode_102);
  if (destination == 0x10 || (PDL_PrivateValue(pdev, private_field::LoginOptionByte) & 0x10) != 0 ||
      (PDL_GetSettingByte(pdev, DMPROP_JobFileMode_312) == 1 &&
       PDL_SettingsValue(pdev, settings_field::DocNameMode) == 0)) {
    // Asks GDI not to journal, that is not to spool the job as a metafile. Any one of the three
    // conditions is enough.
    info->flGraphicsCaps |= kGcapsDontJournal;
  }
  return TRUE;
}

BOOL PDL_GetPrintableArea(PDEV* pdev, PVOID record) {
  if (record == nullptr) return FALSE;
  const PdlPageGeometry& g = PDL_State(pdev)->geometry[0];
  const LONG words[6] = {g.physicalWidth,    g.physicalHeight,     g.printable[0].left,
                         g.printable[0].top, g.printable[0].right, g.printable[0].bottom};
  // The record's first DWORD is left alone and six LONGs follow it, so the caller must provide 28
  // bytes; no size is passed that could be checked.
  std::memcpy(static_cast<BYTE*>(record) + sizeof(DWORD), words, sizeof(words));
  return TRUE;
}

BOOL PDL_QueryDeviceInfo(PDEV* pdev, ULONG query, PVOID out) {
  if (out == nullptr) return FALSE;
  const SHORT quality = PDL_PrintQuality(pdev);
  // Classes are 1 for 300, 5 for 1200 and 7 for 2400; any other quality, 600 included, is class 3.
  const DWORD resolutionClass = quality == 300 ? 1 : quality == 1200 ? 5 : quality == 2400 ? 7 : 3;
  switch (query) {
    case 1: {
      const WORD words[2] = {static_cast<WORD>(PDL_IsColourDevice(pdev) != 0 ? 1 : 0),
                             static_cast<WORD>(resolutionClass)};
      std::memcpy(out, words, sizeof(words));
      return TRUE;
    }
    case 3: std::memcpy(out, &resolutionClass, sizeof(DWORD)); return TRUE;
    case 4: {
      // Classes 3 and 7 have both low bits set and give the pair 16, 14. Classes 1 and 5 give 8,
      // 6: for 1200, 5 & 3 is 1.
      const DWORD m = (resolutionClass & 3) == 3 ? 14 : 6;
      const DWORD pair[2] = {m == 14 ? 16u : 8u, m};
      std::memcpy(out, pair, sizeof(pair));
      return TRUE;
    }
    case 8: {
      const PdlModuleState* s = PDL_State(pdev);
      if (s == nullptr) return FALSE;
      // The answer is the table's address, not its contents, so `out` must hold a pointer and the
      // caller must not free what it points to.
      const BYTE* table = s->lut.table;
      std::memcpy(out, &table, sizeof(table));
      return TRUE;
    }
    default: return FALSE;
  }
}

// Returns -1 without a state, otherwise whether the escape is supported. `handled` must not be
// null here; PDL_Escape puts in a local variable when its own caller passes none.
LONG PDL_QueryEscape(PDEV* pdev, ULONG escape, DWORD* handled) {
  if (PDL_State(pdev) == nullptr) return -1;
  *handled = 0;
  if (escape == kEscPassThrough) {
    *handled = 1;
    // Counts as handled even when the answer is no, which is the case when bit 0x20000 is set.
    return (PDL_GetSettingDword(pdev, DMPROP_RenderingFlags_220) & 0x20000) == 0 ? TRUE : FALSE;
  }
  if (escape >= kEscIdentityQuery && escape <= kEscIdentityDestination) {
    if (!IdentityDialogApplies(pdev)) return FALSE;
    *handled = 1;
    return TRUE;
  }
  if (PDL_IsOverlayEscape(escape)) return PDL_QueryOverlayEscape(pdev, handled);
  return FALSE;
}

ULONG PDL_Escape(PDEV* pdev, SURFOBJ*, ULONG escape, ULONG inSize, PVOID input, ULONG outSize, PVOID output,
                 DWORD* handled) {
  DWORD ignored = 0;
  if (handled == nullptr) handled = &ignored;
  *handled = 0;
  const BYTE* in = static_cast<const BYTE*>(input);
  switch (escape) {
    case kEscQueryEscSupport:
      if (in == nullptr || inSize < sizeof(DWORD)) return Invalid(pdev);
      return static_cast<ULONG>(PDL_QueryEscape(pdev, GetLe(in, 4), handled));
    case kEscPassThrough: {
      *handled = 1;
      if (in == nullptr || (PDL_GetJobStateFlags(pdev) & kJobOutputFailed) != 0) return FALSE;
      // The leading count must fit in what the caller really passed.
      if (inSize < 2) return Invalid(pdev);
      // The input is a 16-bit count followed by that many bytes. With inSize 10 the count may be
      // at most 8, and the size check before this keeps inSize - 2 from wrapping around.
      const DWORD count = GetLe(in, 2);
      if (count > inSize - 2) return Invalid(pdev);
      // Pass-through data may be the first output of a job. The job is opened then, and the flag
      // keeps a later call from opening it again.
      if ((PDL_GetJobStateFlags(pdev) & kJobOpened) == 0) {
        PDL_OpenJob(pdev);
        PDL_SetJobStateFlags(pdev, kJobOpened);
      } else {
        // The application's bytes draw on the whole page, not under the last call's clip.
        PDL_ResetClipRect(pdev);
      }
      // The flush comes before the direct write so that the application's bytes follow what was
      // drawn before them.
      XL_FlushOutput(pdev);
      return XL_WriteData(pdev, in + 2, count) ? TRUE : FALSE;
    }
    default: break;
  }
  if (escape >= kEscIdentityQuery && escape <= kEscIdentityDestination) {
    if (!IdentityDialogApplies(pdev)) return 0;
    *handled = 1;
    if (escape == kEscIdentityQuery) {
      // The whole record is cleared and filled, so the output must hold all of it; a smaller
      // buffer is refused, not partly filled.
      if (output == nullptr || outSize < kIdentityRecordBytes) return Invalid(pdev);
      FillIdentityQuery(pdev, static_cast<BYTE*>(output));
      return TRUE;
    }
    // The full record is required even though each escape reads only its own part, so the fixed
    // offsets stay inside the input.
    if (in == nullptr || inSize < kIdentityRecordBytes) return Invalid(pdev);
    TakeIdentityPart(pdev, escape, in);
    return TRUE;
  }
  if (PDL_IsOverlayEscape(escape)) return PDL_OverlayEscape(pdev, escape, inSize, input, outSize, output, handled);
  // An escape that nobody takes returns 1 with `handled` still 0, so the caller has to look at
  // `handled` to tell it from a success.
  return 1;
}
