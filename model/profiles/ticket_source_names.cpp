#include "model/profiles/ticket_source_names.h"

bool TKT_SourceName(const VariantTable& table, SHORT word, bool perfectBinding, char (&name)[kTktSourceNameSize]) {
  name[0] = '\0';
  for (DWORD r = 0; r < table.rows; ++r) {
    if (table.At(r, 0) != word) continue;
    // The names are ASCII words; a unit outside them would not belong in a ticket line, so it
    // ends the name.
    const char16_t* text = table.Text(r, perfectBinding ? 1 : 0);
    size_t i = 0;
    for (; i + 1 < kTktSourceNameSize && text[i] > 0x20 && text[i] < 0x7F; ++i) name[i] = static_cast<char>(text[i]);
    name[i] = '\0';
    return i > 0;
  }
  return false;
}
