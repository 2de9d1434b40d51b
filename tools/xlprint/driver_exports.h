// The driver file's host table, found through the platform's module calls: the host reaches the
// configuration library and the description queries only through it.
#pragma once

#include <string>

#include "contracts/host/host_exports.h"
#include "plat/kernel.h"
#include "plat/module.h"

// The table of a loaded driver file; null when the file does not offer one of this size.
const XlHostExports* XlHostExportsOf(HMODULE driver);

// The driver file of a driver directory (Unix path), loaded once for the process; null when it
// cannot be loaded.
HMODULE XlLoadDriverFile(const std::string& driverDir);
