// The PCL XL vocabulary the driver writes with: data-type and framing tags, operators, attribute
// ids and the enumerations of attribute values, each named once, with the names and codes of the
// public protocol lists (classes 1.1 to 3.0). The lists are X-macros so that one line gives both
// the C++ name and its code; a test holds every name and code against the stream decoder's own
// tables, which are kept apart from these on purpose.
#pragma once

#include "plat/basetypes.h"

// X(name, code) for every entry.
#define XL_TAGS(X)        \
  X(Null, 0x00)           \
  X(HT, 0x09)             \
  X(LF, 0x0A)             \
  X(VT, 0x0B)             \
  X(FF, 0x0C)             \
  X(CR, 0x0D)             \
  X(Space, 0x20)          \
  X(beginASCII, 0x27)     \
  X(beginBinaryMSB, 0x28) \
  X(beginBinaryLSB, 0x29) \
  X(ubyte, 0xC0)          \
  X(uint16, 0xC1)         \
  X(uint32, 0xC2)         \
  X(sint16, 0xC3)         \
  X(sint32, 0xC4)         \
  X(real32, 0xC5)         \
  X(ubyte_array, 0xC8)    \
  X(uint16_array, 0xC9)   \
  X(uint32_array, 0xCA)   \
  X(sint16_array, 0xCB)   \
  X(sint32_array, 0xCC)   \
  X(real32_array, 0xCD)   \
  X(ubyte_xy, 0xD0)       \
  X(uint16_xy, 0xD1)      \
  X(uint32_xy, 0xD2)      \
  X(sint16_xy, 0xD3)      \
  X(sint32_xy, 0xD4)      \
  X(real32_xy, 0xD5)      \
  X(ubyte_box, 0xE0)      \
  X(uint16_box, 0xE1)     \
  X(uint32_box, 0xE2)     \
  X(sint16_box, 0xE3)     \
  X(sint32_box, 0xE4)     \
  X(real32_box, 0xE5)     \
  X(attr_ubyte, 0xF8)     \
  X(attr_uint16, 0xF9)    \
  X(dataLength, 0xFA)     \
  X(dataLengthByte, 0xFB)

// Op writes an operator as one bare byte with no tag before it, so the code itself has to tell a
// reader that this is an operator. That works because the codes here run from 0x41 to 0xBF, while
// the entries of XL_TAGS lie at 0x29 and below or at 0xC0 and above. A new entry must stay clear
// of the tag codes. The numbering has gaps, for instance 0x44 to 0x47, so the code is spelled out
// rather than left to the position in the list.
#define XL_OPERATORS(X)       \
  X(BeginSession, 0x41)       \
  X(EndSession, 0x42)         \
  X(BeginPage, 0x43)          \
  X(EndPage, 0x44)            \
  X(Comment, 0x47)            \
  X(OpenDataSource, 0x48)     \
  X(CloseDataSource, 0x49)    \
  X(BeginFontHeader, 0x4F)    \
  X(ReadFontHeader, 0x50)     \
  X(EndFontHeader, 0x51)      \
  X(BeginChar, 0x52)          \
  X(ReadChar, 0x53)           \
  X(EndChar, 0x54)            \
  X(RemoveFont, 0x55)         \
  X(SetCharAttributes, 0x56)  \
  X(BeginStream, 0x5B)        \
  X(ReadStream, 0x5C)         \
  X(EndStream, 0x5D)          \
  X(ExecStream, 0x5E)         \
  X(RemoveStream, 0x5F)       \
  X(PopGS, 0x60)              \
  X(PushGS, 0x61)             \
  X(SetClipReplace, 0x62)     \
  X(SetBrushSource, 0x63)     \
  X(SetCharAngle, 0x64)       \
  X(SetCharScale, 0x65)       \
  X(SetCharShear, 0x66)       \
  X(SetClipIntersect, 0x67)   \
  X(SetClipRectangle, 0x68)   \
  X(SetClipToPage, 0x69)      \
  X(SetColorSpace, 0x6A)      \
  X(SetCursor, 0x6B)          \
  X(SetCursorRel, 0x6C)       \
  X(SetHalftoneMethod, 0x6D)  \
  X(SetFillMode, 0x6E)        \
  X(SetFont, 0x6F)            \
  X(SetLineDash, 0x70)        \
  X(SetLineCap, 0x71)         \
  X(SetLineJoin, 0x72)        \
  X(SetMiterLimit, 0x73)      \
  X(SetPageDefaultCTM, 0x74)  \
  X(SetPageOrigin, 0x75)      \
  X(SetPageRotation, 0x76)    \
  X(SetPageScale, 0x77)       \
  X(SetPaintTxMode, 0x78)     \
  X(SetPenSource, 0x79)       \
  X(SetPenWidth, 0x7A)        \
  X(SetROP, 0x7B)             \
  X(SetSourceTxMode, 0x7C)    \
  X(SetCharBoldValue, 0x7D)   \
  X(SetClipMode, 0x7F)        \
  X(SetPathToClip, 0x80)      \
  X(SetCharSubMode, 0x81)     \
  X(CloseSubPath, 0x84)       \
  X(NewPath, 0x85)            \
  X(PaintPath, 0x86)          \
  X(ArcPath, 0x91)            \
  X(BezierPath, 0x93)         \
  X(BezierRelPath, 0x95)      \
  X(Chord, 0x96)              \
  X(ChordPath, 0x97)          \
  X(Ellipse, 0x98)            \
  X(EllipsePath, 0x99)        \
  X(LinePath, 0x9B)           \
  X(LineRelPath, 0x9D)        \
  X(Pie, 0x9E)                \
  X(PiePath, 0x9F)            \
  X(Rectangle, 0xA0)          \
  X(RectanglePath, 0xA1)      \
  X(RoundRectangle, 0xA2)     \
  X(RoundRectanglePath, 0xA3) \
  X(Text, 0xA8)               \
  X(TextPath, 0xA9)           \
  X(BeginImage, 0xB0)         \
  X(ReadImage, 0xB1)          \
  X(EndImage, 0xB2)           \
  X(BeginRastPattern, 0xB3)   \
  X(ReadRastPattern, 0xB4)    \
  X(EndRastPattern, 0xB5)     \
  X(BeginScan, 0xB6)          \
  X(EndScan, 0xB8)            \
  X(ScanLineRel, 0xB9)        \
  X(PassThrough, 0xBF)

// Attribute ids are a number space of their own, because Attr puts the tag 0xF8 in front of the
// id. The same number may therefore also be an operator: 0x41 is ArcDirection here and
// BeginSession in XL_OPERATORS. The id follows its value and the operator comes last, so setting
// the RGB colour space goes out as C0 02 F8 03 6A: ubyte tag, eRGB, attribute tag, ColorSpace,
// SetColorSpace.
#define XL_ATTRIBUTES(X)          \
  X(PaletteDepth, 0x02)           \
  X(ColorSpace, 0x03)             \
  X(NullBrush, 0x04)              \
  X(NullPen, 0x05)                \
  X(PaletteData, 0x06)            \
  X(PatternSelectID, 0x08)        \
  X(GrayLevel, 0x09)              \
  X(Lightness, 0x0A)              \
  X(RGBColor, 0x0B)               \
  X(PatternOrigin, 0x0C)          \
  X(NewDestinationSize, 0x0D)     \
  X(PrimaryArray, 0x0E)           \
  X(PrimaryDepth, 0x0F)           \
  X(Saturation, 0x10)             \
  X(ColorimetricColorSpace, 0x11) \
  X(XYChromaticities, 0x12)       \
  X(WhiteReferencePoint, 0x13)    \
  X(CRGBMinMax, 0x14)             \
  X(GammaGain, 0x15)              \
  X(AllObjectTypes, 0x1D)         \
  X(TextObjects, 0x1E)            \
  X(VectorObjects, 0x1F)          \
  X(RasterObjects, 0x20)          \
  X(DeviceMatrix, 0x21)           \
  X(DitherMatrixDataType, 0x22)   \
  X(DitherOrigin, 0x23)           \
  X(MediaDestination, 0x24)       \
  X(MediaSize, 0x25)              \
  X(MediaSource, 0x26)            \
  X(MediaType, 0x27)              \
  X(Orientation, 0x28)            \
  X(PageAngle, 0x29)              \
  X(PageOrigin, 0x2A)             \
  X(PageScale, 0x2B)              \
  X(ROP3, 0x2C)                   \
  X(TxMode, 0x2D)                 \
  X(CustomMediaSize, 0x2F)        \
  X(CustomMediaSizeUnits, 0x30)   \
  X(PageCopies, 0x31)             \
  X(DitherMatrixSize, 0x32)       \
  X(DitherMatrixDepth, 0x33)      \
  X(SimplexPageMode, 0x34)        \
  X(DuplexPageMode, 0x35)         \
  X(DuplexPageSide, 0x36)         \
  X(ArcDirection, 0x41)           \
  X(BoundingBox, 0x42)            \
  X(DashOffset, 0x43)             \
  X(EllipseDimension, 0x44)       \
  X(EndPoint, 0x45)               \
  X(FillMode, 0x46)               \
  X(LineCapStyle, 0x47)           \
  X(LineJoinStyle, 0x48)          \
  X(MiterLength, 0x49)            \
  X(LineDashStyle, 0x4A)          \
  X(PenWidth, 0x4B)               \
  X(Point, 0x4C)                  \
  X(NumberOfPoints, 0x4D)         \
  X(SolidLine, 0x4E)              \
  X(StartPoint, 0x4F)             \
  X(PointType, 0x50)              \
  X(ControlPoint1, 0x51)          \
  X(ControlPoint2, 0x52)          \
  X(ClipRegion, 0x53)             \
  X(ClipMode, 0x54)               \
  X(ColorDepth, 0x62)             \
  X(BlockHeight, 0x63)            \
  X(ColorMapping, 0x64)           \
  X(CompressMode, 0x65)           \
  X(DestinationBox, 0x66)         \
  X(DestinationSize, 0x67)        \
  X(PatternPersistence, 0x68)     \
  X(PatternDefineID, 0x69)        \
  X(SourceHeight, 0x6B)           \
  X(SourceWidth, 0x6C)            \
  X(StartLine, 0x6D)              \
  X(PadBytesMultiple, 0x6E)       \
  X(BlockByteLength, 0x6F)        \
  X(NumberOfScanLines, 0x73)      \
  X(ColorTreatment, 0x78)         \
  X(CommentData, 0x81)            \
  X(DataOrg, 0x82)                \
  X(Measure, 0x86)                \
  X(SourceType, 0x88)             \
  X(UnitsPerMeasure, 0x89)        \
  X(StreamName, 0x8B)             \
  X(StreamDataLength, 0x8C)       \
  X(PCLSelectFont, 0x8D)          \
  X(ErrorReport, 0x8F)            \
  X(VUExtension, 0x91)            \
  X(VUDataLength, 0x92)           \
  X(VUAttr1, 0x93)                \
  X(VUAttr2, 0x94)                \
  X(VUAttr3, 0x95)                \
  X(VUAttr4, 0x96)                \
  X(VUAttr5, 0x97)                \
  X(VUAttr6, 0x98)                \
  X(CharAngle, 0xA1)              \
  X(CharCode, 0xA2)               \
  X(CharDataSize, 0xA3)           \
  X(CharScale, 0xA4)              \
  X(CharShear, 0xA5)              \
  X(CharSize, 0xA6)               \
  X(FontHeaderLength, 0xA7)       \
  X(FontName, 0xA8)               \
  X(FontFormat, 0xA9)             \
  X(SymbolSet, 0xAA)              \
  X(TextData, 0xAB)               \
  X(CharSubModeArray, 0xAC)       \
  X(WritingMode, 0xAD)            \
  X(XSpacingData, 0xAF)           \
  X(YSpacingData, 0xB0)           \
  X(CharBoldValue, 0xB1)

#define XL_ENUM_ARCDIRECTION(X) \
  X(eClockWise, 0)              \
  X(eCounterClockWise, 1)

// The enum type made from this list is one byte wide, so a run of its values has the layout of
// ubyte array elements. An array holding a single eVerticalSubstitution is C8 C1 01 00 01: array
// tag, tagged uint16 count in little-endian order, then the element.
#define XL_ENUM_CHARSUBMODEARRAY(X) \
  X(eNoSubstitution, 0)             \
  X(eVerticalSubstitution, 1)

// The FillMode attribute (0x46) has no enumeration of its own in this vocabulary; in PCL XL it
// takes the same two winding rules with the same codes.
#define XL_ENUM_CLIPMODE(X) \
  X(eNonZeroWinding, 0)     \
  X(eEvenOdd, 1)

#define XL_ENUM_CLIPREGION(X) \
  X(eInterior, 0)             \
  X(eExterior, 1)

// The codes are ordinals, not bit counts: 8 bits per sample is sent as 2, not 8. Shifting does not
// recover the depth either, since 1 << 2 is 4 while e8Bit means 8, so convert with an explicit
// mapping.
#define XL_ENUM_COLORDEPTH(X) \
  X(e1Bit, 0)                 \
  X(e4Bit, 1)                 \
  X(e8Bit, 2)

// With eIndexedPixel the image samples are palette indexes, so the palette (PaletteDepth and
// PaletteData, given with SetColorSpace) has to be set before the image begins.
#define XL_ENUM_COLORMAPPING(X) \
  X(eDirectPixel, 0)            \
  X(eIndexedPixel, 1)

// The codes jump from 2 to 6. A range check up to eSRGB would let 3, 4 and 5 through, and a table
// indexed by the code needs seven slots, not four.
#define XL_ENUM_COLORSPACE(X) \
  X(eNoColorSpace, 0)         \
  X(eGray, 1)                 \
  X(eRGB, 2)                  \
  X(eSRGB, 6)

// This value only declares how the image bytes are coded. The emitter's Data sends bytes as they
// stand, so the caller must already have encoded the payload in the mode it names here.
#define XL_ENUM_COMPRESSMODE(X) \
  X(eNoCompression, 0)          \
  X(eRLECompression, 1)         \
  X(eJPEGCompression, 2)        \
  X(eDeltaRowCompression, 3)

// The emitter's RawLe writers put the low byte first, 0x1234 as 34 12, which matches
// eBinaryLowByteFirst. That is code 1, so a zero-initialised value would declare the opposite
// order.
#define XL_ENUM_DATAORG(X)   \
  X(eBinaryHighByteFirst, 0) \
  X(eBinaryLowByteFirst, 1)

// A list with one value keeps the same X-macro form as the longer ones, so XL_ENUMERATIONS can
// declare its type in the same way. The attribute that carries this value is SourceType, not one
// named after the enumeration.
#define XL_ENUM_DATASOURCE(X) X(eDefault, 0)

// These codes are not the XlTag codes with an offset removed, because the order differs. eUInt16
// is 2, yet 0xC0 + 2 is the uint32 tag; uint16 is 0xC1. Map between the two by name.
#define XL_ENUM_DATATYPE(X) \
  X(eUByte, 0)              \
  X(eSByte, 1)              \
  X(eUInt16, 2)             \
  X(eSInt16, 3)

#define XL_ENUM_DITHERMATRIX(X) X(eDeviceBest, 0)

// The order is the reverse of the Windows DEVMODE values, where DMDUP_VERTICAL is 2 and
// DMDUP_HORIZONTAL is 3. Subtracting 2 from dmDuplex would swap the two bindings, so choose the
// value by name.
#define XL_ENUM_DUPLEXPAGEMODE(X) \
  X(eDuplexHorizontalBinding, 0)  \
  X(eDuplexVerticalBinding, 1)

#define XL_ENUM_DUPLEXPAGESIDE(X) \
  X(eFrontMediaSide, 0)           \
  X(eBackMediaSide, 1)

// These are plain numbers, not flags. eBackChAndErrPage happens to equal 1 | 2, but for the NW
// group 4 | 5 gives 5, which is eNWErrorPage, and not the combined value 6.
#define XL_ENUM_ERRORREPORT(X) \
  X(eNoReporting, 0)           \
  X(eBackChannel, 1)           \
  X(eErrorPage, 2)             \
  X(eBackChAndErrPage, 3)      \
  X(eNWBackChannel, 4)         \
  X(eNWErrorPage, 5)           \
  X(eNWBackChAndErrPage, 6)

// The value travels under the attribute LineCapStyle and the operator SetLineCap: a round cap is
// C0 01 F8 47 71. The Windows LINEATTRS caps are numbered differently, with ENDCAP_ROUND as 0 and
// ENDCAP_BUTT as 2, so they need a mapping and not a cast.
#define XL_ENUM_LINECAP(X) \
  X(eButtCap, 0)           \
  X(eRoundCap, 1)          \
  X(eSquareCap, 2)         \
  X(eTriangleCap, 3)

// The order differs from the Windows LINEATTRS joins, where JOIN_ROUND is 0 and JOIN_MITER is 2.
// Cast without a mapping, a round join would come out as a miter and a miter as a bevel.
#define XL_ENUM_LINEJOIN(X) \
  X(eMiterJoin, 0)          \
  X(eRoundJoin, 1)          \
  X(eBevelJoin, 2)          \
  X(eNoJoin, 3)

// The unit has a meaning together with UnitsPerMeasure: eInch with the pair 600, 600 sets 600
// units per inch, the pair being sent as D1 58 02 58 02. CustomMediaSizeUnits takes its value from
// this enumeration too.
#define XL_ENUM_MEASURE(X) \
  X(eInch, 0)              \
  X(eMillimeter, 1)        \
  X(eTenthsOfAMillimeter, 2)

#define XL_ENUM_MEDIADESTINATION(X) \
  X(eDefaultDestination, 0)         \
  X(eFaceDownBin, 1)                \
  X(eFaceUpBin, 2)                  \
  X(eJobOffsetBin, 3)

// The codes are sparse, going from 21 to 96 and then from 201 to 224, so they cannot index a table
// sized by the number of entries. Names ending in _2 have codes of their own: e13x19_2 is 212 and
// e13x19 is 213. The enum type is a BYTE, so a code above 255 would not compile. A sheet without
// an entry is described with CustomMediaSize and CustomMediaSizeUnits instead.
#define XL_ENUM_MEDIASIZE(X) \
  X(eLetterPaper, 0)         \
  X(eLegalPaper, 1)          \
  X(eA4Paper, 2)             \
  X(eExecPaper, 3)           \
  X(eLedgerPaper, 4)         \
  X(eA3Paper, 5)             \
  X(eCOM10Envelope, 6)       \
  X(eMonarchEnvelope, 7)     \
  X(eC5Envelope, 8)          \
  X(eDLEnvelope, 9)          \
  X(eJB4Paper, 10)           \
  X(eJB5Paper, 11)           \
  X(eB5Envelope, 12)         \
  X(eB5Paper, 13)            \
  X(eJPostcard, 14)          \
  X(eJDoublePostcard, 15)    \
  X(eA5Paper, 16)            \
  X(eA6Paper, 17)            \
  X(eJB6Paper, 18)           \
  X(eJIS8K, 19)              \
  X(eJIS16K, 20)             \
  X(eJISExec, 21)            \
  X(eDefaultPaperSize, 96)   \
  X(eB6JIS, 201)             \
  X(eC6Envelope, 202)        \
  X(e8Kai, 203)              \
  X(e16Kai, 204)             \
  X(e12x18, 205)             \
  X(e13x19_2, 212)           \
  X(e13x19, 213)             \
  X(e12_6x19_2, 214)         \
  X(e12_6x18_5, 215)         \
  X(e13x18, 216)             \
  X(eSRA3, 217)              \
  X(eSRA4, 218)              \
  X(e226x310, 219)           \
  X(e310x432, 220)           \
  X(eEngQuatro, 221)         \
  X(e11x14, 222)             \
  X(e11x15, 223)             \
  X(e10x14, 224)

// The numbers are not the Windows DMBIN values: DMBIN_MANUAL is 4, which here is eUpperCassette,
// while eManualFeed is 2. A bin from a devmode has to be translated first.
#define XL_ENUM_MEDIASOURCE(X) \
  X(eDefaultSource, 0)         \
  X(eAutoSelect, 1)            \
  X(eManualFeed, 2)            \
  X(eMultiPurposeTray, 3)      \
  X(eUpperCassette, 4)         \
  X(eLowerCassette, 5)         \
  X(eEnvelopeTray, 6)          \
  X(eThirdCassette, 7)

#define XL_ENUM_MEDIATYPE(X) X(eDefaultType, 0)

// Codes 0 to 3 count quarter turns, but eDefaultOrientation is 4 and is not a rotation, so code *
// 90 holds only below it. The Windows values start at 1: DMORIENT_PORTRAIT passed on unchanged
// would be read as landscape.
#define XL_ENUM_ORIENTATION(X) \
  X(ePortraitOrientation, 0)   \
  X(eLandscapeOrientation, 1)  \
  X(eReversePortrait, 2)       \
  X(eReverseLandscape, 3)      \
  X(eDefaultOrientation, 4)

// The value sets how long a downloaded pattern stays selectable. A page pattern ends with its
// page, so using PatternSelectID on the next page needs a new download, while a session pattern
// lasts until the session ends.
#define XL_ENUM_PATTERNPERSISTENCE(X) \
  X(eTempPattern, 0)                  \
  X(ePagePattern, 1)                  \
  X(eSessionPattern, 2)

// The value 0 is also eDuplexHorizontalBinding, so the attribute id alone tells the two apart: C0
// 00 F8 34 asks for simplex and C0 00 F8 35 for duplex.
#define XL_ENUM_SIMPLEXPAGEMODE(X) X(eSimplexFrontSide, 0)

// Source and paint transparency share this enumeration and the attribute TxMode; the operator that
// follows decides which one is set. C0 01 F8 2D 7C makes the source transparent, and the same
// bytes ending in 78 make the paint transparent.
#define XL_ENUM_TXMODE(X) \
  X(eOpaque, 0)           \
  X(eTransparent, 1)

#define XL_ENUM_WRITINGMODE(X) \
  X(eHorizontal, 0)            \
  X(eVertical, 1)

// XL_ATTRIBUTES has no id of this name, nor of HalftoneMethod, ColorTrapping or NeutralAxis. Enum
// and Attr are separate calls and the compiler does not check that a value suits its id, so the
// caller has to pair them correctly.
#define XL_ENUM_ADAPTIVEHALFTONE(X) \
  X(eDisableAH, 0)                  \
  X(eEnableAH, 1)

// A higher code means a lower screen frequency, so comparing codes orders the methods from fine to
// coarse.
#define XL_ENUM_HALFTONEMETHOD(X) \
  X(eHighLPI, 0)                  \
  X(eMediumLPI, 1)                \
  X(eLowLPI, 2)

// The codes do not rise with strength: 0 is off, 1 is the strongest and 3 the lightest. Compare by
// name, not by size.
#define XL_ENUM_COLORTRAPPING(X) \
  X(eDisableCT, 0)               \
  X(eMax, 1)                     \
  X(eNormal, 2)                  \
  X(eLight, 3)

#define XL_ENUM_NEUTRALAXIS(X) \
  X(eTonerBlack, 0)            \
  X(eProcessBlack, 1)

// Unlike the four lists before it, this one has an attribute of the same name, ColorTreatment
// (0x78). That number is also the operator SetPaintTxMode; the tag 0xF8 in front marks it as the
// attribute, as in C0 01 F8 78 for eVivid.
#define XL_ENUM_COLORTREATMENT(X) \
  X(eNoTreatment, 0)              \
  X(eVivid, 1)                    \
  X(eScreenMatch, 2)              \
  X(eText, 3)                     \
  X(eOutofGamut, 4)               \
  X(eCIELabmatch1, 5)             \
  X(eCIELabmatch2, 6)

// E(TypeName, LIST) for every enumeration: TypeName is the protocol's name of the enumeration,
// LIST the X-macro list of its values.
#define XL_ENUMERATIONS(E)                          \
  E(ArcDirection, XL_ENUM_ARCDIRECTION)             \
  E(CharSubModeArray, XL_ENUM_CHARSUBMODEARRAY)     \
  E(ClipMode, XL_ENUM_CLIPMODE)                     \
  E(ClipRegion, XL_ENUM_CLIPREGION)                 \
  E(ColorDepth, XL_ENUM_COLORDEPTH)                 \
  E(ColorMapping, XL_ENUM_COLORMAPPING)             \
  E(ColorSpace, XL_ENUM_COLORSPACE)                 \
  E(CompressMode, XL_ENUM_COMPRESSMODE)             \
  E(DataOrg, XL_ENUM_DATAORG)                       \
  E(DataSource, XL_ENUM_DATASOURCE)                 \
  E(DataType, XL_ENUM_DATATYPE)                     \
  E(DitherMatrix, XL_ENUM_DITHERMATRIX)             \
  E(DuplexPageMode, XL_ENUM_DUPLEXPAGEMODE)         \
  E(DuplexPageSide, XL_ENUM_DUPLEXPAGESIDE)         \
  E(ErrorReport, XL_ENUM_ERRORREPORT)               \
  E(LineCap, XL_ENUM_LINECAP)                       \
  E(LineJoin, XL_ENUM_LINEJOIN)                     \
  E(Measure, XL_ENUM_MEASURE)                       \
  E(MediaDestination, XL_ENUM_MEDIADESTINATION)     \
  E(MediaSize, XL_ENUM_MEDIASIZE)                   \
  E(MediaSource, XL_ENUM_MEDIASOURCE)               \
  E(MediaType, XL_ENUM_MEDIATYPE)                   \
  E(Orientation, XL_ENUM_ORIENTATION)               \
  E(PatternPersistence, XL_ENUM_PATTERNPERSISTENCE) \
  E(SimplexPageMode, XL_ENUM_SIMPLEXPAGEMODE)       \
  E(TxMode, XL_ENUM_TXMODE)                         \
  E(WritingMode, XL_ENUM_WRITINGMODE)               \
  E(AdaptiveHalftone, XL_ENUM_ADAPTIVEHALFTONE)     \
  E(HalftoneMethod, XL_ENUM_HALFTONEMETHOD)         \
  E(ColorTrapping, XL_ENUM_COLORTRAPPING)           \
  E(NeutralAxis, XL_ENUM_NEUTRALAXIS)               \
  E(ColorTreatment, XL_ENUM_COLORTREATMENT)

// Turns X(ubyte, 0xC0) into "ubyte = 0xC0," and relies on C++ allowing a comma after the last
// enumerator, so the lists need no special last entry. A repeated name in one list fails to
// compile, but a repeated code is accepted silently.
#define XL_VOCABULARY_ENTRY(name, code) name = code,

// Data-type tags of values, arrays, pairs and boxes; attribute-id and embedded-data tags; the
// framing bytes of the stream header.
enum class XlTag : BYTE { XL_TAGS(XL_VOCABULARY_ENTRY) };

// As a separate scoped type, XlOp keeps names such as Rectangle and Ellipse apart from the GDI
// functions so called, and an XlAttr passed to Op does not compile. Enum, however, accepts any
// enum type, so an operator given to it would go out as a tagged ubyte value.
enum class XlOp : BYTE { XL_OPERATORS(XL_VOCABULARY_ENTRY) };

// Attribute ids; every public id fits the one-byte attribute tag.
enum class XlAttr : BYTE { XL_ATTRIBUTES(XL_VOCABULARY_ENTRY) };

// One enum type per enumeration, named Xl<TypeName>: XlColorSpace::eRGB.
#define XL_DECLARE_ENUMERATION(type, list) enum class Xl##type : BYTE{list(XL_VOCABULARY_ENTRY)};
// Here E(ColorSpace, XL_ENUM_COLORSPACE) becomes enum class XlColorSpace : BYTE with the entries
// of that list. The list is handed over as a bare macro name and expands only when it is followed
// by (XL_VOCABULARY_ENTRY), so this line must come before that macro is undefined. A new XL_ENUM_
// list gets a type only once it also has a row in XL_ENUMERATIONS. The list macros themselves stay
// defined after this header, so other code can expand them with an X of its own.
XL_ENUMERATIONS(XL_DECLARE_ENUMERATION)
#undef XL_DECLARE_ENUMERATION

#undef XL_VOCABULARY_ENTRY
