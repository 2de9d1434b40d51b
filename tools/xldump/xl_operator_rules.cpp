#include "tools/xldump/xl_operator_rules.h"

#include <cstdio>
#include <string>

#include "tools/xldump/xl_vocabulary.h"

namespace xldump {
namespace {

enum Code : uint8_t {
  kBeginSession = 0x41, kEndSession = 0x42, kBeginPage = 0x43, kEndPage = 0x44,
  kBeginFontHeader = 0x4F, kReadFontHeader = 0x50, kEndFontHeader = 0x51,
  kBeginChar = 0x52, kReadChar = 0x53, kEndChar = 0x54,
  kBeginStream = 0x5B, kReadStream = 0x5C, kEndStream = 0x5D,
  kBezierPath = 0x93, kBezierRelPath = 0x95, kLinePath = 0x9B, kLineRelPath = 0x9D,
  kText = 0xA8, kTextPath = 0xA9,
  kBeginImage = 0xB0, kReadImage = 0xB1, kEndImage = 0xB2,
  kBeginRastPattern = 0xB3, kReadRastPattern = 0xB4, kEndRastPattern = 0xB5,
  kBeginScan = 0xB6, kEndScan = 0xB8, kScanLineRel = 0xB9, kPassThrough = 0xBF,
};

enum AttributeIds : uint16_t {
  kColorSpace = 3, kRGBColor = 11, kNumberOfPoints = 77, kPointType = 80, kBlockByteLength = 111,
  kStreamDataLength = 140, kCharDataSize = 163, kFontHeaderLength = 167, kTextData = 171,
  kXSpacingData = 175, kYSpacingData = 176,
};

// Attributes the maker's printers accept beyond the public operand lists: a colour device's
// BeginPage names the page's colour space.
struct MakerExtension {
  uint8_t op;
  uint16_t attribute;
};
constexpr MakerExtension kMakerExtensions[] = {
    {kBeginPage, kColorSpace},
};

bool IsMakerExtension(uint8_t op, uint16_t attribute) {
  for (const MakerExtension& e : kMakerExtensions) {
    if (e.op == op && e.attribute == attribute) return true;
  }
  return false;
}

// A group opened by a Begin operator takes only its Read operators until its End operator.
struct Group {
  uint8_t begin, read, end;
};
constexpr Group kGroups[] = {
    {kBeginImage, kReadImage, kEndImage},
    {kBeginRastPattern, kReadRastPattern, kEndRastPattern},
    {kBeginFontHeader, kReadFontHeader, kEndFontHeader},
    {kBeginChar, kReadChar, kEndChar},
    {kBeginStream, kReadStream, kEndStream},
    {kBeginScan, kScanLineRel, kEndScan},
};

std::string NameOf(uint8_t code) {
  const char* name = OperatorName(code);
  if (name) return name;
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X", code);
  return text;
}

std::string AttributeLabel(uint16_t id) {
  const char* name = AttributeName(id);
  return name ? name : "attribute " + std::to_string(id);
}

bool Contains(const uint16_t* ids, uint8_t count, uint16_t id) {
  for (uint8_t i = 0; i < count; ++i) {
    if (ids[i] == id) return true;
  }
  return false;
}

void CheckSameLength(const Operator& op, uint16_t arrayId, uint16_t referenceId, const ReportError& report) {
  const Attribute* array = op.find(arrayId);
  const Attribute* reference = op.find(referenceId);
  if (array && reference && array->value.size() != reference->value.size()) {
    report(array->offset, AttributeLabel(arrayId) + " has " + std::to_string(array->value.size()) +
                              " elements, " + AttributeLabel(referenceId) + " " +
                              std::to_string(reference->value.size()));
  }
}

void CheckLength(const Operator& op, uint16_t lengthId, const ReportError& report, bool required) {
  const Attribute* length = op.find(lengthId);
  if (!length) {
    if (required) report(op.offset, NameOf(op.code) + " without " + AttributeLabel(lengthId));
    return;
  }
  const double declared = length->value.at(0);
  if (declared != static_cast<double>(op.data.bytes.size())) {
    report(op.data.offset, "embedded data of " + std::to_string(op.data.bytes.size()) + " bytes, " +
                               AttributeLabel(lengthId) + " says " + std::to_string(length->value.intAt(0)));
  }
}

// Attributes whose values the public definition fixes to one shape (the element type may vary).
struct ShapeRule {
  uint16_t id;
  DataShape shape;
};
constexpr ShapeRule kShapeRules[] = {
    {12, DataShape::XY},    // PatternOrigin
    {13, DataShape::XY},    // NewDestinationSize
    {42, DataShape::XY},    // PageOrigin
    {43, DataShape::XY},    // PageScale
    {47, DataShape::XY},    // CustomMediaSize
    {66, DataShape::Box},   // BoundingBox
    {68, DataShape::XY},    // EllipseDimension
    {69, DataShape::XY},    // EndPoint
    {76, DataShape::XY},    // Point
    {79, DataShape::XY},    // StartPoint
    {81, DataShape::XY},    // ControlPoint1
    {82, DataShape::XY},    // ControlPoint2
    {102, DataShape::Box},  // DestinationBox
    {103, DataShape::XY},   // DestinationSize
    {137, DataShape::XY},   // UnitsPerMeasure
    {164, DataShape::XY},   // CharScale
    {165, DataShape::XY},   // CharShear
    {168, DataShape::Array},  // FontName
    {171, DataShape::Array},  // TextData
    {175, DataShape::Array},  // XSpacingData
    {176, DataShape::Array},  // YSpacingData
};

const char* ShapeName(DataShape shape) {
  switch (shape) {
    case DataShape::Scalar: return "a single value";
    case DataShape::Array: return "an array";
    case DataShape::XY: return "an xy pair";
    case DataShape::Box: return "a box";
  }
  return "?";
}

}  // namespace

DataRule DataRuleOf(uint8_t code) {
  switch (code) {
    case kReadImage: case kReadRastPattern: case kReadChar: case kReadFontHeader: case kReadStream:
    case kScanLineRel: case kPassThrough:
      return DataRule::Required;
    case kLinePath: case kLineRelPath: case kBezierPath: case kBezierRelPath:
      return DataRule::WithNumberOfPoints;
    default:
      return DataRule::None;
  }
}

void CheckOperands(const Operator& op, const ReportError& report) {
  for (size_t i = 0; i < op.attributes.size(); ++i) {
    for (size_t k = 0; k < i; ++k) {
      if (op.attributes[k].id == op.attributes[i].id) {
        report(op.attributes[i].offset, NameOf(op.code) + " is given " + AttributeLabel(op.attributes[i].id) + " twice");
        break;
      }
    }
  }
  if (const OperandsEntry* operands = OperandsOf(op.code)) {
    for (uint8_t i = 0; i < operands->requiredCount; ++i) {
      if (!op.find(operands->required[i])) {
        report(op.offset, NameOf(op.code) + " without its required attribute " + AttributeLabel(operands->required[i]));
      }
    }
    for (const Attribute& a : op.attributes) {
      if (AttributeName(a.id) != nullptr && !Contains(operands->required, operands->requiredCount, a.id) &&
          !Contains(operands->optional, operands->optionalCount, a.id) && !IsMakerExtension(op.code, a.id)) {
        report(a.offset, NameOf(op.code) + " does not take " + AttributeLabel(a.id));
      }
    }
  }
  for (const Attribute& a : op.attributes) {
    for (const ShapeRule& rule : kShapeRules) {
      if (rule.id == a.id && rule.shape != a.value.shape) {
        report(a.offset, AttributeLabel(a.id) + " must be " + ShapeName(rule.shape) + ", found " +
                             ShapeName(a.value.shape));
      }
    }
  }
  if (op.code == kText || op.code == kTextPath) {
    CheckSameLength(op, kXSpacingData, kTextData, report);
    CheckSameLength(op, kYSpacingData, kTextData, report);
  }
  if (const Attribute* rgb = op.find(kRGBColor); rgb && rgb->value.size() != 3) {
    report(rgb->offset, "RGBColor has " + std::to_string(rgb->value.size()) + " elements, expected 3");
  }
}

void CheckEmbeddedData(const Operator& op, const ReportError& report) {
  switch (op.code) {
    case kReadChar: CheckLength(op, kCharDataSize, report, false); break;
    case kReadFontHeader: CheckLength(op, kFontHeaderLength, report, false); break;
    case kReadStream: CheckLength(op, kStreamDataLength, report, false); break;
    case kReadImage: case kReadRastPattern:
      if (op.find(kBlockByteLength)) CheckLength(op, kBlockByteLength, report, false);
      break;
    case kLinePath: case kLineRelPath: case kBezierPath: case kBezierRelPath: {
      const Attribute* count = op.find(kNumberOfPoints);
      const Attribute* type = op.find(kPointType);
      if (!count) break;
      if (!type) {
        report(op.offset, NameOf(op.code) + " gives NumberOfPoints without PointType");
        break;
      }
      const int64_t pointType = type->value.intAt(0);
      if (pointType < 0 || pointType > 3) {
        report(type->offset, "PointType " + std::to_string(pointType) + " is no point data type");
        break;
      }
      const uint64_t pointSize = pointType <= 1 ? 2 : 4;
      const double expected = count->value.at(0) * static_cast<double>(pointSize);
      if (expected != static_cast<double>(op.data.bytes.size())) {
        report(op.data.offset, "embedded data of " + std::to_string(op.data.bytes.size()) + " bytes for " +
                                   std::to_string(count->value.intAt(0)) + " points of " +
                                   std::to_string(pointSize) + " bytes");
      }
      break;
    }
    default: break;
  }
}

void SequenceChecker::check(const Operator& op, const ReportError& report) {
  const std::string name = NameOf(op.code);
  if (op.code == kBeginSession) {
    if (inSession_) report(op.offset, "BeginSession inside a session");
    inSession_ = true;
    inPage_ = false;
    openGroup_ = 0;
    return;
  }
  if (!inSession_) {
    report(op.offset, name + " outside a session");
    return;
  }
  if (openGroup_ != 0) {
    for (const Group& g : kGroups) {
      if (g.begin != openGroup_) continue;
      if (op.code == g.read) return;
      if (op.code == g.end) {
        openGroup_ = 0;
        return;
      }
      report(op.offset, name + " inside " + NameOf(g.begin) + " ... " + NameOf(g.end));
      if (op.code != kEndSession && op.code != kEndPage) return;
      openGroup_ = 0;  // the group is taken as closed by the end of its page or session
    }
  }
  for (const Group& g : kGroups) {
    if (op.code == g.begin) {
      openGroup_ = g.begin;
      return;
    }
    if (op.code == g.read || op.code == g.end) {
      report(op.offset, name + " outside " + NameOf(g.begin) + " ... " + NameOf(g.end));
      return;
    }
  }
  switch (op.code) {
    case kEndSession:
      if (inPage_) report(op.offset, "EndSession inside a page");
      inSession_ = false;
      inPage_ = false;
      break;
    case kBeginPage:
      if (inPage_) report(op.offset, "BeginPage inside a page");
      inPage_ = true;
      break;
    case kEndPage:
      if (!inPage_) report(op.offset, "EndPage without BeginPage");
      inPage_ = false;
      break;
    default: break;
  }
}

void SequenceChecker::end(uint64_t offset, const ReportError& report) {
  if (openGroup_ != 0) report(offset, "stream ends inside " + NameOf(openGroup_));
  if (inPage_) {
    report(offset, "stream ends inside a page");
  } else if (inSession_) {
    report(offset, "stream ends inside a session");
  }
  inSession_ = inPage_ = false;
  openGroup_ = 0;
}

}  // namespace xldump
