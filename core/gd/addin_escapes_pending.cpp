// The add-in manager's escape services as the escape handler meets them until the manager is
// built: no add-in is loaded, so none declares or takes an escape.
// Each definition goes away when the real one is linked in.
#include "core/gd/escape_handler.h"

BOOL Addin_IsAddinEscape(PDEV*, ULONG) { return FALSE; }

BOOL Addin_Escape(AddinList*, ULONG, ULONG, PVOID, ULONG, PVOID, DWORD* pbHandled) {
  if (pbHandled != nullptr) *pbHandled = 0;
  return TRUE;
}
