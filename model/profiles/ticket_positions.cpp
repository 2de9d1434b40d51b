#include "model/profiles/ticket_positions.h"

#include <cstdio>

#include "model/profiles/ticket_fields.h"
#include "model/profiles/ticket_values.h"

namespace {

constexpr const char* kBlockKeys[] = {"INSERTIONPOSITIONS=", "INSERTIONPOSITIONS1=", "INSERTIONPOSITIONS2=",
                                      "INSERTIONPOSITIONS3=", "INSERTIONPOSITIONS4="};
// Longest line: the longest key and 20 positions of four digits with their commas.
constexpr size_t kLineBytes = 32 + kTicketPositionsPerLine * 5;

}  // namespace

void TKT_WritePositions(PDEV* device, DWORD count, int shift, TicketPositionForm form) {
  if (count > static_cast<DWORD>(kTktInsertPageSlots)) count = kTktInsertPageSlots;
  // A one-line printer takes 20 positions; more would need keys it does not know.
  if (form == TicketPositionForm::kOneLine && count > static_cast<DWORD>(kTicketPositionsPerLine)) {
    count = kTicketPositionsPerLine;
  }
  for (DWORD first = 0; first < count; first += kTicketPositionsPerLine) {
    char line[kLineBytes];
    int used = std::snprintf(line, sizeof(line), "%s", kBlockKeys[first / kTicketPositionsPerLine]);
    for (DWORD i = first; i < count && i < first + kTicketPositionsPerLine; ++i) {
      used += std::snprintf(line + used, sizeof(line) - used, i == first ? "%u" : ",%u",
                            static_cast<unsigned>(TKT_InsertPage(device, static_cast<int>(i), shift)));
    }
    TKT_LineCrLf(device, line);
  }
}
