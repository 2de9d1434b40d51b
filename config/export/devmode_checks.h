// Checks of a devmode that came from outside: every public field its dmFields claims, and every
// field of every private block it holds, against the values the driver can use.
#pragma once

#include "plat/basetypes.h"

struct ConfigObject;
struct DEVMODEW;

// TRUE when the stored wide text ends within n characters.
BOOL DM_WideStringFits(const WCHAR* text, DWORD n);
// The same over stored UTF-16LE bytes, and over ANSI bytes.
BOOL DM_StoredWideFits(const BYTE* field, DWORD n);
BOOL DM_StoredAnsiFits(const BYTE* field, DWORD n);

BOOL DM_CheckPublicFields(ConfigObject* object, const DEVMODEW* devmode);
// Absent blocks pass; then the module's settings check has its say.
BOOL DM_CheckPrivateBlocks(ConfigObject* object, DEVMODEW* devmode);
// TRUE when every block of the object's section mask has a table entry.
BOOL DM_AllBlocksPresent(ConfigObject* object, const DEVMODEW* devmode);
