// A rendering module named by the surface request in place of the one the module record names:
// a bare file name in the driver directory, shorter than the request's name field.
#pragma once

#include "plat/basetypes.h"
#include "plat/module.h"

struct PDEV;
struct SurfaceRequest;

enum RndRequestModule : DWORD {
  RND_REQUEST_FIRST_MODULE = 0,
  RND_REQUEST_SECOND_MODULE = 1,
};

// The request's name into pszName (RND_REQ_MODULE_NAME_CHARS characters at most, terminated).
// Returns 0 for an empty name, 1 for a name to load, -1 for one that is refused: no terminator
// inside the field, or a directory part, or "." / "..".
LONG Rnd_RequestModuleName(const SurfaceRequest* request, RndRequestModule which, WCHAR* pszName);

// The module to load: the request's name when it gives one (through the driver's module
// service), else the record's from the driver directory. None when the name is refused or the
// module does not load.
HMODULE Rnd_LoadRequestedModule(PDEV* pdev, const SurfaceRequest* request, RndRequestModule which);
