/*
 * Tests decoded operators against the protocol tables and hands every departure, with its stream
 * offset, to a report callback; nothing is corrected or thrown here. CheckOperands and
 * CheckEmbeddedData look at one operator by itself, while SequenceChecker and FontChecker carry
 * state from one operator to the next and so must be fed in stream order. SequenceChecker tracks
 * session, page, data source, open group and defined streams. FontChecker collects a downloaded
 * header from its blocks, parses it when EndFontHeader arrives, and keeps the font's scaling for
 * testing later character data. After a report the checkers usually adopt the state the operator
 * implies, so that one fault does not set off a string of others.
 */
#include "tools/xldump/xl_operator_rules.h"

#include <cstdio>
#include <string>
#include <vector>

#include "tools/xldump/xl_protocol_table.h"
#include "tools/xldump/xl_vocabulary.h"

namespace xldump {
namespace {

enum Code : uint8_t {
  kBeginSession = 0x41, kEndSession = 0x42, kBeginPage = 0x43, kEndPage = 0x44,
  kBeginFontHeader = 0x4F, kReadFontHeader = 0x50, kEndFontHeader = 0x51,
  kBeginChar = 0x52, kReadChar = 0x53, kEndChar = 0x54,
  kBeginStream = 0x5B, kReadStream = 0x5C, kEndStream = 0x5D, kExecStream = 0x5E, kRemoveStream = 0x5F,
  kOpenDataSource = 0x48, kCloseDataSource = 0x49, kRemoveFont = 0x55,
  kBezierPath = 0x93, kBezierRelPath = 0x95, kLinePath = 0x9B, kLineRelPath = 0x9D,
  kText = 0xA8, kTextPath = 0xA9,
  kBeginImage = 0xB0, kReadImage = 0xB1, kEndImage = 0xB2,
  kBeginRastPattern = 0xB3, kReadRastPattern = 0xB4, kEndRastPattern = 0xB5,
  kBeginScan = 0xB6, kEndScan = 0xB8, kScanLineRel = 0xB9, kPassThrough = 0xBF,
};

// Only attributes that a rule below treats by name are here; the others are handled by id through
// the tables.
enum AttributeIds : uint16_t {
  kColorSpace = 3, kRGBColour = 11, kNumberOfPoints = 77, kPointType = 80, kBlockByteLength = 111,
  kStreamDataLength = 140, kCharDataSize = 163, kFontHeaderLength = 167, kTextData = 171,
  kXSpacingData = 175, kYSpacingData = 176, kStreamName = 139, kFontName = 168, kSourceHeight = 107,
  kStartLine = 109, kBlockHeight = 99, kDataOrg = 130,
};

// A group opened by a Begin operator takes only its Read operators until its End operator.
struct Group {
  // The begin code doubles as the value of openGroup_, where 0 stands for no open group; this
  // works because no begin code is 0.
  uint8_t begin, read, end;
};
// No code appears twice, so an operator belongs to at most one group and the loops over this table
// may act on the first match.
constexpr Group kGroups[] = {
    {kBeginImage, kReadImage, kEndImage},
    {kBeginRastPattern, kReadRastPattern, kEndRastPattern},
    {kBeginFontHeader, kReadFontHeader, kEndFontHeader},
    {kBeginChar, kReadChar, kEndChar},
    {kBeginStream, kReadStream, kEndStream},
    {kBeginScan, kScanLineRel, kEndScan},
};

// A code without a name is shown in hexadecimal, such as 0x07, so a report can still point at an
// unknown operator.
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

// Compares element counts, not bytes: five 16-bit characters need five spacing values, whatever
// the type of either array. If one of the two is absent there is nothing to compare and nothing is
// reported.
void CheckSameLength(const Operator& op, uint16_t arrayId, uint16_t referenceId, const ReportError& report) {
  const Attribute* array = op.find(arrayId);
  const Attribute* reference = op.find(referenceId);
  if (array && reference && array->value.size() != reference->value.size()) {
    report(array->offset, AttributeLabel(arrayId) + " has " + std::to_string(array->value.size()) +
                              " elements, " + AttributeLabel(referenceId) + " " +
                              std::to_string(reference->value.size()) + " (" + NameOf(op.code) + ")");
  }
}

// A mismatch is reported at the embedded data, not at the attribute that declares the length. With
// required false a missing length passes silently.
void CheckLength(const Operator& op, uint16_t lengthId, const ReportError& report, bool required) {
  const Attribute* length = op.find(lengthId);
  if (!length) {
    if (required) report(op.offset, NameOf(op.code) + " without " + AttributeLabel(lengthId));
    return;
  }
  const double declared = length->value.at(0);
  // Compared as doubles, so a large or fractional declared length is not cut down to an integer
  // before the test; the integer form is used only in the message.
  if (declared != static_cast<double>(op.data.bytes.size())) {
    report(op.data.offset, "embedded data of " + std::to_string(op.data.bytes.size()) + " bytes, " +
                               AttributeLabel(lengthId) + " says " + std::to_string(length->value.intAt(0)) +
                               " (" + NameOf(op.code) + ")");
  }
}


// Bit n of the mask stands for the DataType whose enumerator value is n, so those values must stay
// below 8 to fit the uint8_t. The same convention holds in CheckValue and, for shapes, in
// ShapeList.
std::string TypeList(uint8_t types) {
  static constexpr DataType kAll[] = {DataType::UByte, DataType::UInt16, DataType::UInt32,
                                      DataType::SInt16, DataType::SInt32, DataType::Real32};
  std::vector<std::string> names;
  for (DataType t : kAll) {
    if (types & (1u << static_cast<unsigned>(t))) names.push_back(DataTypeName(t));
  }
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    // Only the last name is joined with "or": three names give "a, b or c", two give "a or b".
    if (i > 0) out += i + 1 == names.size() ? " or " : ", ";
    out += names[i];
  }
  return out;
}

const char* ShapeName(DataShape shape) {
  switch (shape) {
    case DataShape::Scalar: return "a single value";
    case DataShape::Array: return "an array";
    case DataShape::XY: return "an xy pair";
    case DataShape::Box: return "a box";
  }
  return "?";
}

std::string ShapeList(uint8_t shapes) {
  static constexpr DataShape kAll[] = {DataShape::Scalar, DataShape::Array, DataShape::XY, DataShape::Box};
  std::string out;
  for (DataShape shape : kAll) {
    if (!(shapes & (1u << static_cast<unsigned>(shape)))) continue;
    if (!out.empty()) out += " or ";
    out += ShapeName(shape);
  }
  return out;
}

// Ten significant digits print any 32-bit integer in full, up to 4294967295, and %g drops trailing
// zeros, so 255.0 reads "255" and 0.5 stays "0.5".
std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

// The value's type, shape, element count and values against the attribute's row of the table.
void CheckValue(const Operator& op, const Attribute& a, const AttributeValueRule& rule, uint32_t model,
                const ReportError& report) {
  const std::string where = " (" + NameOf(op.code) + ")";
  const std::string label = AttributeLabel(a.id);
  const Value& v = a.value;
  // The tests run from coarse to fine and stop at the first failure, so an attribute gets at most
  // one report here and the later tests can rely on shape and type.
  if (!(rule.shapes & (1u << static_cast<unsigned>(v.shape)))) {
    report(a.offset, label + " must be " + ShapeList(rule.shapes) + ", found " + ShapeName(v.shape) + where);
    return;
  }
  if (!(rule.types & (1u << static_cast<unsigned>(v.type)))) {
    // A type outside the attribute's row may still be allowed for this operator on this model.
    // That ends the check, so count and values are not tested for it.
    if (FindAllowedType(op.code, a.id, static_cast<uint8_t>(1u << static_cast<unsigned>(v.type)), model)) return;
    report(a.offset, label + " must be " + TypeList(rule.types) + ", found " + DataTypeName(v.type) + where);
    return;
  }
  // Two zero limits mean any count will do, and a zero maxCount alone means no upper limit. With
  // minCount 2 and maxCount 0, an array of one element is reported as "expected at least 2".
  if (v.shape == DataShape::Array && (rule.minCount != 0 || rule.maxCount != 0)) {
    const size_t n = v.size();
    if (n < rule.minCount || (rule.maxCount != 0 && n > rule.maxCount)) {
      std::string expected = rule.minCount == rule.maxCount
                                 ? std::to_string(rule.minCount)
                                 : rule.maxCount == 0 ? "at least " + std::to_string(rule.minCount)
                                                      : std::to_string(rule.minCount) + " to " + std::to_string(rule.maxCount);
      report(a.offset, label + " has " + std::to_string(n) + " elements, expected " + expected + where);
      return;
    }
  }
  switch (rule.check) {
    case ValueCheck::Any: break;
    case ValueCheck::Range:
      for (double e : v.elements) {
        // Both bounds are inclusive, and only the first element outside them is reported, so a
        // long array cannot flood the output.
        if (e < rule.low || e > rule.high) {
          report(a.offset, label + " " + Number(e) + " is outside " + Number(rule.low) + " to " + Number(rule.high) + where);
          return;
        }
      }
      break;
    case ValueCheck::Colour: {
      // The scale of a colour depends on its type: real components run from 0 to 1, integer ones
      // from 0 to 255. A real 1.5 is reported, an integer 255 passes.
      const double high = v.isReal() ? 1.0 : 255.0;
      for (double e : v.elements) {
        if (e < 0 || e > high) {
          report(a.offset, label + " " + Number(e) + " is outside 0 to " + Number(high) + where);
          return;
        }
      }
      break;
    }
    case ValueCheck::Enumeration: {
      if (v.shape != DataShape::Scalar) break;  // a name in place of the value
      const char* type = AttributeEnumerationType(a.id);
      const int64_t value = v.intAt(0);
      // An attribute without an enumeration type is let through. A negative value wraps in the
      // cast for the lookup, -1 becoming 4294967295, while the message prints it signed.
      if (type != nullptr && EnumerationName(type, static_cast<uint32_t>(value)) == nullptr) {
        report(a.offset, label + " " + std::to_string(value) + " is not a value of " + type + where);
      }
      break;
    }
  }
}

}  // namespace

// Tells how far an operator depends on embedded data. The path operators belong with it only when
// they give NumberOfPoints, which CheckEmbeddedData then uses to work out the size. Codes not
// listed, unknown ones included, get None.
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

// The passes for duplicates, table membership, values and text spacing are independent, so one
// attribute may be reported by more than one of them.
void CheckOperands(const Operator& op, uint32_t model, const ReportError& report) {
  for (size_t i = 0; i < op.attributes.size(); ++i) {
    // Each attribute is compared only with those before it, and the break limits it to one report:
    // an attribute given three times yields two reports, at the second and third occurrence.
    for (size_t k = 0; k < i; ++k) {
      if (op.attributes[k].id == op.attributes[i].id) {
        report(op.attributes[i].offset, NameOf(op.code) + " is given " + AttributeLabel(op.attributes[i].id) + " twice");
        break;
      }
    }
  }
  // An operator without an entry skips the required and not-taken tests, but the value checks
  // further down still run on its attributes.
  if (const OperandsEntry* operands = OperandsOf(op.code)) {
    for (uint8_t i = 0; i < operands->requiredCount; ++i) {
      if (!op.find(operands->required[i])) {
        report(op.offset, NameOf(op.code) + " without its required attribute " + AttributeLabel(operands->required[i]));
      }
    }
    for (const Attribute& a : op.attributes) {
      // Four things excuse an attribute: having no known name, being required, being optional, or
      // being an allowed departure for this model.
      if (AttributeName(a.id) == nullptr || Contains(operands->required, operands->requiredCount, a.id) ||
          Contains(operands->optional, operands->optionalCount, a.id) ||
          FindAllowedDeparture(op.code, a.id, model) != nullptr) {
        continue;
      }
      std::string reason = NameOf(op.code) + " does not take " + AttributeLabel(a.id);
      // A hit with model 0, after the miss for the given model, means that a departure entry
      // exists but does not cover this model, which the message then says. If the given model is
      // itself 0, the test above has already let such an attribute pass.
      if (FindAllowedDeparture(op.code, a.id, 0) != nullptr) {
        reason += " (allowed only on the models of its departure entry, not on model " + std::to_string(model) + ")";
      }
      report(a.offset, reason);
    }
  }
  for (const Attribute& a : op.attributes) {
    if (const AttributeValueRule* rule = AttributeValueRuleOf(a.id)) CheckValue(op, a, *rule, model, report);
  }
  // Spacing arrays hold one advance per character, so each must be as long as the text. A text
  // with only x spacing passes, because the comparison needs both arrays.
  if (op.code == kText || op.code == kTextPath) {
    CheckSameLength(op, kXSpacingData, kTextData, report);
    CheckSameLength(op, kYSpacingData, kTextData, report);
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
      // Without NumberOfPoints no size can be derived, so the operator is left alone; with it,
      // PointType is needed to know the width of a coordinate.
      if (!count) break;
      if (!type) {
        report(op.offset, NameOf(op.code) + " gives NumberOfPoints without PointType");
        break;
      }
      const int64_t pointType = type->value.intAt(0);
      if (pointType < 0 || pointType > 3) {
        report(type->offset, "PointType " + std::to_string(pointType) + " is no point data type (" + NameOf(op.code) + ")");
        break;
      }
      // A point is two coordinates: types 0 and 1 take one byte each, types 2 and 3 two bytes
      // each. Ten points of type 2 must therefore come with 10 * 4 = 40 bytes.
      const uint64_t pointSize = pointType <= 1 ? 2 : 4;
      const double expected = count->value.at(0) * static_cast<double>(pointSize);
      if (expected != static_cast<double>(op.data.bytes.size())) {
        report(op.data.offset, "embedded data of " + std::to_string(op.data.bytes.size()) + " bytes for " +
                                   std::to_string(count->value.intAt(0)) + " points of " +
                                   std::to_string(pointSize) + " bytes (" + NameOf(op.code) + ")");
      }
      break;
    }
    default: break;
  }
}

// The order of the tests matters. Session state comes first, then an open group, then data source,
// page and follow-up, and last the operator's own effect on the state. The early returns keep an
// operator inside a group away from the tests meant for page and session level.
void SequenceChecker::check(const Operator& op, const ReportError& report) {
  const std::string name = NameOf(op.code);
  if (op.code == kBeginSession) {
    // Even a nested BeginSession resets the page, data source, group, follow-up and streams, so
    // what follows is judged as a fresh session.
    if (inSession_) report(op.offset, "BeginSession inside a session");
    inSession_ = true;
    inPage_ = false;
    dataSourceOpen_ = false;
    openGroup_ = 0;
    followUp_ = {};
    streams_.clear();  // streams, like fonts, last as long as their session
    return;
  }
  // Outside a session an operator is reported and changes no state; a BeginPage here does not open
  // a page.
  if (!inSession_) {
    report(op.offset, name + " outside a session");
    return;
  }
  if (openGroup_ != 0) {
    for (const Group& g : kGroups) {
      if (g.begin != openGroup_) continue;
      if (op.code == g.read) {
        checkBlock(op, report);
        return;
      }
      // Returning here keeps the End operator from the later loop, which would report it as
      // standing outside its group.
      if (op.code == g.end) {
        openGroup_ = 0;
        return;
      }
      report(op.offset, name + " inside " + NameOf(g.begin) + " ... " + NameOf(g.end));
      // Any other stranger is reported and dropped with the group left open. EndPage and
      // EndSession go on, because their cases below must still close the page or session; clearing
      // openGroup_ also stops this loop from matching again, as no begin code is 0.
      if (op.code != kEndSession && op.code != kEndPage) return;
      openGroup_ = 0;  // the group is taken as closed by the end of its page or session
    }
  }
  if (NeedsOpenDataSource(op.code) && !dataSourceOpen_) {
    report(op.offset, name + " without an open data source");
  }
  // EndPage is left out because its own case reports the missing BeginPage, and it would otherwise
  // be reported twice.
  if (!inPage_ && op.code != kEndPage && !IsSessionLevelOperator(op.code)) {
    report(op.offset, name + " outside a page");
  }
  if (inPage_) checkPage(op, report);
  // Reached only with no group open, so a Begin operator opens one and a Read or End operator is a
  // stray.
  for (const Group& g : kGroups) {
    if (op.code == g.begin) {
      openGroup_ = g.begin;
      const Attribute* height = op.find(kSourceHeight);
      // Kept for checkBlock, which sees only the Read operators. A group without SourceHeight
      // counts as 0 rows high, so a block that gives its rows will then reach past it.
      sourceHeight_ = height ? height->value.at(0) : 0;
      if (op.code == kBeginStream) {
        // The name counts as defined from BeginStream on, without waiting for EndStream.
        if (const Attribute* stream = op.find(kStreamName)) streams_.insert(stream->value.text());
      }
      return;
    }
    if (op.code == g.read || op.code == g.end) {
      report(op.offset, name + " outside " + NameOf(g.begin) + " ... " + NameOf(g.end));
      return;
    }
  }
  switch (op.code) {
    // Both faults can be reported for the same operator. The stream names stay until the next
    // BeginSession, which does no harm, since operators in between are stopped by the session
    // test.
    case kEndSession:
      if (inPage_) report(op.offset, "EndSession inside a page");
      if (dataSourceOpen_) report(op.offset, "EndSession while the data source is open (no CloseDataSource)");
      inSession_ = false;
      inPage_ = false;
      dataSourceOpen_ = false;
      break;
    case kOpenDataSource:
      if (dataSourceOpen_) report(op.offset, "OpenDataSource while the data source is open");
      // DataOrg 1 is taken as little-endian and 0 as big-endian, and must agree with the binding
      // the checker holds in littleEndian_.
      if (const Attribute* order = op.find(kDataOrg); order && order->value.at(0) != (littleEndian_ ? 1 : 0)) {
        report(order->offset, std::string("OpenDataSource's DataOrg disagrees with the stream header's ") +
                                  (littleEndian_ ? "little-endian" : "big-endian") + " binding");
      }
      if (inPage_) report(op.offset, "OpenDataSource inside a page");
      // The source counts as open even after a report, so later operators that need one are not
      // reported as well.
      dataSourceOpen_ = true;
      break;
    case kCloseDataSource:
      if (!dataSourceOpen_) report(op.offset, "CloseDataSource without an open data source");
      if (inPage_) report(op.offset, "CloseDataSource inside a page");
      dataSourceOpen_ = false;
      break;
    case kBeginPage:
      if (inPage_) report(op.offset, "BeginPage inside a page");
      inPage_ = true;
      followUp_ = {};
      for (const Attribute& a : op.attributes) {
        const AllowedDeparture* d = FindAllowedDeparture(op.code, a.id, model_);
        const OperandsEntry* operands = OperandsOf(op.code);
        const bool listed = operands && (Contains(operands->required, operands->requiredCount, a.id) ||
                                         Contains(operands->optional, operands->optionalCount, a.id));
        // Remembers an attribute that BeginPage accepts only as a departure, when the entry names
        // an operator that must follow. The value is kept so checkPage can compare it; if several
        // attributes qualify, the last one wins.
        if (d != nullptr && !listed && d->followedBy != 0) {
          followUp_ = {d->followedBy, a.id, a.value.at(0), a.offset};
        }
      }
      break;
    case kEndPage:
      if (!inPage_) report(op.offset, "EndPage without BeginPage");
      // Still set only if neither the follow-up operator nor a use of colour has cleared it in
      // checkPage.
      if (followUp_.op != 0) {
        report(op.offset, "the page ends without the " + NameOf(followUp_.op) + " that BeginPage's " +
                              AttributeLabel(followUp_.attribute) + " needs");
      }
      followUp_ = {};
      inPage_ = false;
      break;
    case kExecStream: case kRemoveStream:
      if (const Attribute* stream = op.find(kStreamName); stream && !streams_.count(stream->value.text())) {
        report(op.offset, name + " names the stream \"" + stream->value.text() + "\", which is not defined");
      }
      // Erased after the test above, so a second RemoveStream or a later ExecStream of the same
      // name is reported as not defined.
      if (op.code == kRemoveStream && op.find(kStreamName)) streams_.erase(op.find(kStreamName)->value.text());
      break;
    default: break;
  }
}

// The rows a block of an image or raster pattern carries lie within the source's height.
void SequenceChecker::checkBlock(const Operator& op, const ReportError& report) {
  if (op.code != kReadImage && op.code != kReadRastPattern) return;
  const Attribute* start = op.find(kStartLine);
  const Attribute* height = op.find(kBlockHeight);
  // A range of rows needs both its start and its height; a block lacking either is not judged
  // here.
  if (start == nullptr || height == nullptr) return;
  // One past the last row, counting from 0. StartLine 96 with BlockHeight 32 gives 128: a source
  // of 128 rows passes, one of 120 is reported as rows 96 to 127.
  const double end = start->value.at(0) + height->value.at(0);
  if (end > sourceHeight_) {
    report(op.offset, NameOf(op.code) + " of rows " + std::to_string(start->value.intAt(0)) + " to " +
                          std::to_string(static_cast<int64_t>(end) - 1) + " past the source's " +
                          std::to_string(static_cast<int64_t>(sourceHeight_)) + " rows");
  }
}

// A page that relies on BeginPage's departure must carry the follow-up operator, with the same
// value, before it sets or uses any colour.
void SequenceChecker::checkPage(const Operator& op, const ReportError& report) {
  // An op of 0 means no follow-up is pending.
  if (followUp_.op == 0) return;
  if (op.code == followUp_.op) {
    const Attribute* a = op.find(followUp_.attribute);
    if (a == nullptr || a->value.at(0) != followUp_.value) {
      report(op.offset, NameOf(op.code) + " gives another " + AttributeLabel(followUp_.attribute) +
                            " than BeginPage's");
    }
    // Cleared even when the value differed, since the operator did come; EndPage then has nothing
    // to add.
    followUp_ = {};
    return;
  }
  if (UsesColour(op.code)) {
    report(op.offset, NameOf(op.code) + " before the " + NameOf(followUp_.op) + " that BeginPage's " +
                          AttributeLabel(followUp_.attribute) + " needs");
    // Cleared after the first use of colour, so the page gets one report instead of one for every
    // colour operator and another at EndPage.
    followUp_ = {};
  }
}

// To be called once after the last operator. A page left open is reported instead of its session,
// as a page exists only within one. The state is then reset, apart from the stream names, which
// the next BeginSession clears.
void SequenceChecker::end(uint64_t offset, const ReportError& report) {
  if (openGroup_ != 0) report(offset, "stream ends inside " + NameOf(openGroup_));
  if (inPage_) {
    report(offset, "stream ends inside a page");
  } else if (inSession_) {
    report(offset, "stream ends inside a session");
  }
  inSession_ = inPage_ = dataSourceOpen_ = false;
  openGroup_ = 0;
  followUp_ = {};
}

// ---- downloaded fonts ----

namespace {

// Reads the big-endian fields of font data, whatever the byte order of the stream's own binding.
// The caller must make sure that the two bytes, or four for Be32, exist.
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t Be32(const uint8_t* p) {
  // Each byte is widened before the shift, because a byte of 0x80 or more shifted by 24 would not
  // fit a signed int.
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Two printable bytes appear as letters, such as 'GT'; otherwise both are shown as one hexadecimal
// number, such as 0xFFFF.
std::string SegmentTag(const uint8_t* p) {
  if (p[0] >= 0x20 && p[0] < 0x7F && p[1] >= 0x20 && p[1] < 0x7F) return std::string("'") + char(p[0]) + char(p[1]) + "'";
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X%02X", p[0], p[1]);
  return text;
}

const char* ScalingName(uint8_t scaling) { return scaling == kScalingTrueType ? "TrueType" : "bitmap"; }

// Bytes in front of the embedded data: the FB tag and a byte, or FA and 32 bits.
uint64_t DataStart(const Operator& op) { return op.data.offset + (op.data.tag == 0xFB ? 2 : 5); }

}  // namespace

// Turns an offset in the joined header into one in the stream, since the header may arrive in
// several blocks with other bytes between them. Pieces lie in ascending order, so the last one
// starting at or before the offset is the right one. With pieces at 0 (stream 1000) and 100
// (stream 1110), offset 130 gives 1110 + 30 = 1140. Without pieces it falls back to
// BeginFontHeader.
uint64_t FontChecker::fileOffset(size_t headerOffset) const {
  const Piece* best = nullptr;
  for (const Piece& p : header_.pieces) {
    if (p.headerOffset <= headerOffset) best = &p;
  }
  return best ? best->fileOffset + (headerOffset - best->headerOffset) : header_.beginOffset;
}

// Follows which header or character is open, while data() takes in the embedded bytes. With
// checkNames false the two tests for defined names are skipped, but names are still recorded.
void FontChecker::check(const Operator& op, bool checkNames, const ReportError& report) {
  switch (op.code) {
    case kBeginSession:  // downloaded fonts last as long as their session
      fonts_.clear();
      break;
    case kBeginFontHeader: {
      inHeader_ = true;
      // Drops the bytes and pieces of the previous header, which would otherwise be joined to this
      // one.
      header_ = {};
      header_.beginOffset = op.offset;
      if (const Attribute* name = op.find(kFontName)) header_.name = name->value.text();
      if (checkNames && fonts_.count(header_.name)) {
        report(op.offset, "BeginFontHeader for the font \"" + header_.name + "\", which is already defined");
      }
      break;
    }
    case kEndFontHeader:
      // Parsing waits for the end because a segment may be split across ReadFontHeader blocks.
      if (inHeader_) endHeader(op.offset, report);
      inHeader_ = false;
      break;
    case kBeginChar: {
      const Attribute* name = op.find(kFontName);
      // Kept because data() looks up the scaling by this name when the ReadChar blocks arrive.
      charFont_ = name ? name->value.text() : "";
      if (checkNames && name && !fonts_.count(charFont_)) {
        report(op.offset, "BeginChar for the font \"" + charFont_ + "\", whose header was not downloaded");
      }
      break;
    }
    case kRemoveFont:
      if (const Attribute* name = op.find(kFontName)) fonts_.erase(name->value.text());
      break;
    default: break;
  }
}

void FontChecker::data(const Operator& op, const ReportError& report) {
  if (op.code == kReadFontHeader && inHeader_) {
    // The piece must be recorded before the bytes are appended: the size at this moment is where
    // the block starts in the joined header.
    header_.pieces.push_back({header_.bytes.size(), DataStart(op)});
    header_.bytes.insert(header_.bytes.end(), op.data.bytes.begin(), op.data.bytes.end());
    return;
  }
  if (op.code != kReadChar) return;
  const std::vector<uint8_t>& d = op.data.bytes;
  const uint64_t at = DataStart(op);
  // Guards the reads of the format and class bytes below.
  if (d.size() < 2) {
    report(at, "character data of " + std::to_string(d.size()) + " bytes has no format and class (ReadChar)");
    return;
  }
  const auto font = fonts_.find(charFont_);
  // -1 marks a font whose header is not known; the character is then still tested by its format,
  // only not against the font's scaling.
  const int scaling = font == fonts_.end() ? -1 : font->second;
  const CharFormatRule* rule = nullptr;
  for (size_t i = 0; i < kCharFormatRulesSize; ++i) {
    const CharFormatRule& r = kCharFormatRules[i];
    if (r.format == d[0] && r.charClass == d[1]) rule = &r;
  }
  if (rule == nullptr) {
    report(at, "character format " + std::to_string(d[0]) + " class " + std::to_string(d[1]) +
                   " is not a published character format (ReadChar)");
    return;
  }
  if (scaling >= 0 && rule->scaling != scaling) {
    report(at, "character format " + std::to_string(d[0]) + " class " + std::to_string(d[1]) + " is for " +
                   ScalingName(rule->scaling) + " fonts, the font \"" + charFont_ + "\" is " +
                   ScalingName(static_cast<uint8_t>(scaling)) + " (ReadChar)");
    return;
  }
  // The reads below use fixed offsets, so the table's headerBytes must be at least 4 for a rule
  // with a size field and 10 for a bitmap rule.
  if (d.size() < rule->headerBytes) {
    report(at, "character data of " + std::to_string(d.size()) + " bytes, its class " + std::to_string(d[1]) +
                   " header needs " + std::to_string(rule->headerBytes) + " (ReadChar)");
    return;
  }
  // The size field, bytes 2 and 3, counts everything after the format and class: character data of
  // 50 bytes must say 48. A mismatch does not end the check.
  if (rule->sizeField && Be16(d.data() + 2) != d.size() - 2) {
    report(at + 2, "character size field says " + std::to_string(Be16(d.data() + 2)) + ", " +
                       std::to_string(d.size() - 2) + " bytes follow the format and class (ReadChar)");
  }
  if (rule->scaling == kScalingBitmap) {
    const uint64_t width = Be16(d.data() + 6), height = Be16(d.data() + 8);
    // Each row is padded to whole bytes: 13 dots take (13 + 7) / 8 = 2 bytes, so 20 rows need 40.
    const uint64_t rows = (width + 7) / 8 * height;
    if (rows != d.size() - rule->headerBytes) {
      report(at + rule->headerBytes, "bitmap character of " + std::to_string(width) + " x " + std::to_string(height) +
                                         " dots needs " + std::to_string(rows) + " bytes of rows, found " +
                                         std::to_string(d.size() - rule->headerBytes) + " (ReadChar)");
    }
  }
}

// Checks the fixed part, then walks the segments up to the null segment. An early return leaves
// the font unrecorded, so with checkNames on, a later BeginChar for it is reported unless an
// earlier header defined the same name.
void FontChecker::endHeader(uint64_t endOffset, const ReportError& report) {
  const std::vector<uint8_t>& h = header_.bytes;
  const std::string font = " (font \"" + header_.name + "\", ReadFontHeader)";
  if (h.size() < kFontHeaderFixedBytes) {
    report(endOffset, "font header of " + std::to_string(h.size()) + " bytes, shorter than its " +
                          std::to_string(kFontHeaderFixedBytes) + "-byte fixed part" + font);
    return;
  }
  if (h[0] != kFontHeaderFormat) {
    report(fileOffset(0), "font header format " + std::to_string(h[0]) + ", expected 0" + font);
    return;
  }
  if (h[1] > 3) report(fileOffset(1), "font header orientation " + std::to_string(h[1]) + " is not 0 to 3" + font);
  const uint8_t scaling = h[4];
  // The scaling selects which segment rules apply, so nothing further can be judged without a
  // known one; a wrong orientation above is only reported.
  if (scaling != kScalingTrueType && scaling != kScalingBitmap) {
    report(fileOffset(4), "font scaling technology " + std::to_string(scaling) +
                              " is neither TrueType (1) nor bitmap (254)" + font);
    return;
  }
  std::set<std::string> seen;
  size_t at = kFontHeaderFixedBytes;
  bool ended = false;
  // A segment head is a two-byte tag and a 32-bit size. Fewer bytes than that at the end stop the
  // walk, and the missing null segment is reported after the loop.
  while (at + kSegmentHeadBytes <= h.size()) {
    const std::string tag = SegmentTag(h.data() + at);
    const uint32_t size = Be32(h.data() + at + 2);
    if (Be16(h.data() + at) == kNullSegmentTag) {
      if (size != 0) report(fileOffset(at + 2), "the null segment has size " + std::to_string(size) + font);
      if (at + kSegmentHeadBytes != h.size()) {
        report(fileOffset(at + kSegmentHeadBytes), std::to_string(h.size() - at - kSegmentHeadBytes) +
                                                       " bytes follow the null segment" + font);
      }
      ended = true;
      break;
    }
    // Written as a subtraction, which the loop condition keeps from going below zero; adding a
    // size near 4 GiB to the position could wrap where size_t has 32 bits.
    if (size > h.size() - at - kSegmentHeadBytes) {
      report(fileOffset(at + 2), "segment " + tag + " of " + std::to_string(size) + " bytes runs past the header" + font);
      return;
    }
    const FontSegmentRule* rule = nullptr;
    for (size_t i = 0; i < kFontSegmentRulesSize; ++i) {
      const FontSegmentRule& r = kFontSegmentRules[i];
      if (r.scaling == scaling && h[at] == uint8_t(r.tag[0]) && h[at + 1] == uint8_t(r.tag[1])) rule = &r;
    }
    // An unknown segment is reported and then stepped over by its size, so the ones behind it are
    // still checked.
    if (rule == nullptr) {
      report(fileOffset(at), "segment " + tag + " is not a segment of a " + ScalingName(scaling) + " font header" + font);
    } else {
      if (!seen.insert(rule->tag).second) report(fileOffset(at), "segment " + tag + " twice" + font);
      if (rule->fixedSize != 0 && size != rule->fixedSize) {
        report(fileOffset(at + 2), "segment " + tag + " has " + std::to_string(size) + " bytes, expected " +
                                       std::to_string(rule->fixedSize) + font);
      }
      if (rule->tag[0] == 'G' && rule->tag[1] == 'T') {
        // The TrueType offset table and directory at the segment's start.
        const uint8_t* gt = h.data() + at + kSegmentHeadBytes;
        // The table count sits at byte 4 of the 12-byte offset table, followed by 16 bytes for
        // each directory entry: 10 tables need 12 + 160 = 172 bytes. The size test comes first so
        // that the count is not read from beyond a short segment.
        const uint64_t n = size >= 12 ? Be16(gt + 4) : 0;
        if (size < 12 || 12 + 16 * n > size) {
          report(fileOffset(at + kSegmentHeadBytes), "segment 'GT' holds no complete table directory" + font);
        } else {
          std::set<std::string> tables;
          for (uint64_t i = 0; i < n; ++i) {
            const uint8_t* e = gt + 12 + 16 * i;
            const std::string name(reinterpret_cast<const char*>(e), 4);
            tables.insert(name);
            // Offset and length are at bytes 8 and 12 of the entry, counted from the segment's
            // start. The sum is taken in 64 bits so that two large values cannot wrap to a small
            // one. 'gdir' is exempt from this test but still counts as present.
            if (name != "gdir" && uint64_t(Be32(e + 8)) + Be32(e + 12) > size) {
              report(fileOffset(at + kSegmentHeadBytes + 12 + 16 * i),
                     "table '" + name + "' runs past segment 'GT'" + font);
            }
          }
          for (size_t i = 0; i < kRequiredTrueTypeTablesSize; ++i) {
            if (!tables.count(kRequiredTrueTypeTables[i])) {
              report(fileOffset(at + kSegmentHeadBytes), std::string("segment 'GT' has no '") +
                                                             kRequiredTrueTypeTables[i] + "' table" + font);
            }
          }
        }
      }
    }
    // Stays within the header thanks to the size test above, and moves on by at least the head, so
    // a segment of size 0 cannot stall the loop.
    at += kSegmentHeadBytes + size;
  }
  if (!ended) report(endOffset, "font header ends without the null segment" + font);
  for (size_t i = 0; i < kFontSegmentRulesSize; ++i) {
    const FontSegmentRule& r = kFontSegmentRules[i];
    // seen holds only tags that matched a rule for this scaling, so an unknown segment cannot
    // stand in for a required one.
    if (r.scaling == scaling && r.required && !seen.count(r.tag)) {
      report(endOffset, std::string("font header without its '") + r.tag + "' segment" + font);
    }
  }
  // The font is recorded even if its segments were reported, so its characters can be tested
  // against its scaling. A later header of the same name replaces the entry.
  fonts_[header_.name] = scaling;
}

}  // namespace xldump
