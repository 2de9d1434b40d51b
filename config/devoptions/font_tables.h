// The three cached font-substitution tables of the configuration object: tables 0 and 1 from
// the model option module, table 2 the user's table stored in the printer data (or, without
// one, a copy of table 0). Each is a 12-byte header {capacity or 0, used bytes, entry count}
// followed by the entries.
#pragma once

#include "plat/basetypes.h"

struct ConfigObject;

inline constexpr DWORD kFontTableHeader = 12;

// Table 0 or 1 (variant); the module's answer, TRUE when the table was cached already.
BOOL CFG_GetModuleFontTable(ConfigObject* object, DWORD variant, DWORD rebuild);
// Table 2; TRUE also when the printer data holds a table without entries (then there is none).
BOOL CFG_GetFontSubstTable(ConfigObject* object, DWORD rebuild);
// The printer-data table into block (null: only its size). With a block, *size first gives the
// block's capacity in bytes; a table that does not fit is refused. *size receives the block size
// needed, 0 when the table has no entries. FALSE when the values are missing or unreadable.
BOOL CFG_ReadFontSubstTable(ConfigObject* object, BYTE* block, DWORD* size);
