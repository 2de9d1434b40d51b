// Keyword tokens of the printer description, with the names the description compiler uses for them.
#pragma once

#include "plat/basetypes.h"

// clang-format off
#define QMD_KEYWORD_LIST(X)                                                                   \
  X(0x101, Mark1) X(0x102, Mark2)                                                             \
  X(0x103, General) X(0x104, ModelId) X(0x105, Version) X(0x106, Note) X(0x107, ModelText1)   \
  X(0x108, ModelName) X(0x109, ModelText2) X(0x10A, LongTexts) X(0x10B, LongText1)            \
  X(0x10C, LongText2) X(0x10D, LongText3) X(0x10E, LongText4) X(0x10F, LongText5)             \
  X(0x110, LongText6) X(0x111, Language) X(0x112, ModelText3) X(0x113, Languages)             \
  X(0x114, Language1) X(0x115, Language2) X(0x116, Language3) X(0x117, Texts)                 \
  X(0x118, Text1) X(0x119, Text2) X(0x11A, Text3) X(0x11B, Text4) X(0x11C, Text5)             \
  X(0x11D, Device) X(0x11E, PrinterClass) X(0x11F, Option11F) X(0x120, Option11FPair)         \
  X(0x121, Option11FNumber) X(0x122, Option122) X(0x123, Option122A) X(0x124, Option122B)     \
  X(0x125, Option122C) X(0x126, ColorCapability) X(0x127, Names) X(0x128, NameItem)           \
  X(0x129, StorageList) X(0x12A, Storage) X(0x12B, MemoryList) X(0x12C, Memory)               \
  X(0x12D, MemoryBase) X(0x12E, MemoryRange) X(0x12F, MemoryOption) X(0x130, AutoSwitches)    \
  X(0x131, AutoSwitch) X(0x132, DeviceFonts) X(0x133, DefaultFont) X(0x134, Fonts)            \
  X(0x135, Font) X(0x136, Color) X(0x137, ColorSpaces) X(0x138, ColorSpace)                   \
  X(0x139, ColorProfile) X(0x13A, ColorScope) X(0x13B, Resolutions) X(0x13C, BaseResolution)  \
  X(0x13D, Resolution) X(0x13E, Qualities) X(0x13F, Quality) X(0x140, Layouts)                \
  X(0x141, Layout) X(0x142, Finishing) X(0x143, Duplex) X(0x144, Feature144)                  \
  X(0x145, Feature145) X(0x146, Feature146) X(0x147, Feature147) X(0x148, Handling)           \
  X(0x149, HandlingMode) X(0x14A, Feature14A) X(0x14B, Feature14B) X(0x14C, Feature14BNumbers) \
  X(0x14D, Feature14BFlag) X(0x14E, Staple) X(0x14F, StapleNumber) X(0x150, StaplePositions)  \
  X(0x151, StaplePosition) X(0x152, Fold) X(0x153, FoldKinds) X(0x154, FoldKind)              \
  X(0x155, Feature155) X(0x156, Feature155Number) X(0x157, Option157) X(0x158, Option157Flags) \
  X(0x159, Papers) X(0x15A, DefaultPaper) X(0x15B, Paper) X(0x15C, Geometry)                  \
  X(0x15D, PaperSize) X(0x15E, PaperMargins) X(0x15F, GeometryPair2) X(0x160, GeometryPair3)  \
  X(0x161, PrintableSize) X(0x162, PrintableMargins) X(0x163, PaperOptions)                   \
  X(0x164, Restriction) X(0x165, CustomSizes) X(0x166, CustomSize) X(0x167, CustomBase)       \
  X(0x168, CustomMargins) X(0x169, CustomMinSize) X(0x16A, CustomMaxSize) X(0x16B, Sources)   \
  X(0x16C, DefaultSource) X(0x16D, Source) X(0x16E, OutputBins) X(0x16F, DefaultBin)          \
  X(0x170, OutputBin) X(0x171, MediaTypes) X(0x172, MediaType) X(0x173, SwitchesA)            \
  X(0x174, SwitchA) X(0x175, SwitchesB) X(0x176, SwitchB) X(0x177, SwitchesC)                 \
  X(0x178, SwitchC) X(0x179, Halftones) X(0x17A, Halftone) X(0x17B, HalftoneModes)            \
  X(0x17C, HalftoneMode) X(0x17D, HalftoneSet1) X(0x17E, HalftoneSet2) X(0x17F, HalftoneSet3) \
  X(0x180, Objects) X(0x181, Object) X(0x182, Copies) X(0x183, Value183) X(0x184, PrintFace)  \
  X(0x185, Flag185) X(0x186, Flag186) X(0x187, Flag187) X(0x188, Flag188)                     \
  X(0x189, OptionUnits) X(0x18A, Units1) X(0x18B, Unit1) X(0x18C, FontUnits)                  \
  X(0x18D, FontUnit) X(0x18E, UnitFonts) X(0x18F, PaperUnits) X(0x190, PaperUnit)             \
  X(0x191, FeederUnits) X(0x192, FeederUnit) X(0x193, FinisherUnits) X(0x194, FinisherUnit)   \
  X(0x195, NameUnits) X(0x196, StorageUnits) X(0x197, MemoryUnits) X(0x198, Supplement)       \
  X(0x199, Flag199) X(0x19A, AnsiText) X(0x19B, Flag19B) X(0x19C, Flag19C)                    \
  X(0x19D, States19D) X(0x19E, State19E) X(0x19F, State19F) X(0x1A0, State1A0)                \
  X(0x1A1, State1A1) X(0x1A2, Tag1) X(0x1A3, Tag2) X(0x1A4, TrueTypeCount)                    \
  X(0x1A5, PaperMedia) X(0x1A6, ConfigFile) X(0x1A8, FirstName) X(0x1AA, State1AA)            \
  X(0x1AB, ConfigData) X(0x1AC, ColorModes) X(0x1AD, DefaultColorMode) X(0x1AE, ColorMode)    \
  X(0x1AF, ColorModeSpaces) X(0x1B0, ColorModeSpace1) X(0x1B1, ColorModeSpace2)       \
  X(0x1B2, PaperGroups) X(0x1B3, PaperGroup) X(0x1B4, PaperFamilies) X(0x1B5, PaperFamily)   \
  X(0x1B6, FontSet) X(0x1B7, BoxNames) X(0x1B8, DefaultCollation) X(0x1B9, SecondBinGroup)   \
  X(0x1BA, OffsetStacking) X(0x1BB, SourceOption) X(0x1BC, ValueRecords)                     \
  X(0x1BD, ValueRecord) X(0x1BE, ExtraSource)
// clang-format on

enum QmdKeywordId : WORD {
// Turns one list row into one enumerator: the value and the name swap places, and ## pastes the
// name onto the prefix, so X(0x103, General) becomes QMD_KW_General = 0x103 with its comma. The
// comma has to be part of the row because the list separates its rows with spaces alone; the one
// left after the last row is legal in an enum. Pasting keeps the case of the name, so QMD_KW_Mark1
// here and the constant QMD_KW_MARK1 of the container format are different identifiers with the
// same value, 0x101, and a row spelled MARK1 would clash wherever both headers are included.
#define QMD_KEYWORD_ENUM(value, name) QMD_KW_##name = value,
  // Passes the row macro in as X, so it must be defined before this point. Each row states its own
  // value, so order carries no meaning and the gaps at 0x1A7 and 0x1A9 shift nothing, whereas a
  // renumbered row would no longer match tokens in existing description files. A repeated name
  // stops the build, but a repeated value compiles silently and gives two names to one token. New
  // values must lie above 0x100, since QMD_IsValueToken claims 1 to 0x100 and 0 closes a block,
  // and must fit the 16 bits of WORD. Only the row macro is undefined afterwards; the list stays
  // available for expansion with another one.
  QMD_KEYWORD_LIST(QMD_KEYWORD_ENUM)
#undef QMD_KEYWORD_ENUM
};
