#include "model/profiles/ticket_source_names.h"

const char* TKT_SourceName(TicketSourceTable table, SHORT word, bool perfectBinding) {
  const int t = static_cast<int>(table);
  if (table == TicketSourceTable::kTabC21 || table == TicketSourceTable::kTabC56) {
    if (word == 2) return "TRAY4";
    if (word == 264) return "TRAY5";
    if (word == 402 && table == TicketSourceTable::kTabC56) return "INSERTER1";
    return nullptr;
  }
  switch (word) {
    case 1: return "TRAY2";
    case 2: return "TRAY4";
    case 3: return "TRAY3";
    case 4: return "TRAY1";
    case 264: return "TRAY5";
    case 265: return "TRAY6";
    case 266: return t == 1 ? nullptr : "TRAY6";
    case 402: return t == 2 || t == 6 ? "INSERTER1" : nullptr;
    case 403:
      if (t == 5) return "INSERTER1";
      if (t == 4 || t == 6) return perfectBinding ? "INSERTER3" : "INSERTER1";
      return nullptr;
    case 404:
      if (t == 5) return "INSERTER2";
      if (t == 4 || t == 6) return perfectBinding ? "INSERTER4" : "INSERTER2";
      return nullptr;
    default: return nullptr;
  }
}
