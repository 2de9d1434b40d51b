// Typed reads of an operator's attributes by name, for assertions on meaning.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/xldump/xl_decoder.h"

namespace xlstream {

struct XY {
  double x = 0, y = 0;
  bool operator==(const XY&) const = default;
};
struct Box {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Box&) const = default;
};

bool HasAttr(const xldump::Operator& op, std::string_view name);
// A scalar's value (the first element of anything else); nullopt when the attribute is absent.
std::optional<int64_t> AttrInt(const xldump::Operator& op, std::string_view name);
std::optional<double> AttrReal(const xldump::Operator& op, std::string_view name);
// The enumeration name of a scalar ("eA4Paper"), or its number when the vocabulary has no name.
std::optional<std::string> AttrEnum(const xldump::Operator& op, std::string_view name);
// A ubyte array as text (font names, TextData, media names).
std::optional<std::string> AttrText(const xldump::Operator& op, std::string_view name);
std::optional<std::vector<double>> AttrNumbers(const xldump::Operator& op, std::string_view name);
std::optional<XY> AttrXY(const xldump::Operator& op, std::string_view name);
std::optional<Box> AttrBox(const xldump::Operator& op, std::string_view name);
// The data type and shape as the listing names them: "ubyte", "uint16_xy", "sint16_array"...
std::optional<std::string> AttrTypeName(const xldump::Operator& op, std::string_view name);
// Attribute names of the operator in stream order.
std::vector<std::string> AttrNames(const xldump::Operator& op);

}  // namespace xlstream
