/*
 * Finds an attribute by name on a decoded operator and turns its value into a plain C++ type. The
 * optional readers return nullopt for a missing attribute, and the scalar, XY and box readers also
 * do so for a value with an unsuitable number of elements, so a test can tell absence from a value
 * of 0.
 */
#include "support/xlstream/xl_attribute_readers.h"

#include "tools/xldump/xl_vocabulary.h"

namespace xlstream {

bool HasAttr(const xldump::Operator& op, std::string_view name) { return op.find(name) != nullptr; }

std::optional<int64_t> AttrInt(const xldump::Operator& op, std::string_view name) {
  const xldump::Attribute* a = op.find(name);
  if (!a || a->value.size() == 0) return std::nullopt;
  return a->value.intAt(0);
}

std::optional<double> AttrReal(const xldump::Operator& op, std::string_view name) {
  const xldump::Attribute* a = op.find(name);
  if (!a || a->value.size() == 0) return std::nullopt;
  return a->value.at(0);
}

std::optional<std::string> AttrEnum(const xldump::Operator& op, std::string_view name) {
  const xldump::Attribute* a = op.find(name);
  if (!a || a->value.size() == 0) return std::nullopt;
  const int64_t v = a->value.intAt(0);
  // A negative value skips the lookup, where the cast would turn -1 into 4294967295, and comes
  // back as "-1".
  if (v >= 0) {
    if (const char* e = xldump::AttributeValueName(a->id, static_cast<uint32_t>(v))) return std::string(e);
  }
  return std::to_string(v);
}

std::optional<std::string> AttrText(const xldump::Operator& op, std::string_view name) {
  const xldump::Attribute* a = op.find(name);
  if (!a) return std::nullopt;
  return a->value.text();
}

std::optional<std::vector<double>> AttrNumbers(const xldump::Operator& op, std::string_view name) {
  const xldump::Attribute* a = op.find(name);
  if (!a) return std::nullopt;
  // An empty array gives an empty vector, not nullopt.
  return a->value.elements;
}

std::optional<XY> AttrXY(const xldump::Operator& op, std::string_view name) {
  const xldump::Attribute* a = op.find(name);
  // Only the element count is checked, not the shape, so a two-element array reads as an XY too.
  if (!a || a->value.size() != 2) return std::nullopt;
  return XY{a->value.at(0), a->value.at(1)};
}

std::optional<Box> AttrBox(const xldump::Operator& op, std::string_view name) {
  const xldump::Attribute* a = op.find(name);
  if (!a || a->value.size() != 4) return std::nullopt;
  return Box{a->value.at(0), a->value.at(1), a->value.at(2), a->value.at(3)};
}

std::optional<std::string> AttrTypeName(const xldump::Operator& op, std::string_view name) {
  const xldump::Attribute* a = op.find(name);
  if (!a) return std::nullopt;
  std::string type = xldump::DataTypeName(a->value.type);
  switch (a->value.shape) {
    case xldump::DataShape::Array: return type + "_array";
    case xldump::DataShape::XY: return type + "_xy";
    case xldump::DataShape::Box: return type + "_box";
    default: return type;
  }
}

std::vector<std::string> AttrNames(const xldump::Operator& op) {
  std::vector<std::string> names;
  for (const xldump::Attribute& a : op.attributes) {
    const char* n = a.name();
    // An id with no known name is listed as "#" and its number, so the list keeps one entry per
    // attribute.
    names.push_back(n ? n : "#" + std::to_string(a.id));
  }
  return names;
}

}  // namespace xlstream
