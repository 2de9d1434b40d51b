/*
 * Takes a module name out of a surface request, checks it, and loads either that module or the
 * renderer's usual one. Rnd_LoadRequestedModule acts on the three-way answer of
 * Rnd_RequestModuleName, so a refused name ends with no module instead of falling back to the
 * usual one.
 */
#include "render/raster/classes/request_module.h"

#include <cstring>

#include "core/device/device_surface.h"
#include "core/services/driver_services.h"
#include "render/raster/module_loader.h"
#include "render/raster/renderer_request.h"

LONG Rnd_RequestModuleName(const SurfaceRequest* request, RndRequestModule which, WCHAR* pszName) {
  if (pszName == nullptr) return -1;
  pszName[0] = 0;
  if (request == nullptr) return 0;
  const DWORD iWord = which == RND_REQUEST_FIRST_MODULE ? RND_REQ_TAIL_FIRST_MODULE : RND_REQ_TAIL_SECOND_MODULE;
  WCHAR field[RND_REQ_MODULE_NAME_CHARS];
  // The field lies inside the request's tail and need not be terminated, so it is scanned in a
  // local array whose size bounds the loop.
  std::memcpy(field, &request->dwTail[iWord], sizeof(field));
  if (field[0] == 0) return 0;
  DWORD cch = 0;
  while (cch < RND_REQ_MODULE_NAME_CHARS && field[cch] != 0) ++cch;
  // A name that fills the field has no room for its end: refused, never cut.
  if (cch >= RND_REQ_MODULE_NAME_CHARS) return -1;
  for (DWORD i = 0; i < cch; ++i) {
    if (field[i] == u'\\' || field[i] == u'/' || field[i] == u':') return -1;
  }
  if ((cch == 1 && field[0] == u'.') || (cch == 2 && field[0] == u'.' && field[1] == u'.')) return -1;
  // The extra character is the terminator, which is inside the field because cch is below its size
  // here.
  std::memcpy(pszName, field, (cch + 1) * sizeof(WCHAR));
  return 1;
}

HMODULE Rnd_LoadRequestedModule(PDEV* pdev, const SurfaceRequest* request, RndRequestModule which) {
  WCHAR szName[RND_REQ_MODULE_NAME_CHARS];
  switch (Rnd_RequestModuleName(request, which, szName)) {
    case 0: return Rnd_LoadModule(pdev);
    case 1: return SVC_LoadDriverLibrary(pdev, szName);
    default: return nullptr;
  }
}
