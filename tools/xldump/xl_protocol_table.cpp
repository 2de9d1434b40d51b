// The rules of xl_protocol_table.h as data: one row an attribute, an operator group, a font
// segment, a character format or a departure. Written from the public PCL XL attribute and
// font format definitions (classes 2.0 to 3.0).
#include "tools/xldump/xl_protocol_table.h"

namespace xldump {
namespace {

constexpr uint8_t kUB = kTypeUByte, kU16 = kTypeUInt16, kU32 = kTypeUInt32, kS16 = kTypeSInt16,
                  kS32 = kTypeSInt32, kR32 = kTypeReal32;
constexpr uint8_t kAnyType = kUB | kU16 | kU32 | kS16 | kS32 | kR32;
constexpr uint8_t kCoordinate = kUB | kU16 | kS16 | kR32;   // positions and boxes on the page
constexpr uint8_t kMagnitude = kUB | kU16 | kR32;           // sizes and scales, never negative
constexpr uint8_t kLength = kUB | kU16 | kU32;              // byte counts of embedded data
constexpr uint8_t kScalar = kShapeScalar, kArray = kShapeArray, kXY = kShapeXY, kBox = kShapeBox;
constexpr uint8_t kAnyShape = kScalar | kArray | kXY | kBox;
constexpr ValueCheck kAny = ValueCheck::Any, kRange = ValueCheck::Range, kEnum = ValueCheck::Enumeration,
                     kColour = ValueCheck::Colour;
constexpr double kMax = 4294967295.0;

enum Op : uint8_t {
  kBeginSession = 0x41, kEndSession = 0x42, kBeginPage = 0x43, kComment = 0x47, kOpenDataSource = 0x48,
  kCloseDataSource = 0x49, kBeginFontHeader = 0x4F, kReadFontHeader = 0x50, kEndFontHeader = 0x51,
  kBeginChar = 0x52, kReadChar = 0x53, kEndChar = 0x54, kRemoveFont = 0x55, kBeginStream = 0x5B,
  kReadStream = 0x5C, kEndStream = 0x5D, kRemoveStream = 0x5F, kSetBrushSource = 0x63, kSetColorSpace = 0x6A,
  kSetPenSource = 0x79, kPaintPath = 0x86, kChord = 0x96, kEllipse = 0x98, kPie = 0x9E, kRectangle = 0xA0,
  kRoundRectangle = 0xA2, kText = 0xA8, kBeginImage = 0xB0, kBeginRastPattern = 0xB3, kBeginScan = 0xB6,
};

}  // namespace

// id, element types, shapes, value check, low, high, array elements (min, max)
const AttributeValueRule kAttributeValueRules[] = {
    {2, kUB, kScalar, kEnum, 0, 0, 0, 0},                 // PaletteDepth (a ColorDepth)
    {3, kUB, kScalar, kEnum, 0, 0, 0, 0},                 // ColorSpace
    {4, kUB, kScalar, kRange, 0, 0, 0, 0},                // NullBrush
    {5, kUB, kScalar, kRange, 0, 0, 0, 0},                // NullPen
    {6, kUB, kArray, kAny, 0, 0, 0, 0},                   // PaletteData
    {8, kS16, kScalar, kAny, 0, 0, 0, 0},                 // PatternSelectID
    {9, kUB | kR32, kScalar, kColour, 0, 0, 0, 0},        // GrayLevel
    {10, kUB | kR32, kScalar, kColour, 0, 0, 0, 0},       // Lightness
    {11, kUB | kR32, kArray, kColour, 0, 0, 3, 3},        // RGBColor
    {12, kCoordinate, kXY, kAny, 0, 0, 0, 0},             // PatternOrigin
    {13, kMagnitude, kXY, kAny, 0, 0, 0, 0},              // NewDestinationSize
    {14, kUB | kR32, kArray, kColour, 0, 0, 1, 3},        // PrimaryArray
    {15, kUB, kScalar, kEnum, 0, 0, 0, 0},                // PrimaryDepth (a ColorDepth)
    {16, kUB | kR32, kScalar, kColour, 0, 0, 0, 0},       // Saturation
    {17, kUB, kScalar, kAny, 0, 0, 0, 0},                 // ColorimetricColorSpace
    {18, kR32, kArray, kAny, 0, 0, 6, 6},                 // XYChromaticities
    {19, kR32, kArray, kAny, 0, 0, 2, 2},                 // WhiteReferencePoint
    {20, kUB | kR32, kArray, kAny, 0, 0, 6, 6},           // CRGBMinMax
    {21, kR32, kArray, kAny, 0, 0, 6, 6},                 // GammaGain
    {29, kUB, kScalar, kAny, 0, 0, 0, 0},                 // AllObjectTypes
    {30, kUB, kScalar, kAny, 0, 0, 0, 0},                 // TextObjects
    {31, kUB, kScalar, kAny, 0, 0, 0, 0},                 // VectorObjects
    {32, kUB, kScalar, kAny, 0, 0, 0, 0},                 // RasterObjects
    {33, kUB, kScalar, kEnum, 0, 0, 0, 0},                // DeviceMatrix
    {34, kUB, kScalar, kEnum, 0, 0, 0, 0},                // DitherMatrixDataType
    {35, kCoordinate, kXY, kAny, 0, 0, 0, 0},             // DitherOrigin
    {36, kUB, kScalar | kArray, kEnum, 0, 0, 0, 0},       // MediaDestination (or its name)
    {37, kUB, kScalar | kArray, kEnum, 0, 0, 0, 0},       // MediaSize (or its name)
    {38, kUB, kScalar, kEnum, 0, 0, 0, 0},                // MediaSource
    {39, kUB, kScalar | kArray, kEnum, 0, 0, 0, 0},       // MediaType (or its name)
    {40, kUB, kScalar, kEnum, 0, 0, 0, 0},                // Orientation
    {41, kS16 | kR32, kScalar, kRange, -360, 360, 0, 0},  // PageAngle
    {42, kCoordinate, kXY, kAny, 0, 0, 0, 0},             // PageOrigin
    {43, kMagnitude, kXY, kAny, 0, 0, 0, 0},              // PageScale
    {44, kUB, kScalar, kAny, 0, 0, 0, 0},                 // ROP3
    {45, kUB, kScalar, kEnum, 0, 0, 0, 0},                // TxMode
    {47, kU16 | kR32, kXY, kRange, 0, kMax, 0, 0},        // CustomMediaSize
    {48, kUB, kScalar, kEnum, 0, 0, 0, 0},                // CustomMediaSizeUnits (a Measure)
    {49, kU16, kScalar, kRange, 1, 65535, 0, 0},          // PageCopies
    {50, kU16, kXY, kAny, 0, 0, 0, 0},                    // DitherMatrixSize
    {51, kUB, kScalar, kEnum, 0, 0, 0, 0},                // DitherMatrixDepth (a ColorDepth)
    {52, kUB, kScalar, kEnum, 0, 0, 0, 0},                // SimplexPageMode
    {53, kUB, kScalar, kEnum, 0, 0, 0, 0},                // DuplexPageMode
    {54, kUB, kScalar, kEnum, 0, 0, 0, 0},                // DuplexPageSide
    {65, kUB, kScalar, kEnum, 0, 0, 0, 0},                // ArcDirection
    {66, kCoordinate, kBox, kAny, 0, 0, 0, 0},            // BoundingBox
    {67, kCoordinate, kScalar, kAny, 0, 0, 0, 0},         // DashOffset
    {68, kMagnitude, kXY, kAny, 0, 0, 0, 0},              // EllipseDimension
    {69, kCoordinate, kXY, kAny, 0, 0, 0, 0},             // EndPoint
    {70, kUB, kScalar, kEnum, 0, 0, 0, 0},                // FillMode (a ClipMode)
    {71, kUB, kScalar, kEnum, 0, 0, 0, 0},                // LineCapStyle
    {72, kUB, kScalar, kEnum, 0, 0, 0, 0},                // LineJoinStyle
    {73, kMagnitude, kScalar, kAny, 0, 0, 0, 0},          // MiterLength
    {74, kUB | kU16 | kS16, kArray, kRange, 0, 65535, 1, 20},  // LineDashStyle
    {75, kMagnitude, kScalar, kAny, 0, 0, 0, 0},          // PenWidth
    {76, kCoordinate, kXY, kAny, 0, 0, 0, 0},             // Point
    {77, kUB | kU16, kScalar, kRange, 1, 65535, 0, 0},    // NumberOfPoints
    {78, kUB, kScalar, kRange, 0, 0, 0, 0},               // SolidLine
    {79, kCoordinate, kXY, kAny, 0, 0, 0, 0},             // StartPoint
    {80, kUB, kScalar, kEnum, 0, 0, 0, 0},                // PointType (a DataType)
    {81, kCoordinate, kXY, kAny, 0, 0, 0, 0},             // ControlPoint1
    {82, kCoordinate, kXY, kAny, 0, 0, 0, 0},             // ControlPoint2
    {83, kUB, kScalar, kEnum, 0, 0, 0, 0},                // ClipRegion
    {84, kUB, kScalar, kEnum, 0, 0, 0, 0},                // ClipMode
    {98, kUB, kScalar, kEnum, 0, 0, 0, 0},                // ColorDepth
    {99, kU16, kScalar, kRange, 1, 65535, 0, 0},          // BlockHeight
    {100, kUB, kScalar, kEnum, 0, 0, 0, 0},               // ColorMapping
    {101, kUB, kScalar, kEnum, 0, 0, 0, 0},               // CompressMode
    {102, kU16 | kR32, kBox, kAny, 0, 0, 0, 0},           // DestinationBox
    {103, kU16 | kR32, kXY, kAny, 0, 0, 0, 0},            // DestinationSize
    {104, kUB, kScalar, kEnum, 0, 0, 0, 0},               // PatternPersistence
    {105, kS16, kScalar, kAny, 0, 0, 0, 0},               // PatternDefineID
    {107, kU16, kScalar, kRange, 1, 65535, 0, 0},         // SourceHeight
    {108, kU16, kScalar, kRange, 1, 65535, 0, 0},         // SourceWidth
    {109, kU16, kScalar, kAny, 0, 0, 0, 0},               // StartLine
    {110, kUB, kScalar, kRange, 1, 4, 0, 0},              // PadBytesMultiple
    {111, kU32, kScalar, kAny, 0, 0, 0, 0},               // BlockByteLength
    {115, kU16, kScalar, kAny, 0, 0, 0, 0},               // NumberOfScanLines
    {120, kUB, kScalar, kEnum, 0, 0, 0, 0},               // ColorTreatment
    {129, kUB | kU16, kArray, kAny, 0, 0, 0, 0},          // CommentData
    {130, kUB, kScalar, kEnum, 0, 0, 0, 0},               // DataOrg
    {134, kUB, kScalar, kEnum, 0, 0, 0, 0},               // Measure
    {136, kUB, kScalar, kEnum, 0, 0, 0, 0},               // SourceType (a DataSource)
    {137, kU16 | kR32, kXY, kRange, 0.0001, 65535, 0, 0}, // UnitsPerMeasure
    {139, kUB | kU16, kArray, kAny, 0, 0, 1, 0},          // StreamName
    {140, kLength, kScalar, kAny, 0, 0, 0, 0},            // StreamDataLength
    {141, kUB, kArray, kAny, 0, 0, 1, 0},                 // PCLSelectFont
    {143, kUB, kScalar, kEnum, 0, 0, 0, 0},               // ErrorReport
    {145, kAnyType, kAnyShape, kAny, 0, 0, 0, 0},         // VUExtension
    {146, kAnyType, kAnyShape, kAny, 0, 0, 0, 0},         // VUDataLength
    {147, kAnyType, kAnyShape, kAny, 0, 0, 0, 0},         // VUAttr1
    {148, kAnyType, kAnyShape, kAny, 0, 0, 0, 0},         // VUAttr2
    {149, kAnyType, kAnyShape, kAny, 0, 0, 0, 0},         // VUAttr3
    {150, kAnyType, kAnyShape, kAny, 0, 0, 0, 0},         // VUAttr4
    {151, kAnyType, kAnyShape, kAny, 0, 0, 0, 0},         // VUAttr5
    {152, kAnyType, kAnyShape, kAny, 0, 0, 0, 0},         // VUAttr6
    {161, kS16 | kR32, kScalar, kRange, -360, 360, 0, 0}, // CharAngle
    {162, kUB | kU16, kScalar, kAny, 0, 0, 0, 0},         // CharCode
    {163, kLength, kScalar, kAny, 0, 0, 0, 0},            // CharDataSize
    {164, kMagnitude, kXY, kAny, 0, 0, 0, 0},             // CharScale
    {165, kS16 | kR32, kXY, kAny, 0, 0, 0, 0},            // CharShear
    {166, kMagnitude, kScalar, kAny, 0, 0, 0, 0},         // CharSize
    {167, kLength, kScalar, kAny, 0, 0, 0, 0},            // FontHeaderLength
    {168, kUB | kU16, kArray, kAny, 0, 0, 1, 0},          // FontName
    {169, kUB, kScalar, kRange, 0, 0, 0, 0},              // FontFormat
    {170, kU16, kScalar, kAny, 0, 0, 0, 0},               // SymbolSet
    {171, kUB | kU16, kArray, kAny, 0, 0, 0, 0},          // TextData
    {172, kUB, kArray, kRange, 0, 1, 1, 1},               // CharSubModeArray
    {173, kUB, kScalar, kEnum, 0, 0, 0, 0},               // WritingMode
    {175, kUB | kU16 | kS16, kArray, kAny, 0, 0, 0, 0},   // XSpacingData
    {176, kUB | kU16 | kS16, kArray, kAny, 0, 0, 0, 0},   // YSpacingData
    {177, kR32, kScalar, kRange, 0, 1, 0, 0},             // CharBoldValue
};
const size_t kAttributeValueRulesSize = sizeof(kAttributeValueRules) / sizeof(kAttributeValueRules[0]);

const AttributeValueRule* AttributeValueRuleOf(uint16_t id) {
  for (const AttributeValueRule& rule : kAttributeValueRules) {
    if (rule.id == id) return &rule;
  }
  return nullptr;
}

const uint8_t kSessionLevelOperators[] = {
    kBeginSession, kEndSession, kBeginPage, kComment, kOpenDataSource, kCloseDataSource,
    kBeginFontHeader, kReadFontHeader, kEndFontHeader, kBeginChar, kReadChar, kEndChar, kRemoveFont,
    kBeginStream, kReadStream, kEndStream, kRemoveStream,
};
const size_t kSessionLevelOperatorsSize = sizeof(kSessionLevelOperators);

bool IsSessionLevelOperator(uint8_t code) {
  for (uint8_t op : kSessionLevelOperators) {
    if (op == code) return true;
  }
  return false;
}

bool NeedsOpenDataSource(uint8_t code) {
  return code != kBeginSession && code != kEndSession && code != kOpenDataSource && code != kCloseDataSource &&
         code != kComment;
}

const FontSegmentRule kFontSegmentRules[] = {
    {"GT", kScalingTrueType, true, 0},   // the TrueType tables, with their own directory
    {"GC", kScalingTrueType, false, 0},  // galley characters
    {"VT", kScalingTrueType, false, 0},  // vertical substitution
    {"VI", kScalingTrueType, false, 0},  // vendor information
    {"CE", kScalingTrueType, false, 0},  // character enhancement
    {"BR", kScalingBitmap, true, 4},     // bitmap resolution: x and y, 16 bits each
};
const size_t kFontSegmentRulesSize = sizeof(kFontSegmentRules) / sizeof(kFontSegmentRules[0]);

const char* const kRequiredTrueTypeTables[] = {"gdir", "head", "maxp"};
const size_t kRequiredTrueTypeTablesSize = sizeof(kRequiredTrueTypeTables) / sizeof(kRequiredTrueTypeTables[0]);

// format, class, scaling technology, header bytes, size field
const CharFormatRule kCharFormatRules[] = {
    {0, 0, kScalingBitmap, 10, false},   // left, top, width, height; then the rows
    {1, 0, kScalingTrueType, 6, true},   // size, glyph id; then the glyph data
    {1, 1, kScalingTrueType, 10, true},  // size, left side bearing, advance, glyph id
    {1, 2, kScalingTrueType, 12, true},  // size, left side bearing, advance, top side bearing, glyph id
};
const size_t kCharFormatRulesSize = sizeof(kCharFormatRules) / sizeof(kCharFormatRules[0]);

const AllowedDeparture kAllowedDepartures[] = {
    {kBeginPage, 3,
     "the colour models name the page's colour space in BeginPage, which the maker's colour printers may "
     "rely on; SetColorSpace with the same space follows on every page for any other interpreter",
     {2065, 2081, 2101, 2102, 2103, 2105, 2106, 0}, kSetColorSpace, 0},
    {kBeginPage, 37,
     "the printers' own size codes above 255 (Statement is 1060, or 602 in some classes) go to BeginPage "
     "as a 16-bit MediaSize, as the maker's printers read them; the public protocol has an 8-bit code only",
     {2048, 2065, 2072, 2081,
      // one sample of each class 55 and 58 to 81, whose paper-size maps hold such codes as well
      2047, 2064, 2066, 2069, 2070, 2073, 2076, 2077, 2084, 2086, 2087, 2090, 2091, 2092, 2093, 2095, 2096,
      2097, 2098, 2099, 2101, 2102, 2103, 2105, 2106},
     0, kTypeUInt16},
};
const size_t kAllowedDeparturesSize = sizeof(kAllowedDepartures) / sizeof(kAllowedDepartures[0]);

const AllowedDeparture* FindAllowedType(uint8_t op, uint16_t attribute, uint8_t typeBit, uint32_t model) {
  for (const AllowedDeparture& d : kAllowedDepartures) {
    if (d.op != op || d.attribute != attribute || !(d.extraTypes & typeBit)) continue;
    if (model == 0) return &d;
    for (uint32_t m : d.models) {
      if (m == model) return &d;
    }
  }
  return nullptr;
}

const AllowedDeparture* FindAllowedDeparture(uint8_t op, uint16_t attribute, uint32_t model) {
  for (const AllowedDeparture& d : kAllowedDepartures) {
    if (d.op != op || d.attribute != attribute || d.extraTypes != 0) continue;
    if (model == 0) return &d;
    for (uint32_t m : d.models) {
      if (m == model) return &d;
    }
  }
  return nullptr;
}

bool ModelHasDepartures(uint32_t model) {
  for (const AllowedDeparture& d : kAllowedDepartures)
    for (uint32_t m : d.models)
      if (m == model) return true;
  return false;
}

bool UsesColour(uint8_t code) {
  switch (code) {
    case kSetBrushSource: case kSetPenSource: case kPaintPath: case kChord: case kEllipse: case kPie:
    case kRectangle: case kRoundRectangle: case kText: case kBeginImage: case kBeginRastPattern: case kBeginScan:
      return true;
    default:
      return false;
  }
}

}  // namespace xldump
