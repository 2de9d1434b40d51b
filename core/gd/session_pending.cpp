// The neighbours of the device session that are built with their own subsystems, as the
// session meets them until then: no add-in is loaded (every dispatcher sees an empty list and
// no filter takes the output), the rendering layer builds an empty image-filter chain and
// applies no density level.
// Each definition goes away when the real one is linked in.
#include "core/gd/addin_hooks.h"
#include "core/gd/pdev.h"
#include "core/gd/session_neighbours.h"

BOOL Addin_LoadAll(PDEV*, AddinList*) { return TRUE; }
void Addin_UnloadAll(AddinList*) {}
BOOL Addin_EnablePDEV(AddinList*, PVOID) { return TRUE; }
BOOL Addin_StartDoc(AddinList*, LPCWSTR, DWORD) { return TRUE; }
BOOL Addin_StartPage(AddinList*) { return TRUE; }
BOOL Addin_SendPage(AddinList*) { return TRUE; }
BOOL Addin_EndDoc(AddinList*, FLONG) { return TRUE; }
BOOL Addin_GetEscapeLists(AddinList*, PVOID*) { return TRUE; }
BOOL Addin_BuildEscapeList(PDEV*, PVOID*) { return TRUE; }
BOOL Addin_ResetPDEV(AddinList*, AddinList*) { return TRUE; }
BOOL Addin_WriteStream(AddinList*, const void*, DWORD, DWORD* pcbWritten, DWORD* pbHandled) {
  if (pcbWritten != nullptr) *pcbWritten = 0;
  if (pbHandled != nullptr) *pbHandled = 0;
  return FALSE;
}

void ApplyDensityLevel(PDEV*) {}
