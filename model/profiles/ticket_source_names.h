// Names of the paper-source words in the cover, sheet-insertion and tab-stock lines.
#pragma once

#include "model/profiles/variant_rows.h"
#include "plat/basetypes.h"

// The longest source name with its terminating zero.
inline constexpr size_t kTktSourceNameSize = 16;

// The name of a paper-source word (compared as a signed 16-bit number) in a variant's source-name
// table, as ASCII into `name`; FALSE when the table lacks the word. `perfectBinding` takes the
// row's second name, the inserters' names while perfect binding is on.
bool TKT_SourceName(const VariantTable& table, SHORT word, bool perfectBinding, char (&name)[kTktSourceNameSize]);
