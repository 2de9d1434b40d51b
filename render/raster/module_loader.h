// Loading the rendering module a renderer's module record names, from the driver directory only.
#pragma once

#include "plat/basetypes.h"
#include "plat/module.h"
#include "render/raster/module_record.h"

struct PDEV;

// Longest module path, in characters without the terminator.
inline constexpr DWORD RND_MODULE_PATH_CHARS = 256;

// TRUE when the record's module name is a bare file name that fits its field: not empty,
// terminated, no directory part, not "." or "..".
BOOL Rnd_IsBareModuleName(const RendererModuleRecord* record);

// The wide path "driver directory\name" into a buffer of RND_MODULE_PATH_CHARS + 1; FALSE, with
// the buffer emptied, when the name is refused or the path does not fit.
BOOL Rnd_BuildModulePath(const PDEV* pdev, const RendererModuleRecord* record, WCHAR* pszPath);

// The module handle, or none (a refused name or path, or a module that does not load).
HMODULE Rnd_LoadModule(PDEV* pdev);
FARPROC Rnd_ModuleEntry(HMODULE hModule, const RendererModuleRecord* record);
