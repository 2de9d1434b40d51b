// What the public PCL XL definition requires of an operator: its attributes, its embedded data,
// and where it may stand (sessions, pages, and the Begin/Read/End groups).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/xldump/xl_decoder.h"
#include "tools/xldump/xl_packet_decoder.h"

namespace xldump {

enum class DataRule : uint8_t {
  None,               // takes no embedded data
  Required,           // always followed by embedded data
  WithNumberOfPoints  // path segments: data follows when NumberOfPoints is given
};

DataRule DataRuleOf(uint8_t operatorCode);

// Required attributes, attributes the operator does not take (unless a named departure allows
// it for `model`, 0 when the model is not known), repeats, each value's type, shape and range,
// and array lengths that must agree (TextData and its spacing arrays).
void CheckOperands(const Operator& op, uint32_t model, const ReportError& report);

// The embedded data's length against the attribute that announces it.
void CheckEmbeddedData(const Operator& op, const ReportError& report);

// Downloaded fonts: the font header joined from its ReadFontHeader pieces (format, scaling
// technology, segments) and each character's data (format, class, sizes). Works on fragments
// too: a character of a font whose header is not in the stream is checked by its own format.
class FontChecker {
 public:
  void check(const Operator& op, bool checkNames, const ReportError& report);
  // The embedded data of `op` (the last operator) has been read.
  void data(const Operator& op, const ReportError& report);

 private:
  struct Piece {
    size_t headerOffset;  // where the piece starts in the joined header
    uint64_t fileOffset;  // where its bytes start in the stream
  };
  struct Header {
    std::string name;
    std::vector<uint8_t> bytes;
    std::vector<Piece> pieces;
    uint64_t beginOffset = 0;
  };
  void endHeader(uint64_t offset, const ReportError& report);
  uint64_t fileOffset(size_t headerOffset) const;

  bool inHeader_ = false;
  Header header_;
  std::string charFont_;
  std::map<std::string, uint8_t> fonts_;  // font name -> scaling technology of its header
};

class SequenceChecker {
 public:
  explicit SequenceChecker(uint32_t model = 0) : model_(model) {}
  void check(const Operator& op, const ReportError& report);
  // The stream header's binding, which the data source's DataOrg must agree with.
  void setBinding(bool littleEndian) { littleEndian_ = littleEndian; }
  // The stream ends (end of input or universal exit) at `offset`.
  void end(uint64_t offset, const ReportError& report);

 private:
  void checkPage(const Operator& op, const ReportError& report);
  void checkBlock(const Operator& op, const ReportError& report);

  uint32_t model_;
  bool inSession_ = false;
  bool inPage_ = false;
  bool dataSourceOpen_ = false;
  bool littleEndian_ = true;
  uint8_t openGroup_ = 0;  // the Begin operator of the open group, 0 when none
  double sourceHeight_ = 0;  // SourceHeight of the open image or raster pattern
  // A departure of BeginPage that needs its follow-up operator on the page.
  struct FollowUp {
    uint8_t op = 0;  // 0: none pending
    uint16_t attribute = 0;
    double value = 0;
    uint64_t offset = 0;
  };
  FollowUp followUp_;
  std::set<std::string> streams_;
};

}  // namespace xldump
