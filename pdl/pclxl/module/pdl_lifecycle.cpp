// Device enable, disable and reset, and the state helpers the job hooks call.
#include <cstring>

#include "contracts/config/devmode_items.h"
#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "contracts/services/service_objects.h"
#include "model/profiles/model_profile.h"
#include "pdl/pclxl/fonts/device_fonts.h"
#include "pdl/pclxl/module/device_info.h"
#include "pdl/pclxl/session/lifecycle_hooks.h"
#include "pdl/pclxl/state/module_blocks.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/state/pdl_general.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/session/session_resets.h"
#include "pdl/pclxl/state/pdl_heap.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "pdl/pjl/pjl_staple_line.h"
#include "pdl/pclxl/colour/xl_device_colour.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/session/xl_session.h"
#include "pdl/pclxl/state/xl_text_state.h"
#include "pdl/overlay/overlay.h"
#include "pdl/overlay/overlay_summary.h"
#include "plat/spooler.h"

namespace {

constexpr DWORD kErrorPrintCancelled = 63;

// Settings read at enable.
constexpr DWORD kConfigTrayMode = 0x207;

constexpr DWORD kDestinationSecurePrint = 0x10;
constexpr DWORD kDestinationBox = 0x100;

void TakeIdentity(PDEV* pdev, PdlModuleState* s) {
  std::memset(&s->identity, 0, sizeof(s->identity));
  const WORD destination = PDL_GetSettingWord(pdev, DMPROP_OutputMode_102);
  if (destination == kDestinationSecurePrint) {
    PDL_SettingsText(pdev, settings_field::SecureUser, s->identity.secureUser, kPdlIdentityChars + 1);
    PDL_SettingsText(pdev, settings_field::SecurePassword, s->identity.securePassword, kPdlIdentityChars + 1);
  } else if (destination == kDestinationBox) {
    s->identity.destinationNumber = static_cast<WORD>(PDL_SettingsValue(pdev, settings_field::DestinationNumber));
    PDL_SettingsText(pdev, settings_field::DestinationName, s->identity.destinationName, kPdlDestinationChars + 1);
  }
  const DWORD loginMode = PDL_SettingsValue(pdev, settings_field::LoginMode);
  if (PDL_LoginFromPrivateBlock(pdev)) {
    PDL_StoredLoginText(pdev, false, s->identity.loginUser, kPdlIdentityChars + 1);
    PDL_StoredLoginText(pdev, true, s->identity.loginPassword, kPdlIdentityChars + 1);
  } else if (loginMode == 2) {
    PDL_SettingsText(pdev, settings_field::LoginUserId, s->identity.loginUser, kPdlIdentityChars + 1);
    PDL_SettingsText(pdev, settings_field::LoginPassword, s->identity.loginPassword, kPdlIdentityChars + 1);
  }
}

DWORD ChooseResolutionValue(const PdlModuleState* s, WORD dpi) {
  switch (dpi) {
    case 300: return PDL_ResolutionValue(s, 0);
    case 1200: return PDL_ResolutionValue(s, 2);
    case 2400: return PDL_ResolutionValue(s, 3);
    default: return PDL_ResolutionValue(s, 1);  // 400, 600 and anything else
  }
}

DWORD ChooseSingleCopyMode(PDEV* pdev, const PdlModuleState* s) {
  if (const ModelOpsTable* ops = PDL_Ops(s)) {
    if (auto hasOption = MOP_Get<MOPE_MOP_HasDeviceOption>(ops)) return hasOption(pdev) != 1 ? 1 : 0;
  }
  return ((PDL_ProfileFlags(s) & kProfileSingleCopy) != 0 && (s->modes.finishingFlags & 0x100) == 0) ? 1 : 0;
}

}  // namespace

ULONG PDL_GetStateSize() { return static_cast<ULONG>(sizeof(PdlModuleState)); }

BOOL PDL_EnablePDEV(PDEV* pdev, PVOID stateArea) {
  PdlModuleState* s = static_cast<PdlModuleState*>(stateArea);
  if (s == nullptr || pdev->services.pPdlState != stateArea) return FALSE;

  // 1-2: the device's identity and the description values.
  const DEVMODEW* dm = PDL_GetPublicDevmode(pdev);
  PVOID heap = nullptr;
  if (!PDL_GetInterface(pdev, QIF_HEAP, &heap)) return FALSE;
  s->device.heap = static_cast<HeapInterface*>(heap);
  s->device.printerModelId = PDL_GetPrinterModelId(pdev);
  PDL_InstallProfileView(pdev, s);
  s->modes.isColor = PDL_IsColourDevice(pdev);
  s->modes.finishingFlags = PDL_GetSettingDword(pdev, DMPROP_FinishingFlags_190);
  s->modes.overlayEnabled = 1;
  s->modes.imageConverted = 0;
  s->modes.glyphFlag = 0;
  s->modes.overlayPageFlag = 0;
  s->device.descItem12 = PDL_GetDescriptionDword(pdev, 12);
  s->device.jobLanguageKind = PDL_GetDescriptionDword(pdev, 13);
  s->device.descItem10 = PDL_GetDescriptionDword(pdev, 10);
  s->device.descItem11 = PDL_GetDescriptionDword(pdev, 11);

  // The profile builder fills the media-code table: whatever clears it must come first, or the
  // built table would be lost and every media lookup would miss.
  s->modes.formSubMode = 0;
  s->modes.mediaTypeToggle = 0;
  s->profile.mediaTypeMap = nullptr;
  s->profile.mediaTypeMapSize = 0;

  // 3: the model profile.
  if (!PRF_InitModelProfile(pdev)) return FALSE;
  PDL_InstallModuleOperations(pdev);

  // 5-7: paper sources and the identity of the job.
  s->modes.paperSourceA = PDL_GetSettingWord(pdev, DMPROP_DocumentPaperKind_111);
  s->modes.paperSourceB = PDL_GetSettingWord(pdev, DMPROP_OutputPaperKind_116);
  const BYTE specialPages = PDL_GetSettingByte(pdev, DMPROP_SpecialPages_319);
  const DWORD trayMode = PDL_GetConfigValue(pdev, kConfigTrayMode);
  if (trayMode == 2) s->modes.paperSourceB = s->modes.paperSourceA;
  TakeIdentity(pdev, s);
  if ((specialPages == 1 || specialPages == 2) && trayMode == 2) {
    s->modes.defaultSource = PDL_GetSettingWord(pdev, DMPROP_FirstSourceId_202);
  } else if (specialPages == 3 && trayMode == 2) {
    s->modes.defaultSource = PDL_GetSettingWord(pdev, DMPROP_MediaType_208);
  } else {
    s->modes.defaultSource = dm != nullptr ? static_cast<WORD>(dm->dmDefaultSource) : 0;
  }

  // 8-9: resolution value and the stream's dialect.
  s->modes.resolutionValue = ChooseResolutionValue(s, PDL_GetSettingWord(pdev, DMPROP_Resolution_224));
  if (PDL_StreamStyle(s) == 2) {
    s->device.headerFlags = kPdlHeaderBareStream;
    s->device.profileWord = PDL_ProfileWord(s);
  } else {
    s->device.headerFlags = 0;
  }
  PDL_InstallLutTransforms(s);

  // 11-13: font download mode, raster options and the form mode.
  const DWORD ttFlags = PDL_GetSettingDword(pdev, DMPROP_RenderingFlags_220);
  if ((ttFlags & 0x200) == 0) {
    s->modes.ttDownloadMode = 2;
  } else {
    s->modes.ttDownloadMode = (dm != nullptr && dm->dmTTOption == 4) ? 1 : 0;
  }
  s->raster.deviceHalftoning = PDL_GetSettingByte(pdev, DMPROP_DeviceHalftoning_329);
  const BYTE jobFileMode = PDL_GetSettingByte(pdev, DMPROP_JobFileMode_312);
  s->raster.counters[0] = 0;
  s->raster.counters[1] = 128;
  if ((jobFileMode == 2 && PDL_SettingsValue(pdev, settings_field::FormUseKind) == 0) ||
      (jobFileMode == 1 && PDL_SettingsValue(pdev, settings_field::DocNameMode) == 0)) {
    if (!PDL_CreateOverlayObject(pdev, FALSE)) return FALSE;
  }
  if (jobFileMode == 1) {
    const DWORD formFlags = PDL_GetSettingDword(pdev, DMPROP_JobFileFlags_170);
    if ((formFlags & 0x4) != 0) {
      s->modes.ttDownloadMode = 2;
    } else if (s->modes.ttDownloadMode < 1) {
      s->modes.ttDownloadMode = 1;
    }
  }
  s->modes.profileGlyphMode = PDL_TtGlyphMode(s) == 2 ? 1 : 0;
  if (PDL_StreamStyle(s) == 2 && specialPages >= 1 && specialPages <= 3) s->modes.ttDownloadMode = 2;

  // 14-15: ticket values and the copy mode.
  s->modes.tickets16A = 0;
  s->modes.tickets16B = 0;
  if ((PDL_SettingsValue(pdev, settings_field::MediaFlags) & 0x02) != 0 ||
      (PDL_GeneralFlags(s) & kGeneralTicketValues) != 0) {
    s->modes.tickets16A = static_cast<WORD>(PDL_SettingsValue(pdev, settings_field::TicketMediaType));
    if ((PDL_ProfileFlags(s) & kProfileMediumComment) != 0) {
      s->modes.tickets16B = static_cast<WORD>(PDL_SettingsValue(pdev, settings_field::TicketBrandMedia));
    }
  }
  // The job header and the job's packets describe the first sheet before its page begins.
  PDL_SetPagePaperAndSource(pdev);
  s->modes.singleCopyMode = ChooseSingleCopyMode(pdev, s);

  // 16: output mode, buffers, source lock, cassette values and the colour mode.
  PDL_SetOutputMode(pdev, 0, 0x80000000);
  PDL_ResetOutputState(pdev);
  s->modes.sourceLockedFlag =
      ((PDL_ProfileFlags(s) & kProfileNamedCustomSizes) != 0 || PDL_HasSourceKind(pdev, 0)) ? 1 : 0;
  s->modes.cassetteValue = 0;
  s->modes.cassetteMode = 4;
  s->modes.colorMode = PDL_QueryPdevFlag(pdev, kPdevFlagColourOutput);
  // The page geometry at the devmode's real resolution; none below 1 dot per inch.
  return PDL_ComputePageGeometry(pdev);
}

void PDL_DisablePDEV(PDEV* pdev, PVOID stateArea) {
  PdlModuleState* s = static_cast<PdlModuleState*>(stateArea);
  if (s == nullptr) return;
  PDL_ReleaseJobControl(pdev);
  PDL_ReleaseOverlayObject(pdev);
  PDL_FreeOutput(pdev);
  // The resident fonts were built from the module's heap, so they go before it.
  if (pdev != nullptr) {
    PDL_FreeResidentFonts(pdev, static_cast<PVOID*>(pdev->pDeviceFonts), pdev->cDeviceFonts);
    pdev->pDeviceFonts = nullptr;
    pdev->cDeviceFonts = 0;
  }
  PDL_ReleaseTextState(pdev);
  PRF_FreeModelProfile(pdev);
  HeapInterface* heap = s->device.heap;
  s->device.heap = nullptr;
  s->profileView.heap = nullptr;
  if (heap != nullptr && heap->entries.pfnRelease != nullptr) heap->entries.pfnRelease(heap);
}

BOOL PDL_ResetPDEV(PDEV* oldPdev, PDEV* newPdev) {
  PdlModuleState* from = PDL_State(oldPdev);
  PdlModuleState* to = PDL_State(newPdev);

  // 1: the form mode of the new device.
  to->modes.mediaTypeToggle = from->modes.mediaTypeToggle;
  const DWORD newFlags = PDL_SettingsValue(newPdev, settings_field::SettingsFlags);
  const DWORD jobFlags = PDL_GetSettingDword(newPdev, DMPROP_DeviceFlags_100);
  if ((newFlags & 0x100000) == 0 || (jobFlags & 0x20000) != 0) {
    to->modes.formMode = 0;
  } else if ((newFlags & 0x200000) == 0) {
    to->modes.formMode = from->modes.formMode == 1 ? 2 : from->modes.formMode;
  } else {
    to->modes.formMode = 1;
    const DWORD oldFlags = PDL_SettingsValue(oldPdev, settings_field::SettingsFlags);
    const DWORD oldFlagByte = PDL_SettingsValue(oldPdev, settings_field::MediaFlags);
    if ((oldFlags & 0x800000) == 0 && (oldFlagByte & 0x02) != 0) to->modes.formSubMode = 1;
  }

  // 2-3: the profile and the description values.
  if (!PRF_CopyProfileOnReset(oldPdev, newPdev)) return FALSE;
  to->device.descItem12 = from->device.descItem12;
  to->device.jobLanguageKind = from->device.jobLanguageKind;
  to->device.descItem10 = from->device.descItem10;
  to->device.descItem11 = from->device.descItem11;
  to->device.headerFlags = from->device.headerFlags;
  to->modes.imageConverted = from->modes.imageConverted;
  to->modes.glyphFlag = from->modes.glyphFlag;

  // 5: the overlay settings and an unfinished job file go with the device.
  if (!PDL_CopyOverlayObject(newPdev, oldPdev)) return FALSE;

  // 4-6: identity once the document has started; nothing more before the job is opened.
  const ULONG oldState = PDL_GetJobStateFlags(oldPdev);
  if ((oldState & kJobDocStarted) != 0) {
    to->identity = from->identity;
    std::memcpy(to->counters.jobTemplateWords, from->counters.jobTemplateWords, sizeof(to->counters.jobTemplateWords));
    if (!PDL_MoveJobControl(oldPdev, newPdev)) return FALSE;
  }
  if ((oldState & kJobOpened) == 0) {
    if ((oldState & kJobDocStarted) == 0) return TRUE;
    // The engine goes on with the document on the new device without starting it there again:
    // what the document start gave the old device (the job's packet header template, a fresh
    // graphics state and the output buffer) the new one takes here, or its job would go nowhere.
    std::memcpy(to->counters.jobTemplate, from->counters.jobTemplate, sizeof(to->counters.jobTemplate));
    return PDL_StartDocReset(newPdev);
  }

  // 7: the open job moves over; the old device's pending output leaves first.
  to->modes.tickets16A = from->modes.tickets16A;
  to->modes.tickets16B = from->modes.tickets16B;
  to->modes.profileGlyphMode = from->modes.profileGlyphMode;
  to->modes.sourceLockedFlag = from->modes.sourceLockedFlag;
  to->modes.overlayPageFlag = from->modes.overlayPageFlag;
  to->modes.overlayEnabled = from->modes.overlayEnabled;
  auto releaseFont = EntryAs<void (*)(PDEV*)>(oldPdev->Drawing.pfnReleaseFont);
  if (releaseFont != nullptr) releaseFont(oldPdev);
  XL_FlushOutput(oldPdev);
  if (XL_OutputFailed(oldPdev)) {
    PDL_SetLastError(oldPdev, kErrorPrintCancelled);
    PDL_SetJobStateFlags(newPdev, kJobOutputFailed);
  }
  // The first page on the new device compares its overlay settings with the ones the old
  // device's pages printed with; without them it cannot tell which overlays it takes, so the job
  // ends here.
  if (PDL_HasOverlayObject(oldPdev) && !PDL_KeepOverlaySummary(newPdev, oldPdev)) {
    PDL_SetLastError(oldPdev, kErrorPrintCancelled);
    return FALSE;
  }

  // 8-9: caches, counters, buffers and page state; the old buffers go once all is copied.
  if (!PDL_CopyState(newPdev, oldPdev)) return FALSE;
  PDL_FreeOutput(oldPdev);
  return TRUE;
}
