// What the public PCL XL definition requires of an operator: its attributes, its embedded data,
// and where it may stand (sessions, pages, and the Begin/Read/End groups).
#pragma once

#include <cstdint>

#include "tools/xldump/xl_decoder.h"
#include "tools/xldump/xl_packet_decoder.h"

namespace xldump {

enum class DataRule : uint8_t {
  None,               // takes no embedded data
  Required,           // always followed by embedded data
  WithNumberOfPoints  // path segments: data follows when NumberOfPoints is given
};

DataRule DataRuleOf(uint8_t operatorCode);

// Required attributes, attributes the operator does not take, repeats, and array lengths that
// must agree (TextData and its spacing arrays, the three RGB components).
void CheckOperands(const Operator& op, const ReportError& report);

// The embedded data's length against the attribute that announces it.
void CheckEmbeddedData(const Operator& op, const ReportError& report);

class SequenceChecker {
 public:
  void check(const Operator& op, const ReportError& report);
  // The stream ends (end of input or universal exit) at `offset`.
  void end(uint64_t offset, const ReportError& report);

 private:
  bool inSession_ = false;
  bool inPage_ = false;
  uint8_t openGroup_ = 0;  // the Begin operator of the open group, 0 when none
};

}  // namespace xldump
