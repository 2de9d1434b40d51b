// The operating-system kernel and base services as the driver sees them: heaps, threads and
// locks, the debugger output, strings and formatting, files, the registry, the event log,
// security and identity, time, version and locale, code pages, the colour-profile directory,
// modules, resources, exceptions,
// the COM runtime helpers and message boxes.
//
// Tests reach into this layer through plat/kernel_control.h.
#pragma once

#include "plat/basetypes.h"
#include "plat/codepage.h"
#include "plat/colorsys.h"
#include "plat/combase.h"
#include "plat/debugout.h"
#include "plat/errors.h"
#include "plat/eventlog.h"
#include "plat/fileio.h"
#include "plat/guard.h"
#include "plat/heap.h"
#include "plat/module.h"
#include "plat/registry.h"
#include "plat/resource.h"
#include "plat/security.h"
#include "plat/sync.h"
#include "plat/sysinfo.h"
#include "plat/userui.h"
#include "plat/wstring.h"
