// Names of the paper-source words in the cover, sheet-insertion and tab-stock lines.
#pragma once

#include "plat/basetypes.h"

// The six source tables of the cover and insertion writers, and the tab-stock tables.
enum class TicketSourceTable : BYTE { k1 = 1, k2, k3, k4, k5, k6, kTabC21, kTabC56 };

// The name of a paper-source word (compared as a signed 16-bit number), null when the table
// lacks it. `perfectBinding` renames inserters 403 and 404 in tables 4 and 6.
const char* TKT_SourceName(TicketSourceTable table, SHORT word, bool perfectBinding);
