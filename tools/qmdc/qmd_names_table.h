// Keyword names of the source form, from the one list the parser also uses.
#pragma once

#include <cstdint>
#include <string>

#include "contracts/formats/qmd_keyword_ids.h"

// The keyword's name, or its number as 0x%03X when it has none.
std::string QmdKeywordName(std::uint16_t token);
// The token of a name or number; FALSE when it is neither.
bool QmdKeywordFromName(const std::string& name, std::uint16_t* token);
