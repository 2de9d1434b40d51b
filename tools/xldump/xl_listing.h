// Readable forms of a decoding: the listing with offsets, the summary, the diagnostics.
#pragma once

#include <string>

#include "tools/xldump/xl_decoder.h"

namespace xldump {

std::string FormatListing(const Decoding& decoding);
// One item's lines of the listing (as the decoder hands it over, or out of a kept decoding).
std::string FormatItem(const Decoding& decoding, const ItemRef& item);
// Page count, operators by count, PJL lines, packets, errors.
std::string FormatSummary(const Decoding& decoding);
// One line per diagnostic: "offset 0x0000002A: reason".
std::string FormatErrors(const Decoding& decoding);
// The value as the listing shows it, with enumeration names where the attribute has them.
std::string FormatAttributeValue(const Attribute& attribute);

}  // namespace xldump
