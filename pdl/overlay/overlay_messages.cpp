/*
 * Turns overlay status codes into message boxes and the user's answer into a go-on or stop result.
 * The report functions pick a text id and a style, and PDL_OverlayMessage loads the strings, puts
 * the file name into the text and shows the box. The box is modal, so the calling job step waits
 * for the answer.
 */
#include "pdl/overlay/overlay_messages.h"

#include "contracts/services/job_file_interface.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "plat/userui.h"

namespace {

constexpr DWORD kTitleChars = 32;
constexpr DWORD kTextChars = 260;
constexpr DWORD kArgumentChars = 64;
constexpr UINT kBeepInformation = 0x40;

// The buffer is emptied first, so an absent loader leaves an empty string, and the last cell is
// closed afterwards in case the loader filled it completely. cch must be at least 1.
void Load(PDEV* pdev, UINT id, WCHAR* out, DWORD cch) {
  out[0] = 0;
  if (auto load = PDL_Svc(pdev).pfnLoadResourceString) load(pdev, id, out, static_cast<INT>(cch));
  out[cch - 1] = 0;
}

// The text with the first "%s" replaced by the argument (bytes of a bare file name, shown as
// they are), cut to the buffer.
void Format(const WCHAR* text, const char* argument, WCHAR* out, DWORD cch) {
  DWORD n = 0;
  bool placed = false;
  for (DWORD i = 0; text[i] != 0 && n + 1 < cch; ++i) {
    // Looking at text[i + 1] stays inside the string, since text[i] is not the terminator. A null
    // argument simply removes the "%s"; a name of 100 bytes shows its first 64.
    if (!placed && text[i] == u'%' && text[i + 1] == u's') {
      for (DWORD k = 0; argument != nullptr && argument[k] != 0 && k < kArgumentChars && n + 1 < cch; ++k) {
        // Going through unsigned char keeps a byte such as 0xE9 at 0x00E9 instead of
        // sign-extending it to 0xFFE9.
        out[n++] = static_cast<WCHAR>(static_cast<unsigned char>(argument[k]));
      }
      placed = true;
      ++i;
      continue;
    }
    out[n++] = text[i];
  }
  out[n] = 0;
}

}  // namespace

BOOL PDL_OverlayMessage(PDEV* pdev, UINT titleId, UINT textId, const char* argument, UINT style) {
  WCHAR title[kTitleChars + 1];
  WCHAR text[kTextChars + 1];
  WCHAR shown[kTextChars + 1];
  Load(pdev, titleId, title, kTitleChars + 1);
  Load(pdev, textId, text, kTextChars + 1);
  Format(text, argument, shown, kTextChars + 1);
  MessageBeep(kBeepInformation);
  // Only No gives TRUE. Yes, OK and a box that could not be shown all give FALSE, which the asking
  // callers take as stop.
  return MessageBoxW(GetActiveWindow(), shown, title, style) == IDNO ? TRUE : FALSE;
}

void PDL_ReportOverlayFile(PDEV* pdev, DWORD status, const char* name) {
  UINT text = 0;
  switch (status) {
    case 1: text = kOvNotJobFile; break;
    case 2: text = kOvWrongMarker; break;
    case 4: text = kOvResolution; break;
    case 5: text = kOvColour; break;
    case 7: text = kOvCannotOpen; break;
    case 3:
    case 6: text = kOvOther; break;
    // Status 0 or an unknown code shows nothing.
    default: return;
  }
  PDL_OverlayMessage(pdev, kOvTitle, text, name, kOvStyleInformation);
}

BOOL PDL_AskOverlayPaper(PDEV* pdev, const char* name) {
  return PDL_OverlayMessage(pdev, kOvTitle, kOvPaperQuestion, name, kOvStyleQuestion);
}

// Only an existing file leaves the decision to the user. Codes without a case of their own are
// reported as a bad path and stop the job.
BOOL PDL_ReportCreation(PDEV* pdev, DWORD spaceCheck, const char* name) {
  switch (spaceCheck) {
    case kJobSpaceOk: return TRUE;
    case kJobSpaceExists: return PDL_OverlayMessage(pdev, kOvTitle, kOvCreateExists, name, kOvStyleQuestion);
    case kJobSpaceDiskFull:
      PDL_OverlayMessage(pdev, kOvTitle, kOvCreateFailed, name, kOvStyleInformation);
      return FALSE;
    default: PDL_OverlayMessage(pdev, kOvTitle, kOvCreateBadPath, name, kOvStyleInformation); return FALSE;
  }
}

void PDL_ReportRecordingLost(PDEV* pdev, const char* name) {
  PDL_OverlayMessage(pdev, kOvTitle, kOvCreateFailed, name, kOvStyleInformation);
}
